// The analyser end to end, offscreen: start-up, the list, capture arrival, files and prompts.
#include "app/PacterraApp.h"

#include "CaptureBytes.h"
#include "FakeDeviceList.h"
#include "FrameBuilder.h"
#include "MessageRecorder.h"
#include "TestNetwork.h"
#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "capture/AdapterComboBox.h"
#include "frame/MainFrame.h"
#include "framework/Profile.h"
#include "framework/ui/StatusBar.h"
#include "packetlist/PacketListModel.h"
#include "packetlist/PacterraView.h"
#include "res/analyser/Artwork.h"
#include "res/analyser/resource.h"
#include "settings/ProfileKeys.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <pcap/pcap.h>

namespace {
CString cstr(const QString& s)
{
    return CString(s.toStdString());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
        EXPECT_EQ(Frame()->GetAdapterCombo()->count(), 0);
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
    Frame()->SendCommand(ID_START_CAPTURE);
    ASSERT_TRUE(View()->GetEngine().IsCapturing());
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_START_CAPTURE));
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_STOP_CAPTURE));

    CLoopbackSender sender;
    auto ours = [&] {
        int n = 0;
        for (const CObject* object : *Doc()->GetPacketList()) {
            CWordArray words;
            static_cast<const CPacketObj*>(object)->CopyData(&words);
            std::vector<BYTE> bytes;
            for (int i = 0; i < words.GetSize(); ++i)
                bytes.push_back(static_cast<BYTE>(words[i]));
            n += sender.SequenceOf(bytes) >= 0;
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
    Frame()->SendCommand(ID_STOP_CAPTURE);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !View()->GetEngine().IsCapturing(); }, 5000));
    CString captured;
    captured.Format("Captured: %d", Doc()->GetPacketList()->GetCount());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Pane(3) == captured; }, 5000));
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_START_CAPTURE));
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
        {2, "d.cap", "d.cap", 1, "0a0d0d0a"},   // the filter wins over the extension
        {-1, "e.txt", "e.txt", 2, "0a0d0d0a"},  // neither: the format shown
        {0, "f", "f.cap", 2, "0300ffff"},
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
    EXPECT_EQ(magic(m_files.filePath("d.cap")), "0a0d0d0a");
    EXPECT_FALSE(Doc()->IsModified());
    m_recorder.m_fileName = cstr(m_files.filePath("d.cap"));
    Frame()->SendCommand(ID_FILE_OPEN);
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(Cell(3, 0), "4");
    EXPECT_EQ(Cell(3, 5), "ARP");
    EXPECT_TRUE(m_recorder.m_texts.empty());
}

TEST_F(AnalyserApp, AFailedOpenShowsTheEmptyUntitledDocument)
{
    ASSERT_TRUE(Start({WriteCapture("good.cap", 2).toLocal8Bit().constData()}));
    const QString bad = m_files.filePath("bad.cap");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromHex("0100FFFF01000A00") + "CPacketObj");
    file.close();
    EXPECT_FALSE(m_app->OpenDocumentFile(cstr(bad)));
    ASSERT_EQ(m_recorder.m_texts.size(), 1u);
    EXPECT_EQ(m_recorder.m_texts[0].Find(CDocument::kUnexpectedFormat), 0);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Title(), "Untitled - Pacterra");
    EXPECT_EQ(Pane(3), "Captured: 0");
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
