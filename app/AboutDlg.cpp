/*
 * Turns a dialog template into Qt widgets in the constructor and runs the result modally. The loop
 * makes one child widget per template item and keeps pointers to the two links; OnInitDialog then
 * uses those pointers to set targets and underlining, so it has to run after the loop and needs
 * the template to hold both links. Qt's parent ownership deletes the children with the dialog,
 * which RunAboutBox keeps on its stack until the modal loop ends.
 */
#include "app/AboutDlg.h"

#include "framework/ui/Gdi.h"
#include "framework/ui/Resource.h"
#include "res/analyser/AboutBox.h"
#include "res/analyser/BuildSettings.h"
#include "res/analyser/Pictures.h"
#include "res/analyser/resource.h"
#include "widgets/LinkLabel.h"

#include <QLabel>
#include <QPushButton>

#include <cstdlib>
#include <string_view>

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    InitAnalyserPictures();
    const CDialogTemplate& tpl = AboutBoxTemplate();
    setWindowTitle(QString::fromLocal8Bit(tpl.caption));
    setObjectName(QStringLiteral("aboutBox"));
    // Template units scale with the dialog's font, so the box's size and the places below follow
    // it.
    const CDialogUnits du(font());
    setFixedSize(du.X(tpl.cx), du.Y(tpl.cy));

    for (const CDialogItem& item : tpl.items) {
        const QRect place = du.Rect(item.x, item.y, item.cx, item.cy);
        const QString text = QString::fromLocal8Bit(item.text);
        const std::string_view kind(item.kind);
        if (kind == "picture") {
            // A picture keeps its own pixel size, from the template's top-left corner.
            auto* picture = new QLabel(this);
            // The item's text is the bitmap's number in decimal here, not a caption; text without
            // leading digits gives 0.
            const QPixmap pixmap(ResourcePath(ResourceKind::Bitmap, static_cast<UINT>(std::atoi(item.text))));
            picture->setPixmap(pixmap);
            // A picture that fails to load still gets the template's rectangle.
            picture->setGeometry(QRect(place.topLeft(), pixmap.isNull() ? place.size() : pixmap.size()));
        } else if (kind == "link") {
            // An id other than IDC_MAIL_LINK makes this the web link.
            auto* link = new CLinkLabel(this);
            link->setText(text);
            link->setGeometry(place);
            (item.id == IDC_MAIL_LINK ? m_wndMailLink : m_wndWebLink) = link;
        } else if (kind == "button") {
            auto* button = new QPushButton(text, this);
            button->setGeometry(place);
            button->setDefault(true);
            connect(button, &QPushButton::clicked, this, &QDialog::accept);
        } else {
            auto* label = new QLabel(text, this);
            label->setGeometry(place);
        }
    }
    OnInitDialog();
}

CAboutDlg::~CAboutDlg() = default;

bool CAboutDlg::OnInitDialog()
{
    // The labels take over their static texts; the mode is set afterwards, since attaching resets it.
    m_wndMailLink->Attach();
    m_wndWebLink->Attach();
    m_wndMailLink->SetLinkTarget(CString("mailto:") + kMakerMail);
    m_wndMailLink->SetUnderlineMode(CLinkLabel::UnderlineAlways);
    m_wndWebLink->SetLinkTarget(kProductUrl);
    m_wndWebLink->SetUnderlineMode(CLinkLabel::UnderlineAlways);
    return true;
}

void RunAboutBox(QWidget* parent)
{
    CAboutDlg dlg(parent);
    dlg.DoModal();
}
