// The analyser end to end, offscreen: start-up, the list, capture arrival, files and prompts.
#include "app/PacterraApp.h"

#include "CaptureBytes.h"
#include "FakeDeviceList.h"
#include "FileSizeLimit.h"
#include "FrameBuilder.h"
#include "LoopbackTransfer.h"
#include "MessageRecorder.h"
#include "ModalDialogs.h"
#include "TestFiles.h"
#include "TestNetwork.h"
#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "app/SoundEffectPlayer.h"
#include "capture/AdapterComboBox.h"
#include "capture/RemoteCaptureDlg.h"
#include "capture/CaptureProgram.h"
#include "formats/CaptureWriter.h"
#include "frame/MainFrame.h"
#include "formats/TimeText.h"
#include "framework/Profile.h"
#include "framework/ui/StatusBar.h"
#include "packetlist/PacketListModel.h"
#include "packetlist/PacterraView.h"
#include "panes/ExplorerTreeCtrl.h"
#include "panes/HexCtrl.h"
#include "panes/HexOutputWnd.h"
#include "panes/PacketExplorerBar.h"
#include "panes/PacketOutputBar.h"
#include "res/analyser/Artwork.h"
#include "res/analyser/resource.h"
#include "settings/ProfileKeys.h"
#include "stats/ui/StatsCommands.h"
#include "stats/ui/StatsWindow.h"
#include "streams/TransportHeader.h"
#include "streams/ui/FollowStreamDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QImage>
#include <QProcess>
#include <QInputDialog>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>

namespace {
// Root reads every file whatever its permissions: while this lives, the calling thread does without that
// right (it stays permitted, and comes back at the end). Without root there is nothing to drop.
class CNoReadOverride {
public:
    CNoReadOverride()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_dropped = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~CNoReadOverride()
    {
        if (m_dropped)
            syscall(SYS_capset, &m_header, m_saved);
    }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_dropped = false;
};

// A file that begins as a capture file and breaks inside its first record: the read begins, then fails.
void writeBrokenCapture(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromHex("0100FFFF01000A00") + "CPacketObj");
}

// Answers file dialogs with preset names.
class CDialogRecorder : public CMessageRecorder {
public:
    CString PromptFileName(bool open, const CString& filter, const CString&, const CString& initial,
                           int* selectedFilter) override
    {
        m_fileDialogs.push_back(open);
        m_filters = filter;
        m_initialPath = initial;
        if (selectedFilter) {
            m_shownFilter = *selectedFilter;
            *selectedFilter = m_chosenFilter;
        }
        return m_fileName;
    }
    CString m_fileName;
    int m_chosenFilter = -1; // the filter the user picks: none of ours by default
    std::vector<bool> m_fileDialogs;
    CString m_filters;
    CString m_initialPath;
    int m_shownFilter = -1;
};

class AnalyserApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
    }

    // Starts the analyser with these arguments over a fake adapter list (null: the library's).
    bool Start(std::vector<const char*> args, std::vector<FakeDevice> devices = {{"eth7", "Test adapter"}},
               bool realDevices = false)
    {
        m_devices = std::make_unique<CFakeDeviceList>(std::move(devices));
        m_app = std::make_unique<CPacterraApp>();
        if (!realDevices)
            m_app->m_onViewCreated = [this](CPacterraView* view) { view->GetEngine().SetDeviceListSource(m_devices.get()); };
        CStringArray list;
        for (const char* a : args)
            list.Add(a);
        m_app->SetCommandLine(list);
        return m_app->InitInstance();
    }

    CPacterraView* View() { return m_app->GetPacketView(); }
    CMainFrame* Frame() { return m_app->GetMainFrame(); }
    CPacterraDoc* Doc() { return static_cast<CPacterraDoc*>(m_app->GetDocument()); }
    int Rows() { return View()->GetModel()->rowCount(); }
    CString Cell(int row, int column) { return View()->GetModel()->GetItemText(row, column); }
    CString Pane(int index) { return Frame()->GetStatusBar()->GetPaneText(index); }
    QString Title() { return Frame()->windowTitle(); }

    void Feed(const std::vector<BYTE>& frame)
    {
        pcap_pkthdr header{};
        header.ts.tv_sec = 1700000000;
        header.ts.tv_usec = 123;
        header.caplen = header.len = static_cast<bpf_u_int32>(frame.size());
        View()->OnPacketArrived(&header, frame.data());
        View()->FlushPending();
    }

    // A capture file of `count` TCP frames numbered from `first` by `step`.
    QString WriteCapture(const char* name, int count, int first = 1, int step = 1)
    {
        CPacterraDoc doc;
        const auto frame = FrameBuilder::Tcp().withPorts(1025, 80).build();
        for (int i = 0; i < count; ++i)
            doc.AddPacket(first + i * step, frame.data(), static_cast<int>(frame.size()), kTime13);
        const QString path = m_files.filePath(name);
        EXPECT_TRUE(doc.OnSaveDocument(cstr(path)));
        return path;
    }

    QTemporaryDir m_home;
    QTemporaryDir m_files;
    CDialogRecorder m_recorder;
    std::unique_ptr<CFakeDeviceList> m_devices;
    std::unique_ptr<CPacterraApp> m_app;
};
}

TEST_F(AnalyserApp, StartsWithAnEmptyUntitledDocument)
{
    ASSERT_TRUE(Start({}));
    EXPECT_EQ(Title(), "Untitled - Pacterra");
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Pane(1), "Buffer: 0 %");
    EXPECT_EQ(Pane(2), "Filtered: 0");
    EXPECT_EQ(Pane(3), "Captured: 0");
    EXPECT_EQ(Frame()->GetSelectedAdapter(), "Test adapter");
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_START_CAPTURE));
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_STOP_CAPTURE));
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_FILE_SAVE));
    EXPECT_TRUE(m_recorder.m_texts.empty());
    // The switches start at their defaults: only "Others" is on.
    EXPECT_TRUE(Frame()->GetFilterOthers());
    EXPECT_FALSE(Frame()->GetFilterArp() || Frame()->IsPortFilterOn());
    // The image buttons' sounds have the analyser's player.
    EXPECT_NE(dynamic_cast<CSoundEffectPlayer*>(GetSoundPlayer()), nullptr);
    // The keyboard starts in the packet list.
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    EXPECT_EQ(QApplication::focusWidget(), View());
}

TEST_F(AnalyserApp, StartingACaptureClearsTheReasonOfAnEarlierRun)
{
    // The made-up adapter cannot be opened: each run ends by itself and says why.
    ASSERT_TRUE(Start({}));
    View()->GetEngine().SetCaptureProgram({PACTERRA_CAPTURE_PATH}); // the build's own capture program
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Frame()->SendCommand(ID_START_CAPTURE);
        EXPECT_EQ(Pane(0), "Ready");
        ASSERT_TRUE(QTest::qWaitFor([&] { return Pane(0) != "Ready"; }, 10000));
        EXPECT_GE(Pane(0).Find("eth7"), 0) << Pane(0).GetString();
    }
}

TEST_F(AnalyserApp, StartsWithACaptureFileShowingItsStoredNumbers)
{
    const QString path = WriteCapture("three.cap", 3, 7, 3);
    ASSERT_TRUE(Start({path.toLocal8Bit().constData()}));
    EXPECT_EQ(Title(), "three.cap - Pacterra");
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(Cell(0, 0), "7");
    EXPECT_EQ(Cell(2, 0), "13");
    EXPECT_EQ(Cell(1, 1), kTime13);
    EXPECT_EQ(Cell(1, 5), "IPv4-TCP");
    EXPECT_EQ(Cell(1, 6), "192.168.1.10/1025");
    EXPECT_EQ(Cell(1, 7), "10.0.0.1/80");
    EXPECT_FALSE(Doc()->IsModified());
}

TEST_F(AnalyserApp, StartingWithAFileThatCannotBeOpenedFails)
{
    EXPECT_FALSE(Start({"/nonexistent/missing.cap"}));
    ASSERT_EQ(m_recorder.m_texts.size(), 1u);
    EXPECT_EQ(m_recorder.m_texts[0].Find(CDocument::kFailedToOpen), 0);
}

TEST_F(AnalyserApp, AdapterMessagesAndAnEmptyCombo)
{
    struct Case { std::vector<FakeDevice> devices; const char* failure; std::vector<CString> messages; } cases[] = {
        {{}, nullptr, {"No Interfaces found!"}},
        {{}, "permission denied by the test", {"permission denied by the test"}},
    };
    for (auto& c : cases) {
        m_recorder.m_texts.clear();
        m_devices = std::make_unique<CFakeDeviceList>(c.devices, c.failure);
        m_app = std::make_unique<CPacterraApp>();
        m_app->m_onViewCreated = [this](CPacterraView* view) { view->GetEngine().SetDeviceListSource(m_devices.get()); };
        ASSERT_TRUE(m_app->InitInstance());
        EXPECT_EQ(m_recorder.m_texts, c.messages);
        // Only the entries that ask for a pipe or a remote host, none selected.
        EXPECT_EQ(Frame()->GetAdapterCombo()->count(), 2);
        EXPECT_EQ(Frame()->GetAdapterCombo()->itemText(0), kPipeListEntry);
        EXPECT_EQ(Frame()->GetAdapterCombo()->itemText(1), CRemoteCaptureDlg::kListEntry);
        EXPECT_TRUE(Frame()->GetSelectedAdapter().IsEmpty());
        Frame()->SendCommand(ID_START_CAPTURE); // nothing selected: nothing happens
        EXPECT_FALSE(View()->GetEngine().IsCapturing());
    }
}

TEST_F(AnalyserApp, LiveCaptureOnLoopbackFromStartToRows)
{
    REQUIRE_CAPTURE_RIGHTS();
    ASSERT_TRUE(Start({}, {}, true));
    CAdapterComboBox* combo = Frame()->GetAdapterCombo();
    const int lo = combo->findText(QStringLiteral("lo"));
    ASSERT_GE(lo, 0) << "the loopback device is listed under its name";
    combo->setCurrentIndex(lo);
    // The window captures through the capture program; here the build's own.
    EXPECT_EQ(View()->GetEngine().GetCaptureProgram(), CCaptureProgram::Places());
    View()->GetEngine().SetCaptureProgram({PACTERRA_CAPTURE_PATH});
    Frame()->SendCommand(ID_START_CAPTURE);
    ASSERT_TRUE(View()->GetEngine().IsCapturing());
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_START_CAPTURE));
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_STOP_CAPTURE));

    CLoopbackSender sender;
    auto ours = [&] {
        int n = 0;
        for (const CObject* object : *Doc()->GetPacketList()) {
            const CByteView bytes = static_cast<const CPacketObj*>(object)->GetBytes();
            n += sender.SequenceOf({bytes.begin(), bytes.end()}) >= 0;
        }
        return n;
    };
    // Keep sending until the first datagram shows: the capture may take a moment to open.
    for (int i = 0; i < 100 && ours() == 0; ++i) {
        sender.Send(i);
        QTest::qWait(50);
    }
    ASSERT_GT(ours(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Rows() == Doc()->GetPacketList()->GetCount(); }, 5000));
    EXPECT_EQ(Cell(0, 0), "1");
    EXPECT_EQ(Cell(0, 5), "IPv4-UDP");

    // Capture Properties shows the running capture's counters, the kernel's drop count among them as the
    // capture program gives it.
    CStatsWindow* properties = View()->GetStatsCommands().OpenStatsWindow(CStatsWindow::Kind::Properties);
    ASSERT_NE(properties, nullptr);
    const auto value = [&](const char* property) {
        const QTreeWidget* tree = properties->GetTree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == QLatin1String(property))
                return tree->topLevelItem(i)->text(1);
        return QString();
    };
    bool counted = false;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        sender.Send(0);
        value("Dropped by the kernel").toLongLong(&counted);
        return counted;
    }, 10000)) << value("Dropped by the kernel").toStdString();
    EXPECT_FALSE(value("Captured").isEmpty());
    Frame()->SendCommand(ID_STOP_CAPTURE);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !View()->GetEngine().IsCapturing(); }, 5000));
    CString captured;
    captured.Format("Captured: %d", Doc()->GetPacketList()->GetCount());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Pane(3) == captured; }, 5000));
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_START_CAPTURE));
}

// A real TCP transfer on loopback captured from the window, then Follow TCP Stream on one of its packets: each
// side's bytes are exactly what that side sent. Other tests share lo: only frames of our port count.
TEST_F(AnalyserApp, FollowingATransferCapturedFromTheWindowGivesTheBytesSentEachWay)
{
    REQUIRE_CAPTURE_RIGHTS();
    ASSERT_TRUE(Start({}, {}, true));
    CAdapterComboBox* combo = Frame()->GetAdapterCombo();
    combo->setCurrentIndex(combo->findText(QStringLiteral("lo")));
    ASSERT_EQ(Frame()->GetSelectedAdapter(), "lo");
    View()->GetEngine().SetCaptureProgram({PACTERRA_CAPTURE_PATH});
    Frame()->SendCommand(ID_START_CAPTURE);
    ASSERT_TRUE(View()->GetEngine().IsCapturing());
    // The capture may take a moment to open: probe until a datagram of ours shows.
    CLoopbackSender prober;
    const auto probed = [&] {
        for (const CObject* object : *Doc()->GetPacketList()) {
            const CByteView bytes = static_cast<const CPacketObj*>(object)->GetBytes();
            if (prober.SequenceOf({bytes.begin(), bytes.end()}) >= 0)
                return true;
        }
        return false;
    };
    for (int i = 0; i < 200 && !probed(); ++i) {
        prober.Send(i);
        QTest::qWait(50);
    }
    ASSERT_TRUE(probed());

    const std::vector<BYTE> request = TransferPattern(120000, 3);
    const std::vector<BYTE> reply = TransferPattern(90000, 71);
    const CLoopbackTransfer transfer = RunLoopbackTransfer(request, reply, 60000);
    ASSERT_TRUE(transfer.finished);
    ASSERT_EQ(transfer.serverGot, request);
    ASSERT_EQ(transfer.clientGot, reply);
    // The records of our conversation: the first one, and whether both FINs have come.
    const auto ours = [&](int& first) {
        int fins = 0;
        first = -1;
        int position = 0;
        for (const CObject* object : *Doc()->GetPacketList()) {
            const CByteView bytes = static_cast<const CPacketObj*>(object)->GetBytes();
            const auto header = LocateTransport(CFrameReader(bytes.data(), static_cast<int>(bytes.size())));
            const bool our = header && (header->srcPort == transfer.port || header->dstPort == transfer.port);
            if (our && header->protocol == 6) {
                if (first < 0)
                    first = position;
                fins += (header->flags & tcpflag::kFin) != 0;
            }
            ++position;
        }
        return fins;
    };
    int first = -1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ours(first) >= 2; }, 20000));
    Frame()->SendCommand(ID_STOP_CAPTURE);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View()->GetEngine().IsCapturing(); }, 5000));

    ASSERT_TRUE(View()->SelectRecord(first));
    Frame()->UpdateCommandUI();
    ASSERT_TRUE(Frame()->IsCommandEnabled(ID_ANALYZE_FOLLOW_TCP));
    Frame()->CommandAction(ID_ANALYZE_FOLLOW_TCP)->trigger();
    CFollowStreamDlg* dlg = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<CFollowStreamDlg*>(widget); found && found->isVisible())
            dlg = found;
    ASSERT_NE(dlg, nullptr);
    // Side A sent the SYN: the client.
    const QString server = QStringLiteral("127.0.0.1:%1").arg(transfer.port);
    EXPECT_TRUE(dlg->GetSidesCombo()->itemText(1).endsWith(QStringLiteral("→ %1 (120000 bytes)").arg(server)))
        << dlg->GetSidesCombo()->itemText(1).toStdString();
    EXPECT_TRUE(dlg->GetSidesCombo()->itemText(2).startsWith(server + QStringLiteral(" →")))
        << dlg->GetSidesCombo()->itemText(2).toStdString();
    for (const int side : {1, 2}) {
        dlg->GetSidesCombo()->setCurrentIndex(side);
        const std::vector<BYTE> followed = dlg->GetChosenBytes();
        EXPECT_TRUE(followed == (side == 1 ? request : reply)) << "side " << side << ": " << followed.size();
    }
}

TEST_F(AnalyserApp, ACaptureThatCannotStartSaysWhyInTheStatusBar)
{
    const CString missing = CString(m_files.filePath("bin/pacterra-capture").toStdString());
    struct Case {
        const char* device;
        CString program;
        CString reason; // the message pane's text begins so
        bool needsRights;
    } const cases[] = {
        {"eth7", missing, "the capture program was not found (looked for " + missing + ")", false},
        {"pacterra-nosuch0", PACTERRA_CAPTURE_PATH, "pacterra-nosuch0: ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        if (c.needsRights && !TestNetwork::CanCapture() && !TestNetwork::InCi())
            continue;
        ASSERT_TRUE(Start({}, {{c.device, "Test adapter"}}));
        View()->GetEngine().SetCaptureProgram({c.program});
        Frame()->SendCommand(ID_START_CAPTURE);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !View()->GetEngine().IsCapturing(); }, 20000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Pane(0).Find(c.reason.GetString()) == 0; }, 20000)) << Pane(0).GetString();
        EXPECT_TRUE(Frame()->IsCommandEnabled(ID_START_CAPTURE));
        EXPECT_TRUE(m_recorder.m_texts.empty());
    }
}

TEST_F(AnalyserApp, ArrivingFramesFillTheListAndCounters)
{
    ASSERT_TRUE(Start({}));
    Feed(FrameBuilder::Tcp().withPorts(1025, 80).build());
    Feed(FrameBuilder::Ipv6().build()); // filtered by default
    Feed(FrameBuilder::Arp().build());
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Cell(1, 0), "2");
    EXPECT_EQ(Cell(1, 5), "ARP");
    EXPECT_EQ(Cell(1, 6), "");
    EXPECT_EQ(Pane(2), "Filtered: 1");
    EXPECT_EQ(Pane(3), "Captured: 2");
    EXPECT_TRUE(Doc()->IsModified());
}

TEST_F(AnalyserApp, SaveWritesTheFileFormatAndOpenRebuildsTheRows)
{
    ASSERT_TRUE(Start({}));
    const auto frame = FrameBuilder::Udp().withPayload(20).build();
    Feed(frame);
    Feed(frame);
    const QString path = m_files.filePath("saved");
    m_recorder.m_fileName = cstr(path);
    Frame()->SendCommand(ID_FILE_SAVE);
    ASSERT_EQ(m_recorder.m_fileDialogs, std::vector<bool>{false});
    // Save As gives a name without an extension the document type's.
    const QByteArray bytes = readFile(path + ".cap");
    EXPECT_EQ(bytes, storeDocument(*Doc()));
    EXPECT_EQ(bytes.mid(2, 6), QByteArray::fromHex("FFFF00000A00"));
    EXPECT_EQ(Title(), "saved.cap - Pacterra");
    EXPECT_FALSE(Doc()->IsModified());

    Frame()->SendCommand(ID_FILE_NEW);
    EXPECT_EQ(Rows(), 0);
    m_recorder.m_fileName = cstr(path + ".cap");
    Frame()->SendCommand(ID_FILE_OPEN);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Cell(1, 0), "2");
    EXPECT_EQ(Title(), "saved.cap - Pacterra");
}

// Save As: the filter chosen decides the format, else the extension typed; Save keeps the format; Open reads
// every format by its content.
TEST_F(AnalyserApp, SaveAsChoosesTheFormatAndSaveKeepsIt)
{
    ASSERT_TRUE(Start({WriteCapture("three.cap", 3).toLocal8Bit().constData()}));
    const auto magic = [](const QString& path) { return readFile(path).left(4).toHex().toStdString(); };
    struct Step {
        int filter;          // chosen in the dialog; -1: none of ours
        const char* name;    // typed
        const char* file;    // written
        int shown;           // the filter the dialog opened on: the document's format
        const char* magic;
    };
    const Step steps[] = {
        {1, "a", "a.pcap", 0, "d4c3b2a1"},
        {-1, "b.pcapng", "b.pcapng", 1, "0a0d0d0a"},
        {-1, "c.PCAP", "c.PCAP", 2, "d4c3b2a1"},
        {2, "d.pcap", "d.pcap", 1, "d4c3b2a1"}, // the extension wins over the filter
        {2, "e.txt", "e.txt", 1, "0a0d0d0a"},   // not ours: the filter decides
        {-1, "g.txt", "g.txt", 2, "0a0d0d0a"},  // neither: the format shown
        {0, "f", "f.cap", 2, "0300ffff"},
        {2, "d.cap", "d.cap", 0, "0300ffff"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        m_recorder.m_fileName = cstr(m_files.filePath(step.name));
        m_recorder.m_chosenFilter = step.filter;
        Frame()->SendCommand(ID_FILE_SAVE_AS);
        EXPECT_EQ(m_recorder.m_filters, "Pacterra capture (*.cap);;pcap (*.pcap);;pcapng (*.pcapng)");
        EXPECT_EQ(m_recorder.m_shownFilter, step.shown);
        EXPECT_EQ(magic(m_files.filePath(step.file)), step.magic);
        EXPECT_EQ(Title(), QString(step.file) + " - Pacterra");
    }

    // Save writes the format of the last save, without asking.
    m_recorder.m_fileName = cstr(m_files.filePath("d.cap"));
    Frame()->SendCommand(ID_FILE_OPEN);
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(m_recorder.m_filters,
              "Capture files (*.cap *.pcap *.pcapng);;Pacterra capture (*.cap);;pcap (*.pcap);;pcapng (*.pcapng)");
    Feed(FrameBuilder::Arp().build());
    const std::size_t dialogs = m_recorder.m_fileDialogs.size();
    Frame()->SendCommand(ID_FILE_SAVE);
    EXPECT_EQ(m_recorder.m_fileDialogs.size(), dialogs);
    EXPECT_EQ(magic(m_files.filePath("d.cap")), "0400ffff"); // the count of records, then the .cap mark
    EXPECT_FALSE(Doc()->IsModified());
    m_recorder.m_fileName = cstr(m_files.filePath("d.cap"));
    Frame()->SendCommand(ID_FILE_OPEN);
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(Cell(3, 0), "4");
    EXPECT_EQ(Cell(3, 5), "ARP");
    EXPECT_TRUE(m_recorder.m_texts.empty());
}

// The box of a failed read stays up as a real one does, with the list painted and resized behind it: the
// list lets go of its rows before the records go.
TEST_F(AnalyserApp, AFailedOpenShowsTheEmptyUntitledDocument)
{
    ASSERT_TRUE(Start({WriteCapture("good.cap", 40).toLocal8Bit().constData()}));
    const QString bad = m_files.filePath("bad.cap");
    writeBrokenCapture(bad);
    Frame()->show();
    m_recorder.m_openMs = 300;
    EXPECT_FALSE(m_app->OpenDocumentFile(cstr(bad)));
    EXPECT_GT(m_recorder.m_paintsWhileOpen, 0);
    ASSERT_EQ(m_recorder.m_texts.size(), 1u);
    EXPECT_EQ(m_recorder.m_texts[0].Find(CDocument::kUnexpectedFormat), 0);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Title(), "Untitled - Pacterra");
    EXPECT_EQ(Pane(3), "Captured: 0");
}

TEST_F(AnalyserApp, AFailedOpenDuringACaptureKeepsCapturingIntoTheEmptyDocument)
{
    REQUIRE_CAPTURE_RIGHTS();
    ASSERT_TRUE(Start({}, {}, true));
    CAdapterComboBox* combo = Frame()->GetAdapterCombo();
    combo->setCurrentIndex(combo->findText(QStringLiteral("lo")));
    ASSERT_EQ(Frame()->GetSelectedAdapter(), "lo");
    View()->GetEngine().SetCaptureProgram({PACTERRA_CAPTURE_PATH}); // the build's own capture program
    Frame()->SendCommand(ID_START_CAPTURE);
    ASSERT_TRUE(View()->GetEngine().IsCapturing());
    CLoopbackSender sender;
    int sent = 0;
    for (; sent < 200 && Rows() < 5; ++sent) {
        sender.Send(sent);
        QTest::qWait(20);
    }
    ASSERT_GE(Rows(), 5);
    const QString bad = m_files.filePath("bad.cap");
    writeBrokenCapture(bad);
    Frame()->show();
    // The capture is not saved; while the box is up, frames keep arriving and the list keeps painting.
    m_recorder.m_answer = IDNO;
    m_recorder.m_openMs = 500;
    m_recorder.m_whileOpen = [&] { sender.Send(sent++); };
    EXPECT_FALSE(m_app->OpenDocumentFile(cstr(bad)));
    m_recorder.m_openMs = 0;
    EXPECT_GT(m_recorder.m_paintsWhileOpen, 0);
    ASSERT_EQ(m_recorder.m_texts.size(), 2u);
    EXPECT_EQ(m_recorder.m_texts[0], "Save changes to Untitled?");
    EXPECT_EQ(m_recorder.m_texts[1].Find(CDocument::kUnexpectedFormat), 0);
    EXPECT_EQ(Title(), "Untitled - Pacterra");
    EXPECT_TRUE(View()->GetEngine().IsCapturing());

    // Numbering starts again in the empty document, each row on a record of it.
    for (int i = 0; i < 200 && Rows() == 0; ++i) {
        sender.Send(sent++);
        QTest::qWait(20);
    }
    Frame()->SendCommand(ID_STOP_CAPTURE);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !View()->GetEngine().IsCapturing(); }, 5000));
    View()->FlushPending();
    ASSERT_GT(Rows(), 0);
    EXPECT_EQ(Rows(), Doc()->GetPacketList()->GetCount());
    EXPECT_EQ(Cell(0, 0), "1");
    Frame()->repaint(); // under the address checker: every row painted is a live record
}

// Nothing is read from a file that cannot be opened: the document and the window stay as they were.
TEST_F(AnalyserApp, AFileThatCannotBeOpenedKeepsTheDocument)
{
    const QString good = WriteCapture("good.cap", 2);
    QDir files(m_files.path());
    ASSERT_TRUE(files.mkdir("folder"));
    const QString pipe = m_files.filePath("pipe.cap");
    ASSERT_EQ(mkfifo(pipe.toLocal8Bit().constData(), 0600), 0); // no writer: a blocking open would hang
    const QString unreadable = WriteCapture("unreadable.cap", 1);
    ASSERT_TRUE(QFile::setPermissions(unreadable, QFile::WriteOwner));
    ASSERT_TRUE(Start({good.toLocal8Bit().constData()}));
    Feed(FrameBuilder::Tcp().build());
    m_recorder.m_answer = IDNO;

    struct Case { QString path; const char* reason; } cases[] = {
        {m_files.filePath("missing.cap"), "No such file or directory"},
        {unreadable, "Permission denied"},
        {m_files.filePath("folder"), "is a folder, not a file"},
        {pipe, "is a named pipe, not a file"},
        {QStringLiteral("/dev/zero"), "is a character device, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        m_recorder.m_texts.clear();
        {
            const CNoReadOverride asAUser;
            EXPECT_FALSE(m_app->OpenDocumentFile(cstr(c.path)));
        }
        ASSERT_EQ(m_recorder.m_texts.size(), 2u); // "Save changes?", then why the file is not opened
        const CString& box = m_recorder.m_texts[1];
        EXPECT_EQ(box.Find(CDocument::kFailedToOpen), 0) << box.GetString();
        EXPECT_GE(box.Find(c.reason), 0) << box.GetString();
        ASSERT_EQ(Rows(), 3);
        EXPECT_EQ(Cell(2, 5), "IPv4-TCP");
        EXPECT_EQ(Title(), "good.cap - Pacterra");
        EXPECT_TRUE(Doc()->IsModified());
    }

    // A dropped pipe is refused the same way.
    m_recorder.m_texts.clear();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(pipe)});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(Frame())->event(&drop); // past the drag manager, which knows of no drag here
    ASSERT_EQ(m_recorder.m_texts.size(), 2u);
    EXPECT_GE(m_recorder.m_texts[1].Find("is a named pipe"), 0);
    EXPECT_EQ(Rows(), 3);

    ASSERT_TRUE(QFile::setPermissions(unreadable, QFile::ReadOwner | QFile::WriteOwner));

    // From the command line the box comes at once, and the program ends.
    m_app.reset();
    m_recorder.m_texts.clear();
    EXPECT_FALSE(Start({pipe.toLocal8Bit().constData()}));
    ASSERT_EQ(m_recorder.m_texts.size(), 1u);
    EXPECT_GE(m_recorder.m_texts[0].Find("is a named pipe"), 0);
}

TEST_F(AnalyserApp, AStaleRecentFileLeavesTheListAndKeepsTheDocument)
{
    const QString gone = WriteCapture("gone.cap", 1);
    const QString kept = WriteCapture("kept.cap", 2);
    ASSERT_TRUE(Start({}));
    ASSERT_TRUE(m_app->OpenDocumentFile(cstr(gone)));
    ASSERT_TRUE(m_app->OpenDocumentFile(cstr(kept)));
    ASSERT_TRUE(QFile::remove(gone));
    const int listed = m_app->GetRecentFiles().GetSize();
    ASSERT_EQ(m_app->GetRecentFiles()[1], cstr(gone));
    Frame()->SendCommand(ID_FILE_MRU_FILE1 + 1);
    ASSERT_EQ(m_recorder.m_texts.size(), 1u);
    EXPECT_EQ(m_recorder.m_texts[0].Find(CDocument::kFailedToOpen), 0);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Title(), "kept.cap - Pacterra");
    ASSERT_EQ(m_app->GetRecentFiles().GetSize(), listed - 1);
    EXPECT_EQ(m_app->GetRecentFiles()[0], cstr(kept));
    EXPECT_NE(GetProfileString("Recent File List", "File2"), cstr(gone));
}

TEST_F(AnalyserApp, CommandLineOpensOneFileAndNamesWhatItLeavesOut)
{
    const QByteArray a = WriteCapture("a.cap", 1).toLocal8Bit();
    const QByteArray b = WriteCapture("b.cap", 2).toLocal8Bit();
    const std::string ignoredB = "pacterra: only one file is opened; '" + b.toStdString() + "' ignored\n";
    struct Case { std::vector<const char*> args; const char* title; std::string err; } cases[] = {
        {{a.constData(), b.constData()}, "a.cap - Pacterra", ignoredB},
        {{"--bogus"}, "Untitled - Pacterra", "pacterra: unknown switch '--bogus' ignored"},
        {{"-x", b.constData()}, "b.cap - Pacterra", "pacterra: unknown switch '-x' ignored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        m_app.reset();
        testing::internal::CaptureStderr();
        const bool started = Start(c.args);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(started);
        EXPECT_EQ(Title(), c.title);
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
        EXPECT_TRUE(m_recorder.m_texts.empty());
    }
}

// File names are bytes: an old Latin-1 name opens, saves, shows and comes back from the profile.
TEST_F(AnalyserApp, ANameThatIsNotUtf8OpensSavesAndIsListed)
{
    const CString name(m_files.path().toStdString() + "/caf\xE9.cap");
    const QString shown = QString::fromUtf8("caf\u00e9.cap - Pacterra");
    ASSERT_TRUE(Start({}));
    Feed(FrameBuilder::Tcp().build());
    Feed(FrameBuilder::Arp().build());
    m_recorder.m_fileName = name;
    Frame()->SendCommand(ID_FILE_SAVE);
    ASSERT_TRUE(m_recorder.m_texts.empty()) << m_recorder.m_texts[0].GetString();
    struct stat st {};
    ASSERT_EQ(stat(name.GetString(), &st), 0);
    EXPECT_EQ(Title(), shown);
    EXPECT_FALSE(Doc()->IsModified());

    Frame()->SendCommand(ID_FILE_NEW);
    ASSERT_TRUE(m_app->OpenDocumentFile(name));
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Title(), shown);

    // The recent-file list keeps the bytes across a restart and shows the name.
    m_app.reset();
    ASSERT_TRUE(Start({}));
    ASSERT_GE(m_app->GetRecentFiles().GetSize(), 1);
    EXPECT_EQ(m_app->GetRecentFiles()[0], name);
    QMenu* file = Frame()->menuBar()->actions().at(0)->menu();
    ASSERT_NE(file, nullptr);
    emit file->aboutToShow();
    QStringList texts;
    for (QAction* action : file->actions())
        texts << action->text();
    EXPECT_TRUE(texts.contains(QString::fromUtf8("&1 caf\u00e9.cap"))) << texts.join('|').toStdString();
    Frame()->SendCommand(ID_FILE_MRU_FILE1);
    EXPECT_EQ(Rows(), 2);

    // A dropped file of that name opens too.
    Frame()->SendCommand(ID_FILE_NEW);
    QMimeData mime;
    mime.setUrls({QUrl(QStringLiteral("file://") + QString::fromLatin1(QByteArray(name.GetString()).toPercentEncoding("/")))});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(Frame())->event(&drop); // past the drag manager, which knows of no drag here
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Title(), shown);
    m_app.reset();
    EXPECT_EQ(unlink(name.GetString()), 0); // the folder's clean-up reads names as UTF-8
}

// A save on a full disk (a file-size limit in a child process) says why, keeps the old file, and keeps
// the document modified, so closing still asks.
TEST_F(AnalyserApp, SaveOnAFullDiskSaysWhyAndKeepsEverything)
{
    const QString path = WriteCapture("kept.cap", 3);
    const QByteArray old = readFile(path);
    ASSERT_TRUE(Start({path.toLocal8Bit().constData()}));
    for (int i = 0; i < 60; ++i)
        Feed(FrameBuilder::Tcp().withPayload(100).build());
    const qint64 size = storeDocument(*Doc()).size();
    const auto child = FileSizeLimit::InChild(static_cast<rlim_t>(size - 16), [&](int report) {
        Frame()->SendCommand(ID_FILE_SAVE);
        for (const CString& text : m_recorder.m_texts)
            FileSizeLimit::Report(report, text.str() + "\n");
        return Doc()->IsModified() && Title() == "kept.cap - Pacterra" ? 0 : 1;
    });
    EXPECT_EQ(child.status, 0) << "the document is no longer modified";
    EXPECT_EQ(child.report.find(CDocument::kFailedToSave), 0u) << child.report;
    EXPECT_NE(child.report.find("File too large"), std::string::npos) << child.report;
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(QDir(m_files.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.cap"});
}

TEST_F(AnalyserApp, NewDuringACaptureStartsNumberingAgain)
{
    ASSERT_TRUE(Start({}));
    const auto frame = FrameBuilder::Tcp().build();
    Feed(frame);
    Feed(frame);
    m_recorder.m_answer = IDNO;
    Frame()->SendCommand(ID_FILE_NEW);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Pane(3), "Captured: 0");
    Feed(frame);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Cell(0, 0), "1");
    EXPECT_EQ(static_cast<const CPacketObj*>(Doc()->GetPacketList()->GetHead())->GetId(), 1);
}

TEST_F(AnalyserApp, SaveChangesPrompt)
{
    ASSERT_TRUE(Start({}));
    const auto frame = FrameBuilder::Tcp().build();
    Feed(frame);

    m_recorder.m_answer = IDCANCEL;
    Frame()->SendCommand(ID_FILE_NEW);
    ASSERT_EQ(m_recorder.m_texts.size(), 1u);
    EXPECT_EQ(m_recorder.m_texts[0], "Save changes to Untitled?");
    EXPECT_EQ(m_recorder.m_types[0] & MB_TYPEMASK, static_cast<UINT>(MB_YESNOCANCEL));
    EXPECT_EQ(Rows(), 1);

    // Yes, and the save fails: nothing is lost.
    m_recorder.m_answer = IDYES;
    m_recorder.m_fileName = cstr(m_files.filePath("no/such/dir/x.cap"));
    Frame()->SendCommand(ID_FILE_NEW);
    EXPECT_EQ(Rows(), 1);
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(m_recorder.m_texts.back().Find(CDocument::kFailedToSave), 0);

    // Closing the window asks too.
    m_recorder.m_answer = IDCANCEL;
    EXPECT_FALSE(Frame()->close());
    EXPECT_EQ(Rows(), 1);

    m_recorder.m_answer = IDNO;
    Frame()->SendCommand(ID_FILE_NEW);
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(Doc()->IsModified());
}

TEST_F(AnalyserApp, ListColoursComeFromTheProfile)
{
    using namespace ProfileKeys;
    struct Case { int background; int text; QColor expectBackground; QColor expectText; } cases[] = {
        {-1, -1, Qt::white, Qt::black},
        {0x000000, 0xFFFFFF, Qt::black, Qt::white},
        {255, 0, QColor(255, 0, 0), Qt::black}, // a stored 255 is red: the red byte comes first
    };
    for (const auto& c : cases) {
        if (c.background >= 0) {
            WriteProfileInt(kColorSection, kListViewColor, c.background);
            WriteProfileInt(kColorSection, kListViewTextColor, c.text);
        }
        ASSERT_TRUE(Start({}));
        Feed(FrameBuilder::Tcp().build());
        EXPECT_EQ(View()->GetModel()->GetBackground(), c.expectBackground);
        EXPECT_EQ(View()->GetModel()->GetTextColor(), c.expectText);
        View()->resize(600, 200);
        const QImage shot = View()->grab().toImage();
        const QRect cell = View()->visualRect(View()->GetModel()->index(0, 2));
        EXPECT_EQ(QColor(shot.pixel(cell.center().x() + View()->viewport()->x() - 12,
                                    cell.center().y() + View()->viewport()->y())),
                  c.expectBackground);
        m_app.reset();
    }
}

TEST_F(AnalyserApp, RecentFileListKeepsFour)
{
    ASSERT_TRUE(Start({}));
    std::vector<QString> paths;
    for (int i = 0; i < 5; ++i) {
        paths.push_back(WriteCapture(QStringLiteral("r%1.cap").arg(i).toLocal8Bit().constData(), 1));
        ASSERT_TRUE(m_app->OpenDocumentFile(cstr(paths.back())));
    }
    const CStringArray& recent = m_app->GetRecentFiles();
    ASSERT_EQ(recent.GetSize(), 4);
    EXPECT_EQ(recent[0], cstr(paths[4]));
    EXPECT_EQ(recent[3], cstr(paths[1]));
    EXPECT_EQ(GetProfileString("Recent File List", "File1"), cstr(paths[4]));
    // A new start reads them back; the recent-file command opens one.
    m_app.reset();
    ASSERT_TRUE(Start({}));
    ASSERT_EQ(m_app->GetRecentFiles().GetSize(), 4);
    Frame()->SendCommand(ID_FILE_MRU_FILE1 + 3);
    EXPECT_EQ(cstr(Title()), QStringLiteral("r1.cap - Pacterra").toStdString());
}

TEST(AdapterComboBoxTest, ItemDrawing)
{
    CAdapterComboBox combo;
    combo.addItem(QStringLiteral("eth0"));
    const QImage icon = AdapterBitmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    struct Case { int height; bool focus; QColor fill; QPoint iconAt; } cases[] = {
        {20, true, QColor(100, 100, 100), {4, 1}},
        {20, false, Qt::white, {4, 1}},
        {16, false, Qt::white, {0, 0}},
    };
    for (const auto& c : cases) {
        QImage image(120, c.height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            combo.DrawItem(painter, QRect(0, 0, 120, c.height), 0, c.focus);
            combo.DrawItem(painter, QRect(0, 0, 120, c.height), -1, c.focus); // draws nothing
        }
        EXPECT_EQ(QColor(image.pixel(110, c.height / 2)), c.fill);
        EXPECT_EQ(image.copy(QRect(c.iconAt, QSize(16, 16))).copy(0, 0, 16, c.height - c.iconAt.y()),
                  icon.copy(0, 0, 16, c.height - c.iconAt.y()));
    }
    EXPECT_EQ(combo.itemDelegate()->sizeHint(QStyleOptionViewItem(), combo.model()->index(0, 0)), QSize(100, 20));
}

TEST_F(AnalyserApp, PictureOfTheMainWindowWithACapture)
{
    ASSERT_TRUE(Start({}));
    const std::vector<std::vector<BYTE>> frames = {
        FrameBuilder::Tcp().withPorts(49152, 80).withPayload(120).build(),
        FrameBuilder::Tcp().withPorts(80, 49152).withIps({10, 0, 0, 1}, {192, 168, 1, 10}).withPayload(1200).build(),
        FrameBuilder::Udp().withPorts(5353, 53).withPayload(40).build(),
        FrameBuilder::Arp().build(),
        FrameBuilder::Icmp().withPayload(56).build(),
        FrameBuilder::OtherIp(2).withPayload(8).build(),
    };
    for (int i = 0; i < 40; ++i)
        Feed(frames[static_cast<std::size_t>(i) % frames.size()]);
    Frame()->resize(1100, 640);
    Frame()->show();
    QTest::qWait(50);
    const QImage shot = Frame()->grab().toImage();
    const QString dir = QStringLiteral(PACTERRA_GALLERY_DIR);
    QDir().mkpath(dir);
    ASSERT_TRUE(shot.save(dir + "/main-window.png"));
    EXPECT_EQ(shot.size(), QSize(1100, 640));
}

// The Statistics windows that show follow the document: another file opened, and the end of a capture that
// stored frames since their last refresh, are counted again, so no row stands for records that are gone.
TEST_F(AnalyserApp, StatisticsWindowsFollowTheDocument)
{
    ASSERT_TRUE(Start({WriteCapture("three.cap", 3).toLocal8Bit().constData()}));
    CStatsCommands& stats = View()->GetStatsCommands();
    CStatsWindow* conversations = stats.OpenStatsWindow(CStatsWindow::Kind::Conversations);
    CIoGraphWindow* graph = stats.OpenIoGraph();
    const auto counted = [&](int frames) {
        return QTest::qWaitFor([&] {
            return !conversations->IsComputing() && !graph->IsComputing() && conversations->GetPass()
                   && conversations->GetPass()->GetFrameCount() == frames && graph->GetPass()
                   && graph->GetPass()->GetFrameCount() == frames;
        }, 5000);
    };
    ASSERT_TRUE(counted(3));

    m_recorder.m_fileName = cstr(WriteCapture("five.cap", 5));
    Frame()->SendCommand(ID_FILE_OPEN);
    ASSERT_EQ(Rows(), 5);
    EXPECT_TRUE(counted(5));

    Feed(FrameBuilder::Udp().withPayload(20).build());
    Feed(FrameBuilder::Udp().withPayload(20).build());
    View()->OnCaptureEnded("Capture stopped");
    EXPECT_TRUE(counted(7));
}

namespace {
// Every item text of the explorer tree, depth first.
QStringList TreeTexts(QTreeWidget* tree)
{
    QStringList texts;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        texts << item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i));
    return texts;
}
}

// A pcap or pcapng file opens through its index: the first rows at once with the progress bar and Cancel,
// the rest as the index grows; rows and trees are those of the same frames held in memory.
TEST_F(AnalyserApp, CaptureFilesOpenThroughTheirIndexWithProgressAndCancel)
{
    const std::vector<std::vector<BYTE>> kinds = {
        FrameBuilder::Tcp().withPorts(49152, 80).withPayload(120).build(), FrameBuilder::Udp().withPayload(40).build(),
        FrameBuilder::Arp().build(), FrameBuilder::Ipv6().build(), FrameBuilder::Icmp().withPayload(56).build()};
    constexpr int kFrames = 40000;
    CPacterraDoc frames;
    for (int i = 0; i < kFrames; ++i) {
        const std::vector<BYTE>& frame = kinds[static_cast<std::size_t>(i) % kinds.size()];
        const CTimeStamp stamp{1700000000 + i / 100, static_cast<std::uint32_t>(i % 100) * 10'000'000u};
        frames.AddPacket(i + 1, frame.data(), static_cast<int>(frame.size()),
                         FormatTimeText(stamp.seconds, static_cast<long>(stamp.nanoseconds / 1000)), -1, stamp);
    }
    const QString cap = m_files.filePath("frames.cap");
    const QString pcap = m_files.filePath("frames.pcap");
    const QString half = m_files.filePath("half.pcapng");
    const QString sections = m_files.filePath("sections.pcapng");
    ASSERT_TRUE(frames.OnSaveDocumentAs(cstr(cap), ".cap"));
    ASSERT_TRUE(frames.OnSaveDocumentAs(cstr(pcap), ".pcap"));
    ASSERT_TRUE(frames.OnSaveDocumentAs(cstr(half), ".pcapng"));
    // Two sections, each with its own interface.
    ASSERT_TRUE(QFile::copy(half, sections));
    {
        QFile file(sections);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_GT(file.write(readFile(half)), 0);
    }

    ASSERT_TRUE(Start({}));
    Frame()->resize(1100, 640);
    Frame()->show();
    const auto open = [&](const QString& path) {
        // The indexing thread waits for the window after a few batches, so it is still running here.
        Doc()->SetIndexHandOverLimit(4096);
        return m_app->OpenDocumentFile(cstr(path));
    };
    const auto indexed = [&] { return QTest::qWaitFor([&] { return !Doc()->IsIndexing(); }, 30000); };
    const auto snapshot = [&](int rows) {
        QStringList seen;
        for (int row : {0, 1, 2, 3, 4, rows - 1}) {
            for (int column = 0; column < CPacketListModel::kColumns; ++column)
                seen << QString::fromLatin1(Cell(row, column).GetString());
            View()->SelectRow(row);
            seen << TreeTexts(Frame()->GetExplorerBar()->GetTreeCtrl());
        }
        return seen;
    };

    ASSERT_TRUE(m_app->OpenDocumentFile(cstr(cap)));
    ASSERT_EQ(Rows(), kFrames);
    const QStringList inMemory = snapshot(kFrames);

    ASSERT_TRUE(open(pcap));
    EXPECT_TRUE(Doc()->IsIndexing());
    EXPECT_GT(Rows(), 0);
    EXPECT_FALSE(Frame()->GetProgressBar()->isHidden());
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_START_CAPTURE));
    QTest::qWait(20);
    const QString dir = QStringLiteral(PACTERRA_GALLERY_DIR);
    QDir().mkpath(dir);
    EXPECT_TRUE(Frame()->grab().save(dir + "/indexing-progress.png"));
    ASSERT_TRUE(indexed());
    EXPECT_TRUE(Frame()->GetProgressBar()->isHidden());
    EXPECT_TRUE(Frame()->GetProgressCancel()->isHidden());
    ASSERT_EQ(Rows(), kFrames);
    EXPECT_EQ(snapshot(kFrames), inMemory);

    // The sections' file holds the frames twice, numbered on.
    ASSERT_TRUE(open(sections));
    ASSERT_TRUE(indexed());
    ASSERT_EQ(Rows(), 2 * kFrames);
    EXPECT_EQ(Cell(kFrames, 0), "40001");
    EXPECT_EQ(Cell(kFrames, 5), Cell(0, 5));

    // Cancel keeps the rows indexed so far and says so.
    ASSERT_TRUE(open(pcap));
    Frame()->GetProgressCancel()->click();
    ASSERT_TRUE(indexed());
    EXPECT_TRUE(Frame()->GetProgressBar()->isHidden());
    EXPECT_GT(Rows(), 0);
    EXPECT_LT(Rows(), kFrames);
    EXPECT_EQ(Rows(), Doc()->GetPacketList()->GetCount());
    EXPECT_EQ(Pane(0).str(), "Indexing cancelled: the list shows the first " + std::to_string(Rows())
                                 + " frames of the file");

    // The file cut while open: the rows past the cut say why in the tree; the others show as before. (The
    // last blocks read, at the file's end, may still be held by the window's reader.)
    ASSERT_TRUE(open(pcap));
    ASSERT_TRUE(indexed());
    ASSERT_EQ(truncate(cstr(pcap).GetString(), static_cast<off_t>(QFileInfo(pcap).size() / 2)), 0);
    View()->SelectRow(kFrames * 6 / 10);
    QTreeWidget* tree = Frame()->GetExplorerBar()->GetTreeCtrl();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0),
              QStringLiteral("Frame 24001 can no longer be read: the file was cut short after it was opened"));
    EXPECT_EQ(Frame()->GetOutputBar()->GetOutputWnd()->GetHexCtrl().GetLength(), 0);
    View()->SelectRow(0);
    EXPECT_GT(TreeTexts(tree).size(), 1);
    EXPECT_TRUE(m_recorder.m_texts.empty());
}

// "Pipe or FIFO..." asks for the path, and the capture runs from the FIFO like from a device: its frames become
// rows, and the writer closing it ends the capture cleanly.
TEST_F(AnalyserApp, CapturesFromAFifoChosenInTheAdapterList)
{
    ASSERT_TRUE(Start({}));
    CAdapterComboBox* combo = Frame()->GetAdapterCombo();
    ASSERT_EQ(combo->itemText(combo->count() - 1), CRemoteCaptureDlg::kListEntry);
    combo->setCurrentIndex(combo->findText(kPipeListEntry));
    const std::string fifo = m_files.filePath("window.fifo").toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto answer = AnswerModal<QInputDialog>([&fifo](QInputDialog* dialog) {
        dialog->setTextValue(QString::fromStdString(fifo));
        dialog->accept();
    });
    Frame()->SendCommand(ID_START_CAPTURE);
    EXPECT_TRUE(answer.Answered());
    ASSERT_TRUE(View()->GetEngine().IsCapturing());
    EXPECT_EQ(Frame()->GetSelectedAdapter(), fifo.c_str()) << "the path is offered again";

    // Ten TCP frames in pcap, written by another program.
    std::string bytes;
    {
        struct CSink : CByteSink {
            std::string& out;
            explicit CSink(std::string& o) : out(o) {}
            bool Write(const char* data, std::size_t size, std::size_t& written, std::string&) override
            {
                out.append(data, size);
                written = size;
                return true;
            }
        } sink(bytes);
        const auto writer = CCaptureWriter::Create(CCaptureFormat::Pcap, sink);
        const auto frame = FrameBuilder::Tcp().withPayload(10).build();
        for (int i = 0; i < 10; ++i)
            writer->WriteFrame(CTimeStamp{1700000000 + i, 0}, frame.data(), static_cast<std::uint32_t>(frame.size()),
                               static_cast<std::uint32_t>(frame.size()));
        writer->Flush();
    }
    QProcess writer;
    writer.setStandardOutputFile(QString::fromStdString(fifo));
    writer.start("/bin/cat");
    ASSERT_TRUE(writer.waitForStarted());
    writer.write(bytes.data(), static_cast<qint64>(bytes.size()));
    writer.closeWriteChannel();
    ASSERT_TRUE(writer.waitForFinished(30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !View()->GetEngine().IsCapturing(); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Rows() == 10; }, 5000)) << Rows();
    EXPECT_EQ(Pane(0), "The capture stream ended.");
}
