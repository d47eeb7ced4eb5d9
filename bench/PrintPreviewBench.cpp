// The print preview of a large list, offscreen: the time from the Print Preview command until the window
// shows its first page, and the memory that the preview adds, at 1 000 rows and at the row count given.
// Goal: under a second at 1 000 000 rows, and the same memory at both sizes.
//
//   print_preview_bench [ROWS]
#include "BenchUtil.h"
#include "app/PacterraApp.h"
#include "app/PacterraDoc.h"
#include "framework/ui/PrintPreview.h"
#include "packetlist/PacketListModel.h"
#include "packetlist/PacterraView.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {
void measure(CPacterraApp& app, int rows)
{
    CPacterraView* view = app.GetPacketView();
    auto* doc = static_cast<CPacterraDoc*>(app.GetDocument());
    doc->SetModifiedFlag(false);
    app.OnFileNew();
    std::vector<BYTE> frame(60, 0);
    frame[12] = 0x08, frame[14] = 0x45, frame[23] = 17;
    for (int i = 0; i < rows; ++i)
        doc->AddPacket(i + 1, frame.data(), 60, "12:34:56,789012 ");
    view->RebuildList();
    QApplication::processEvents();

    const long before = statusKb("VmRSS");
    long during = 0;
    double shown = 0;
    const auto start = BenchClock::now();
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<CPrintPreviewDlg*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        preview->GetPagePicture();
        shown = SecondsSince(start);
        during = statusKb("VmRSS");
        preview->reject();
    });
    view->OnFilePrintPreview();
    std::printf("%8d rows: preview shows page 1 of %d after %.3f s; resident memory +%ld kB while it shows\n", rows,
                view->GetListPrinter().GetPageCount(), shown, during - before);
    doc->SetModifiedFlag(false);
}
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    CPacterraApp app;
    if (!app.InitInstance())
        return 1;
    // A first preview loads the fonts; the figures come from the runs after it.
    measure(app, 10);
    measure(app, 1000);
    measure(app, rows);
    measure(app, 1000);
    return 0;
}
