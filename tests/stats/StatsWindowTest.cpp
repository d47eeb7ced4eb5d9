// The statistics windows over a hand-made capture: the tables equal `pacterra-dump --stats` for the same file
// and filter, columns sort by value, "Apply as Filter" selects exactly a conversation's frames, and a pass
// over many records shows its progress and can be cancelled. The I/O graph: a click on a point selects its
// interval's first frame, a drag zooms, Copy and the saves write a column per line.
#include "StatsCapture.h"

#include "FileSizeLimit.h"
#include "FrameBuilder.h"
#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "stats/ui/IoGraphChart.h"
#include "stats/ui/IoGraphWindow.h"
#include "stats/ui/StatsHost.h"
#include "names/NameResolver.h"
#include "stats/ui/StatsTableModel.h"
#include "stats/ui/StatsWindow.h"
#include "tools/pacterra-dump/DumpCommand.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <sstream>

using namespace statscap;

namespace {
constexpr StatsLevel kLevels[] = {StatsLevel::Ethernet, StatsLevel::Ipv4, StatsLevel::Ipv6, StatsLevel::Tcp,
                                  StatsLevel::Udp};

class FakeHost : public IStatsHost {
public:
    const CObList& GetPackets() const override { return *doc.GetPacketList(); }
    CString GetAppliedFilter() const override { return filter; }
    bool IsCapturing() const override { return capturing; }
    CString GetPathName() const override { return path; }
    CString GetFormatName() const override { return "Pacterra capture"; }
    int GetCapturedCount() const override { return captured; }
    int GetFilteredCount() const override { return filtered; }
    std::optional<long long> GetDroppedCount() const override { return dropped; }
    void ApplyFilter(const CString& expression) override { applied.push_back(expression.str()); }
    void SelectRecord(int position) override { selected.push_back(position); }

    CPacterraDoc doc;
    CString filter;
    CString path;
    bool capturing = false;
    int captured = 0;
    int filtered = 0;
    std::optional<long long> dropped;
    std::vector<std::string> applied;
    std::vector<int> selected;
};

// Waits for the window's pass to end (generous: sanitizers, two cores).
bool Finish(CStatsWindow& window)
{
    return QTest::qWaitFor([&window] { return !window.IsComputing(); }, 60'000);
}

class StatsWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        Fill(m_host.doc);
        ASSERT_TRUE(m_host.doc.OnSaveDocument(m_cap));
    }

    std::string Dump(const std::string& kind, const std::string& filter = {}) const
    {
        std::vector<std::string> args = {"--stats", kind, "--csv", m_cap};
        if (!filter.empty())
            args.insert(args.begin(), {"--filter", filter});
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(CDumpCommand(out, err).Run(args), 0) << err.str();
        return out.str();
    }

    QTemporaryDir m_dir;
    std::string m_cap = m_dir.filePath("stats.cap").toStdString();
    FakeHost m_host;
};
}

TEST_F(StatsWindowTest, TablesEqualTheCommandLineForTheSameFileAndFilter)
{
    // The command line writes numbers: the window's names are off here (see the next test for them).
    CNameResolver::Instance().SetSwitches({false, false, false, false, false});
    for (const char* filter : {"", "tcp or udp.port == 53"}) {
        SCOPED_TRACE(filter);
        m_host.filter = filter;
        for (auto kind : {CStatsWindow::Kind::Conversations, CStatsWindow::Kind::Endpoints}) {
            CStatsWindow window(kind, &m_host, nullptr);
            // On by default when a filter is applied.
            EXPECT_EQ(window.GetLimitBox()->isChecked(), *filter != 0);
            window.Refresh();
            ASSERT_TRUE(Finish(window));
            ASSERT_TRUE(window.GetPass());
            EXPECT_EQ(window.windowTitle().contains(QString::fromUtf8(filter)), true);
            const std::string word = kind == CStatsWindow::Kind::Conversations ? "conv," : "endpoints,";
            for (StatsLevel level : kLevels) {
                SCOPED_TRACE(LevelWord(level));
                const int tab = static_cast<int>(level);
                window.GetTabs()->setCurrentIndex(tab);
                const std::string csv = Dump(word + LevelWord(level), filter);
                // Every cell shown is the command line's.
                const CStatsTableModel* model = window.GetModel(level);
                std::string cells = csv.substr(0, csv.find('\n') + 1);
                const int columns = kind == CStatsWindow::Kind::Conversations ? kConvDuration + 1 : kEndColumnCount;
                for (int row = 0; row < model->rowCount(); ++row) {
                    for (int column = 0; column < columns; ++column)
                        cells += (column ? "," : "") + model->data(model->index(row, column), Qt::DisplayRole).toString().toStdString();
                    cells += '\n';
                }
                EXPECT_EQ(cells, csv);
                EXPECT_TRUE(window.GetTabs()->tabText(tab).endsWith(QStringLiteral(" \u00b7 %1").arg(model->rowCount())))
                    << window.GetTabs()->tabText(tab).toStdString();
            }
        }
    }
    m_host.filter = "";
    CStatsWindow hierarchy(CStatsWindow::Kind::Hierarchy, &m_host, nullptr);
    hierarchy.Refresh();
    ASSERT_TRUE(Finish(hierarchy));
    EXPECT_EQ(hierarchy.CopyText(), Dump("hierarchy"));
    const QTreeWidgetItem* eth = hierarchy.GetTree()->topLevelItem(0);
    ASSERT_TRUE(eth);
    EXPECT_EQ(eth->text(0), QStringLiteral("Ethernet"));
    EXPECT_EQ(eth->text(2), QStringLiteral("100.0"));
    // IPv4 carries 7 of the 11 frames.
    EXPECT_EQ(eth->child(0)->text(0), QStringLiteral("IPv4"));
    EXPECT_EQ(eth->child(0)->text(2), QStringLiteral("63.6"));
    CNameResolver::Instance().SetSwitches({});
}

// With port names on (the default), a port cell shows its service and keeps its number for copying and sorting.
TEST_F(StatsWindowTest, PortCellsShowTheirServiceNames)
{
    CNameResolver::Instance().SetSwitches({});
    CStatsWindow window(CStatsWindow::Kind::Endpoints, &m_host, nullptr);
    window.Refresh();
    ASSERT_TRUE(Finish(window));
    const CStatsTableModel* model = window.GetModel(StatsLevel::Tcp);
    int http = -1;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->CellText(row, kEndPort) == QStringLiteral("80"))
            http = row;
    ASSERT_GE(http, 0);
    EXPECT_EQ(model->data(model->index(http, kEndPort), Qt::DisplayRole).toString(), QStringLiteral("http"));
    CNameResolver::Instance().SetSwitches({false, false, false, false, false});
    EXPECT_EQ(model->data(model->index(http, kEndPort), Qt::DisplayRole).toString(), QStringLiteral("80"));
    CNameResolver::Instance().SetSwitches({});
}

// No file, File > New, an empty capture file, a capture before its first frame: empty tables, no crash.
TEST_F(StatsWindowTest, AnEmptyDocumentShowsEmptyTables)
{
    FakeHost empty;
    for (const bool capturing : {false, true}) {
        empty.capturing = capturing;
        for (auto kind : {CStatsWindow::Kind::Properties, CStatsWindow::Kind::Hierarchy,
                          CStatsWindow::Kind::Conversations, CStatsWindow::Kind::Endpoints}) {
            SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << " capturing " << capturing);
            CStatsWindow window(kind, &empty, nullptr);
            // The first refresh, then a live one that would go on from it.
            for (const bool extend : {false, true}) {
                window.Refresh(extend);
                ASSERT_TRUE(Finish(window));
                ASSERT_TRUE(window.GetPass());
                EXPECT_EQ(window.GetPass()->GetFrameCount(), 0);
            }
            if (window.GetTabs()) {
                for (StatsLevel level : kLevels)
                    EXPECT_EQ(window.GetModel(level)->rowCount(), 0);
            } else if (kind == CStatsWindow::Kind::Hierarchy) {
                EXPECT_EQ(window.GetTree()->topLevelItemCount(), 0);
            } else {
                const auto stored = window.GetTree()->findItems(QStringLiteral("Frames stored"), Qt::MatchExactly);
                ASSERT_EQ(stored.size(), 1);
                EXPECT_EQ(stored[0]->text(1), QStringLiteral("0"));
            }
        }
    }
}

TEST_F(StatsWindowTest, ColumnsSortByTheirValuesNotTheirTexts)
{
    CStatsWindow window(CStatsWindow::Kind::Conversations, &m_host, nullptr);
    window.Refresh();
    ASSERT_TRUE(Finish(window));
    QTableView* view = window.GetTableView(StatsLevel::Tcp);
    const auto cell = [view](int row, int column) { return view->model()->index(row, column).data().toString(); };
    // As text "414" would come before "54".
    view->sortByColumn(kConvBytes, Qt::AscendingOrder);
    EXPECT_EQ(cell(0, kConvBytes), QStringLiteral("54"));
    EXPECT_EQ(cell(1, kConvBytes), QStringLiteral("414"));
    // A dash (no rate) sorts below every rate.
    view->sortByColumn(kConvBitsAB, Qt::DescendingOrder);
    EXPECT_EQ(cell(1, kConvBitsAB), QStringLiteral("\u2014"));
    // Addresses by their bytes: 10.0.0.1 before 172.16.0.1.
    view->sortByColumn(kConvAddressA, Qt::AscendingOrder);
    EXPECT_EQ(cell(0, kConvAddressA), QStringLiteral("10.0.0.1"));
    view->sortByColumn(kConvAddressA, Qt::DescendingOrder);
    EXPECT_EQ(cell(0, kConvAddressA), QStringLiteral("172.16.0.1"));
}

// Copy takes a table as the window shows it: the command line's rows until a column is picked, then the
// view's order; every column shown (the rates too), none hidden.
TEST_F(StatsWindowTest, CopyGivesTheColumnsShownInTheOrderShown)
{
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    };
    // Without the last `n` comma-separated cells.
    const auto cut = [](std::string line, int n) {
        while (n-- > 0)
            line.erase(line.rfind(','));
        return line;
    };
    CStatsWindow conversations(CStatsWindow::Kind::Conversations, &m_host, nullptr);
    conversations.Refresh();
    ASSERT_TRUE(Finish(conversations));
    conversations.GetTabs()->setCurrentIndex(static_cast<int>(StatsLevel::Tcp));
    const auto dump = lines(Dump("conv,tcp"));
    auto copy = lines(conversations.CopyText());
    ASSERT_EQ(copy.size(), dump.size());
    EXPECT_TRUE(copy[0].ends_with(",duration,bits_ab,bits_ba")) << copy[0];
    for (std::size_t i = 0; i < copy.size(); ++i)
        EXPECT_EQ(cut(copy[i], 2), dump[i]);
    // Sorted by bytes, fewest first: the single-frame conversation (54 bytes) leads.
    conversations.GetTableView(StatsLevel::Tcp)->sortByColumn(kConvBytes, Qt::AscendingOrder);
    copy = lines(conversations.CopyText());
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_TRUE(copy[1].starts_with("172.16.0.1,1234,172.16.0.2,22,1,54,")) << copy[1];
    EXPECT_EQ(cut(copy[2], 2), dump[1]);
    // The Ethernet tab hides the port columns.
    conversations.GetTabs()->setCurrentIndex(static_cast<int>(StatsLevel::Ethernet));
    EXPECT_EQ(lines(conversations.CopyText())[0], "addr_a,addr_b,frames,bytes,frames_ab,bytes_ab,frames_ba,bytes_ba,"
                                                  "rel_start,duration,bits_ab,bits_ba");

    CStatsWindow endpoints(CStatsWindow::Kind::Endpoints, &m_host, nullptr);
    endpoints.Refresh();
    ASSERT_TRUE(Finish(endpoints));
    endpoints.GetTabs()->setCurrentIndex(static_cast<int>(StatsLevel::Udp));
    EXPECT_EQ(endpoints.CopyText(), Dump("endpoints,udp"));
    endpoints.GetTabs()->setCurrentIndex(static_cast<int>(StatsLevel::Ipv4));
    EXPECT_EQ(lines(endpoints.CopyText())[0], "addr,frames,bytes,tx_frames,tx_bytes,rx_frames,rx_bytes");
}

// Every column of every table, both ways: the rows come in the order of their sort values.
TEST_F(StatsWindowTest, EveryColumnSortsInTheOrderOfItsValues)
{
    for (const auto kind : {CStatsWindow::Kind::Conversations, CStatsWindow::Kind::Endpoints}) {
        CStatsWindow window(kind, &m_host, nullptr);
        window.Refresh();
        ASSERT_TRUE(Finish(window));
        for (StatsLevel level : kLevels) {
            QTableView* view = window.GetTableView(level);
            const QAbstractItemModel* model = view->model();
            for (int column = 0; column < model->columnCount(); ++column) {
                for (const auto order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                    SCOPED_TRACE(testing::Message() << LevelWord(level) << " column " << column << " order " << order);
                    view->sortByColumn(column, order);
                    for (int row = 1; row < model->rowCount(); ++row) {
                        const QVariant before = model->index(row - 1, column).data(CStatsTableModel::kSortRole);
                        const QVariant after = model->index(row, column).data(CStatsTableModel::kSortRole);
                        const auto comparison = QVariant::compare(before, after);
                        const auto wrong = order == Qt::AscendingOrder ? QPartialOrdering::Greater
                                                                       : QPartialOrdering::Less;
                        EXPECT_NE(comparison, wrong) << before.toString().toStdString() << " before "
                                                     << after.toString().toStdString();
                        EXPECT_NE(comparison, QPartialOrdering::Unordered);
                    }
                }
            }
        }
    }
}

// During a capture a refresh goes on from the records the shown pass counted, and its tables are those of a
// pass over every record; a list that was replaced meanwhile is read again from its first record.
TEST_F(StatsWindowTest, ALiveRefreshGoesOnFromTheCountedRecordsAndEqualsAFullPass)
{
    const auto tables = [](const CStatsPass& pass) {
        std::string text;
        for (const char* kind : {"hierarchy", "conv,eth", "conv,ipv4", "conv,ipv6", "conv,tcp", "conv,udp",
                                 "endpoints,eth", "endpoints,ipv4", "endpoints,tcp", "endpoints,udp"})
            text += CsvText(MakeStatsTable(pass, *ParseStatsRequest(kind)));
        return text;
    };
    const auto full = [&] {
        CStatsWindow window(CStatsWindow::Kind::Conversations, &m_host, nullptr);
        window.Refresh();
        EXPECT_TRUE(Finish(window));
        return tables(*window.GetPass());
    };
    CStatsWindow live(CStatsWindow::Kind::Conversations, &m_host, nullptr);
    live.Refresh();
    ASSERT_TRUE(Finish(live));
    const auto shown = live.GetPass();
    const int counted = shown->GetFrameCount();

    struct Step {
        const char* what;
        bool replace; // the list is emptied and filled anew, with another frame first
        int readFrom;  // the first record the refresh reads
    };
    const Step steps[] = {{"appended", false, counted}, {"replaced", true, 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.replace) {
            m_host.doc.RemoveAllPackets();
            const auto other = FrameBuilder::Udp().withPorts(7, 7).build();
            m_host.doc.AddPacket(1, other.data(), static_cast<int>(other.size()), "09:59:59,000 ");
            Fill(m_host.doc);
        }
        Fill(m_host.doc);
        live.Refresh(true);
        EXPECT_EQ(live.GetProgressBar()->minimum(), step.readFrom);
        ASSERT_TRUE(Finish(live));
        EXPECT_EQ(live.GetPass()->GetFrameCount(), m_host.doc.GetPacketList()->GetCount());
        EXPECT_EQ(tables(*live.GetPass()), full());
    }
    // The shown pass was copied, not changed.
    EXPECT_EQ(shown->GetFrameCount(), counted);
}

TEST_F(StatsWindowTest, ApplyAsFilterSelectsExactlyTheConversationsFrames)
{
    // XXX: the display filter's address and port fields do not step over VLAN tags nor read IPv6 yet, so the
    // tagged and the IPv6 frame are left out here.
    FakeHost host;
    int number = 0;
    for (const Frame& f : Frames())
        if (&f != &Frames()[kVlan] && &f != &Frames()[kIpv6])
            host.doc.AddPacket(++number, f.bytes.data(), f.wireLength, "10:00:00,000 ", static_cast<int>(f.bytes.size()));
    // Damaged frames of the same hosts: cut inside the source MAC, the destination address and port (the second
    // records more bytes captured than went over the wire): neither the rows nor the filters count them.
    const auto tcp = FrameBuilder::Tcp().withPorts(49152, 80).build();
    for (const auto& [wire, captured] : {std::pair{8, 8}, {30, 54}, {37, 37}})
        host.doc.AddPacket(++number, tcp.data(), wire, "10:00:00,000 ", captured);
    for (auto kind : {CStatsWindow::Kind::Conversations, CStatsWindow::Kind::Endpoints}) {
        CStatsWindow window(kind, &host, nullptr);
        window.Refresh();
        ASSERT_TRUE(Finish(window));
        for (StatsLevel level : {StatsLevel::Ethernet, StatsLevel::Ipv4, StatsLevel::Tcp, StatsLevel::Udp}) {
            const CStatsTableModel* model = window.GetModel(level);
            for (int row = 0; row < model->rowCount(); ++row) {
                for (int direction = 0; direction < (kind == CStatsWindow::Kind::Conversations ? 3 : 1); ++direction) {
                    const CString expression = window.RowFilter(level, row, direction);
                    SCOPED_TRACE(expression.str());
                    CDisplayFilter filter;
                    ASSERT_TRUE(filter.Compile(expression.str()));
                    std::uint64_t matched = 0;
                    for (const CObject* record : host.GetPackets())
                        matched += filter.Matches(*static_cast<const CPacketObj*>(record));
                    if (const CConversationStats* c = model->GetConversation(row)) {
                        const std::uint64_t expected[] = {c->Total().frames, c->direction[kStatsAtoB].frames,
                                                          c->direction[kStatsBtoA].frames};
                        EXPECT_EQ(matched, expected[direction]);
                    } else {
                        EXPECT_EQ(matched, model->GetEndpoint(row)->all.frames);
                    }
                }
            }
        }
    }
}

TEST_F(StatsWindowTest, APassOverManyRecordsShowsProgressAndCanBeCancelled)
{
    const auto frame = FrameBuilder::Udp().build();
    const int count = 3 * CStatsWindow::kProgressFrom;
    for (int i = m_host.doc.GetPacketList()->GetCount(); i < count; ++i)
        m_host.doc.AddPacket(i + 1, frame.data(), static_cast<int>(frame.size()), "10:00:00,000 ");
    CStatsWindow window(CStatsWindow::Kind::Conversations, &m_host, nullptr);
    window.show();
    window.Refresh();
    EXPECT_TRUE(window.GetProgressBar()->isVisible());
    EXPECT_EQ(window.GetProgressBar()->maximum(), count);
    QTest::mouseClick(window.GetCancelButton(), Qt::LeftButton);
    ASSERT_TRUE(Finish(window));
    EXPECT_FALSE(window.GetPass());
    EXPECT_FALSE(window.GetProgressBar()->isVisible());

    // Run to its end, the records counted are those there were when it started.
    window.Refresh();
    m_host.doc.AddPacket(count + 1, frame.data(), static_cast<int>(frame.size()), "10:00:01,000 ");
    ASSERT_TRUE(Finish(window));
    ASSERT_TRUE(window.GetPass());
    EXPECT_EQ(window.GetPass()->GetFrameCount(), count);
}

TEST_F(StatsWindowTest, CapturePropertiesGiveTimesCountsAndRatesOfTheScope)
{
    m_host.path = m_cap;
    m_host.filter = "udp";
    CStatsWindow window(CStatsWindow::Kind::Properties, &m_host, nullptr);
    const auto refresh = [&] {
        window.Refresh();
        EXPECT_TRUE(Finish(window));
        std::map<QString, QString> values;
        for (int i = 0; i < window.GetTree()->topLevelItemCount(); ++i)
            values[window.GetTree()->topLevelItem(i)->text(0)] = window.GetTree()->topLevelItem(i)->text(1);
        return values;
    };
    auto values = refresh();
    // The four UDP frames (1.0 s to 2.5 s) of the eleven stored; ".cap" records know their time of day only.
    EXPECT_EQ(values["File"], QStringLiteral("stats.cap"));
    EXPECT_EQ(values["First frame"], QStringLiteral("10:00:01.000000"));
    EXPECT_EQ(values["Last frame"], QStringLiteral("10:00:02.500000"));
    EXPECT_EQ(values["Elapsed"], QStringLiteral("1.500000 s"));
    EXPECT_EQ(values["Frames stored"], QStringLiteral("11"));
    EXPECT_EQ(values["Frames displayed"], QStringLiteral("4"));
    EXPECT_EQ(values["Bytes"], QString::number(Bytes({kUdpAB, kUdpBA, kIpv6, kVlan})));
    EXPECT_EQ(values["Average frames/s"], QStringLiteral("2.7"));
    EXPECT_EQ(values["Average frame size"], QString::number(Bytes({kUdpAB, kUdpBA, kIpv6, kVlan}) / 4.0, 'f', 1));
    EXPECT_EQ(window.CopyText().rfind("property,value\nFile,stats.cap\n", 0), 0u) << window.CopyText();
    EXPECT_EQ(values.count("Dropped by the kernel"), 0u);

    // During a capture its counters too; the kernel's drop count once the engine knows it.
    m_host.capturing = true;
    m_host.captured = 25;
    m_host.filtered = 14;
    values = refresh();
    EXPECT_EQ(values["Captured"], QStringLiteral("25"));
    EXPECT_EQ(values["Filtered"], QStringLiteral("14"));
    EXPECT_EQ(values["Dropped by the kernel"], QStringLiteral("\u2014"));
    m_host.dropped = 3;
    EXPECT_EQ(refresh()["Dropped by the kernel"], QStringLiteral("3"));
}

// Pictures of the windows as a user sees them, for a look at their layout.
TEST_F(StatsWindowTest, Pictures)
{
    const std::pair<CStatsWindow::Kind, const char*> kinds[] = {
        {CStatsWindow::Kind::Properties, "stats-properties.png"},
        {CStatsWindow::Kind::Hierarchy, "stats-hierarchy.png"},
        {CStatsWindow::Kind::Conversations, "stats-conversations.png"},
        {CStatsWindow::Kind::Endpoints, "stats-endpoints.png"},
    };
    QDir().mkpath(PACTERRA_GALLERY_DIR);
    for (const auto& [kind, name] : kinds) {
        SCOPED_TRACE(name);
        CStatsWindow window(kind, &m_host, nullptr);
        window.show();
        window.Refresh();
        ASSERT_TRUE(Finish(window));
        EXPECT_TRUE(window.grab().save(QDir(PACTERRA_GALLERY_DIR).filePath(name)));
    }
}

namespace {
bool Finish(CIoGraphWindow& window)
{
    return QTest::qWaitFor([&window] { return !window.IsComputing(); }, 60'000);
}

// The I/O graph of the fixture's capture with an "udp" line beside the first, drawn at a size a user has, in
// the interval picked (1 s: 4 intervals) after the window's own choice for the 4 s (100 ms: 40).
void ShowWithUdpLine(CIoGraphWindow& window, int interval = 3)
{
    window.GetLineEdit(1)->setText(QStringLiteral("udp"));
    window.GetLineBox(1)->setChecked(true); // starts a pass
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(Finish(window));
    ASSERT_EQ(window.GetIntervalBox()->currentIndex(), 2);
    window.GetIntervalBox()->setCurrentIndex(interval);
    ASSERT_TRUE(Finish(window));
    QCoreApplication::processEvents();
}
}

TEST_F(StatsWindowTest, IoGraphClickOnAPointSelectsTheFirstFrameOfItsIntervalAndLine)
{
    CIoGraphWindow window(&m_host, nullptr);
    ShowWithUdpLine(window);
    CIoGraphChart* chart = window.GetChart();
    // Interval 2 (2 s to 3 s): all frames 4 from the ARP frame on; UDP 2 from the IPv6 one.
    const struct {
        int line;
        std::int64_t interval;
        int selected;
    } clicks[] = {{0, 2, kArp}, {1, 2, kIpv6}, {1, 1, kUdpAB}, {0, 3, kSingle}};
    for (const auto& click : clicks) {
        SCOPED_TRACE(testing::Message() << "line " << click.line << ", interval " << click.interval);
        m_host.selected.clear();
        QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, chart->PointPosition(click.line, click.interval));
        EXPECT_EQ(m_host.selected, std::vector<int>{click.selected});
    }
    // Far above every point: nothing.
    m_host.selected.clear();
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, chart->PointPosition(1, 0) - QPoint(0, 80));
    EXPECT_TRUE(m_host.selected.empty());
}

TEST_F(StatsWindowTest, IoGraphDragZoomsToTheIntervalsItCoversAndResetShowsAll)
{
    CIoGraphWindow window(&m_host, nullptr);
    ShowWithUdpLine(window, 2); // 100 ms: 40 intervals
    CIoGraphChart* chart = window.GetChart();
    ASSERT_EQ(chart->GetRange(), (std::pair<std::int64_t, std::int64_t>{0, 40}));
    QTest::mousePress(chart->viewport(), Qt::LeftButton, {}, chart->PointPosition(0, 10));
    QTest::mouseMove(chart->viewport(), chart->PointPosition(0, 15));
    QTest::mouseRelease(chart->viewport(), Qt::LeftButton, {}, chart->PointPosition(0, 20));
    EXPECT_EQ(chart->GetRange(), (std::pair<std::int64_t, std::int64_t>{10, 21}));
    // A click in the zoomed plot still finds its interval: 15 holds the UDP frame at 1.5 s.
    m_host.selected.clear();
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, chart->PointPosition(1, 15));
    EXPECT_EQ(m_host.selected, std::vector<int>{kUdpBA});
    chart->ResetZoom();
    EXPECT_EQ(chart->GetRange(), (std::pair<std::int64_t, std::int64_t>{0, 40}));
}

TEST_F(StatsWindowTest, IoGraphCopiesAndSavesAColumnPerLineAndAFailedSaveKeepsTheOldFile)
{
    m_host.filter = "ip";
    CIoGraphWindow window(&m_host, nullptr);
    ASSERT_TRUE(window.GetLimitBox()->isChecked());
    ShowWithUdpLine(window);
    const std::string csv = "start,all frames,udp\n0.000000,2,0\n1.000000,2,2\n2.000000,2,1\n3.000000,2,0\n";
    EXPECT_EQ(window.CopyText(), csv);
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral("Display filter: ip")))
        << window.windowTitle().toStdString();

    const QString csvPath = m_dir.filePath("io.csv");
    const QString pngPath = m_dir.filePath("io.png");
    ASSERT_TRUE(window.SaveCsv(csvPath));
    ASSERT_TRUE(window.SavePng(pngPath));
    QFile saved(csvPath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toStdString(), csv);
    EXPECT_EQ(QImage(pngPath).size(), window.GetChart()->size());

    // A full disk: the save fails, says so, and the old file stays whole.
    window.GetIntervalBox()->setCurrentIndex(0); // 1 ms: 4000 rows
    ASSERT_TRUE(Finish(window));
    const auto child = FileSizeLimit::InChild(1024, [&](int report) {
        QString error;
        const bool ok = window.SaveCsv(csvPath, &error);
        FileSizeLimit::Report(report, error.toStdString());
        return ok ? 0 : 1;
    });
    EXPECT_EQ(child.status, 1);
    EXPECT_FALSE(child.report.empty());
    saved.seek(0);
    EXPECT_EQ(saved.readAll().toStdString(), csv);
    QString error;
    EXPECT_FALSE(window.SaveCsv(m_dir.filePath("no/such/dir/io.csv"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(StatsWindowTest, IoGraphOfAnEmptyCaptureHasNoIntervals)
{
    FakeHost empty;
    CIoGraphWindow window(&empty, nullptr);
    window.show();
    window.Refresh();
    ASSERT_TRUE(Finish(window));
    ASSERT_TRUE(window.GetPass());
    EXPECT_EQ(window.GetPass()->GetIntervalCount(), 0);
    EXPECT_EQ(window.CopyText(), "start,all frames\n");
    QTest::mouseClick(window.GetChart()->viewport(), Qt::LeftButton, {}, window.GetChart()->rect().center());
    EXPECT_TRUE(empty.selected.empty());
}

// A capture shorter than the interval picked still draws its one interval; left to itself the window divides
// it into some tens.
TEST_F(StatsWindowTest, IoGraphOfACaptureShorterThanAnIntervalDrawsIt)
{
    FakeHost host;
    const auto bytes = FrameBuilder::Udp().build();
    for (int i = 0; i < 56; ++i) {
        const std::int64_t us = i * 190'000 / 55;
        host.doc.AddPacket(i + 1, bytes.data(), static_cast<int>(bytes.size()), "10:00:00,000 ",
                           static_cast<int>(bytes.size()),
                           CTimeStamp{1'700'000'000, static_cast<std::uint32_t>(us * 1000)});
    }
    CIoGraphWindow window(&host, nullptr);
    window.resize(640, 420);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.Refresh();
    ASSERT_TRUE(Finish(window));
    EXPECT_EQ(window.GetIntervalBox()->currentText(), QStringLiteral("10 ms"));
    EXPECT_EQ(window.GetPass()->GetIntervalCount(), 20);

    window.GetIntervalBox()->setCurrentIndex(3); // 1 s
    ASSERT_TRUE(Finish(window));
    ASSERT_EQ(window.GetPass()->GetIntervalCount(), 1);
    // A level across the interval at its 56 frames, the point marked.
    const QLineSeries* series = window.GetChart()->GetSeries(0);
    ASSERT_EQ(series->count(), 2);
    EXPECT_EQ(series->at(0).y(), 56);
    EXPECT_EQ(series->at(1).y(), 56);
    EXPECT_TRUE(series->pointsVisible());
    QCoreApplication::processEvents();
    QDir().mkpath(PACTERRA_GALLERY_DIR);
    EXPECT_TRUE(window.grab().save(QDir(PACTERRA_GALLERY_DIR).filePath("stats-io-graph-single.png")));
    // The interval picked stays.
    window.Refresh();
    ASSERT_TRUE(Finish(window));
    EXPECT_EQ(window.GetIntervalBox()->currentIndex(), 3);
}

// The I/O graph as a user sees it: a minute of traffic rising and falling, three lines, linear; then
// logarithmic and zoomed.
TEST_F(StatsWindowTest, IoGraphPictures)
{
    FakeHost host;
    std::mt19937 random(7);
    int number = 0;
    for (std::int64_t ms = 0; ms < 60'000; ms += 1 + static_cast<std::int64_t>(random() % 40)) {
        const double wave = 1.0 + std::sin(static_cast<double>(ms) / 6'000.0);
        const bool udp = random() % 100 < static_cast<unsigned>(20 * wave);
        const auto bytes = udp
            ? FrameBuilder::Udp().withPorts(5000, 53).withPayload(static_cast<int>(random() % 200)).build()
            : FrameBuilder::Tcp()
                  .withPorts(49152, random() % 3 ? 443 : 80)
                  .withPayload(static_cast<int>(random() % 1400))
                  .build();
        const CTimeStamp stamp{1'700'000'000 + ms / 1000, static_cast<std::uint32_t>(ms % 1000 * 1'000'000)};
        host.doc.AddPacket(++number, bytes.data(), static_cast<int>(bytes.size()), "10:00:00,000 ",
                           static_cast<int>(bytes.size()), stamp);
    }
    CIoGraphWindow window(&host, nullptr);
    window.GetLineEdit(1)->setText(QStringLiteral("udp"));
    window.GetLineBox(1)->setChecked(true);
    window.GetLineEdit(2)->setText(QStringLiteral("tcp.port == 80"));
    window.GetLineBox(2)->setChecked(true);
    window.GetLineEdit(3)->setText(QStringLiteral("tcp.port =="));
    window.GetLineBox(3)->setChecked(true); // not an expression: marked, and left out
    window.GetIntervalBox()->setCurrentIndex(2);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(Finish(window));
    EXPECT_FALSE(window.GetPass()->IsLineOn(3));
    EXPECT_TRUE(window.GetPass()->IsLineOn(2));
    QDir().mkpath(PACTERRA_GALLERY_DIR);
    QCoreApplication::processEvents(); // the chart lays itself out as it would on screen
    EXPECT_TRUE(window.grab().save(QDir(PACTERRA_GALLERY_DIR).filePath("stats-io-graph.png")));
    window.GetUnitBox()->setCurrentIndex(2);
    window.GetLogBox()->setChecked(true);
    window.GetChart()->ZoomTo(100, 250);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.grab().save(QDir(PACTERRA_GALLERY_DIR).filePath("stats-io-graph-log-zoomed.png")));
}
