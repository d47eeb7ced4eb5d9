// The Analyze menu in the window, offscreen: its commands enabled by the selected packet, the Follow window
// (sides, text, Save as, Filter this stream, previous and next stream), the paged text view over a large
// stream, the Expert window selecting frames, and the explorer tree's analysis items.
#include "app/PacterraApp.h"

#include "Conversation.h"
#include "FakeDeviceList.h"
#include "FrameBuilder.h"
#include "MessageRecorder.h"
#include "app/PacterraDoc.h"
#include "filter/ui/DisplayFilterBar.h"
#include "frame/MainFrame.h"
#include "framework/Profile.h"
#include "framework/ui/StatusBar.h"
#include "names/NameResolver.h"
#include "packetlist/PacketListModel.h"
#include "packetlist/PacterraView.h"
#include "panes/ExplorerTreeCtrl.h"
#include "panes/PacketExplorerBar.h"
#include "res/analyser/resource.h"
#include "streams/ui/ExpertInfoDlg.h"
#include "streams/ui/FollowStreamDlg.h"
#include "streams/ui/FollowTextView.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <pcap/pcap.h>

using namespace conv;

namespace {
class CFileNameRecorder : public CMessageRecorder {
public:
    CString PromptFileName(bool, const CString&, const CString&, const CString&, int*) override { return m_fileName; }
    CString m_fileName;
};

// Packets 1-13: TCP stream 0, a request and an answer whose middle segment is lost, ACKed twice more and
// sent again. 14-17: TCP stream 1. 18-19: a UDP exchange. 20: ARP.
CMemoryFrameSource Capture()
{
    CMemoryFrameSource source;
    AddTcp(source, {{0, S, 0, 0, ""},
                    {1, SA, 0, 1, ""},
                    {0, A, 1, 1, ""},
                    {0, PA, 1, 1, "GET / HTTP/1.1\n"},
                    {1, PA, 1, 16, "HTTP/1.1 200 OK\n"},
                    {0, A, 16, 17, ""},
                    {1, PA, 17, 16, "aaaa"},
                    {1, PA, 25, 16, "cccc"},
                    {0, A, 16, 21, ""},
                    {0, A, 16, 21, ""},
                    {0, A, 16, 21, ""},
                    {1, PA, 21, 16, "bbbb"},
                    {0, A, 16, 29, ""}});
    AddTcp(source, {{0, S, 0, 0, ""}, {1, SA, 0, 1, ""}, {0, A, 1, 1, ""}, {0, PA, 1, 1, "ping"}}, 1000, 5000,
           49153);
    source.Add(FrameBuilder::Udp().withPorts(5353, 53).withPayload("query").build());
    source.Add(FrameBuilder::Udp().withIps({10, 0, 0, 1}, {192, 168, 1, 10}).withPorts(53, 5353).withPayload("answer").build());
    source.Add(FrameBuilder::Arp().build());
    return source;
}

class AnalyzeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
        // Qt keeps the profile folder it saw first: without this an earlier test's colours would stay.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home.path());
        m_app = std::make_unique<CPacterraApp>();
        m_app->m_onViewCreated = [this](CPacterraView* view) { view->GetEngine().SetDeviceListSource(&m_devices); };
        ASSERT_TRUE(m_app->InitInstance());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame()));
        Feed();
    }

    // The frames of Capture(), arriving as from a capture.
    void Feed()
    {
        const CMemoryFrameSource source = Capture();
        std::vector<BYTE> scratch;
        for (int i = 0; i < source.GetFrameCount(); ++i) {
            const auto bytes = source.GetBytes(i, scratch);
            pcap_pkthdr header{};
            header.ts.tv_sec = 1700000000;
            header.caplen = header.len = static_cast<bpf_u_int32>(bytes.size());
            View()->OnPacketArrived(&header, bytes.data());
        }
        View()->FlushPending();
        ASSERT_EQ(Rows(), 20);
    }
    // A new document, whose analysis goes to a pass off the window's thread from a few records on, with the
    // frames of Capture().
    void FeedForABackgroundPass()
    {
        m_recorder.m_answer = IDNO; // no need to save the capture
        Frame()->CommandAction(ID_FILE_NEW)->trigger();
        ASSERT_EQ(Rows(), 0);
        Doc()->SetBackgroundPassFrom(5);
        Feed();
    }

    CPacterraView* View() { return m_app->GetPacketView(); }
    CPacterraDoc* Doc() { return static_cast<CPacterraDoc*>(m_app->GetDocument()); }
    std::pair<QColor, QColor> Colours(int row)
    {
        const QModelIndex cell = View()->GetModel()->index(row, 3);
        return std::make_pair(View()->GetModel()->data(cell, Qt::BackgroundRole).value<QColor>(),
                              View()->GetModel()->data(cell, Qt::ForegroundRole).value<QColor>());
    }
    bool InExplorer(const char* text)
    {
        QTreeWidget* explorer = Frame()->GetExplorerBar()->GetTreeCtrl();
        return !explorer->findItems(QString::fromUtf8(text), Qt::MatchExactly | Qt::MatchRecursive).isEmpty();
    }
    CMainFrame* Frame() { return m_app->GetMainFrame(); }
    int Rows() { return View()->GetModel()->rowCount(); }
    std::string Ids()
    {
        std::string ids;
        for (int row = 0; row < Rows(); ++row)
            ids += (row ? " " : "") + View()->GetModel()->GetItemText(row, 0).str();
        return ids;
    }
    int Selected()
    {
        const QModelIndexList rows = View()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    bool Enabled(UINT id)
    {
        Frame()->UpdateCommandUI();
        return Frame()->CommandAction(id)->isEnabled();
    }
    template <typename Window>
    Window* Open(UINT id)
    {
        // As a menu opening would: the update handlers first, then the click.
        Frame()->UpdateCommandUI();
        Frame()->CommandAction(id)->trigger();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible())
                return window;
        return nullptr;
    }
    static void Save(QWidget* window, const char* name)
    {
        const QString dir = QStringLiteral(PACTERRA_GALLERY_DIR);
        QDir().mkpath(dir);
        EXPECT_TRUE(window->grab().save(dir + "/" + name));
    }

    QTemporaryDir m_home;
    QTemporaryDir m_files;
    CFileNameRecorder m_recorder;
    CFakeDeviceList m_devices{std::vector<FakeDevice>{{"eth7", "Test adapter"}}};
    std::unique_ptr<CPacterraApp> m_app;
};

// The text of one side's lines, a '|' after each.
std::string SideText(const CFollowTextView& view, int direction)
{
    std::string text;
    for (const CFollowLine& line : view.GetLines(0, view.GetLineCount()))
        if (line.direction == direction)
            text += line.text + "|";
    return text;
}
}

TEST_F(AnalyzeWindow, TheMenuComesBeforeHelpAndItsCommandsFollowTheSelectedPacket)
{
    QStringList menus;
    for (QAction* action : Frame()->menuBar()->actions())
        menus << action->text();
    ASSERT_TRUE(menus.contains("&Analyze"));
    EXPECT_LT(menus.indexOf("&Analyze"), menus.indexOf("&Help"));
    EXPECT_EQ(Frame()->CommandAction(ID_ANALYZE_FOLLOW_TCP)->text(), "Follow TCP Stream");
    EXPECT_EQ(Frame()->CommandAction(ID_ANALYZE_FOLLOW_TCP)->shortcut(), QKeySequence("Ctrl+Alt+Shift+T"));
    EXPECT_EQ(Frame()->CommandAction(ID_ANALYZE_FOLLOW_UDP)->text(), "Follow UDP Stream");
    EXPECT_EQ(Frame()->CommandAction(ID_ANALYZE_FOLLOW_UDP)->shortcut(), QKeySequence("Ctrl+Alt+Shift+U"));
    EXPECT_EQ(Frame()->CommandAction(ID_ANALYZE_EXPERT)->text(), "Expert Information");

    struct Case { int row; bool tcp; bool udp; };
    for (const Case c : {Case{-1, false, false}, Case{3, true, false}, Case{17, false, true}, Case{19, false, false}}) {
        if (c.row >= 0)
            View()->SelectRow(c.row);
        EXPECT_EQ(Enabled(ID_ANALYZE_FOLLOW_TCP), c.tcp) << c.row;
        EXPECT_EQ(Enabled(ID_ANALYZE_FOLLOW_UDP), c.udp) << c.row;
        EXPECT_TRUE(Enabled(ID_ANALYZE_EXPERT)) << c.row;
    }
    // A command with nothing to act on opens nothing.
    View()->SelectRow(19);
    EXPECT_EQ(View()->GetAnalyzeCommands().OnFollowStream(StreamProtocol::Tcp), nullptr);
}

TEST_F(AnalyzeWindow, FollowShowsEachSideAndSavesItsBytes)
{
    View()->SelectRow(4);
    auto* dlg = Open<CFollowStreamDlg>(ID_ANALYZE_FOLLOW_TCP);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "Follow TCP Stream (tcp.stream == 0)");
    EXPECT_FALSE(dlg->isModal());
    const QStringList sides = {"Entire conversation (43 bytes)", "192.168.1.10:49152 → 10.0.0.1:80 (15 bytes)",
                               "10.0.0.1:80 → 192.168.1.10:49152 (28 bytes)"};
    ASSERT_EQ(dlg->GetSidesCombo()->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dlg->GetSidesCombo()->itemText(i), sides[i]);
    CFollowTextView* view = dlg->GetView();
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->IsIndexed(); }, 5000));
    // A line ends at a newline and where a chunk ends; the resent segment is in its place, with no gap.
    EXPECT_EQ(SideText(*view, kAtoB), "GET / HTTP/1.1|");
    EXPECT_EQ(SideText(*view, kBtoA), "HTTP/1.1 200 OK|aaaabbbbcccc|");
    dlg->resize(700, 360);
    Save(dlg, "follow-stream.png");

    // One side alone: only its lines, and Save as writes exactly its bytes.
    struct Case { int side; QByteArray bytes; };
    for (const Case& c : {Case{1, "GET / HTTP/1.1\n"}, Case{2, "HTTP/1.1 200 OK\naaaabbbbcccc"}}) {
        dlg->GetSidesCombo()->setCurrentIndex(c.side);
        ASSERT_TRUE(QTest::qWaitFor([view] { return view->IsIndexed(); }, 5000));
        EXPECT_EQ(SideText(*view, c.side == 1 ? kBtoA : kAtoB), "") << c.side;
        const QString path = m_files.filePath(QStringLiteral("side%1.bin").arg(c.side));
        m_recorder.m_fileName = CString(path.toStdString());
        QTest::mouseClick(dlg->GetSaveButton(), Qt::LeftButton);
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << c.side;
        EXPECT_EQ(saved.readAll(), c.bytes) << c.side;
    }
    // Both sides: every byte once, in the order the chunks came.
    dlg->GetSidesCombo()->setCurrentIndex(0);
    const std::vector<BYTE> both = dlg->GetChosenBytes();
    EXPECT_EQ(std::string(both.begin(), both.end()), "GET / HTTP/1.1\nHTTP/1.1 200 OK\naaaabbbbcccc");

    // A save that fails says why and leaves nothing behind.
    m_recorder.m_fileName = CString(m_files.filePath("no such folder/x.bin").toStdString());
    QTest::mouseClick(dlg->GetSaveButton(), Qt::LeftButton);
    ASSERT_EQ(m_recorder.m_texts.size(), 1u);
    EXPECT_NE(m_recorder.m_texts[0].str().find("Cannot save"), std::string::npos);
    EXPECT_FALSE(QFile::exists(m_files.filePath("no such folder/x.bin")));
}

TEST_F(AnalyzeWindow, FollowGoesFromStreamToStreamAndFiltersTheList)
{
    View()->SelectRow(15);
    auto* dlg = Open<CFollowStreamDlg>(ID_ANALYZE_FOLLOW_TCP);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetStreamId().index, 1);
    EXPECT_TRUE(dlg->GetPreviousButton()->isEnabled());
    EXPECT_FALSE(dlg->GetNextButton()->isEnabled());
    EXPECT_EQ(SideText(*dlg->GetView(), kAtoB), "ping|");
    QTest::mouseClick(dlg->GetPreviousButton(), Qt::LeftButton);
    EXPECT_EQ(dlg->GetStreamId().index, 0);
    EXPECT_EQ(dlg->windowTitle(), "Follow TCP Stream (tcp.stream == 0)");
    EXPECT_FALSE(dlg->GetPreviousButton()->isEnabled());
    EXPECT_TRUE(dlg->GetNextButton()->isEnabled());

    const QPointer<CFollowStreamDlg> open(dlg);
    QTest::mouseClick(dlg->GetFilterButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&open] { return open.isNull(); }, 5000));
    EXPECT_EQ(Frame()->GetDisplayFilterBar()->GetText(), "tcp.stream == 0");
    EXPECT_EQ(Ids(), "1 2 3 4 5 6 7 8 9 10 11 12 13");

    // UDP the same way.
    View()->ClearDisplayFilter();
    View()->SelectRow(17);
    auto* udp = Open<CFollowStreamDlg>(ID_ANALYZE_FOLLOW_UDP);
    ASSERT_NE(udp, nullptr);
    EXPECT_EQ(udp->windowTitle(), "Follow UDP Stream (udp.stream == 0)");
    EXPECT_EQ(SideText(*udp->GetView(), kAtoB), "query|");
    EXPECT_EQ(SideText(*udp->GetView(), kBtoA), "answer|");
    QTest::mouseClick(udp->GetFilterButton(), Qt::LeftButton);
    EXPECT_EQ(Ids(), "18 19");

    // A new document closes the windows that read the old one's records.
    const QPointer<CFollowStreamDlg> again(Open<CFollowStreamDlg>(ID_ANALYZE_FOLLOW_UDP));
    ASSERT_FALSE(again.isNull());
    m_recorder.m_answer = IDNO; // no need to save the capture
    Frame()->CommandAction(ID_FILE_NEW)->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&again] { return again.isNull(); }, 5000));
}

TEST_F(AnalyzeWindow, ExpertInformationGroupsTheFlaggedFramesAndSelectsThem)
{
    auto* dlg = Open<CExpertInfoDlg>(ID_ANALYZE_EXPERT);
    ASSERT_NE(dlg, nullptr);
    QTreeWidget* tree = dlg->GetTree();
    QStringList groups;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = tree->topLevelItem(i);
        groups << item->text(0) + "|" + item->text(1) + "|" + item->text(2);
    }
    EXPECT_EQ(groups, QStringList({"Warning|Previous segment not captured|1", "Warning|Retransmission|1",
                                   "Warning|Fast retransmission|1", "Note|Duplicate ACK|2"}));
    QTreeWidgetItem* duplicates = tree->topLevelItem(3);
    duplicates->setExpanded(true);
    ASSERT_EQ(duplicates->childCount(), 2);
    EXPECT_EQ(duplicates->child(0)->text(1), "Frame 10, TCP stream 0");
    EXPECT_EQ(duplicates->child(1)->text(1), "Frame 11, TCP stream 0");
    dlg->resize(560, 260);
    Save(dlg, "expert-information.png");

    const QRect second = tree->visualItemRect(duplicates->child(1));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(Selected(), 10);
    // The explorer tree of that packet carries its analysis.
    QTreeWidget* explorer = Frame()->GetExplorerBar()->GetTreeCtrl();
    EXPECT_FALSE(explorer->findItems("Duplicate ACK #2 of frame 9", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
    EXPECT_FALSE(explorer->findItems("Stream index: 0", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());

    // A frame the display filter hides cannot be selected: the message pane says so.
    View()->ApplyDisplayFilter("udp");
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(Frame()->GetStatusBar()->GetPaneText(0), "That packet is not displayed: clear the display filter to see it");
}

// The view pages through a large text: what it shows at any line is what reading from the start gives there,
// across the cursors it keeps, and Find goes round the end.
TEST(FollowTextView, PagesAndFindsThroughALargeStream)
{
    CMemoryFrameSource source;
    std::vector<Segment> segments = {{0, S, 0, 0, ""}, {1, SA, 0, 1, ""}, {0, A, 1, 1, ""}};
    constexpr int kLines = 3000;
    DWORD seq = 1;
    for (int i = 0; i < kLines; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "line %04d\n", i);
        segments.push_back({0, PA, seq, 1, text});
        seq += static_cast<DWORD>(std::strlen(text));
    }
    AddTcp(source, segments);
    CStreamAnalysis analysis;
    analysis.Update(source);
    const CFollowStream stream(analysis, {StreamProtocol::Tcp, 0}, source);
    const CFollowText text(stream, FollowFormat::Ascii);

    CFollowTextView view;
    view.resize(400, 300);
    view.SetText(&text);
    // The first screen is there before any indexing in the background.
    ASSERT_GE(view.GetLineCount(), view.GetVisibleLineCount());
    EXPECT_EQ(view.GetLines(0, 1).at(0).text, "line 0000");
    ASSERT_TRUE(QTest::qWaitFor([&view] { return view.IsIndexed(); }, 10000));
    EXPECT_EQ(view.GetLineCount(), kLines);
    for (const int first : {0, 63, 64, 65, 127, 128, 1000, 2990}) {
        const auto lines = view.GetLines(first, 10);
        ASSERT_EQ(lines.size(), 10u) << first;
        for (int i = 0; i < 10; ++i) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "line %04d", first + i);
            EXPECT_EQ(lines[static_cast<std::size_t>(i)].text, expected) << first + i;
        }
    }
    EXPECT_EQ(view.GetLines(2995, 10).size(), 5u);

    EXPECT_TRUE(view.Find("LINE 2500"));
    EXPECT_EQ(view.GetFoundLine(), 2500);
    EXPECT_LE(view.GetTopLine(), 2500);
    EXPECT_GT(view.GetTopLine() + view.GetVisibleLineCount(), 2500);
    EXPECT_TRUE(view.Find("line 0007"));
    EXPECT_EQ(view.GetFoundLine(), 7);
    EXPECT_FALSE(view.Find("no such text"));
}

TEST_F(AnalyzeWindow, WarningRowsHaveTheirOwnColoursFromTheProfile)
{
    // Packet 8 lost its predecessor and packet 12 is a retransmission: warnings, in the bad-TCP rule's colours.
    // Packet 10 is a duplicate ACK, a note, and keeps the list's colours; no other row is a warning.
    for (int row = 0; row < Rows(); ++row) {
        const bool warning = row == 7 || row == 11;
        EXPECT_EQ(Colours(row).first == QColor(139, 0, 0), warning) << row;
        if (warning) {
            EXPECT_EQ(Colours(row).second, QColor(Qt::white)) << row;
        }
    }
    EXPECT_EQ(Colours(9), std::make_pair(QColor(Qt::white), QColor(Qt::black)));
    Frame()->resize(1000, 560);
    Save(Frame(), "warning-rows.png");

    WriteProfileInt("Color", "WarningRowColor", static_cast<int>(RGB(255, 255, 0)));
    WriteProfileInt("Color", "WarningRowTextColor", static_cast<int>(RGB(0, 0, 255)));
    View()->ApplyListColors();
    EXPECT_EQ(Colours(11), std::make_pair(QColor(Qt::yellow), QColor(Qt::blue)));
    EXPECT_EQ(Colours(10).first, QColor(Qt::white));
    // The rows keep their colours under a display filter.
    View()->ApplyDisplayFilter("tcp.analysis.flags");
    EXPECT_EQ(Ids(), "8 10 11 12");
    EXPECT_EQ(Colours(0).first, QColor(Qt::yellow));
    EXPECT_EQ(Colours(1).first, QColor(Qt::white));
}

// The analysis of a large capture runs off the window's thread: the packet shows at once without its stream
// items, the warning rows in the list's colours, and both fill in when the pass ends.
TEST_F(AnalyzeWindow, TheAnalysisOfALargeCaptureFillsInWhenItsPassEnds)
{
    FeedForABackgroundPass();
    View()->SelectRow(11);
    int done = 0;
    int count = 0;
    ASSERT_TRUE(Doc()->GetStreamPassProgress(done, count));
    EXPECT_EQ(count, 20);
    EXPECT_TRUE(InExplorer("TCP Header"));
    EXPECT_FALSE(InExplorer("Stream index: 0"));
    EXPECT_FALSE(InExplorer("Retransmission"));
    EXPECT_EQ(Colours(11).first, QColor(Qt::white));
    // Follow is there for a TCP packet all the same.
    EXPECT_TRUE(Enabled(ID_ANALYZE_FOLLOW_TCP));
    EXPECT_FALSE(Enabled(ID_ANALYZE_FOLLOW_UDP));

    ASSERT_TRUE(QTest::qWaitFor([this] { return InExplorer("Retransmission"); }, 20000));
    EXPECT_TRUE(InExplorer("Stream index: 0"));
    EXPECT_EQ(Colours(11), std::make_pair(QColor(139, 0, 0), QColor(Qt::white)));
    EXPECT_EQ(Colours(10).first, QColor(Qt::white));
}

// Follow while the pass runs waits for it with a progress box, then opens on the packet's stream.
TEST_F(AnalyzeWindow, FollowWaitsForAPassUnderWayWithAProgressBox)
{
    FeedForABackgroundPass();
    View()->SelectRow(4);
    bool progressShown = false;
    QTimer::singleShot(0, [&progressShown] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QProgressDialog*>(widget) && widget->isVisible()) {
                progressShown = true;
                Save(widget, "stream-analysis-progress.png");
            }
    });
    auto* dlg = Open<CFollowStreamDlg>(ID_ANALYZE_FOLLOW_TCP);
    EXPECT_TRUE(progressShown);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "Follow TCP Stream (tcp.stream == 0)");
    ASSERT_TRUE(QTest::qWaitFor([dlg] { return dlg->GetView()->IsIndexed(); }, 5000));
    EXPECT_EQ(SideText(*dlg->GetView(), kAtoB), "GET / HTTP/1.1|");
    EXPECT_EQ(SideText(*dlg->GetView(), kBtoA), "HTTP/1.1 200 OK|aaaabbbbcccc|");
    int done = 0;
    int count = 0;
    EXPECT_FALSE(Doc()->GetStreamPassProgress(done, count));
}

// The default rules colour the SYNs and the ARP; a conversation coloured from the row menu takes a colour of its
// own, which the frame's node names and the filter selects, until View > Reset Colorization.
TEST_F(AnalyzeWindow, RowsTakeTheirRulesColoursAndAConversationItsOwn)
{
    const QColor list(Qt::white);
    EXPECT_EQ(Colours(0), std::make_pair(QColor(0xC8, 0xC8, 0xC8), QColor(Qt::black)));
    EXPECT_EQ(Colours(19).first, QColor(0xFA, 0xF0, 0xD7));
    EXPECT_EQ(Colours(2).first, list);
    View()->SelectRow(0);
    EXPECT_TRUE(InExplorer("Coloring Rule Name: TCP SYN/FIN"));
    EXPECT_TRUE(InExplorer("Coloring Rule String: tcp.flags.syn == 1 or tcp.flags.fin == 1"));

    // Packets 14-17 are TCP stream 1.
    View()->SelectRow(14);
    ASSERT_TRUE(Enabled(ID_CONTEXT_COLORIZE_TCP));
    QMenu* menu = View()->GetRowMenuCommands().CreateRowMenu(View());
    menu->adjustSize();
    Save(menu, "row-menu.png");
    delete menu;
    Frame()->SendCommand(ID_CONTEXT_COLORIZE_TCP);
    const QColor conversation = Colours(14).first;
    EXPECT_NE(conversation, list);
    for (int row = 13; row <= 16; ++row)
        EXPECT_EQ(Colours(row).first, conversation) << row;
    EXPECT_NE(Colours(2).first, conversation);
    EXPECT_TRUE(InExplorer("Coloring Rule Name: Conversation 1"));
    Frame()->resize(1000, 560);
    Save(Frame(), "coloured-list.png");
    ASSERT_TRUE(View()->ApplyDisplayFilter("frame.coloring_rule.name == \"Conversation 1\""));
    EXPECT_EQ(Ids(), "14 15 16 17");
    View()->ClearDisplayFilter();

    ASSERT_TRUE(Enabled(ID_VIEW_RESET_COLORIZATION));
    Frame()->SendCommand(ID_VIEW_RESET_COLORIZATION);
    EXPECT_EQ(Colours(15).first, list);
    EXPECT_FALSE(Enabled(ID_VIEW_RESET_COLORIZATION));

    // Colouring off: the list's own colours everywhere, and the switch is kept.
    Frame()->SendCommand(ID_VIEW_COLORIZE);
    EXPECT_EQ(Colours(0).first, list);
    EXPECT_EQ(Colours(11).first, list);
    EXPECT_EQ(GetProfileInt("View", "ColorizePacketList", 1), 0);
    Frame()->SendCommand(ID_VIEW_COLORIZE);
    EXPECT_EQ(Colours(11).first, QColor(139, 0, 0));
}

// View > Name Resolution: vendors and port names beside the tree's values by default, host names when asked,
// and the list's columns named only with "In the packet list"; each switch is kept in the profile.
TEST_F(AnalyzeWindow, NamesShowInTheTreeAndInTheListOnlyWhenAsked)
{
    QFile hosts(m_files.filePath("hosts"));
    ASSERT_TRUE(hosts.open(QIODevice::WriteOnly));
    ASSERT_EQ(hosts.write("192.168.1.10 client.example\n"), 28);
    hosts.close();
    CNameResolver::Instance().SetHostsFile(hosts.fileName().toStdString());
    const auto treeLine = [this](const char* start) {
        QTreeWidget* explorer = Frame()->GetExplorerBar()->GetTreeCtrl();
        const auto items = explorer->findItems(QString::fromLatin1(start), Qt::MatchStartsWith | Qt::MatchRecursive);
        return items.isEmpty() ? std::string() : items.first()->text(0).toStdString();
    };
    View()->SelectRow(0);
    EXPECT_EQ(treeLine("Src Mac Address"), "Src Mac Address:00.A0.C9.14.C8.29 (Intel_14:c8:29)");
    EXPECT_EQ(treeLine("Source address"), "Source address: [192.168.1.10]");
    const std::string mac = View()->GetModel()->GetItemText(0, 3).str();
    EXPECT_EQ(mac, "00.A0.C9.14.C8.29");

    ASSERT_TRUE(Enabled(ID_VIEW_RESOLVE_NETWORK));
    EXPECT_FALSE(Enabled(ID_VIEW_RESOLVE_EXTERNAL)); // host names first
    Frame()->SendCommand(ID_VIEW_RESOLVE_NETWORK);
    EXPECT_EQ(treeLine("Source address"), "Source address: [192.168.1.10] (client.example)");
    EXPECT_EQ(View()->GetModel()->GetItemText(0, 3).str(), mac);
    Frame()->SendCommand(ID_VIEW_RESOLVE_IN_LIST);
    EXPECT_EQ(View()->GetModel()->GetItemText(0, 3).str(), "Intel_14:c8:29");
    EXPECT_EQ(View()->GetModel()->GetItemText(0, 6).str(), "client.example/49152");
    Frame()->resize(1000, 560);
    Save(Frame(), "names-in-list.png");
    // The menus as the user sees them, their checks brought up to date as before they open.
    const auto submenu = [](QWidget* owner, const QString& text) -> QMenu* {
        for (QAction* action : owner->actions())
            if (action->text() == text)
                return action->menu();
        return nullptr;
    };
    Frame()->UpdateCommandUI();
    QMenu* view = submenu(Frame()->menuBar(), QStringLiteral("&View"));
    ASSERT_NE(view, nullptr);
    QMenu* names = submenu(view, QStringLiteral("&Name Resolution"));
    ASSERT_NE(names, nullptr);
    for (QMenu* menu : {view, names})
        menu->adjustSize();
    Save(view, "view-menu.png");
    Save(names, "view-name-resolution.png");

    Frame()->SendCommand(ID_VIEW_RESOLVE_PHYSICAL);
    EXPECT_EQ(treeLine("Src Mac Address"), "Src Mac Address:00.A0.C9.14.C8.29");
    EXPECT_EQ(View()->GetModel()->GetItemText(0, 3).str(), mac);
    EXPECT_EQ(GetProfileInt("Name Resolution", "Physical", 1), 0);
    EXPECT_EQ(GetProfileInt("Name Resolution", "Network", 0), 1);
    // Back to the defaults for the tests that follow: the resolver is the process's.
    for (UINT id : {ID_VIEW_RESOLVE_PHYSICAL, ID_VIEW_RESOLVE_NETWORK, ID_VIEW_RESOLVE_IN_LIST})
        Frame()->SendCommand(id);
    CNameResolver::Instance().SetHostsFile("/etc/hosts");
}
