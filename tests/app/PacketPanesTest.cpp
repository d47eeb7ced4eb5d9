// The inspection of packets end to end: a click on a row decodes the packet into the explorer tree and shows
// its bytes; selecting a field outlines its bytes; the View commands and New act on the two panes.
#include "app/PacterraApp.h"

#include "CaptureBytes.h"
#include "FakeDeviceList.h"
#include "FrameBuilder.h"
#include "app/PacterraDoc.h"
#include "frame/MainFrame.h"
#include "framework/Profile.h"
#include "framework/ui/DockContext.h"
#include "framework/ui/FrameWnd.h"
#include "framework/ui/MiniDockFrameWnd.h"
#include "framework/ui/StdIds.h"
#include "panes/ExplorerTreeCtrl.h"
#include "panes/HexOutputWnd.h"
#include "panes/PacketExplorerBar.h"
#include "panes/PacketOutputBar.h"
#include "packetlist/PacketListModel.h"
#include "packetlist/PacterraView.h"
#include "res/analyser/resource.h"
#include "settings/ProfileKeys.h"

#include <QAction>
#include <QDir>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <pcap/pcap.h>

namespace {
class Inspection : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
        m_devices = std::make_unique<CFakeDeviceList>(std::vector<FakeDevice>{{"eth7", "Test adapter"}});
        m_app = std::make_unique<CPacterraApp>();
        m_app->m_onViewCreated = [this](CPacterraView* view) { view->GetEngine().SetDeviceListSource(m_devices.get()); };
        ASSERT_TRUE(m_app->InitInstance());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame()));
    }

    CPacterraView* View() { return m_app->GetPacketView(); }
    CMainFrame* Frame() { return m_app->GetMainFrame(); }
    CExplorerTreeCtrl* Tree() { return Frame()->GetExplorerBar()->GetTreeCtrl(); }
    CHexCtrl& Hex() { return Frame()->GetOutputBar()->GetOutputWnd()->GetHexCtrl(); }
    QString TopText() { return Tree()->topLevelItem(0) ? Tree()->topLevelItem(0)->text(0) : QString(); }

    void Feed(const std::vector<BYTE>& frame)
    {
        pcap_pkthdr header{};
        header.ts.tv_sec = 1700000000;
        header.caplen = header.len = static_cast<bpf_u_int32>(frame.size());
        View()->OnPacketArrived(&header, frame.data());
        View()->FlushPending();
    }
    void ClickRow(int row)
    {
        const QRect cell = View()->visualRect(View()->model()->index(row, 0));
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    // The item whose text starts with `text`, anywhere in the tree.
    QTreeWidgetItem* Item(const QString& text)
    {
        const auto found = Tree()->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    std::vector<BYTE> HexBytes() { return Hex().GetBytes(); }
    bool Checked(UINT id)
    {
        Frame()->UpdateCommandUI();
        return Frame()->CommandAction(id)->isChecked();
    }
    void SaveGallery(const QString& name)
    {
        QCoreApplication::processEvents();
        Frame()->RecalcLayout();
        QTest::qWait(30);
        const QString dir = QStringLiteral(PACTERRA_GALLERY_DIR);
        QDir().mkpath(dir);
        EXPECT_TRUE(Frame()->grab().save(dir + "/" + name));
    }
    // Eight mixed packets: packet 5 is a TCP segment with payload.
    std::vector<std::vector<BYTE>> FeedMixed()
    {
        const std::vector<std::vector<BYTE>> frames = {
            FrameBuilder::Udp().withPorts(5353, 53).withPayload(40).build(),
            FrameBuilder::Arp().build(),
            FrameBuilder::Icmp().withPayload(56).build(),
            FrameBuilder::Tcp().withPorts(49152, 80).withTcpFlags(0x02).withTcpOptions(20).build(),
            FrameBuilder::Tcp().withPorts(80, 49152).withIps({10, 0, 0, 1}, {192, 168, 1, 10}).withTcpFlags(0x18).withPayload(300).build(),
            FrameBuilder::Udp().withPayload(8).build(),
            FrameBuilder::Arp().withArpOperation(2).build(),
            FrameBuilder::Tcp().withPayload(10).build(),
        };
        for (const auto& frame : frames)
            Feed(frame);
        return frames;
    }

    QTemporaryDir m_home;
    std::unique_ptr<CFakeDeviceList> m_devices;
    std::unique_ptr<CPacterraApp> m_app;
};
}

TEST_F(Inspection, PanesAreDockedLeftAndBottom)
{
    EXPECT_EQ(Frame()->GetExplorerBar()->GetDockBarId(), UINT(AFX_IDW_DOCKBAR_LEFT));
    EXPECT_EQ(Frame()->GetOutputBar()->GetDockBarId(), UINT(AFX_IDW_DOCKBAR_BOTTOM));
    EXPECT_EQ(Frame()->GetExplorerBar()->windowTitle(), QStringLiteral("Packet explorer"));
    EXPECT_EQ(Frame()->GetOutputBar()->windowTitle(), QStringLiteral("Output"));
    EXPECT_EQ(Frame()->GetExplorerBar()->GetDlgCtrlID(), 102);
    EXPECT_EQ(Frame()->GetOutputBar()->GetDlgCtrlID(), 101);
    // The packet list sits between them.
    EXPECT_GT(View()->x(), 0);
    EXPECT_EQ(View()->mapTo(Frame(), QPoint(0, View()->height())).y(), Frame()->GetOutputBar()->mapTo(Frame(), QPoint(0, 0)).y());
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(Tree()->GetImageCount(), 15);
}

TEST_F(Inspection, ClickOnARowShowsItsPacketInTreeAndDump)
{
    const auto frames = FeedMixed();
    ClickRow(4);
    EXPECT_EQ(TopText(), QStringLiteral("Packet Number:5"));
    EXPECT_EQ(HexBytes(), frames[4]);
    ASSERT_NE(Item("TCP Header"), nullptr);
    EXPECT_TRUE(Item("TCP Header")->isExpanded());
    EXPECT_TRUE(Item("Flags: 0x18")->isExpanded());
    EXPECT_NE(Item("Data"), nullptr);
    EXPECT_TRUE(Tree()->selectedItems().isEmpty());
    // Another kind of packet leaves nothing of the first.
    ClickRow(1);
    EXPECT_EQ(TopText(), QStringLiteral("Packet Number:2"));
    EXPECT_EQ(Item("TCP Header"), nullptr);
    EXPECT_NE(Item("ARP frame"), nullptr);
    EXPECT_EQ(HexBytes(), frames[1]);
    // The keyboard moves the selection and shows the packet under it.
    QTest::keyClick(View(), Qt::Key_Down);
    EXPECT_EQ(TopText(), QStringLiteral("Packet Number:3"));
    EXPECT_EQ(HexBytes(), frames[2]);
}

TEST_F(Inspection, ClickBelowTheRowsAndMissingPacketsChangeNothing)
{
    const auto frames = FeedMixed();
    ClickRow(2);
    ASSERT_EQ(TopText(), QStringLiteral("Packet Number:3"));
    View()->clearSelection();
    View()->OnClickList();
    EXPECT_EQ(TopText(), QStringLiteral("Packet Number:3"));
    EXPECT_EQ(HexBytes(), frames[2]);
    // A packet the document does not hold: an empty array leaves both panes as they were.
    Frame()->ShowPacket(99, CByteView());
    EXPECT_EQ(TopText(), QStringLiteral("Packet Number:3"));
    EXPECT_EQ(HexBytes(), frames[2]);
}

// Rows whose numbers are not their positions: each row shows its own record, its tree and the ranges of its
// own frame; a row the document could not store empties both panes.
TEST_F(Inspection, EachRowShowsItsOwnRecord)
{
    struct Row {
        int number;
        std::vector<BYTE> frame; // empty: a row the document could not store
        const char* item;        // an item of its tree, and that item's range
        int first, last;
    };
    const std::vector<Row> rows = {
        {-1, FrameBuilder::Udp().withPayload(40).build(), "Data", 42, 81},
        {0, FrameBuilder::Arp().build(), "ARP frame", 14, 41},
        {2147483647, FrameBuilder::Icmp().withIpOptions(4).withPayload(56).build(), "IP Header", 14, 37},
        {1, FrameBuilder::Tcp().withPayload(10).build(), "Data", 54, 63},
        {1, FrameBuilder::Tcp().withIpOptions(8).withPayload(20).build(), "Data", 62, 81},
        {6, {}, nullptr, 0, 0},
    };
    for (const Row& row : rows) {
        const bool stored = !row.frame.empty();
        if (stored)
            View()->GetDocument()->AddPacket(row.number, row.frame.data(), static_cast<int>(row.frame.size()), "12:00:00,000 ");
        View()->AppendRow(row.number, stored, "12:00:00,000 ", 60);
    }
    View()->FlushPending();

    // From the middle out, so that every row follows one that showed something else.
    for (int r : {3, 5, 0, 1, 2, 4, 5, 3}) {
        SCOPED_TRACE(r);
        const Row& row = rows[static_cast<std::size_t>(r)];
        ClickRow(r);
        if (!row.item) {
            EXPECT_EQ(Tree()->topLevelItemCount(), 0);
            EXPECT_TRUE(HexBytes().empty());
            continue;
        }
        EXPECT_EQ(TopText(), QStringLiteral("Packet Number:%1").arg(row.number));
        EXPECT_EQ(HexBytes(), row.frame);
        const auto items = Tree()->findItems(QString::fromLatin1(row.item), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(items.isEmpty());
        Tree()->setCurrentItem(items.first());
        EXPECT_EQ(Hex().GetSelectionFirst(), row.first);
        EXPECT_EQ(Hex().GetSelectionLast(), row.last);
    }
}

// A click decodes and shows its packet once: on a new row, on the row already shown, and from the keyboard.
TEST_F(Inspection, AClickShowsThePacketOnce)
{
    FeedMixed();
    int rebuilt = 0;
    // The tree outlives this test (the fixture clears it later): the counter's connection must not.
    QObject scope;
    QObject::connect(Tree()->model(), &QAbstractItemModel::modelReset, &scope, [&rebuilt] { ++rebuilt; });
    ClickRow(4);
    EXPECT_EQ(rebuilt, 1);
    ClickRow(4);
    EXPECT_EQ(rebuilt, 2);
    ClickRow(2);
    EXPECT_EQ(rebuilt, 3);
    EXPECT_EQ(TopText(), QStringLiteral("Packet Number:3"));
    QTest::keyClick(View(), Qt::Key_Down);
    EXPECT_EQ(rebuilt, 4);
    EXPECT_EQ(TopText(), QStringLiteral("Packet Number:4"));
}

TEST_F(Inspection, SelectingAFieldOutlinesItsBytes)
{
    FeedMixed();
    ClickRow(4);
    EXPECT_EQ(Hex().GetSelectionFirst(), -1);
    Tree()->setCurrentItem(Item("Ethernet Header"));
    EXPECT_EQ(Hex().GetSelectionFirst(), 0);
    EXPECT_EQ(Hex().GetSelectionLast(), 13);
    // A TCP flag has no range: the outline stays.
    Tree()->setCurrentItem(Item("SYN: 0"));
    EXPECT_EQ(Hex().GetSelectionFirst(), 0);
    EXPECT_EQ(Hex().GetSelectionLast(), 13);
    Tree()->setCurrentItem(Item("IP Header"));
    EXPECT_EQ(Hex().GetSelectionFirst(), 14);
    EXPECT_EQ(Hex().GetSelectionLast(), 33);
    // The top item changes nothing.
    Tree()->setCurrentItem(Tree()->topLevelItem(0));
    EXPECT_EQ(Hex().GetSelectionFirst(), 14);
    EXPECT_EQ(Hex().GetSelectionLast(), 33);
    // A new packet starts without an outline.
    ClickRow(3);
    EXPECT_EQ(Hex().GetSelectionFirst(), -1);
}

// Tagged and IPv6 frames (stored once "Others" is off): every header node opens, and the nodes that move with
// the tags and the extension headers outline their own bytes.
TEST_F(Inspection, TaggedIpv6PacketsOpenEveryHeaderAndOutlineTheirBytes)
{
    Frame()->CommandAction(ID_FILTER_OTHERS)->trigger();
    ASSERT_FALSE(Frame()->GetFilterOthers());
    const auto frame = FrameBuilder::Tcp().withPorts(1025, 443).overIpv6().withExtensionHeader(0)
                           .withExtensionHeader(60, 16).withPayload(20).withTag(0x88A8, 5).withTag(0x8100, 100).build();
    Feed(frame);
    ASSERT_EQ(View()->model()->rowCount(), 1);
    EXPECT_EQ(View()->model()->index(0, 5).data().toString(), QStringLiteral("VLAN-IPv6-TCP"));
    EXPECT_EQ(View()->model()->index(0, 6).data().toString(), QStringLiteral("2001:db8::10/1025"));
    ClickRow(0);
    ASSERT_EQ(HexBytes(), frame);
    for (const char* node : {"VLAN Tag 1: 802.1ad", "VLAN Tag 2: 802.1Q", "IPv6 Header",
                             "Extension Header 1: Hop-by-Hop Options", "Extension Header 2: Destination Options",
                             "TCP Header", "Data"}) {
        ASSERT_NE(Item(node), nullptr) << node;
        EXPECT_TRUE(Item(node)->isExpanded()) << node;
    }
    struct Case {
        QTreeWidgetItem* item;
        int first;
        int last;
    };
    QTreeWidgetItem* secondHeader = Item("Extension Header 2: Destination Options");
    const Case cases[] = {
        {Item("VLAN Tag 2: 802.1Q"), 18, 21},
        {Item("VLAN ID: 100"), 18, 19},
        {Item("Source address: [2001:db8::10]"), 30, 45},
        {secondHeader->child(0), 70, 70}, // its next header, not the first header's
        {Item("Source Port: 1025"), 86, 87},
        {Item("Data"), 106, 125},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.item, nullptr);
        Tree()->setCurrentItem(c.item);
        EXPECT_EQ(Hex().GetSelectionFirst(), c.first) << c.item->text(0).toStdString();
        EXPECT_EQ(Hex().GetSelectionLast(), c.last) << c.item->text(0).toStdString();
    }
    Frame()->resize(1100, 760);
    Tree()->setCurrentItem(Item("Extension Header 2: Destination Options"));
    SaveGallery(QStringLiteral("inspection-tagged-ipv6.png"));
}

TEST_F(Inspection, AFloatingExplorerStillOutlinesBytes)
{
    FeedMixed();
    ClickRow(4);
    CPacketExplorerBar* bar = Frame()->GetExplorerBar();
    bar->GetDockContext()->ToggleDocking();
    ASSERT_TRUE(bar->IsFloating());
    EXPECT_EQ(TopText(), QStringLiteral("Packet Number:5"));
    Tree()->setCurrentItem(Item("Ethernet Header"));
    EXPECT_EQ(Hex().GetSelectionLast(), 13);
    bar->GetDockContext()->ToggleDocking();
    EXPECT_EQ(bar->GetDockBarId(), UINT(AFX_IDW_DOCKBAR_LEFT));
}

TEST_F(Inspection, ViewMenuTogglesThePanesAndKeepsTheDecodedPacket)
{
    FeedMixed();
    ClickRow(4);
    Item("TCP Header")->setExpanded(false);
    EXPECT_TRUE(Checked(ID_VIEW_EXPLORER));
    EXPECT_TRUE(Checked(ID_VIEW_OUTPUT));
    Frame()->SendCommand(ID_VIEW_EXPLORER);
    EXPECT_TRUE(Frame()->GetExplorerBar()->isHidden());
    EXPECT_FALSE(Checked(ID_VIEW_EXPLORER));
    EXPECT_EQ(View()->x(), 0);
    Frame()->SendCommand(ID_VIEW_OUTPUT);
    EXPECT_FALSE(Checked(ID_VIEW_OUTPUT));
    Frame()->SendCommand(ID_VIEW_EXPLORER);
    Frame()->SendCommand(ID_VIEW_OUTPUT);
    EXPECT_TRUE(Checked(ID_VIEW_EXPLORER));
    EXPECT_TRUE(Checked(ID_VIEW_OUTPUT));
    EXPECT_EQ(TopText(), QStringLiteral("Packet Number:5"));
    EXPECT_FALSE(Item("TCP Header")->isExpanded());
    EXPECT_TRUE(Item("Ethernet Header")->isExpanded());
    EXPECT_EQ(Hex().GetLength(), 14 + 20 + 20 + 300);
    // The close button hides the pane as the menu does.
    CPacketOutputBar* output = Frame()->GetOutputBar();
    const QPoint close = output->GetButtonRect(0).center();
    QTest::mousePress(output, Qt::LeftButton, Qt::NoModifier, close);
    QTest::mouseRelease(output, Qt::LeftButton, Qt::NoModifier, close);
    EXPECT_FALSE(Checked(ID_VIEW_OUTPUT));
}

TEST_F(Inspection, NewClearsBothPanes)
{
    FeedMixed();
    ClickRow(4);
    ASSERT_FALSE(HexBytes().empty());
    static_cast<CPacterraDoc*>(m_app->GetDocument())->SetModifiedFlag(false);
    Frame()->SendCommand(ID_FILE_NEW);
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(Hex().GetLength(), 0);
}

TEST_F(Inspection, TreeColoursComeFromTheProfile)
{
    using namespace ProfileKeys;
    EXPECT_EQ(Tree()->GetBkColor(), RGB(255, 255, 255));
    EXPECT_EQ(Tree()->GetTextColor(), RGB(0, 0, 0));
    EXPECT_EQ(Tree()->palette().color(QPalette::Base), QColor(255, 255, 255));
    WriteProfileInt(kColorSection, kWorkSpaceColor, static_cast<int>(RGB(0, 0, 64)));
    WriteProfileInt(kColorSection, kWorkSpaceTextColor, static_cast<int>(RGB(255, 255, 0)));
    Frame()->ApplyTreeColors();
    EXPECT_EQ(Tree()->palette().color(QPalette::Base), QColor(0, 0, 64));
    EXPECT_EQ(Tree()->palette().color(QPalette::Text), QColor(255, 255, 0));
    FeedMixed();
    ClickRow(0);
    // Only the top items, so that the corner shows the background whatever the window's bars leave of the pane.
    Tree()->collapseAll();
    const QImage shot = Tree()->viewport()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(shot.width() - 2, shot.height() - 2)), QColor(0, 0, 64));
    // The profile's folder is fixed once per process: later tests get the defaults back.
    WriteProfileInt(kColorSection, kWorkSpaceColor, static_cast<int>(kWorkSpaceColorDefault));
    WriteProfileInt(kColorSection, kWorkSpaceTextColor, static_cast<int>(kWorkSpaceTextColorDefault));
}

// The Type and address columns widen for the texts of tagged and IPv6 rows, so that none is cut; IPv4 rows
// keep the list's widths, a column the user resized keeps the user's width, and an emptied list returns to
// the IPv4 widths.
TEST_F(Inspection, TypeAndAddressColumnsFitTaggedAndIpv6Rows)
{
    FeedMixed();
    std::array<int, CPacketListModel::kColumns> ipv4{};
    for (int column = 0; column < CPacketListModel::kColumns; ++column) {
        ipv4[column] = View()->columnWidth(column);
        EXPECT_EQ(ipv4[column], View()->GetFitWidth(column, 0)) << column;
    }
    View()->setColumnWidth(4, ipv4[4] + 7); // the user's
    // Tagged and IPv6 frames are "Others" to the capture switches: let them in.
    Frame()->CommandAction(ID_FILTER_OTHERS)->trigger();

    // Addresses of eight full groups, in wide and narrow digits.
    FrameBuilder::Ip6 wide, narrow;
    wide.fill(0xDD);
    narrow.fill(0x88);
    Feed(FrameBuilder::Tcp().overIpv6().withIpv6s(wide, narrow).withPorts(65535, 38888).build());
    Feed(FrameBuilder::Tcp().overIpv6().withIpv6s(narrow, wide).withPorts(38888, 65535).build());
    EXPECT_GT(View()->columnWidth(6), ipv4[6]);
    EXPECT_GT(View()->columnWidth(7), ipv4[7]);
    Feed(FrameBuilder::Icmp().overIpv6().withTag(0x88A8, 7).withTag(0x8100, 100).build());
    Feed(FrameBuilder::Udp().withTag(0x8100, 100).withPayload(20).build());
    Feed(FrameBuilder::Udp().overIpv6().withExtensionHeader(0).withPorts(546, 547).withPayload(30).build());
    ASSERT_EQ(View()->GetModel()->rowCount(), 13);
    EXPECT_GT(View()->columnWidth(5), ipv4[5]);

    const int margin = View()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, View()) + 1;
    const QFontMetrics fm = View()->fontMetrics();
    for (int row = 0; row < View()->GetModel()->rowCount(); ++row) {
        for (int column = 5; column <= 7; ++column) {
            const QString text = QString::fromLatin1(View()->GetModel()->GetItemText(row, column).str().c_str());
            EXPECT_LE(fm.horizontalAdvance(text) + 2 * margin, View()->columnWidth(column)) << text.toStdString();
        }
    }
    for (int column : {0, 1, 2, 3})
        EXPECT_EQ(View()->columnWidth(column), ipv4[column]) << column;
    EXPECT_EQ(View()->columnWidth(4), ipv4[4] + 7);
    // Wide enough for the whole list: the picture shows every column.
    Frame()->resize(1560, 560);
    SaveGallery(QStringLiteral("inspection-ipv6-vlan.png"));

    View()->GetDocument()->DeleteContents();
    ASSERT_EQ(View()->GetModel()->rowCount(), 0);
    for (int column : {5, 6, 7})
        EXPECT_EQ(View()->columnWidth(column), ipv4[column]) << column;
    EXPECT_EQ(View()->columnWidth(4), ipv4[4] + 7);
}

TEST_F(Inspection, PicturesOfThePanes)
{
    FeedMixed();
    for (int i = 0; i < 20; ++i)
        Feed(FrameBuilder::Tcp().withPorts(static_cast<WORD>(40000 + i), 443).withPayload(100 + i).build());
    Frame()->resize(1100, 720);
    ClickRow(4);
    Tree()->setCurrentItem(Item("IP Header"));
    ASSERT_EQ(Hex().GetSelectionFirst(), 14);
    SaveGallery(QStringLiteral("inspection-docked.png"));

    // The explorer docked at the top: its caption band runs up its left side.
    CPacketExplorerBar* explorer = Frame()->GetExplorerBar();
    Frame()->RecalcLayout();
    QTest::qWait(10);
    const QPoint topOfSite = Frame()->centralWidget()->mapToGlobal(QPoint(500, 3));
    QTest::mousePress(explorer, Qt::LeftButton, Qt::NoModifier, explorer->GetCaptionBandRect().center());
    QMouseEvent move(QEvent::MouseMove, explorer->mapFromGlobal(topOfSite), topOfSite, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(explorer, &move);
    QTest::mouseRelease(explorer, Qt::LeftButton, Qt::NoModifier, explorer->mapFromGlobal(topOfSite));
    ASSERT_EQ(explorer->GetDockBarId(), UINT(AFX_IDW_DOCKBAR_TOP));
    EXPECT_LT(explorer->GetCaptionBandRect().left(), explorer->GetNcLayout().client.left());
    SaveGallery(QStringLiteral("inspection-explorer-top.png"));

    // Floating.
    explorer->GetDockContext()->ToggleDocking();
    ASSERT_TRUE(explorer->IsFloating());
    SaveGallery(QStringLiteral("inspection-main-floating.png"));
    QTest::qWait(30);
    EXPECT_TRUE(explorer->GetMiniFrame()->grab().save(QStringLiteral(PACTERRA_GALLERY_DIR) + "/inspection-floating-pane.png"));
}
