// The main frame's filter commands, their popups and check marks, help and the product link, driven through
// a frame built as the program builds it.
#include "frame/MainFrame.h"

#include "FakePrograms.h"
#include "FrameBuilder.h"
#include "MessageRecorder.h"
#include "res/analyser/BuildSettings.h"
#include "res/analyser/resource.h"
#include "widgets/ImageButton.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// The check marks of a menu, by the texts of its items.
using Marks = std::map<QString, bool>;

// Two items with the same text would share one entry, so the texts in a menu must differ.
// Comparing two of these maps checks the set of items as well as their marks: an extra or absent
// item fails the comparison.
Marks MarksOf(const QMenu* menu)
{
    Marks marks;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            marks[action->text()] = action->isChecked();
    return marks;
}

// Builds the whole expected map, with an entry for each text in `all`, so that it can equal what
// MarksOf returns. Only(kToolsItems, {"TCP"}) gives five entries, with TCP true and the other four
// false. A text in `checked` that is not in `all` is dropped without notice, so spell it exactly
// as in the list.
Marks Only(const std::vector<QString>& all, const std::vector<QString>& checked)
{
    Marks marks;
    for (const QString& text : all)
        marks[text] = std::find(checked.begin(), checked.end(), text) != checked.end();
    return marks;
}

// The popup and the main menu show the same five switches under different texts: the popup's carry
// the & of their mnemonics and its last item has no dots. Hence the separate lists, and marks from
// one menu never compare equal to those of the other.
const std::vector<QString> kFilterItems = {"&ARP", "&ICMP", "&TCP", "&UDP", "&Others"};
const std::vector<QString> kPortItems = {"CAPTURE ONLY HTTP PACKETS", "CAPTURE ONLY SMTP PACKETS",
                                         "CAPTURE ONLY POP3 PACKETS", "CAPTURE ONLY FTP PACKETS",
                                         "CAPTURE ONLY TELNET PACKETS"};
const std::vector<QString> kToolsItems = {"ARP", "ICMP", "TCP", "UDP", "Others..."};

// Each test gets a frame of its own, so switches flipped in one test do not carry over to the
// next. The helpers read marks from the menus themselves, and the tests compare these with the
// frame's getters.
class MainFrameCommandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp, and the test body is then not run on a frame that
        // was never built.
        ASSERT_TRUE(m_frame.OnCreate());
        m_frame.resize(900, 400);
        m_frame.show();
        m_frame.activateWindow();
        // The popups and mouse clicks below need a window that is really on screen; show() alone
        // only asks for one.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_frame));
    }

    // Clicks `button`; while its popup is open, records the check marks and then chooses the item `choose`
    // (by text) or, when it is empty, dismisses the popup with Escape. Returns the marks seen.
    Marks UsePopup(CImageButton* button, const QString& choose = QString())
    {
        // Filled in before the choice is made, so the result shows the state the popup opened
        // with, not the effect of `choose`.
        Marks seen;
        bool opened = false;
        // Queued before the click because the popup is handled while click() is still running:
        // `opened` is checked right after click() returns. The references to the locals rely on
        // the same order.
        QTimer::singleShot(0, [&] {
            QMenu* open = nullptr;
            // Polls for up to five seconds; the assignment inside the condition also keeps the
            // menu found. If none appears, `opened` stays false and the check after click()
            // reports it.
            if (!QTest::qWaitFor([&] { return (open = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 5000))
                return;
            opened = true;
            seen = MarksOf(open);
            for (QAction* action : open->actions())
                if (!choose.isEmpty() && action->text() == choose) {
                    // A real click at the centre of the item, so that the choice goes through the
                    // menu's own mouse handling. The return leaves the closing of the popup to
                    // that click.
                    QTest::mouseClick(open, Qt::LeftButton, Qt::NoModifier, open->actionGeometry(action).center());
                    return;
                }
            // Also reached when `choose` matches no item: the popup closes and no command is sent,
            // so a misspelt text shows up only in the marks checked later.
            open->close();
        });
        button->click();
        EXPECT_TRUE(opened) << "no popup opened";
        // The chosen command arrives as a posted WM_COMMAND.
        QCoreApplication::processEvents();
        return seen;
    }

    // The check marks of Tools > "Pachet Filter" as the menu shows them when it opens.
    Marks ToolsMarks()
    {
        QMenu* tools = m_frame.FindPopup("&Tools");
        QMenu* filter = nullptr;
        for (QAction* action : tools->actions())
            if (action->menu() && action->text() == "Pachet Filter")
                filter = action->menu();
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and an empty map returned, which matches no expected set.
        EXPECT_NE(filter, nullptr);
        if (!filter)
            return {};
        // The submenu is never opened on screen. Emitting the signal by hand gives the frame its
        // chance to update the marks, which must happen before they are read.
        emit filter->aboutToShow();
        return MarksOf(filter);
    }

    CMainFrame m_frame;
};

TEST_F(MainFrameCommandsTest, AtStartUpOnlyOthersIsMarked)
{
    EXPECT_EQ(UsePopup(m_frame.GetFilterButton()), Only(kFilterItems, {"&Others"}));
    EXPECT_EQ(ToolsMarks(), Only(kToolsItems, {"Others..."}));
    EXPECT_EQ(UsePopup(m_frame.GetPortsButton()), Only(kPortItems, {}));
    // Dismissing the popups and the bar's own click command change nothing.
    EXPECT_TRUE(m_frame.GetFilterOthers());
    EXPECT_FALSE(m_frame.GetFilterArp() || m_frame.GetFilterIcmp() || m_frame.GetFilterTcp() || m_frame.GetFilterUdp());
    EXPECT_FALSE(m_frame.IsPortFilterOn());
}

TEST_F(MainFrameCommandsTest, BarsStayFixedAtTheTopWithNoMenuThatHidesThem)
{
    for (QToolBar* bar : {m_frame.GetToolBar(), m_frame.GetDialogBar()}) {
        SCOPED_TRACE(bar->objectName().toStdString());
        EXPECT_FALSE(bar->isMovable());
        EXPECT_FALSE(bar->isFloatable());
        EXPECT_EQ(bar->allowedAreas(), Qt::TopToolBarArea);
        EXPECT_EQ(m_frame.toolBarArea(bar), Qt::TopToolBarArea);
        // A right click on the bar drops nothing down (a popup that did would be closed and counted).
        bool popped = false;
        // Armed before the event is sent, so that it can still close a popup whose own event loop
        // would hold up sendEvent().
        QTimer::singleShot(100, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popped = true;
                popup->close();
            }
        });
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(3, 3), bar->mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(bar, &click);
        // Must last longer than the timer's 100 ms: `popped` is read only after the timer has
        // fired, and the timer's lambda refers to that local variable.
        QTest::qWait(200);
        EXPECT_FALSE(popped);
        EXPECT_TRUE(bar->isVisible());
    }
}

TEST_F(MainFrameCommandsTest, BarButtonsAreImageButtonsWithTheirPopups)
{
    struct {
        CImageButton* button;
        const char* caption;
        bool hasMenu;
    } const cases[] = {
        {m_frame.GetFilterButton(), "Packet Filter", true},
        {m_frame.GetPortsButton(), "Ports", true},
        {m_frame.GetProductButton(), "Pacterra", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        ASSERT_NE(c.button, nullptr);
        EXPECT_EQ(c.button->text(), c.caption);
        EXPECT_TRUE(c.button->IsFlat());
        EXPECT_TRUE(c.button->HasIcon());
        EXPECT_FALSE(c.button->HasIdleIcon());
        EXPECT_EQ(c.button->GetMenu().IsMenu(), c.hasMenu);
        EXPECT_TRUE(c.button->isEnabled());
    }
    EXPECT_TRUE(m_frame.GetProductButton()->HasHoverCursor());
    EXPECT_EQ(m_frame.GetProductButton()->toolTip(), QString(kProductUrl));
    EXPECT_STREQ(m_frame.GetProductButton()->GetLinkTarget(), "");
    // The bar's click commands are served, so the bar keeps the buttons enabled.
    for (UINT id : {IDC_FILTER, IDC_PORTS, IDC_PRODUCT})
        EXPECT_TRUE(m_frame.IsCommandEnabled(id)) << id;
}

TEST_F(MainFrameCommandsTest, EveryCommandFlipsItsSwitchAndTwiceRestoresIt)
{
    using Getter = bool (CMainFrame::*)() const;
    // The five protocol switches appear twice, once by the popup's command and once by the Tools
    // menu's, with the same getter; the port switches have one command each.
    const struct {
        UINT id;
        Getter get;
    } cases[] = {
        {ID_FILTER_ARP, &CMainFrame::GetFilterArp},     {ID_FILTER_ICMP, &CMainFrame::GetFilterIcmp},
        {ID_FILTER_TCP, &CMainFrame::GetFilterTcp},     {ID_FILTER_UDP, &CMainFrame::GetFilterUdp},
        {ID_FILTER_OTHERS, &CMainFrame::GetFilterOthers}, {ID_TOOLS_ARP, &CMainFrame::GetFilterArp},
        {ID_TOOLS_ICMP, &CMainFrame::GetFilterIcmp},    {ID_TOOLS_TCP, &CMainFrame::GetFilterTcp},
        {ID_TOOLS_UDP, &CMainFrame::GetFilterUdp},      {ID_TOOLS_OTHERS, &CMainFrame::GetFilterOthers},
        {ID_PORT_HTTP, &CMainFrame::GetPortHttp},       {ID_PORT_SMTP, &CMainFrame::GetPortSmtp},
        {ID_PORT_POP3, &CMainFrame::GetPortPop3},       {ID_PORT_FTP, &CMainFrame::GetPortFtp},
        {ID_PORT_TELNET, &CMainFrame::GetPortTelnet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // A copy, not a reference, since the filter changes with the next command.
        const CCaptureFilter before = m_frame.GetCaptureFilter();
        const bool initial = (m_frame.*c.get)();
        m_frame.SendCommand(c.id);
        EXPECT_EQ((m_frame.*c.get)(), !initial);
        // No other switch moves: there are no radio groups.
        CCaptureFilter expected = before;
        CCaptureFilter now = m_frame.GetCaptureFilter();
        int differences = 0;
        // Counts the switches that differ from the copy. Exactly one difference, together with the
        // getter check above, proves that the command moved its own switch and nothing else. A new
        // switch in the filter has to be added to this list to be covered.
        for (auto member : {&CCaptureFilter::m_bFilterArp, &CCaptureFilter::m_bFilterIcmp, &CCaptureFilter::m_bFilterTcp,
                            &CCaptureFilter::m_bFilterUdp, &CCaptureFilter::m_bFilterOthers, &CCaptureFilter::m_bPortHttp,
                            &CCaptureFilter::m_bPortSmtp, &CCaptureFilter::m_bPortPop3, &CCaptureFilter::m_bPortFtp,
                            &CCaptureFilter::m_bPortTelnet})
            differences += expected.*member != now.*member;
        EXPECT_EQ(differences, 1);
        // Besides testing the way back, this restores the starting state for the next row, as all
        // rows share one frame.
        m_frame.SendCommand(c.id);
        EXPECT_EQ((m_frame.*c.get)(), initial);
    }
}

TEST_F(MainFrameCommandsTest, PopupAndMainMenuAlwaysAgree)
{
    // Flip through the popup: the main menu follows.
    UsePopup(m_frame.GetFilterButton(), "&ICMP");
    EXPECT_TRUE(m_frame.GetFilterIcmp());
    EXPECT_EQ(ToolsMarks(), Only(kToolsItems, {"ICMP", "Others..."}));
    // Flip through the main menu: the popup follows.
    m_frame.CommandAction(ID_TOOLS_OTHERS)->trigger();
    m_frame.CommandAction(ID_TOOLS_TCP)->trigger();
    // The marks are those before the click. Others was on and ICMP was added; the menu then
    // cleared Others and set TCP, which leaves ICMP and TCP. The click then clears ICMP, so TCP
    // alone remains.
    EXPECT_EQ(UsePopup(m_frame.GetFilterButton(), "&ICMP"), Only(kFilterItems, {"&ICMP", "&TCP"}));
    // Choosing ICMP a second time in the popup cleared it again.
    EXPECT_EQ(ToolsMarks(), Only(kToolsItems, {"TCP"}));
    EXPECT_EQ(UsePopup(m_frame.GetFilterButton()), Only(kFilterItems, {"&TCP"}));
    // The port popup keeps its own marks.
    UsePopup(m_frame.GetPortsButton(), "CAPTURE ONLY POP3 PACKETS");
    EXPECT_EQ(UsePopup(m_frame.GetPortsButton()), Only(kPortItems, {"CAPTURE ONLY POP3 PACKETS"}));
}

TEST_F(MainFrameCommandsTest, HttpAndFtpTogetherPassOnlyTheirPortsEitherWay)
{
    UsePopup(m_frame.GetPortsButton(), "CAPTURE ONLY HTTP PACKETS");
    UsePopup(m_frame.GetPortsButton(), "CAPTURE ONLY FTP PACKETS");
    ASSERT_TRUE(m_frame.GetPortHttp() && m_frame.GetPortFtp());
    EXPECT_EQ(UsePopup(m_frame.GetPortsButton()),
              Only(kPortItems, {"CAPTURE ONLY HTTP PACKETS", "CAPTURE ONLY FTP PACKETS"}));

    const struct {
        const char* what;
        std::vector<BYTE> frame;
        bool kept;
    } cases[] = {
        {"TCP to 80", FrameBuilder::Tcp().withPorts(40000, 80).build(), true},
        {"TCP from 80", FrameBuilder::Tcp().withPorts(80, 40000).build(), true},
        {"TCP to 21", FrameBuilder::Tcp().withPorts(40001, 21).build(), true},
        {"UDP from 21", FrameBuilder::Udp().withPorts(21, 40001).build(), true},
        {"UDP to 80", FrameBuilder::Udp().withPorts(5000, 80).build(), true},
        {"TCP 25", FrameBuilder::Tcp().withPorts(40000, 25).build(), false},
        {"UDP 53", FrameBuilder::Udp().withPorts(40000, 53).build(), false},
        {"ARP", FrameBuilder::Arp().build(), false},
        {"ICMP", FrameBuilder::Icmp().build(), false},
        {"GRE", FrameBuilder::OtherIp(47).build(), false},
    };
    // Refers to the frame's filter after both port switches were set through the popup, so the
    // choices made there decide the rows below.
    const CCaptureFilter& filter = m_frame.GetCaptureFilter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int length = static_cast<int>(c.frame.size());
        // A frame is kept only if neither test rejects it. The port may match as source or
        // destination, over TCP or UDP; frames without ports, such as ARP and ICMP, must be
        // rejected as well.
        const bool discarded = filter.IsProtocolFiltered(c.frame.data(), length) || filter.IsPortFiltered(c.frame.data(), length);
        EXPECT_EQ(!discarded, c.kept);
    }
}

TEST_F(MainFrameCommandsTest, ProductButtonOpensTheAddressExactlyOnce)
{
    CFakePrograms programs;
    CMessageRecorder messages;
    const QString log = programs.Path("opened.log");
    // The script appends one line for each run, so a second opening would leave a second line
    // instead of overwriting the first. QString::arg() replaces only %1 and leaves the shell's %s
    // alone.
    programs.WriteScript("xdg-open", QStringLiteral("printf '%s\\n' \"$*\" >> '%1'\n").arg(log));
    QTest::mouseClick(m_frame.GetProductButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(log); }, 10000));
    // The log may exist before its line is written, and a second start would come later still; the
    // pause gives both time to show.
    QTest::qWait(100);
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(file.readAll()), QString(kProductUrl) + "\n");
    EXPECT_TRUE(messages.m_texts.empty());
}

TEST_F(MainFrameCommandsTest, AFailedProductLinkIsSilent)
{
    CFakePrograms programs;
    CMessageRecorder messages;
    programs.SetOpener(3);
    // No default browser either; the query records that it ran, so the outcome is known once it has.
    programs.WriteRecorder("xdg-mime", "exit 4");
    m_frame.SendCommand(IDC_PRODUCT);
    EXPECT_EQ(programs.Args("xdg-open"), QStringList{kProductUrl});
    EXPECT_EQ(programs.Args("xdg-mime"), (QStringList{"query", "default", "text/html"}));
    QTest::qWait(100);
    EXPECT_TRUE(messages.m_texts.empty());
}

// The members here are constructed before SetUp runs, so the fake programs and the message
// recorder are in place when the frame is created.
class HelpTest : public MainFrameCommandsTest {
protected:
    // Writes a manual page at `relative` under the temporary folder and returns its absolute path.
    QString WriteManual(const QString& relative)
    {
        const QString path = m_dir.filePath(relative);
        // Opening a file for writing does not create its folders, so they are made first. The file
        // is closed when the function returns, before any help command is sent.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("<html></html>");
        return QFileInfo(path).absoluteFilePath();
    }

    QTemporaryDir m_dir;
    CFakePrograms m_programs;
    CMessageRecorder m_messages;
};

TEST_F(HelpTest, StartsTheOpenerWithTheManualBesideTheProgram)
{
    // A folder with blanks: the path stays one argument.
    const QString manual = WriteManual("Program Files/help/index.html");
    m_frame.SetProgramDir(m_dir.filePath("Program Files"));
    m_frame.SendCommand(ID_HELP);
    EXPECT_EQ(m_programs.Args("xdg-open"), QStringList{manual});
    EXPECT_TRUE(m_messages.m_texts.empty());
}

TEST_F(HelpTest, FindsTheInstalledManualBesideTheBinFolder)
{
    const QString manual = WriteManual("usr/share/pacterra/help/index.html");
    QDir().mkpath(m_dir.filePath("usr/bin"));
    m_frame.SetProgramDir(m_dir.filePath("usr/bin"));
    m_frame.SendCommand(ID_HELP);
    // The expected path is in its cleaned form, so the opener must not be given one that still
    // goes through "bin/..".
    EXPECT_EQ(m_programs.Args("xdg-open"), QStringList{QDir::cleanPath(manual)});
}

TEST_F(HelpTest, AMissingManualOrOpenerIsSilent)
{
    m_frame.SetProgramDir(m_dir.filePath("nowhere"));
    m_frame.SendCommand(ID_HELP);
    // Nothing signals that a program was not started, so the test waits a fixed time before it
    // looks.
    QTest::qWait(200);
    EXPECT_FALSE(m_programs.Ran("xdg-open"));

    // Now the manual exists, which leaves the opener as the only thing that can fail.
    WriteManual("bin/help/index.html");
    m_frame.SetProgramDir(m_dir.filePath("bin"));
    CShellPrograms missing = GetShellPrograms();
    missing.opener = m_dir.filePath("no-such-opener");
    // The setter hands back the programs in force until now. They are put back right after the
    // command, so the replacement does not outlive this step.
    const CShellPrograms previous = SetShellPrograms(missing);
    m_frame.SendCommand(ID_HELP);
    SetShellPrograms(previous);
    EXPECT_TRUE(m_messages.m_texts.empty());
}

} // namespace
