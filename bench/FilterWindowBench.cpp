// The display filter in the window, offscreen: a list of N rows (mixed frames) filtered until the window has
// painted the filtered list, and cleared again. Goal: 0.5 s or less for 1 000 000 rows.
//
//   filter_window_bench [ROWS]
#include "BenchUtil.h"
#include "MixedFrames.h"
#include "app/PacterraApp.h"
#include "app/PacterraDoc.h"
#include "frame/MainFrame.h"
#include "packetlist/PacketListModel.h"
#include "packetlist/PacterraView.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : bench::kFrames;

    CPacterraApp app;
    if (!app.InitInstance())
        return 1;
    CPacterraView* view = app.GetPacketView();
    auto* doc = static_cast<CPacterraDoc*>(app.GetDocument());
    const bench::Frames& f = bench::frames();
    for (int i = 0; i < rows; ++i)
        doc->AddPacket(i + 1, f.data(i % bench::kFrames), f.length(i % bench::kFrames), "12:34:56,789 ");
    view->RebuildList();
    app.GetMainFrame()->show();
    QApplication::processEvents();

    for (const char* expression : {"tcp.port == 80", "ip.src == 10.0.0.0/8 and frame contains \"xyz\"", "arp"}) {
        const auto start = BenchClock::now();
        view->ApplyDisplayFilter(expression);
        view->viewport()->repaint();
        QApplication::processEvents();
        const double apply = SecondsSince(start);
        const int shown = view->GetModel()->rowCount();
        const auto again = BenchClock::now();
        view->ClearDisplayFilter();
        view->viewport()->repaint();
        QApplication::processEvents();
        std::printf("%-50s %d of %d rows shown in %.3f s; cleared in %.3f s\n", expression, shown, rows, apply,
                    SecondsSince(again));
    }
    doc->SetModifiedFlag(false);
    return 0;
}
