// The Conversations window, offscreen, with 100 000 TCP conversations over IPv4 (so the IPv4 tab has as many):
// the time until a finished pass shows in its tables, then the time to sort the TCP tab by each column, both
// ways, until it has painted. Goal: 0.5 s or less for each.
//
//   stats_window_bench [CONVERSATIONS]
#include "BenchUtil.h"
#include "FrameBuilder.h"
#include "framework/ObList.h"
#include "stats/ui/StatsHost.h"
#include "stats/ui/StatsTableModel.h"
#include "stats/ui/StatsWindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>

#include <random>

namespace {
// Host with an empty packet list, no filter and no capture: the rows to measure come from ShowPass
// alone.
class BenchHost : public IStatsHost {
public:
    const CObList& GetPackets() const override { return m_packets; }
    CString GetAppliedFilter() const override { return {}; }
    bool IsCapturing() const override { return false; }
    CString GetPathName() const override { return {}; }
    CString GetFormatName() const override { return {}; }
    int GetCapturedCount() const override { return 0; }
    int GetFilteredCount() const override { return 0; }
    std::optional<long long> GetDroppedCount() const override { return std::nullopt; }
    void ApplyFilter(const CString&) override {}
    void SelectRecord(int) override {}

private:
    CObList m_packets;
};

// One to four frames of each conversation, either way, with sizes and times spread out.
std::shared_ptr<const CStatsPass> MakePass(int conversations)
{
    // A fixed seed, so that runs with the same number of conversations get the same frames.
    std::mt19937 random(21);
    CMemoryFrameSource source;
    std::int64_t us = 0;
    for (int c = 0; c < conversations; ++c) {
        const FrameBuilder::Ip client{10, static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c)};
        const FrameBuilder::Ip server{192, 168, static_cast<BYTE>(c % 7), 1};
        const WORD port = static_cast<WORD>(1024 + c % 60000);
        // The count is drawn once, in the loop's initialiser, not again for each frame.
        for (unsigned frame = 0, count = 1 + random() % 4; frame < count; ++frame) {
            auto f = FrameBuilder::Tcp().withPayload(static_cast<int>(random() % 1400));
            if (random() % 2)
                f.withIps(client, server).withPorts(port, 443);
            else
                f.withIps(server, client).withPorts(443, port);
            // The clock moves 0 to 199 µs a frame and never back, so neighbouring frames may share
            // a time.
            us += random() % 200;
            // Splits microseconds into seconds and nanoseconds: 1 250 000 becomes 1 s and 250 000
            // 000 ns.
            source.Add(f.build(), {us / 1'000'000, static_cast<std::int32_t>(us % 1'000'000 * 1000)});
        }
    }
    auto pass = std::make_shared<CStatsPass>();
    pass->Update(source);
    return pass;
}
}

int main(int argc, char** argv)
{
    // Must come before the QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int conversations = argc > 1 ? std::atoi(argv[1]) : 100'000;
    const auto pass = MakePass(conversations);

    // Declared before the window, so that it outlives the window that holds its address.
    BenchHost host;
    CStatsWindow window(CStatsWindow::Kind::Conversations, &host, nullptr);
    // The TCP tab is brought to the front before anything is timed, so that the repaints below
    // draw its table.
    window.GetTabs()->setCurrentIndex(static_cast<int>(StatsLevel::Tcp));
    window.show();
    // Handles the events of the first show now, so that they don't count in the time of ShowPass.
    QApplication::processEvents();
    QTableView* view = window.GetTableView(StatsLevel::Tcp);

    const auto start = BenchClock::now();
    window.ShowPass(pass);
    // repaint draws at once instead of queueing an update; the events left over are then handled
    // inside the timed span too.
    view->viewport()->repaint();
    QApplication::processEvents();
    std::printf("%d conversations shown in %.3f s\n", window.GetModel(StatsLevel::Tcp)->rowCount(), SecondsSince(start));

    double slowest = 0;
    for (int column = 0; column < view->model()->columnCount(); ++column) {
        // Both orders are timed one after the other, so each descending sort starts from the rows
        // just sorted ascending by that column.
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            const auto sortStart = BenchClock::now();
            view->sortByColumn(column, order);
            view->viewport()->repaint();
            QApplication::processEvents();
            const double seconds = SecondsSince(sortStart);
            // Keeps the worst of all columns and orders, the one figure to hold against the goal.
            slowest = std::max(slowest, seconds);
            std::printf("%.3f s sorting by %s, %s\n", seconds,
                        view->model()->headerData(column, Qt::Horizontal).toString().toUtf8().constData(),
                        order == Qt::AscendingOrder ? "ascending" : "descending");
        }
    }
    std::printf("slowest sort: %.3f s\n", slowest);
    return 0;
}
