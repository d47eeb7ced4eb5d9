// The statistics windows over a hand-made capture: the tables equal `pacterra-dump --stats` for the same file
// and filter, columns sort by value, "Apply as Filter" selects exactly a conversation's frames, and a pass
// over many records shows its progress and can be cancelled.
#include "StatsCapture.h"

#include "FrameBuilder.h"
#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "stats/ui/StatsHost.h"
#include "stats/ui/StatsTableModel.h"
#include "stats/ui/StatsWindow.h"
#include "tools/pacterra-dump/DumpCommand.h"

#include <QCheckBox>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace statscap;

namespace {
constexpr StatsLevel kLevels[] = {StatsLevel::Ethernet, StatsLevel::Ipv4, StatsLevel::Ipv6, StatsLevel::Tcp,
                                  StatsLevel::Udp};

class FakeHost : public IStatsHost {
public:
    const CObList& GetPackets() const override { return *doc.GetPacketList(); }
    CString GetAppliedFilter() const override { return filter; }
    bool IsCapturing() const override { return false; }
    CString GetPathName() const override { return path; }
    CString GetFormatName() const override { return "Pacterra capture"; }
    int GetCapturedCount() const override { return 0; }
    int GetFilteredCount() const override { return 0; }
    std::optional<long long> GetDroppedCount() const override { return std::nullopt; }
    void ApplyFilter(const CString& expression) override { applied.push_back(expression.str()); }

    CPacterraDoc doc;
    CString filter;
    CString path;
    std::vector<std::string> applied;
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
                EXPECT_EQ(window.CopyText(), csv);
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
    window.Refresh();
    ASSERT_TRUE(Finish(window));
    std::map<QString, QString> values;
    for (int i = 0; i < window.GetTree()->topLevelItemCount(); ++i)
        values[window.GetTree()->topLevelItem(i)->text(0)] = window.GetTree()->topLevelItem(i)->text(1);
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
