// The Follow window over a 100 MB TCP stream, offscreen: from opening the window until its first screen has
// been painted, in each form, and paging down through the first screens. Goal: 0.5 s or less to the first
// screen.
//
//   follow_window_bench [RUNS]
#include "BenchUtil.h"
#include "LargeStream.h"
#include "streams/ui/FollowStreamDlg.h"
#include "streams/ui/FollowTextView.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Tells when the view's first paint has come.
class CPaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        painted |= event->type() == QEvent::Paint;
        return false;
    }
};

// Seconds until the view has painted once more after `act`.
template <typename Act>
double UntilPainted(CFollowTextView& view, Act act)
{
    CPaintWatch watch;
    view.viewport()->installEventFilter(&watch);
    const auto start = BenchClock::now();
    act();
    // The paint is done once the events that brought it have been handled.
    while (!watch.painted)
        QApplication::processEvents();
    const double seconds = SecondsSince(start);
    view.viewport()->removeEventFilter(&watch);
    return seconds;
}
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const auto start = BenchClock::now();
    const bench::LargeStream& stream = bench::largeStream();
    std::printf("100 MB stream built and analysed in %.2f s (%d frames)\n", SecondsSince(start),
                stream.first->GetFrameCount());

    const char* forms[] = {"ASCII", "Hex Dump", "C Arrays", "Raw"};
    std::vector<double> opens;
    for (int run = 0; run < runs; ++run) {
        CFollowStreamDlg* dlg = nullptr;
        CFollowTextView* view = nullptr;
        CPaintWatch watch;
        const auto begin = BenchClock::now();
        dlg = new CFollowStreamDlg(*stream.second, *stream.first, {StreamProtocol::Tcp, 0}, [](const QString&) {});
        view = dlg->GetView();
        view->viewport()->installEventFilter(&watch);
        dlg->show();
        while (!watch.painted)
            QApplication::processEvents();
        opens.push_back(SecondsSince(begin));
        view->viewport()->removeEventFilter(&watch);
        if (run == runs - 1) {
            for (int form = 1; form < 4; ++form)
                std::printf("  %-9s first screen after the choice: %.3f s\n", forms[form],
                            UntilPainted(*view, [&] { dlg->GetFormatCombo()->setCurrentIndex(form); }));
            dlg->GetFormatCombo()->setCurrentIndex(0);
            double worst = 0;
            for (int page = 0; page < 20; ++page)
                worst = std::max(worst, UntilPainted(*view, [&] {
                                     view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
                                 }));
            std::printf("  paging down 20 screens: slowest %.3f s\n", worst);
        }
        delete dlg;
    }
    std::sort(opens.begin(), opens.end());
    std::printf("Follow window to its first painted screen (ASCII): median %.3f s, best %.3f s, worst %.3f s "
                "over %d runs (goal 0.5 s)\n",
                opens[opens.size() / 2], opens.front(), opens.back(), runs);
    return 0;
}
