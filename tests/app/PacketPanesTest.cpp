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
    Frame()->ShowPacket(99, CWordArray());
    EXPECT_EQ(TopText(), QStringLiteral("Packet Number:3"));
    EXPECT_EQ(HexBytes(), frames[2]);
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
