// The display filter, find and go-to in the window, offscreen: the filter bar applying and clearing (rows,
// selection, status pane, live rows), find next/previous wrapping, go-to, and the export of the displayed
// packets read back; the Statistics menu's windows over the list.
#include "app/PacterraApp.h"

#include "FakeDeviceList.h"
#include "FrameBuilder.h"
#include "MessageRecorder.h"
#include "TestFiles.h"
#include "ModalDialogs.h"
#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "filter/ui/DisplayFilterBar.h"
#include "filter/ui/FindPacketBar.h"
#include "filter/ui/GoToPacketDlg.h"
#include "frame/MainFrame.h"
#include "framework/Profile.h"
#include "framework/ui/StatusBar.h"
#include "packetlist/PacketListModel.h"
#include "packetlist/PacterraView.h"
#include "panes/ExplorerTreeCtrl.h"
#include "panes/HexCtrl.h"
#include "panes/HexOutputWnd.h"
#include "panes/PacketExplorerBar.h"
#include "panes/PacketOutputBar.h"
#include "res/analyser/resource.h"
#include "stats/ui/IoGraphChart.h"
#include "stats/ui/IoGraphWindow.h"
#include "stats/ui/StatsTableModel.h"
#include "stats/ui/StatsWindow.h"

#include <algorithm>
#include <QComboBox>
#include <QDir>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>
#include <pcap/pcap.h>

namespace {
// Answers the file dialog with a prepared name and filter, so a save or an export runs through
// without a user.
class CFileNameRecorder : public CMessageRecorder {
public:
    // The dialog comes back on the filter shown unless the user picks another.
    CString PromptFileName(bool, const CString&, const CString&, const CString&, int* selectedFilter) override
    {
        // A negative choice leaves the caller's filter index as it was, like a user who does not
        // touch the filter list.
        if (selectedFilter && m_chosenFilter >= 0)
            *selectedFilter = m_chosenFilter;
        return m_fileName;
    }
    CString m_fileName;
    int m_chosenFilter = -1;
};

// Packets 1 to 9: TCP to port 80, UDP, ARP, over and over; the UDP ones carry "hello" in their payload.
std::vector<BYTE> FrameFor(int number)
{
    // The remainder decides: 1, 4, 7 are TCP, 2, 5, 8 UDP, 3, 6, 9 ARP, and 10 and 11 go on with
    // TCP and UDP. The frame depends on nothing but the number, so the export test can build it
    // again to compare. The payload lengths count too: the text search for "ijk" finds the twelve
    // bytes of the UDP frames and not the four of the TCP ones.
    switch (number % 3) {
    case 1: return FrameBuilder::Tcp().withPorts(1025, 80).withPayload(4).build();
    case 2: return FrameBuilder::Udp().withPorts(53, 5353).withPayload(12).build();
    default: return FrameBuilder::Arp().build();
    }
}

// Runs the application with nine packets in the list and drives it as a user would, by keys,
// clicks and menu commands, then reads the rows, the selection, the tree and the status bar. The
// small helpers keep apart a row among those displayed and a packet's own number, which differ as
// soon as a filter is applied.
class DisplayFilterWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // Set before the application exists, so that recent expressions are stored in this test's
        // directory. The directory outlives the application, which lets a test start a second one
        // on the same settings.
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
        m_app = std::make_unique<CPacterraApp>();
        // The view is created within InitInstance, so the hook must be in place before it.
        m_app->m_onViewCreated = [this](CPacterraView* view) { view->GetEngine().SetDeviceListSource(&m_devices); };
        ASSERT_TRUE(m_app->InitInstance());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame()));
        for (int number = 1; number <= 9; ++number)
            Feed(FrameFor(number));
        ASSERT_EQ(Rows(), 9);
    }

    CPacterraView* View() { return m_app->GetPacketView(); }
    CMainFrame* Frame() { return m_app->GetMainFrame(); }
    CDisplayFilterBar* Bar() { return Frame()->GetDisplayFilterBar(); }
    QLineEdit* BarEdit() { return Bar()->GetCombo()->lineEdit(); }
    CFindPacketBar* FindBar() { return Frame()->GetFindBar(); }
    int Rows() { return View()->GetModel()->rowCount(); }
    // The ID column of every displayed row, blank-separated.
    std::string Ids()
    {
        std::string ids;
        for (int row = 0; row < Rows(); ++row)
            ids += (row ? " " : "") + View()->GetModel()->GetItemText(row, 0).str();
        return ids;
    }
    // The tests read pane 0 for messages and pane 4 for the number of displayed packets.
    CString Pane(int index) { return Frame()->GetStatusBar()->GetPaneText(index); }
    // The row counts displayed rows from 0, and -1 means that nothing is selected. For the
    // packet's number the tests pass the row to GetNumberAt.
    int Selected()
    {
        const QModelIndexList rows = View()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    QString Shown()
    {
        QTreeWidget* tree = Frame()->GetExplorerBar()->GetTreeCtrl();
        // An empty tree, as when no packet is selected, gives an empty string, so a test can tell
        // it from a stale record.
        return tree->topLevelItem(0) ? tree->topLevelItem(0)->text(0) : QString();
    }
    void Click(int row)
    {
        // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
        // view around it. `row` is a displayed row and must be in sight.
        const QRect cell = View()->visualRect(View()->GetModel()->index(row, 0));
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void Feed(const std::vector<BYTE>& frame)
    {
        pcap_pkthdr header{};
        header.ts.tv_sec = 1700000000;
        header.caplen = header.len = static_cast<bpf_u_int32>(frame.size());
        View()->OnPacketArrived(&header, frame.data());
        // Flushed packet by packet, so the rows and the status bar are up to date when Feed
        // returns.
        View()->FlushPending();
    }
    // Types the expression into the bar and presses Enter.
    void Apply(const QString& text)
    {
        // The old text is removed first, since the keys would otherwise add to it. Typing instead
        // of setting the text sends the bar through the states a user would see.
        BarEdit()->clear();
        QTest::keyClicks(BarEdit(), text);
        QTest::keyClick(BarEdit(), Qt::Key_Return);
    }

    // The application is declared last and so destroyed first, while the recorder, the device list
    // and the directories it works with still exist.
    QTemporaryDir m_home;
    QTemporaryDir m_files;
    CFileNameRecorder m_recorder;
    CFakeDeviceList m_devices{std::vector<FakeDevice>{{"eth7", "Test adapter"}}};
    std::unique_ptr<CPacterraApp> m_app;
};
}

TEST_F(DisplayFilterWindow, TheBarJudgesTheTextAsTheUserTypes)
{
    struct Case { const char* text; CDisplayFilterBar::State state; const char* message; };
    // Positions in the messages count from 1: "tcp.port ==" has 11 characters, so its end is at
    // 12. The empty text comes after a wrong one to show that clearing takes the message and the
    // colour back.
    const Case cases[] = {
        {"udp", CDisplayFilterBar::State::Valid, "Ready"},
        {"udpp", CDisplayFilterBar::State::Invalid, "unknown field 'udpp' at 1; did you mean udp?"},
        {"tcp.port ==", CDisplayFilterBar::State::Invalid,
         "expected a number after '==', found end of the expression at 12"},
        {"", CDisplayFilterBar::State::Empty, "Ready"},
    };
    for (const Case& c : cases) {
        BarEdit()->clear();
        QTest::keyClicks(BarEdit(), c.text);
        EXPECT_EQ(Bar()->GetState(), c.state) << c.text;
        EXPECT_EQ(Pane(0), c.message) << c.text;
        // The colour is read from the palette of the edit itself. For the empty text it is enough
        // that it is not the colour of a valid one.
        const QColor base = BarEdit()->palette().color(QPalette::Base);
        if (c.state == CDisplayFilterBar::State::Valid)
            EXPECT_EQ(base, CDisplayFilterBar::kValidColor) << c.text;
        else if (c.state == CDisplayFilterBar::State::Invalid)
            EXPECT_EQ(base, CDisplayFilterBar::kInvalidColor) << c.text;
        else
            EXPECT_NE(base, CDisplayFilterBar::kValidColor) << c.text;
        // The button stays enabled for an empty text; only an invalid one disables it.
        EXPECT_EQ(Bar()->GetApplyButton()->isEnabled(), c.state != CDisplayFilterBar::State::Invalid) << c.text;
    }
    // A wrong expression is never applied.
    Apply("udp.prot == 53");
    // Enter on a wrong expression leaves no trace: all rows stay, no count is shown, and the text
    // does not get among the recent ones.
    EXPECT_EQ(Rows(), 9);
    EXPECT_FALSE(Frame()->IsDisplayedCountShown());
    EXPECT_TRUE(Bar()->GetRecent().isEmpty());

    // A pasted expression beyond a line edit's usual 32767 characters is taken whole.
    QString longText = QStringLiteral("frame.number == 2");
    // The start has 17 characters and each round adds 21, so the loop stops after 1904 rounds at
    // 40001. The repeated term keeps the expected result short, "2 5", however many times it is
    // added.
    while (longText.size() <= 40'000)
        longText += QStringLiteral(" or frame.number == 5");
    QApplication::clipboard()->setText(longText);
    BarEdit()->clear();
    BarEdit()->paste();
    // The length is compared first: a cut in the wrong place could leave a valid expression with
    // the same two rows.
    EXPECT_EQ(BarEdit()->text().size(), longText.size());
    QTest::keyClick(BarEdit(), Qt::Key_Return);
    EXPECT_EQ(Ids(), "2 5");
}

// Tab goes round the filter bar, the list, the tree and the hex pane; Shift+Tab the other way. In the list it
// moves the focus, not the cell nor the selected packet.
TEST_F(DisplayFilterWindow, TabMovesBetweenTheFilterBarTheListTheTreeAndTheHexPane)
{
    Frame()->activateWindow();
    // Qt reports a focus widget only for the active window, so without this wait the checks below
    // would look at null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    Click(4);
    // The order is the one Tab is expected to follow; the loops below walk it forwards and
    // backwards.
    QWidget* const ring[] = {Bar()->GetCombo(), View(), Frame()->GetExplorerBar()->GetTreeCtrl(),
                             &Frame()->GetOutputBar()->GetOutputWnd()->GetHexCtrl()};
    const auto has = [&](QWidget* widget) {
        QWidget* focus = QApplication::focusWidget();
        // The focus may sit in a child, such as the line edit inside the combo box, so a widget
        // counts as focused when it holds the one that has the focus.
        return focus == widget || (focus && widget->isAncestorOf(focus));
    };
    BarEdit()->setFocus();
    ASSERT_TRUE(has(ring[0]));
    // Runs from 1 to 4, and the remainder brings the fourth step back to the filter bar: 1, 2, 3,
    // 0. Each key goes to the widget that has the focus at that moment.
    for (std::size_t i = 1; i <= std::size(ring); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(has(ring[i % std::size(ring)])) << i;
    }
    for (std::size_t i = std::size(ring); i-- > 0;) {
        // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier. From the bar the first
        // step goes to the hex pane, index 3, and the last comes back to the bar, index 0.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(has(ring[i])) << i;
    }
    EXPECT_EQ(Selected(), 4);
    EXPECT_EQ(Shown(), QStringLiteral("Packet Number:5"));
}

TEST_F(DisplayFilterWindow, ApplyingAndClearingKeepNumbersSelectionAndTheStatusPane)
{
    Click(4); // packet 5, UDP
    ASSERT_EQ(Shown(), QStringLiteral("Packet Number:5"));

    Apply("udp");
    EXPECT_EQ(Ids(), "2 5 8");
    // Packet 5 was row 4 and is now the second of "2 5 8". The selection follows the packet and
    // not the position.
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(Shown(), QStringLiteral("Packet Number:5"));
    EXPECT_TRUE(Frame()->IsDisplayedCountShown());
    EXPECT_EQ(Pane(4), "Displayed: 3");
    // The expression is in the profile as soon as it is applied, not when the application closes;
    // the newest stands under "Recent1".
    EXPECT_EQ(GetProfileString(CDisplayFilterBar::kProfileSection, "Recent1"), "udp");

    // A click shows the row's own record, not the packet at the row's position + 1.
    Click(2);
    EXPECT_EQ(Shown(), QStringLiteral("Packet Number:8"));

    // Rows arriving during a capture are filtered as they come.
    Feed(FrameFor(10));
    Feed(FrameFor(11));
    // Packet 10 is TCP and stays out, 11 is UDP and gets in.
    EXPECT_EQ(Ids(), "2 5 8 11");
    EXPECT_EQ(Pane(4), "Displayed: 4");
    // GetRowCount counts the packets held, whatever the filter, while rowCount counts the
    // displayed ones, four here.
    EXPECT_EQ(View()->GetModel()->GetRowCount(), 11);

    // A filter the selected packet does not match leaves nothing selected, and nothing shown beside the list.
    Apply("tcp.port in {80 443} || arp.opcode == 1");
    // TCP gives 1, 4, 7 and 10, ARP gives 3, 6 and 9. The selected packet 8 is UDP and drops out,
    // which is what the next checks need.
    EXPECT_EQ(Ids(), "1 3 4 6 7 9 10");
    EXPECT_EQ(Selected(), -1);
    EXPECT_EQ(Shown(), QString());
    // The hex pane has to be emptied as well, or it would go on showing the bytes of a packet that
    // is no longer selected.
    EXPECT_TRUE(Frame()->GetOutputBar()->GetOutputWnd()->GetHexCtrl().GetBytes().empty());
    Click(3);
    EXPECT_EQ(Shown(), QStringLiteral("Packet Number:6"));
    EXPECT_EQ(Bar()->GetRecent(), QStringList({"tcp.port in {80 443} || arp.opcode == 1", "udp"}));

    // Clear: every row, the selected packet still selected, the pane gone.
    QTest::mouseClick(Bar()->GetClearButton(), Qt::LeftButton);
    EXPECT_EQ(Rows(), 11);
    // Packet 6 was row 3 under the filter and is row 5 in the full list.
    EXPECT_EQ(Selected(), 5);
    EXPECT_EQ(Shown(), QStringLiteral("Packet Number:6"));
    EXPECT_FALSE(Frame()->IsDisplayedCountShown());
    EXPECT_EQ(BarEdit()->text(), QString());

    // The recent expressions come back with the next start.
    m_app.reset();
    // The first application is gone by now, so what the second one knows can come only from the
    // settings in m_home. The hook belonged to the old object and has to be set again.
    m_app = std::make_unique<CPacterraApp>();
    m_app->m_onViewCreated = [this](CPacterraView* view) { view->GetEngine().SetDeviceListSource(&m_devices); };
    ASSERT_TRUE(m_app->InitInstance());
    EXPECT_EQ(Bar()->GetRecent(), QStringList({"tcp.port in {80 443} || arp.opcode == 1", "udp"}));
}

TEST_F(DisplayFilterWindow, FindNextAndPreviousWrapRoundTheDisplayedRows)
{
    Frame()->SendCommand(ID_EDIT_FIND_PACKET);
    EXPECT_FALSE(Frame()->GetFindBand()->isHidden());
    // A step is a command, the row selected after it and the message in pane 0. Each step starts
    // from the row the one before left, across cases too, so their order cannot be changed without
    // new expected rows.
    struct Step { UINT command; int row; const char* message; };
    struct Case { FindMode mode; const char* text; std::vector<Step> steps; };
    const char* const wrappedForward = "Search went past the last packet and went on from the first";
    const char* const wrappedBack = "Search went past the first packet and went on from the last";
    // UDP lies in rows 1, 4 and 7. The first case ends in row 4, so "ijk" backwards finds 1 and
    // then wraps to 7; from there the ARP bytes are found in row 8 and then, wrapped, in row 2.
    // The last two cases find nothing and must leave the selection in row 2.
    const Case cases[] = {
        {FindMode::Expression, "udp",
         {{ID_EDIT_FIND_NEXT, 1, "Ready"}, {ID_EDIT_FIND_NEXT, 4, "Ready"}, {ID_EDIT_FIND_NEXT, 7, "Ready"},
          {ID_EDIT_FIND_NEXT, 1, wrappedForward}, {ID_EDIT_FIND_PREVIOUS, 7, wrappedBack},
          {ID_EDIT_FIND_PREVIOUS, 4, "Ready"}}},
        // "ijk" lies in the UDP payload only; 08 06 is ARP's EtherType.
        {FindMode::Text, "ijk", {{ID_EDIT_FIND_PREVIOUS, 1, "Ready"}, {ID_EDIT_FIND_PREVIOUS, 7, wrappedBack}}},
        {FindMode::HexBytes, "08 06", {{ID_EDIT_FIND_NEXT, 8, "Ready"}, {ID_EDIT_FIND_NEXT, 2, wrappedForward}}},
        {FindMode::Expression, "icmp", {{ID_EDIT_FIND_NEXT, 2, "No packet in the list matches"}}},
        {FindMode::HexBytes, "0g", {{ID_EDIT_FIND_NEXT, 2, "'g' is not a hex digit at 2"}}},
    };
    for (const Case& c : cases) {
        FindBar()->SetMode(c.mode);
        FindBar()->SetText(c.text);
        for (const Step& step : c.steps) {
            Frame()->SendCommand(step.command);
            EXPECT_EQ(Selected(), step.row) << c.text;
            // "Ready" after a wrapped search shows that the notice does not outlive the next hit.
            EXPECT_EQ(Pane(0), step.message) << c.text;
        }
    }
    // F3 and Shift+F3 are the commands' keys; the search runs over the displayed rows only.
    Apply("not arp");
    // Packets 1, 2, 4, 5, 7 and 8 are displayed now, and nothing is selected, because the last hit
    // was an ARP packet.
    FindBar()->SetMode(FindMode::Expression);
    FindBar()->SetText("frame.number >= 5");
    View()->setFocus();
    QTest::keyClick(View(), Qt::Key_F3);
    // With no selection the search starts at the top, and 5 is the first number that fits.
    EXPECT_EQ(View()->GetModel()->GetNumberAt(Selected()), 5);
    QTest::keyClick(View(), Qt::Key_F3, Qt::ShiftModifier);
    // Nothing before packet 5 fits, so the search wraps to the end and takes 8. Packet 9 would fit
    // too, but as ARP it is not displayed.
    EXPECT_EQ(View()->GetModel()->GetNumberAt(Selected()), 8);
    EXPECT_EQ(Shown(), QStringLiteral("Packet Number:8"));
}

TEST_F(DisplayFilterWindow, GoToAPacketAndToTheEnds)
{
    Apply("tcp or arp");
    // The command blocks in the dialog, so the answer has to be arranged before it is sent. The
    // returned object tells afterwards whether the dialog came up.
    const auto answer = AnswerModal<CGoToPacketDlg>([](CGoToPacketDlg* dialog) {
        dialog->GetEdit()->setText("7");
        dialog->accept();
    });
    Frame()->SendCommand(ID_EDIT_GOTO_PACKET);
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(Shown(), QStringLiteral("Packet Number:7"));
    EXPECT_EQ(View()->GetModel()->GetNumberAt(Selected()), 7);

    // A packet that exists but is filtered out is refused, with the filter and the selection left
    // alone. Packet 12 below does not exist at all and gets another message.
    EXPECT_FALSE(View()->GetFilterCommands().GoToPacket(5)); // filtered out
    EXPECT_EQ(Pane(0), "Packet 5 is not among the displayed packets");
    EXPECT_EQ(View()->GetModel()->GetNumberAt(Selected()), 7);

    View()->setFocus();
    // The ends are those of the displayed rows: "tcp or arp" leaves 1, 3, 4, 6, 7 and 9.
    QTest::keyClick(View(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Shown(), QStringLiteral("Packet Number:9"));
    QTest::keyClick(View(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Shown(), QStringLiteral("Packet Number:1"));

    QTest::mouseClick(Bar()->GetClearButton(), Qt::LeftButton);
    EXPECT_TRUE(View()->GetFilterCommands().GoToPacket(5));
    EXPECT_EQ(Selected(), 4);
    EXPECT_FALSE(View()->GetFilterCommands().GoToPacket(12));
    EXPECT_EQ(Pane(0), "There is no packet 12");
}

// A number the dialog cannot take is answered in the dialog, which stays open for another; the list keeps
// its selection until a packet number is given.
TEST_F(DisplayFilterWindow, GoToPacketSaysPlainlyWhatIsNotAPacketNumber)
{
    const struct {
        const char* typed;
        const char* problem;
    } cases[] = {
        {"99999999999999999999", "99999999999999999999 is out of range: packet numbers go from 1 to 2147483647."},
        {"2147483648", "2147483648 is out of range: packet numbers go from 1 to 2147483647."},
        {"0", "0 is out of range: packet numbers go from 1 to 2147483647."},
        {"", "Type a packet number: packet numbers go from 1 to 2147483647."},
    };
    // Packet 2, so that the later jump to packet 6 is a visible change; the end of the loop comes
    // back to it for the next case.
    View()->SelectRow(1);
    const CString shown = Pane(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QString problem;
        bool stayedOpen = false;
        // The lambda runs while the command below is blocked in the dialog. State and message are
        // read between the two accepts, because the second one, with a usable number, closes the
        // dialog.
        const auto answer = AnswerModal<CGoToPacketDlg>([&](CGoToPacketDlg* dialog) {
            dialog->GetEdit()->setText(QString::fromLatin1(c.typed));
            dialog->accept();
            stayedOpen = dialog->isVisible();
            problem = dialog->GetProblem();
            dialog->GetEdit()->setText("6");
            dialog->accept();
        });
        Frame()->SendCommand(ID_EDIT_GOTO_PACKET);
        EXPECT_TRUE(answer.Answered());
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(problem, QString::fromLatin1(c.problem));
        EXPECT_EQ(View()->GetModel()->GetNumberAt(Selected()), 6);
        // The complaint belongs to the dialog, so the status bar must read as it did before.
        EXPECT_EQ(Pane(0), shown);
        View()->SelectRow(1);
    }
}

TEST_F(DisplayFilterWindow, ExportWritesTheDisplayedPacketsAndSaveEveryPacket)
{
    Apply("udp or frame.number == 1");
    // The name has no extension. The export adds the one that goes with the filter, ".cap" here
    // and ".pcapng" further down.
    const QString exported = m_files.filePath("displayed");
    m_recorder.m_fileName = CString(exported.toStdString());
    ASSERT_TRUE(Frame()->IsCommandEnabled(ID_FILE_EXPORT_DISPLAYED));
    Frame()->SendCommand(ID_FILE_EXPORT_DISPLAYED);

    CPacterraDoc back;
    ASSERT_TRUE(back.OnOpenDocument(CString(exported.toStdString() + ".cap")));
    std::vector<int> numbers;
    for (const CObject* object : *back.GetPacketList()) {
        const auto* record = static_cast<const CPacketObj*>(object);
        numbers.push_back(record->GetId());
        // The numbers survive the export: the records read back are 1, 2, 5 and 8, not 1 to 4.
        // That is why the number can be used to build the expected frame again.
        const auto expected = FrameFor(record->GetId());
        EXPECT_TRUE(std::ranges::equal(record->GetBytes(), expected)) << record->GetId();
        EXPECT_EQ(record->GetLength(), static_cast<int>(expected.size()));
    }
    EXPECT_EQ(numbers, std::vector<int>({1, 2, 5, 8}));
    // In the format of the filter chosen, with the same bytes and times of day.
    m_recorder.m_fileName = CString(m_files.filePath("displayed-ng").toStdString());
    m_recorder.m_chosenFilter = 2;
    Frame()->SendCommand(ID_FILE_EXPORT_DISPLAYED);
    CPacterraDoc ng;
    ASSERT_TRUE(ng.OnOpenDocument(CString(m_files.filePath("displayed-ng.pcapng").toStdString())));
    // Asserted before the loop, which reads both lists at the same index.
    ASSERT_EQ(ng.GetPacketList()->GetCount(), back.GetPacketList()->GetCount());
    for (int i = 0; i < ng.GetPacketList()->GetCount(); ++i) {
        const auto* copy = static_cast<const CPacketObj*>(ng.GetPacketList()->GetAtIndex(i));
        const auto* first = static_cast<const CPacketObj*>(back.GetPacketList()->GetAtIndex(i));
        EXPECT_TRUE(std::ranges::equal(copy->GetBytes(), first->GetBytes()));
        EXPECT_EQ(copy->GetTime(), first->GetTime());
    }
    // A typed extension of ours decides over the filter.
    const QString typed = m_files.filePath("displayed.pcap");
    // The chosen filter is still 2, the one that gave ".pcapng" above, so the typed ".pcap" has to
    // win against it.
    m_recorder.m_fileName = CString(typed.toStdString());
    Frame()->SendCommand(ID_FILE_EXPORT_DISPLAYED);
    // The magic number of a classic pcap file, a1b2c3d4, in little-endian order; a pcapng file
    // would begin with 0a0d0d0a.
    EXPECT_EQ(readFile(typed).left(4).toHex().toStdString(), "d4c3b2a1");
    // The capture itself is untouched, and saving it saves every frame.
    EXPECT_EQ(View()->GetModel()->GetRowCount(), 9);
    const QString saved = m_files.filePath("all.cap");
    // The filter is still applied, with four packets displayed, and yet the saved file must hold
    // all nine.
    ASSERT_TRUE(m_app->DoSave(CString(saved.toStdString()), true));
    CPacterraDoc all;
    ASSERT_TRUE(all.OnOpenDocument(CString(saved.toStdString())));
    EXPECT_EQ(all.GetPacketList()->GetCount(), 9);

    // Nothing displayed: nothing to export.
    Apply("icmp");
    // The command is judged by the displayed rows: the capture still has nine packets.
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_FILE_EXPORT_DISPLAYED));
}

// A picture of the window with a filter applied, the find bar open and a wrong expression being typed.
TEST_F(DisplayFilterWindow, Picture)
{
    Frame()->resize(1100, 640);
    Frame()->show();
    Apply("udp or arp");
    Frame()->SendCommand(ID_EDIT_FIND_PACKET);
    FindBar()->SetText("tcp.flags.syn == 1");
    // The keys go on from the applied text and give "udp or arp and ip.ttl == 300", where 300
    // begins at character 26. Without Enter it is judged but not applied, so the list still has
    // the six packets of "udp or arp".
    QTest::keyClicks(BarEdit(), " and ip.ttl == 300");
    // Gives the window time to paint before it is grabbed.
    QTest::qWait(50);
    const QImage shot = Frame()->grab().toImage();
    const QString dir = QStringLiteral(PACTERRA_GALLERY_DIR);
    QDir().mkpath(dir);
    ASSERT_TRUE(shot.save(dir + "/display-filter.png"));
    EXPECT_EQ(Pane(0), "300 is out of range for ip.ttl at 26; it holds 0 to 255");
    EXPECT_EQ(Pane(4), "Displayed: 6");
}

TEST_F(DisplayFilterWindow, TheStatisticsMenuOpensWindowsOverTheListAndAppliesTheirFilters)
{
    QStringList menus;
    for (const QAction* action : Frame()->menuBar()->actions())
        menus << action->text();
    // Asserted first, because a missing menu gives -1 and the comparison below would then be made
    // with 0.
    ASSERT_GE(menus.indexOf("&Statistics"), 0) << menus.join(' ').toStdString();
    EXPECT_EQ(menus.indexOf("&Statistics") + 1, menus.indexOf("&Help"));

    Apply("tcp or arp");
    Frame()->SendCommand(ID_STATS_ENDPOINTS);
    const auto windows = Frame()->findChildren<CStatsWindow*>();
    ASSERT_EQ(windows.size(), 1);
    CStatsWindow* window = windows.front();
    // The figures are not ready when the command returns, and GetPass is null until they are. The
    // wait processes events and ends as soon as there is a result.
    ASSERT_TRUE(QTest::qWaitFor([window] { return window->GetPass() != nullptr; }, 60'000));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->GetLimitBox()->isChecked());
    EXPECT_TRUE(window->windowTitle().endsWith("tcp or arp")) << window->windowTitle().toStdString();
    // Three TCP frames 1025 -> 80 and three ARP requests in scope; no UDP.
    EXPECT_EQ(window->GetPass()->GetScope().frames, 6u);
    EXPECT_EQ(window->GetModel(StatsLevel::Udp)->rowCount(), 0);
    const CStatsTableModel* tcp = window->GetModel(StatsLevel::Tcp);
    // One conversation has two endpoints, the side with port 1025 and the side with port 80.
    ASSERT_EQ(tcp->rowCount(), 2);

    // Right click on the server's row > "Apply as Filter": the bar shows the endpoint's expression and the list
    // its frames.
    window->GetTabs()->setCurrentIndex(static_cast<int>(StatsLevel::Tcp));
    QTableView* view = window->GetTableView(StatsLevel::Tcp);
    // Stops at 2 if neither row has port 80, which the assertion after the loop turns into a
    // failure.
    int row = 0;
    // The port's value: the cell shows its service's name.
    while (row < 2 && view->model()->index(row, kEndPort).data(CStatsTableModel::kSortRole).toULongLong() != 80)
        ++row;
    ASSERT_LT(row, 2);
    // The view is sorted through a proxy, so its row numbers are not those of the model; RowFilter
    // needs the model's own.
    const QModelIndex server = static_cast<QSortFilterProxyModel*>(view->model())->mapToSource(view->model()->index(row, 0));
    const CString expected = window->RowFilter(StatsLevel::Tcp, server.row(), 0);
    bool chosen = false;
    // The menu blocks the signal below until it is closed, so this is queued first and runs inside
    // the menu's loop. It waits up to five seconds for the popup, triggers the item and closes the
    // menu to let the test go on.
    QTimer::singleShot(0, [&] {
        QMenu* open = nullptr;
        if (!QTest::qWaitFor([&] { return (open = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 5000))
            return;
        for (QAction* action : open->actions())
            if (action->text() == "Apply as Filter") {
                chosen = true;
                action->trigger();
            }
        open->close();
    });
    // The signal is sent directly instead of through a mouse event, with the middle of the
    // server's row as the position.
    emit view->customContextMenuRequested(view->visualRect(view->model()->index(row, 0)).center());
    EXPECT_TRUE(chosen);
    EXPECT_EQ(Bar()->GetText().toStdString(), expected.str());
    EXPECT_EQ(Ids(), "1 4 7");
}

TEST_F(DisplayFilterWindow, TheIoGraphsClickSelectsItsFrameInTheList)
{
    Frame()->show();
    Apply("tcp or arp");
    Frame()->SendCommand(ID_STATS_IO_GRAPH);
    const auto windows = Frame()->findChildren<CIoGraphWindow*>();
    ASSERT_EQ(windows.size(), 1);
    CIoGraphWindow* window = windows.front();
    ASSERT_TRUE(QTest::qWaitFor([window] { return window->GetPass() != nullptr; }, 60'000));
    // The chart needs its real size before a point can be turned into a position on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QCoreApplication::processEvents();
    CIoGraphChart* chart = window->GetChart();
    const QPoint point = chart->PointPosition(0, 0);
    // Asked before the click, so that the expected frame comes from the chart and not from the
    // list it is compared with.
    const auto frame = chart->FrameAt(point);
    ASSERT_TRUE(frame);
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, point);
    ASSERT_GE(View()->currentIndex().row(), 0);
    // The chart counts frames from 0 and packets are numbered from 1. The number is compared, not
    // the row, because the filter hides the UDP packets.
    EXPECT_EQ(View()->GetModel()->GetItemText(View()->currentIndex().row(), 0).str(), std::to_string(*frame + 1));
}
