// The context menus of the packet list row and the explorer tree item, in the window, offscreen: which items
// apply to which packet, the expressions they apply (the rows they leave), the bar they fill, what they copy,
// and the right click that selects first.
#include "app/PacterraApp.h"

#include "FakeDeviceList.h"
#include "FrameBuilder.h"
#include "app/PacketObj.h"
#include "filter/FilterFields.h"
#include "filter/ui/DisplayFilterBar.h"
#include "frame/MainFrame.h"
#include "packetlist/PacketListModel.h"
#include "packetlist/PacterraView.h"
#include "panes/ExplorerTreeCtrl.h"
#include "panes/PacketExplorerBar.h"
#include "res/analyser/resource.h"
#include "streams/ui/FollowStreamDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {
// In the frames below withMacs takes the destination first and the source second, as they lie on
// the wire: packet 1 is built with kMacB, kMacA, its dump opens with kMacB's bytes, and its
// eth.src is kMacA. withIps and withPorts take the source first.
const FrameBuilder::Mac kMacA{0x00, 0xA0, 0xC9, 0x14, 0xC8, 0x29};
const FrameBuilder::Mac kMacB{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
const FrameBuilder::Mac kMacC{0x02, 0x00, 0x00, 0x00, 0x00, 0x03};
const FrameBuilder::Ip kA{10, 0, 0, 1}, kB{10, 0, 0, 2}, kC{10, 0, 0, 3};

// Packets 1 to 7, sender's MAC first.
std::vector<std::vector<BYTE>> Packets()
{
    // The position in this list is the packet's number, and the expected rows in the tests are
    // spelled out from it, so a new frame belongs at the end. Packet 2 answers packet 1 with both
    // ends swapped. Packet 5 has no IP header, packet 6 has the ports of packet 1 over IPv6, and
    // packet 7 is the one that goes to another MAC and host.
    return {
        FrameBuilder::Tcp().withMacs(kMacB, kMacA).withIps(kA, kB).withPorts(1025, 80).withPayload(20).build(),
        FrameBuilder::Tcp().withMacs(kMacA, kMacB).withIps(kB, kA).withPorts(80, 1025).build(),
        // The same hosts with the ports swapped: another TCP conversation.
        FrameBuilder::Tcp().withMacs(kMacB, kMacA).withIps(kA, kB).withPorts(80, 1025).build(),
        FrameBuilder::Udp().withMacs(kMacB, kMacA).withIps(kA, kB).withPorts(53, 5353).build(),
        FrameBuilder::Arp().withMacs(kMacB, kMacA).build(),
        FrameBuilder::Tcp().overIpv6().withMacs(kMacB, kMacA).withPorts(1025, 80).build(),
        FrameBuilder::Tcp().withMacs(kMacC, kMacA).withIps(kA, kC).withPorts(1025, 80).build(),
    };
}

// The item at "Menu/Item" in the menu, or null.
QAction* Item(QMenu* menu, const QString& path)
{
    // Each level compares the first part with the actions of one menu and hands the rest to the
    // submenu: "Copy/Value" looks for "Copy" here, then for "Value" inside it.
    const QStringList parts = path.split('/');
    for (QAction* action : menu->actions()) {
        if (action->text() != parts.first())
            continue;
        if (parts.size() == 1)
            return action;
        // The first action with the right text decides. If the path goes on but that action has no
        // submenu, the result is null, and later actions with the same text are not tried.
        return action->menu() ? Item(action->menu(), parts.mid(1).join('/')) : nullptr;
    }
    return nullptr;
}

// The paths of the enabled leaf items, blank-separated, in menu order.
std::string Enabled(QMenu* menu, const QString& prefix = {})
{
    std::string names;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const QString path = prefix.isEmpty() ? action->text() : prefix + "/" + action->text();
        // A submenu is entered whether or not its own action is enabled, so the result tells about
        // leaves alone. The path so far travels down as the prefix, which is how "TCP Stream"
        // comes out as "Follow/TCP Stream".
        std::string part = action->menu() ? Enabled(action->menu(), path) : action->isEnabled() ? path.toStdString() : "";
        // A disabled leaf or a submenu without enabled leaves gives an empty part; skipping it
        // keeps stray blanks out of the string, which the tests compare whole.
        if (!part.empty())
            names += (names.empty() ? "" : " ") + part;
    }
    return names;
}

// Runs the real application against a fake device list and hands it seven built frames through the
// call a capture would use. Each test gets its own application and settings directory, so filters
// applied in one do not show in another.
class ContextMenuWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // Has to be set before the application is built, so that the settings of this run go to
        // the temporary directory and the user's own are neither read nor changed.
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
        m_app = std::make_unique<CPacterraApp>();
        // Installed before InitInstance, because the view is created during it and a hook set
        // afterwards would come too late to replace the device list.
        m_app->m_onViewCreated = [this](CPacterraView* view) { view->GetEngine().SetDeviceListSource(&m_devices); };
        ASSERT_TRUE(m_app->InitInstance());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame()));
        // The IPv6 packet is one of the "Others", which the switches leave out by default.
        Frame()->SendCommand(ID_TOOLS_OTHERS);
        // The command is a switch, so this makes sure it went the right way: with the flag still
        // set, packet 6 would be left out and the row count below would be short.
        ASSERT_FALSE(Frame()->GetCaptureFilter().m_bFilterOthers);
        for (const auto& frame : Packets()) {
            pcap_pkthdr header{};
            header.ts.tv_sec = 1700000000;
            // Equal captured and wire lengths mark the frame as complete, not cut short by a
            // snapshot length.
            header.caplen = header.len = static_cast<bpf_u_int32>(frame.size());
            View()->OnPacketArrived(&header, frame.data());
        }
        // Arriving packets are held back until a flush, so the rows can be counted only after it.
        View()->FlushPending();
        ASSERT_EQ(Rows(), 7);
    }

    CPacterraView* View() { return m_app->GetPacketView(); }
    CMainFrame* Frame() { return m_app->GetMainFrame(); }
    CExplorerTreeCtrl* Tree() { return Frame()->GetExplorerBar()->GetTreeCtrl(); }
    QString BarText() { return Frame()->GetDisplayFilterBar()->GetText(); }
    int Rows() { return View()->GetModel()->rowCount(); }
    std::string Ids()
    {
        // Column 0 holds the packet's number, which stays with the packet while its row changes
        // under a filter. The result for a filter that leaves packets 1, 6 and 7 is "1 6 7".
        std::string ids;
        for (int row = 0; row < Rows(); ++row)
            ids += (row ? " " : "") + View()->GetModel()->GetItemText(row, 0).str();
        return ids;
    }
    // Shows every packet again and selects packet `number`.
    void Select(int number)
    {
        // The filter goes first because SelectRow takes a row among those displayed. Row number -
        // 1 is packet `number` only while the whole list is shown; with packets 1, 6 and 7
        // displayed, row 5 would not exist.
        View()->ClearDisplayFilter();
        View()->SelectRow(number - 1);
    }
    // The caller owns the menu although it has the view as its parent: deleting it takes it off
    // the parent's list of children. A menu used within one expression lives until the end of that
    // expression, but an action kept for later needs the menu in a named variable.
    std::unique_ptr<QMenu> RowMenu() { return std::unique_ptr<QMenu>(View()->GetRowMenuCommands().CreateRowMenu(View())); }
    std::unique_ptr<QMenu> TreeMenu() { return std::unique_ptr<QMenu>(Tree()->CreateItemMenu(Tree())); }
    // The explorer item whose text starts with `text` under the node whose text starts with `parent`.
    QTreeWidgetItem* TreeItem(const QString& parent, const QString& text)
    {
        // An empty text with MatchStartsWith matches the whole tree, and the conditions below pick
        // from it. An empty `parent` accepts the top level and the level right under it; otherwise
        // the direct parent's text must match, which tells "Source Port" under one header from the
        // same words elsewhere.
        for (QTreeWidgetItem* item : Tree()->findItems(QString(), Qt::MatchStartsWith | Qt::MatchRecursive))
            if (item->text(0).startsWith(text) && (parent.isEmpty() ? !item->parent() || !item->parent()->parent()
                                                                      : item->parent() && item->parent()->text(0).startsWith(parent)))
                return item;
        return nullptr;
    }

    // Members are destroyed in reverse order, so the application goes first, while the device list
    // it was given and its settings directory still exist.
    QTemporaryDir m_home;
    CFakeDeviceList m_devices{std::vector<FakeDevice>{{"eth7", "Test adapter"}}};
    std::unique_ptr<CPacterraApp> m_app;
};
}

TEST_F(ContextMenuWindow, RowItemsApplyOnlyWhereThePacketHasTheirLayer)
{
    // The expected items for packet 6 follow the field table: without ipv6.src there is no IPv6
    // filter item, no TCP one either, and of the Colorize items just Ethernet is left.
    const bool ipv6Fields = FindFilterField("ipv6.src") != nullptr;
    const std::string copy = "Copy/Summary as Text Copy/Bytes as Hex Dump";
    struct Case { int number; std::string expected; };
    // The two prefixes end with a blank so that the pieces join into the blank-separated form
    // Enabled gives. The Colorize menu says "IP" for both address families, where the filter menu
    // names the version.
    const std::string eth = "Conversation Filter/Ethernet ";
    const std::string colorizeEth = "Colorize Conversation/Ethernet ";
    const Case cases[] = {
        {1, "Follow/TCP Stream " + eth + "Conversation Filter/IPv4 Conversation Filter/TCP " + colorizeEth
                + "Colorize Conversation/IP Colorize Conversation/TCP " + copy},
        {4, "Follow/UDP Stream " + eth + "Conversation Filter/IPv4 Conversation Filter/UDP " + colorizeEth
                + "Colorize Conversation/IP Colorize Conversation/UDP " + copy},
        {5, eth + colorizeEth + copy},
        // The IPv6 address fields are not in the filter yet: until they are, nothing is offered that names them.
        {6, "Follow/TCP Stream " + eth
                + (ipv6Fields ? "Conversation Filter/IPv6 Conversation Filter/TCP " + colorizeEth
                                    + "Colorize Conversation/IP Colorize Conversation/TCP "
                              : colorizeEth)
                + copy},
    };
    for (const Case& c : cases) {
        Select(c.number);
        EXPECT_EQ(Enabled(RowMenu().get()), c.expected) << "packet " << c.number;
    }
    // A submenu with nothing to click is greyed itself.
    Select(5);
    // Enabled looks at leaves and would not notice a submenu left active with nothing in it, so
    // the submenu's own action is asked here. ARP packet 5 has no stream to follow.
    EXPECT_FALSE(Item(RowMenu().get(), "Follow")->isEnabled());
}

TEST_F(ContextMenuWindow, ConversationFilterAppliesExactlyThatConversation)
{
    struct Case { int number; const char* item; std::string rows; };
    // A conversation takes in both directions, so starting from packet 1 or from its answer,
    // packet 2, gives the same rows. Ethernet from packet 1 gathers 1 to 6 whatever they carry,
    // and leaves out 7, which goes to kMacC. IPv4 from packet 2 drops 5 (ARP), 6 (IPv6) and 7
    // (another host).
    const Case cases[] = {
        {1, "Ethernet", "1 2 3 4 5 6"},
        {2, "IPv4", "1 2 3 4"},
        {1, "TCP", "1 2"},
        {2, "TCP", "1 2"},
        // Ports swapped: its own conversation, not packets 1 and 2.
        {3, "TCP", "3"},
        {4, "UDP", "4"},
        {7, "TCP", "7"},
    };
    for (const Case& c : cases) {
        Select(c.number);
        // Kept in a variable because the action found in it is used over several statements.
        const auto menu = RowMenu();
        QAction* item = Item(menu.get(), QString("Conversation Filter/") + c.item);
        ASSERT_TRUE(item && item->isEnabled()) << c.number << " " << c.item;
        item->trigger();
        EXPECT_EQ(Ids(), c.rows) << c.number << " " << c.item << ": " << BarText().toStdString();
        // The expression stands in the bar, as if typed and applied, and the packet stays selected.
        EXPECT_TRUE(BarText().contains(c.item == std::string("Ethernet") ? "eth.src" : "src")) << BarText().toStdString();
        // The row is turned back into a packet number, since filtering moves it: packet 7 stands
        // in row 0 once it is the only one left.
        EXPECT_EQ(View()->GetModel()->GetItemText(View()->selectionModel()->selectedRows().first().row(), 0).str(),
                  std::to_string(c.number));
    }
    // The newest expression comes first, here the one from the last case, which is also what the
    // bar still shows.
    EXPECT_EQ(Frame()->GetDisplayFilterBar()->GetRecent().first(), BarText());
}

// The Follow items reach the Analyze commands: each opens the Follow window on the selected packet's stream.
TEST_F(ContextMenuWindow, FollowRoutesTheAnalyzeCommand)
{
    // Collects the streams of all visible Follow windows. The window of the previous case may
    // still be open, so the test looks for its stream among them and does not expect exactly one.
    const auto followed = [] {
        std::vector<CStreamId> ids;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<CFollowStreamDlg*>(widget); dlg && dlg->isVisible())
                ids.push_back(dlg->GetStreamId());
        return ids;
    };
    const struct {
        int number;
        const char* item;
        StreamProtocol protocol;
    } cases[] = {{4, "Follow/UDP Stream", StreamProtocol::Udp}, {1, "Follow/TCP Stream", StreamProtocol::Tcp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        Select(c.number);
        // Asked for before the item is triggered, so the window is compared with the stream of the
        // selection the menu was built on.
        const auto stream = View()->GetAnalyzeCommands().GetSelectedStream(c.protocol);
        ASSERT_TRUE(stream);
        Item(RowMenu().get(), c.item)->trigger();
        const auto ids = followed();
        EXPECT_NE(std::find(ids.begin(), ids.end(), *stream), ids.end());
    }
}

TEST_F(ContextMenuWindow, CopyPutsTheRowAndItsBytesOnTheClipboard)
{
    Select(1);
    Item(RowMenu().get(), "Copy/Summary as Text")->trigger();
    const QStringList cells = QApplication::clipboard()->text().split('\t');
    // One cell per column, parted by tabs. The count is asserted first because the checks below
    // look for values without saying in which column they stand.
    ASSERT_EQ(cells.size(), View()->GetModel()->columnCount());
    EXPECT_EQ(cells.first(), "1");
    EXPECT_TRUE(cells.contains("IPv4-TCP"));
    EXPECT_TRUE(cells.contains("10.0.0.1/1025"));
    EXPECT_TRUE(cells.contains("10.0.0.2/80"));

    Item(RowMenu().get(), "Copy/Bytes as Hex Dump")->trigger();
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    // 14 bytes of Ethernet, 20 of IPv4, 20 of TCP and 20 of payload make the 74, and (74 + 15) /
    // 16 rounds up to 5 lines.
    const int size = static_cast<int>(Packets()[0].size()); // 74 bytes: five lines of 16
    ASSERT_EQ(lines.size(), (size + 15) / 16);
    // Offset, sixteen bytes, then the same bytes as characters with a dot for the unprintable
    // ones: 2B 3C 4D 5E reads "+<M^".
    EXPECT_EQ(lines.first(), "0000  00 1A 2B 3C 4D 5E 00 A0 C9 14 C8 29 08 00 45 00  ..+<M^.....)..E.");
    // The last line starts at 0x40, which is 64, and holds the ten bytes left. The payload begins
    // at byte 54, so these are its last ten letters, k to t.
    EXPECT_TRUE(lines.last().startsWith("0040  ")) << lines.last().toStdString();
    EXPECT_TRUE(lines.last().endsWith("  klmnopqrst")) << lines.last().toStdString();
}

TEST_F(ContextMenuWindow, RightClickSelectsTheRowUnderThePointerFirst)
{
    Select(1);
    QStringList seen;
    // The menu runs its own event loop and sendEvent does not return until it closes. The timer is
    // therefore set before the event, and fires inside that loop to read the items and close the
    // menu. If no menu is found, `seen` stays empty and the comparison below fails.
    QTimer::singleShot(0, [&] {
        QMenu* menu = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* open = qobject_cast<QMenu*>(widget); open && open->isVisible())
                menu = open;
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            seen << action->text();
        menu->close();
    });
    // Row 3 is packet 4, while packet 1 is selected, so a menu opened without selecting first
    // would leave the old row behind.
    const QRect cell = View()->visualRect(View()->GetModel()->index(3, 1));
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(), View()->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(View()->viewport(), &event);
    // The empty text is the separator before "Copy".
    EXPECT_EQ(seen, (QStringList{"Follow", "Conversation Filter", "Colorize Conversation", "", "Copy"}));
    EXPECT_EQ(View()->selectionModel()->selectedRows().first().row(), 3);
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), "Packet Number:4");
}

TEST_F(ContextMenuWindow, TreeItemsFilterAndCopyTheFieldsValueOnThePacket)
{
    Select(1);
    struct Case { const char* parent; const char* item; std::string field; std::string expression; };
    // Parent, item, the field's name and the expression on packet 1. An empty parent asks for a
    // node near the top of the tree, and an empty field means that the item has no counterpart in
    // the filter.
    const Case cases[] = {
        // Values are the filter's own reading, not the item's text.
        {"Ethernet Header", "Src Mac Address", "eth.src", "eth.src == 00:a0:c9:14:c8:29"},
        {"IP Header", "Header length", "ip.hdr_len", "ip.hdr_len == 20"},
        {"IP Header", "Destination address", "ip.dst", "ip.dst == 10.0.0.2"},
        {"TCP Header", "Source Port", "tcp.srcport", "tcp.srcport == 1025"},
        {"Flags", "ACK", "tcp.flags.ack", "tcp.flags.ack == 1"},
        // Read from the stream analysis beside the records.
        {"TCP Header", "Stream index", "tcp.stream", "tcp.stream == 0"},
        {"SEQ/ACK analysis", "Relative sequence number", "tcp.seq_rel", "tcp.seq_rel == 1"},
        // Protocol nodes: the word alone.
        {"", "TCP Header", "tcp", "tcp"},
        {"", "Ethernet Header", "eth", "eth"},
        // No field: nothing applies.
        {"IP Header", "Header checksum", "", ""},
        {"", "Packet Number", "", ""},
        {"", "Data", "", ""},
    };
    for (const Case& c : cases) {
        QTreeWidgetItem* item = TreeItem(c.parent, c.item);
        ASSERT_TRUE(item) << c.item;
        Tree()->setCurrentItem(item);
        const auto menu = TreeMenu();
        const bool field = !c.field.empty();
        // A name without a dot is a protocol, such as "tcp" beside "tcp.srcport". It can be
        // filtered on and its name copied, but it has no value to copy.
        const bool protocol = field && c.field.find('.') == std::string::npos;
        EXPECT_EQ(Item(menu.get(), "Apply as Filter")->isEnabled(), field) << c.item;
        EXPECT_EQ(Item(menu.get(), "Prepare as Filter")->isEnabled(), field) << c.item;
        EXPECT_EQ(Item(menu.get(), "Copy/Value")->isEnabled(), field && !protocol) << c.item;
        EXPECT_EQ(Item(menu.get(), "Copy/Field Name")->isEnabled(), field) << c.item;
        if (!field)
            continue;
        Item(menu.get(), "Copy/Field Name")->trigger();
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), c.field);
        // Prepared: in the bar, not applied.
        Item(menu.get(), "Prepare as Filter")->trigger();
        EXPECT_EQ(BarText().toStdString(), c.expression);
        // Six of the seven packets or fewer match several of these expressions, so a full list
        // shows that preparing did not apply them.
        EXPECT_EQ(Rows(), 7);
    }
    Tree()->setCurrentItem(TreeItem("TCP Header", "Source Port"));
    Item(TreeMenu().get(), "Copy/Value")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "1025");
    Item(TreeMenu().get(), "Apply as Filter")->trigger();
    EXPECT_EQ(BarText(), "tcp.srcport == 1025");
    // Packets 1, 6 and 7 are sent from TCP port 1025. In 2 and 3 that is the destination port, and
    // packet 4 is UDP.
    EXPECT_EQ(Ids(), "1 6 7");
}

// An IPv6 address is written as the filter reads it back, so the item applies and copies like any other.
TEST_F(ContextMenuWindow, Ipv6AddressItemsApplyAndCopy)
{
    const std::pair<const char*, std::string> cases[] = {
        {"Source address", "ipv6.src == 2001:db8::10"},
        {"Destination address", "ipv6.dst == 2001:db8:0:1::1"},
    };
    for (const auto& [label, expression] : cases) {
        // Selected anew in each round: the filter applied in the round before leaves one row, and
        // Select clears it first.
        Select(6);
        Tree()->setCurrentItem(TreeItem("IPv6 Header", label));
        const auto menu = TreeMenu();
        ASSERT_TRUE(Item(menu.get(), "Apply as Filter")->isEnabled()) << label;
        ASSERT_TRUE(Item(menu.get(), "Copy/Value")->isEnabled()) << label;
        Item(menu.get(), "Copy/Value")->trigger();
        // What follows "== " in the expression is the value: "ipv6.src == 2001:db8::10" gives
        // "2001:db8::10".
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expression.substr(expression.find("== ") + 3));
        Item(menu.get(), "Apply as Filter")->trigger();
        EXPECT_EQ(BarText().toStdString(), expression);
        EXPECT_EQ(Ids(), "6") << label;
    }
}

TEST_F(ContextMenuWindow, MenusAsAPersonSeesThem)
{
    Select(1);
    const auto rowMenu = RowMenu();
    // popup returns at once, unlike exec, so the submenu, its parent and the tree's menu can be
    // open together and be grabbed one after the other.
    Item(rowMenu.get(), "Conversation Filter")->menu()->popup(QPoint(200, 200));
    rowMenu->popup(QPoint(10, 10));
    Tree()->setCurrentItem(TreeItem("TCP Header", "Source Port"));
    const auto treeMenu = TreeMenu();
    treeMenu->popup(QPoint(300, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(treeMenu.get()));
    // The macro has to be a string literal, since QStringLiteral accepts nothing else.
    const QString dir = QStringLiteral(PACTERRA_GALLERY_DIR);
    QDir().mkpath(dir);
    ASSERT_TRUE(rowMenu->grab().save(dir + "/context-row.png"));
    ASSERT_TRUE(Item(rowMenu.get(), "Conversation Filter")->menu()->grab().save(dir + "/context-row-conversation.png"));
    ASSERT_TRUE(treeMenu->grab().save(dir + "/context-tree.png"));
    // Every item's text fits its menu.
    for (QMenu* menu : {rowMenu.get(), treeMenu.get()})
        for (QAction* action : menu->actions())
            EXPECT_LT(menu->fontMetrics().horizontalAdvance(action->text()), menu->width()) << action->text().toStdString();
}
