// The Tools and toolbar commands of the running analyser: Setup (32780) and the adapter information
// dialog (32773), modal over the main window and answered by the test.
#include "app/PacterraApp.h"

#include "ColorRecorder.h"
#include "FakeDeviceList.h"
#include "FrameBuilder.h"
#include "ModalDialogs.h"
#include "capture/NetworkAdaptersDlg.h"
#include "frame/MainFrame.h"
#include "framework/Profile.h"
#include "packetlist/PacketListModel.h"
#include "packetlist/PacterraView.h"
#include "res/analyser/resource.h"
#include "settings/GeneralSetup.h"
#include "settings/ProfileKeys.h"

#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <pcap/pcap.h>

using namespace ProfileKeys;

namespace {
// Tests call Start themselves, so that they can prepare the profile or start the analyser a second
// time in the same folder. The order of the members matters: m_app is declared last and so
// destroyed first, while the device list and the recorder it uses are still alive.
class ToolsCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
        // Qt reads XDG_CONFIG_HOME once per process: point the profile at this test's folder directly.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home.path());
    }

    void Start()
    {
        m_app = std::make_unique<CPacterraApp>();
        // Has to be set before InitInstance, which creates the view; the engine then gets the fake
        // adapters from the start.
        m_app->m_onViewCreated = [this](CPacterraView* view) { view->GetEngine().SetDeviceListSource(&m_devices); };
        ASSERT_TRUE(m_app->InitInstance());
    }
    CPacterraView* View() { return m_app->GetPacketView(); }
    CMainFrame* Frame() { return m_app->GetMainFrame(); }
    QColor ListBackground() { return View()->GetModel()->GetBackground(); }
    QColor ListText() { return View()->GetModel()->GetTextColor(); }

    // Runs Setup; `answer` works the sheet and presses OK or Cancel itself.
    template <class F>
    void RunSetup(F answer)
    {
        // Armed before the command is sent, because SendCommand returns only once the modal sheet
        // has closed. The lambda may capture by reference since it runs within that call.
        auto modal = AnswerModal<CGeneralSetup>([&](CGeneralSetup* sheet) {
            EXPECT_EQ(sheet->parentWidget(), Frame());
            EXPECT_TRUE(sheet->isModal());
            answer(sheet);
        });
        Frame()->SendCommand(ID_SETUP);
        // Without this check, a sheet that never opened would skip every expectation inside
        // `answer` unnoticed.
        EXPECT_TRUE(modal.Answered());
    }
    // Static, so the tests' lambdas can call it without capturing the fixture.
    static void Press(CGeneralSetup* sheet, int button) { sheet->GetButton(button)->click(); }

    // Frames of a million wire bytes each (60 captured), until the buffer is full; returns how many were
    // captured before the first was refused.
    int FillBuffer()
    {
        const auto frame = FrameBuilder::Tcp().build();
        // The loop watches for a new message rather than for any message, so earlier texts do not
        // end it. The limit of 200 frames lies well above the 100 that the largest setting holds,
        // and only stops a buffer that never fills.
        const std::size_t before = m_recorder.m_texts.size();
        for (int i = 0; i < 200 && m_recorder.m_texts.size() == before; ++i) {
            pcap_pkthdr header{};
            // The two lengths differ on purpose: the buffer is charged by wire length, so a few
            // small frames are enough to fill it.
            header.caplen = static_cast<bpf_u_int32>(frame.size());
            header.len = 1000000;
            View()->OnPacketArrived(&header, frame.data());
        }
        // Also fails if the loop ran out at 200 frames without a refusal.
        EXPECT_EQ(m_recorder.m_texts.size(), before + 1);
        EXPECT_EQ(m_recorder.m_texts.back(), "Space in memory is Full!");
        return View()->GetArrival().GetCaptured();
    }

    QTemporaryDir m_home;
    CColorRecorder m_recorder;
    CFakeDeviceList m_devices{{{"eth7", "Test adapter"}, {"lo", nullptr}}};
    std::unique_ptr<CPacterraApp> m_app;
};
}

TEST_F(ToolsCommands, ColourPickedThenCancelIsStoredButShownOnlyAfterTheNextStart)
{
    Start();
    EXPECT_EQ(ListBackground(), QColor(Qt::white));
    m_recorder.m_color = RGB(255, 0, 0);
    RunSetup([](CGeneralSetup* sheet) {
        sheet->SetActivePage(1);
        // The colour goes to the profile at the click, so the Cancel that follows has nothing to
        // take back.
        QTest::mouseClick(sheet->m_pageColor.GetChooseButton(CSetupColorPage::ListBk), Qt::LeftButton);
        Press(sheet, IDCANCEL);
    });
    EXPECT_EQ(GetProfileInt(kColorSection, kListViewColor, -1), 255);
    // The model's colour and the view's palette are separate, so both are checked for staying
    // white.
    EXPECT_EQ(ListBackground(), QColor(Qt::white));
    EXPECT_EQ(View()->palette().color(QPalette::Base), QColor(Qt::white));

    // The old application must be gone before the next is built; Start alone would construct the
    // new one first and only then destroy the old.
    m_app.reset();
    Start();
    EXPECT_EQ(ListBackground(), QColor(Qt::red));
}

TEST_F(ToolsCommands, OkAppliesTheStoredListColoursAtOnce)
{
    Start();
    // Written behind the view's back: OK re-reads the profile even when nothing was touched.
    WriteProfileInt(kColorSection, kListViewColor, 0x000000);
    WriteProfileInt(kColorSection, kListViewTextColor, 0xFFFFFF);
    RunSetup([](CGeneralSetup* sheet) { Press(sheet, IDOK); });
    EXPECT_EQ(ListBackground(), QColor(Qt::black));
    EXPECT_EQ(ListText(), QColor(Qt::white));
    EXPECT_EQ(View()->palette().color(QPalette::Base), QColor(Qt::black));
    // OK with an untouched slider hands back the setting the sheet opened on, here 0.
    EXPECT_EQ(View()->GetArrival().GetBufferSize(), 0);

    // A colour picked in the sheet reaches the list with OK.
    m_recorder.m_color = RGB(0, 0, 255);
    RunSetup([](CGeneralSetup* sheet) {
        sheet->SetActivePage(1);
        sheet->m_pageColor.OnChooseListText();
        Press(sheet, IDOK);
    });
    EXPECT_EQ(ListText(), QColor(Qt::blue));
    EXPECT_EQ(ListBackground(), QColor(Qt::black));
}

TEST_F(ToolsCommands, SliderAt49AndOkGivesAFiftyMegabyteBuffer)
{
    Start();
    RunSetup([](CGeneralSetup* sheet) {
        EXPECT_EQ(sheet->m_pageBuffer.GetSlider()->value(), 0);
        sheet->m_pageBuffer.GetSlider()->setValue(49);
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->m_pageBuffer.m_strSize == "50 MB"; }, 5000));
        Press(sheet, IDOK);
    });
    // The setting is the slider position, not the size: 49 stands for 50 MB.
    EXPECT_EQ(View()->GetArrival().GetBufferSize(), 49);
    // A megabyte is 1,000,000 bytes here, so fifty frames fill the buffer exactly. With 1,048,576
    // bytes there would be room for a 51st.
    EXPECT_EQ(FillBuffer(), 50);
    EXPECT_EQ(View()->GetArrival().GetBufferBytes(), 50000000);

    // The sheet opens on the setting in force, and OK without a move keeps it.
    RunSetup([](CGeneralSetup* sheet) {
        EXPECT_EQ(sheet->m_pageBuffer.GetSlider()->value(), 49);
        Press(sheet, IDOK);
    });
    EXPECT_EQ(View()->GetArrival().GetBufferSize(), 49);
}

TEST_F(ToolsCommands, CancelledSheetKeepsTheBufferSetting)
{
    Start();
    RunSetup([](CGeneralSetup* sheet) {
        sheet->m_pageBuffer.GetSlider()->setValue(99);
        // Waits until the page itself has taken up the new size, so that Cancel really has a
        // change to discard.
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->m_pageBuffer.m_strSize == "100 MB"; }, 5000));
        Press(sheet, IDCANCEL);
    });
    EXPECT_EQ(View()->GetArrival().GetBufferSize(), 0);
    // Setting 0 is 1 MB: the first frame fills it and the second is refused.
    EXPECT_EQ(FillBuffer(), 1);
}

TEST_F(ToolsCommands, AdapterDialogOpensOverTheMainWindowOnTheEnginesList)
{
    Start();
    m_devices.SetAddresses(0, {{"192.168.1.10", "255.255.255.0", "192.168.1.255"}});
    m_devices.SetAddresses(1, {{"127.0.0.1", "255.0.0.0", nullptr}});
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_VIEW_ADAPTERS));
    // Starting the application may already have asked for the list, so later counts are taken
    // relative to this one.
    const int finds = m_devices.m_finds;
    for (int run = 0; run < 2; ++run) {
        // No dialog can report -1 rows, so a run in which the lambda never executes fails the
        // comparison below.
        int rows = -1;
        auto modal = AnswerModal<CNetworkAdaptersDlg>([&](CNetworkAdaptersDlg* dialog) {
            EXPECT_EQ(dialog->parentWidget(), Frame());
            EXPECT_EQ(dialog->windowTitle(), "Info");
            rows = dialog->GetList()->rowCount();
            EXPECT_EQ(dialog->GetList()->item(rows - 1, 0)->text(), "lo");
            dialog->accept();
        });
        Frame()->SendCommand(ID_VIEW_ADAPTERS);
        EXPECT_TRUE(modal.Answered());
        // One row per address, not per adapter: two adapters with one address each give 2, and the
        // second address on "lo" makes it 3.
        EXPECT_EQ(rows, run == 0 ? 2 : 3);
        // Asked afresh: an address that appears later is listed the next time.
        m_devices.SetAddresses(1, {{"127.0.0.1", "255.0.0.0", nullptr}, {"127.0.0.2", "255.0.0.0", nullptr}});
    }
    // Exactly one lookup per opening, and the next check requires each list found to have been
    // freed.
    EXPECT_EQ(m_devices.m_finds, finds + 2);
    EXPECT_EQ(m_devices.m_frees, m_devices.m_finds);
    EXPECT_TRUE(m_recorder.m_texts.empty());
}
