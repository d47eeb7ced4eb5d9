// Placeholder start-up until the main frame exists: an empty window that opens a ".cap" named on the
// command line and tells how many packets it holds.
#include "app/PacterraDoc.h"
#include "framework/MessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>

namespace {
class CBoxSink : public CMessageSink {
public:
    int MessageBox(const CString& text, UINT) override
    {
        QMessageBox::warning(nullptr, QString::fromLocal8Bit(AfxGetAppName().GetString()),
                             QString::fromLocal8Bit(text.GetString()));
        return IDOK;
    }
};
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CBoxSink sink;
    SetMessageSink(&sink);
    CPacterraDoc doc;
    doc.OnNewDocument();
    if (argc > 1 && doc.OnOpenDocument(argv[1]))
        doc.SetPathName(argv[1]);
    QMainWindow window;
    window.setWindowTitle(QString::fromLocal8Bit(doc.GetTitle().GetString()) + QStringLiteral(" - Pacterra"));
    auto* label = new QLabel(QStringLiteral("%1 packets").arg(doc.GetPacketList()->GetCount()));
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(800, 500);
    window.show();
    return app.exec();
}
