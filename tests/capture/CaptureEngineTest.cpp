// Capture runs on real libpcap with real traffic: UDP datagrams to loopback, and frames sent into a veth
// pair whose peer lives in a namespace of the test's own. The runs go both ways the engine gets its frames:
// the device opened here, and the capture program's stream.
#include "capture/CaptureEngine.h"
#include "capture/CaptureProgram.h"
#include "capture/PacketBatch.h"
#include "FrameBuilder.h"
#include "MessageRecorder.h"
#include "TestNetwork.h"

#include <QTest>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;
using Frame = CRecordingReceiver::Frame;

constexpr int kGenerous = 20000; // ms: CI runs on two cores under sanitizers
constexpr int kProbeBase = 1000000;

template <typename Predicate>
bool WaitFor(Predicate predicate, int timeoutMs = kGenerous)
{
    return QTest::qWaitFor(predicate, timeoutMs);
}

long long ElapsedMs(Clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double Now()
{
    timeval t{};
    gettimeofday(&t, nullptr);
    return Seconds(t);
}

// Runs of `engine` get their frames the given way; the capture program is the build's own.
void UseSource(CCaptureEngine& engine, CaptureSourceKind kind)
{
    engine.SetCaptureProgram(kind == CaptureSourceKind::Program ? std::vector<CString>{PACTERRA_CAPTURE_PATH}
                                                                : std::vector<CString>{});
}

// No capture program left behind, not even as a zombie, once the runs have ended.
bool NoChildLeft()
{
    return WaitFor([] { return TestNetwork::ChildrenOf(getpid()).empty(); });
}

// Probes until the run shows that it reads: the first frames of a run may pass before the device is open.
bool WaitUntilReading(CCaptureEngine& engine, const std::function<void()>& probe)
{
    const DWORD before = engine.GetFramesRead();
    return WaitFor([&] {
        if (engine.GetFramesRead() > before)
            return true;
        probe();
        QTest::qWait(50);
        return false;
    });
}
}

class LoopbackCapture : public testing::TestWithParam<CaptureSourceKind> {
protected:
    void SetUp() override
    {
        REQUIRE_CAPTURE_RIGHTS();
        UseSource(m_engine, GetParam());
        m_engine.SetNotifyWindow(&m_receiver);
    }

    void TearDown() override
    {
        m_engine.Stop();
        EXPECT_TRUE(NoChildLeft());
    }

    bool WaitUntilReading()
    {
        return ::WaitUntilReading(m_engine, [this] { m_sender.Send(kProbeBase + m_probes++); });
    }

    // The sequence numbers of our own frames (probes left out), in arrival order.
    std::vector<int> OurSequences() const
    {
        std::vector<int> sequences;
        for (const Frame& frame : m_receiver.m_frames) {
            const int sequence = m_sender.SequenceOf(frame.bytes);
            if (sequence >= 0 && sequence < kProbeBase)
                sequences.push_back(sequence);
        }
        return sequences;
    }

    CLoopbackSender m_sender;
    CRecordingReceiver m_receiver;
    CCaptureEngine m_engine;
    int m_probes = 0;
};

TEST_P(LoopbackCapture, DeliversEveryFrameWholeAndInOrderOnTheUserInterfaceThread)
{
    ASSERT_TRUE(m_engine.Start("lo"));
    ASSERT_TRUE(m_engine.IsCapturing());
    ASSERT_TRUE(WaitUntilReading());

    // More frames than one batch holds, of varying lengths.
    const int count = 3 * CPacketBatch::kMaxFrames + 17;
    auto payloadLength = [](int i) { return 40 + i * 7 % 1400; };
    const double before = Now();
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(m_sender.Send(i, payloadLength(i)));
    ASSERT_TRUE(WaitFor([&] { return OurSequences().size() >= static_cast<std::size_t>(count); }));
    const double after = Now();

    std::vector<int> expected(count);
    for (int i = 0; i < count; ++i)
        expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(OurSequences(), expected);

    double last = 0;
    for (const Frame& frame : m_receiver.m_frames) {
        const int sequence = m_sender.SequenceOf(frame.bytes);
        if (sequence < 0 || sequence >= kProbeBase)
            continue;
        SCOPED_TRACE(sequence);
        const auto length = static_cast<bpf_u_int32>(CLoopbackSender::kHeaders + payloadLength(sequence));
        EXPECT_EQ(frame.header.len, length);
        EXPECT_EQ(frame.header.caplen, length);
        EXPECT_EQ(frame.bytes.size(), length);
        EXPECT_EQ(frame.bytes[12], 0x08); // IPv4 behind the loopback's Ethernet header
        EXPECT_EQ(frame.bytes[13], 0x00);
        EXPECT_TRUE(frame.onUiThread);
        const double stamp = Seconds(frame.header.ts);
        EXPECT_GE(stamp, before - 1);
        EXPECT_LE(stamp, after + 1);
        EXPECT_GE(stamp, last);
        last = stamp;
    }
    EXPECT_EQ(m_engine.GetLastError(), "");
    EXPECT_TRUE(m_engine.Stop());
    EXPECT_FALSE(m_engine.IsCapturing());
}

TEST_P(LoopbackCapture, EachRunHasAStopEventOfItsOwn)
{
    CMessageRecorder recorder;
    EXPECT_TRUE(m_engine.Stop()); // while idle, before any run
    ASSERT_TRUE(m_engine.Start("lo"));
    ASSERT_TRUE(WaitUntilReading());
    EXPECT_TRUE(m_engine.Stop());
    EXPECT_FALSE(m_engine.IsCapturing());
    EXPECT_FALSE(m_engine.IsThreadRunning());

    // The first run's stop must not end the second.
    ASSERT_TRUE(m_engine.Start("lo"));
    ASSERT_TRUE(WaitUntilReading());
    QTest::qWait(1500);
    EXPECT_TRUE(m_engine.IsCapturing());
    EXPECT_TRUE(m_engine.IsThreadRunning());
    const std::size_t before = OurSequences().size();
    ASSERT_TRUE(m_sender.Send(7));
    EXPECT_TRUE(WaitFor([&] { return OurSequences().size() > before; }));
    EXPECT_TRUE(m_engine.Stop());
    EXPECT_EQ(recorder.m_waitCursors, 0);
    EXPECT_TRUE(recorder.m_texts.empty());
    EXPECT_TRUE(m_receiver.m_endings.empty());
}

TEST_P(LoopbackCapture, StopFromInsideTheHandlerDoesNotWaitAndEndsTheBatch)
{
    CMessageRecorder recorder;
    bool stopped = false;
    long long stopMs = -1;
    std::size_t deliveredAtStop = 0;
    m_receiver.m_afterFrame = [&](const Frame& frame) {
        if (stopped || m_sender.SequenceOf(frame.bytes) < 0)
            return;
        stopped = true;
        deliveredAtStop = m_receiver.m_frames.size();
        const auto start = Clock::now();
        EXPECT_TRUE(m_engine.Stop());
        stopMs = ElapsedMs(start);
        EXPECT_FALSE(m_engine.IsCapturing());
    };
    ASSERT_TRUE(m_engine.Start("lo"));
    // Bursts, so that the frame which stops the run has others behind it in its batch.
    int next = 0;
    ASSERT_TRUE(WaitFor([&] {
        for (int i = 0; i < 50 && !stopped; ++i)
            m_sender.Send(next++);
        return stopped;
    }));
    // Well below the 3000 ms that a wait for the blocked thread would take.
    EXPECT_LT(stopMs, 2000);
    ASSERT_TRUE(WaitFor([&] { return !m_engine.IsThreadRunning(); }));
    for (int i = 0; i < 50; ++i)
        m_sender.Send(next++);
    QTest::qWait(1500);

    EXPECT_GT(next, 1);
    EXPECT_EQ(m_receiver.m_frames.size(), deliveredAtStop);
    EXPECT_EQ(OurSequences().size(), 1u);
    EXPECT_FALSE(m_engine.IsCapturing());
    EXPECT_EQ(recorder.m_waitCursors, 0);
    EXPECT_TRUE(m_receiver.m_endings.empty());
}

TEST_P(LoopbackCapture, StopAndStartFromInsideTheHandler)
{
    // A receiver that restarts the capture from its handler: the first run's thread still waits for this
    // very handler, so the new run must not wait for it either.
    bool restarted = false;
    m_receiver.m_afterFrame = [&](const Frame& frame) {
        if (restarted || m_sender.SequenceOf(frame.bytes) < 0)
            return;
        restarted = true;
        m_engine.Stop();
        EXPECT_TRUE(m_engine.Start("lo"));
    };
    ASSERT_TRUE(m_engine.Start("lo"));
    int next = 0;
    ASSERT_TRUE(WaitFor([&] {
        for (int i = 0; i < 20 && !restarted; ++i)
            m_sender.Send(next++);
        return restarted;
    }));
    const std::size_t before = m_receiver.m_frames.size();
    ASSERT_TRUE(WaitUntilReading());
    EXPECT_GT(m_receiver.m_frames.size(), before);
    EXPECT_TRUE(m_engine.IsCapturing());
    EXPECT_TRUE(m_engine.Stop());
    EXPECT_FALSE(m_engine.IsThreadRunning());
}

TEST_P(LoopbackCapture, StopWhileADeliveryWaitsDropsItWithoutTheEventLoop)
{
    ASSERT_TRUE(m_engine.Start("lo"));
    ASSERT_TRUE(WaitUntilReading());
    const std::size_t delivered = m_receiver.m_frames.size();

    // From here the event loop does not run: the hand-over of what arrives stays pending.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(m_sender.Send(i));
    // Once one frame is read its batch waits for the user-interface thread, and the capture thread with it.
    // Other tests share the loopback device, so that batch may be one of their frames, read even before
    // ours were sent: what counts is a frame read and not delivered.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kGenerous);
    while (m_engine.GetFramesRead() <= delivered && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(m_engine.GetFramesRead(), delivered);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(m_engine.IsCapturing());

    const auto start = Clock::now();
    EXPECT_TRUE(m_engine.Stop());
    EXPECT_LT(ElapsedMs(start), 2500);
    EXPECT_FALSE(m_engine.IsThreadRunning());

    // The dropped batch never comes later.
    QTest::qWait(500);
    EXPECT_EQ(m_receiver.m_frames.size(), delivered);
}

TEST_P(LoopbackCapture, DestroyingACapturingEngineEndsTheRunFirst)
{
    CRecordingReceiver receiver;
    for (const bool pending : {false, true}) {
        SCOPED_TRACE(pending ? "with a delivery pending" : "while idle");
        auto engine = std::make_unique<CCaptureEngine>();
        UseSource(*engine, GetParam());
        engine->SetNotifyWindow(&receiver);
        ASSERT_TRUE(engine->Start("lo"));
        ASSERT_TRUE(::WaitUntilReading(*engine, [&] { m_sender.Send(kProbeBase); }));
        QTest::qWait(100);
        if (pending) {
            const DWORD read = engine->GetFramesRead();
            for (int i = 0; i < 20; ++i)
                m_sender.Send(i);
            const auto deadline = Clock::now() + std::chrono::milliseconds(kGenerous);
            while (engine->GetFramesRead() < read + 20 && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::size_t delivered = receiver.m_frames.size();
        engine.reset();
        for (int i = 0; i < 20; ++i)
            m_sender.Send(i);
        QTest::qWait(300);
        EXPECT_EQ(receiver.m_frames.size(), delivered);
    }
}

TEST_P(LoopbackCapture, StopThatGivesUpWaitingThenStart)
{
    // The first run's thread is held before its open for longer than Stop waits. The hold is shared with
    // the thread, which may outlive this function when a check fails.
    struct Hold {
        std::mutex mutex;
        std::condition_variable released;
        bool release = false;
        std::atomic<int> opens{0};
        std::atomic<bool> firstReleased{false};
    };
    const auto hold = std::make_shared<Hold>();
    m_engine.SetOpenHook([hold](const CString&) {
        if (hold->opens++ != 0)
            return;
        std::unique_lock lock(hold->mutex);
        // Bounded, so that a Start that waits for this thread fails the test instead of hanging it.
        hold->released.wait_for(lock, std::chrono::seconds(20), [&] { return hold->release; });
        hold->firstReleased = true;
    });
    ASSERT_TRUE(m_engine.Start("lo"));
    ASSERT_TRUE(WaitFor([&] { return hold->opens.load() == 1; }));

    const auto start = Clock::now();
    EXPECT_TRUE(m_engine.Stop());
    EXPECT_LT(ElapsedMs(start), CCaptureEngine::kStopWaitMs + kGenerous);
    EXPECT_FALSE(m_engine.IsCapturing());
    EXPECT_TRUE(m_engine.IsThreadRunning());

    // The next Start neither waits for the held thread nor disturbs it.
    ASSERT_TRUE(m_engine.Start("lo"));
    EXPECT_FALSE(hold->firstReleased.load()) << "Start waited for the earlier run's thread";
    ASSERT_TRUE(WaitUntilReading());
    EXPECT_EQ(hold->opens.load(), 2);
    {
        std::lock_guard lock(hold->mutex);
        hold->release = true;
    }
    hold->released.notify_all();
    ASSERT_TRUE(WaitFor([&] { return hold->firstReleased.load(); }));

    // The old thread has ended; it left the new run alone and reported nothing.
    QTest::qWait(500);
    EXPECT_TRUE(m_engine.IsCapturing());
    EXPECT_TRUE(m_engine.IsThreadRunning());
    EXPECT_TRUE(m_receiver.m_endings.empty());
    EXPECT_EQ(m_engine.GetLastError(), "");
    m_engine.Stop();
    // A later start joins the ended thread.
    ASSERT_TRUE(m_engine.Start("lo"));
    m_engine.Stop();
}

INSTANTIATE_TEST_SUITE_P(Sources, LoopbackCapture,
                         testing::Values(CaptureSourceKind::Device, CaptureSourceKind::Program), SourceName);

// Runs `engine` on `device` until it ends by itself; its reason, checked as the view gets it.
CString RunUntilItEnds(CCaptureEngine& engine, const char* device)
{
    CMessageRecorder recorder;
    CRecordingReceiver receiver;
    engine.SetNotifyWindow(&receiver);
    EXPECT_TRUE(engine.Start(device));
    EXPECT_TRUE(WaitFor([&] { return !engine.IsCapturing(); }));
    const CString reason = engine.GetLastError();
    // The notice is posted, never sent, and nothing is shown.
    EXPECT_TRUE(WaitFor([&] { return !receiver.m_endings.empty(); }));
    EXPECT_EQ(receiver.m_endings, std::vector<CString>{reason});
    EXPECT_TRUE(receiver.m_endingsOnUiThread);
    EXPECT_TRUE(recorder.m_texts.empty());
    EXPECT_TRUE(WaitFor([&] { return !engine.IsThreadRunning(); }));
    // Stopped after it ended by itself: the reason stays.
    EXPECT_TRUE(engine.Stop());
    EXPECT_EQ(engine.GetLastError(), reason);
    engine.SetNotifyWindow(nullptr);
    return reason;
}

TEST(CaptureFailure, ARunThatCannotCaptureEndsByItselfWithTheReasonWhicheverWayItCaptures)
{
    REQUIRE_CAPTURE_RIGHTS();
    struct Case {
        const char* device;
        const char* kernelFilter;
        const char* start; // the reason begins and ends so
        const char* end;
    };
    const Case cases[] = {
        {"pacterra-nosuch0", "", "pacterra-nosuch0: ", ""},
        {"any", "", "any: link type ", " is not Ethernet"}, // opens, but is not Ethernet
        {"lo", "udp port", "", ""},                        // libpcap's own text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.kernelFilter);
        CCaptureEngine engine;
        engine.SetKernelFilter(c.kernelFilter);
        const CString reason = RunUntilItEnds(engine, c.device);
        EXPECT_EQ(reason.Find(c.start), 0) << reason.GetString();
        EXPECT_GT(reason.GetLength(), static_cast<int>(std::strlen(c.start) + std::strlen(c.end)));
        EXPECT_EQ(reason.Right(static_cast<int>(std::strlen(c.end))), c.end) << reason.GetString();

        // The capture program gives the same text, word for word.
        CCaptureEngine window;
        UseSource(window, CaptureSourceKind::Program);
        window.SetKernelFilter(c.kernelFilter);
        EXPECT_EQ(RunUntilItEnds(window, c.device), reason);
        EXPECT_TRUE(NoChildLeft());

        // A new run starts clean.
        for (CCaptureEngine* next : {&engine, &window}) {
            next->SetKernelFilter("");
            ASSERT_TRUE(next->Start("lo"));
            EXPECT_EQ(next->GetLastError(), "");
            next->Stop();
        }
    }
    EXPECT_TRUE(NoChildLeft());
}

// The capture program as the window finds and runs it. None of these needs the capture rights.
class CaptureProgramRuns : public testing::Test {
protected:
    // A capture program that leaves a mark when it starts, then runs the real one.
    CString MarkingProgram()
    {
        const QString path = m_folder.filePath("marking-capture");
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\n: > '%1'\nexec '%2' \"$@\"\n")
                         .arg(MarkPath(), PACTERRA_CAPTURE_PATH).toLocal8Bit());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return CString(path.toStdString());
    }
    QString MarkPath() const { return m_folder.filePath("started"); }

    QTemporaryDir m_folder;
    CRecordingReceiver m_receiver;
};

TEST_F(CaptureProgramRuns, AMissingProgramGivesTheNotFoundReasonNamingWhereItLooked)
{
    const std::vector<CString> places = {CString(m_folder.filePath("bin/pacterra-capture").toStdString()),
                                         CString(m_folder.filePath("prefix/bin/pacterra-capture").toStdString())};
    QDir(m_folder.path()).mkpath("bin");
    QDir(m_folder.path()).mkpath("prefix/bin/pacterra-capture"); // a folder is no program
    CCaptureEngine engine;
    engine.SetCaptureProgram(places);
    const CString reason = RunUntilItEnds(engine, "lo");
    EXPECT_EQ(reason, "the capture program was not found (looked for " + places[0] + ", " + places[1] + ")");
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(CaptureProgramRuns, TheWindowLooksBesideItsOwnProgramFileThenInTheInstallPrefix)
{
    const std::vector<CString> places = CCaptureProgram::Places();
    ASSERT_EQ(places.size(), 2u);
    const QString own = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
    EXPECT_EQ(places[0], CString((own + "/pacterra-capture").toStdString()));
    EXPECT_EQ(places[1].Right(static_cast<int>(std::strlen("/bin/pacterra-capture"))), "/bin/pacterra-capture");
    EXPECT_EQ(places[1].Find("/"), 0);
}

TEST_F(CaptureProgramRuns, AStopBeforeTheProgramHasStartedStartsNone)
{
    CCaptureEngine engine;
    engine.SetCaptureProgram({MarkingProgram()});
    engine.SetNotifyWindow(&m_receiver);
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    engine.SetOpenHook([&](const CString&) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
    });
    ASSERT_TRUE(engine.Start("lo"));
    // The thread waits before its open until the stop has been signalled.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::lock_guard lock(mutex);
        release = true;
        released.notify_all();
    });
    EXPECT_TRUE(engine.Stop());
    releaser.join();
    EXPECT_TRUE(WaitFor([&] { return !engine.IsThreadRunning(); }));
    QTest::qWait(200);
    EXPECT_FALSE(QFileInfo::exists(MarkPath()));
    EXPECT_EQ(engine.GetLastError(), "");
    EXPECT_TRUE(m_receiver.m_endings.empty());
    EXPECT_TRUE(NoChildLeft());

    // The mark does show a program that starts.
    engine.SetOpenHook({});
    ASSERT_TRUE(engine.Start("lo"));
    EXPECT_TRUE(WaitFor([&] { return QFileInfo::exists(MarkPath()); }));
    engine.Stop();
    EXPECT_TRUE(NoChildLeft());
}

TEST(CaptureProgramLife, TheProgramEndsWithTheWindowsProcess)
{
    REQUIRE_CAPTURE_RIGHTS();
    // A stand-in for the window's process, killed while its capture program streams.
    QProcess window;
    window.start(PACTERRA_CAPTURE_PROBE, {"lo", "--program", PACTERRA_CAPTURE_PATH, "--stay"});
    ASSERT_TRUE(window.waitForStarted(kGenerous));
    ASSERT_TRUE(WaitFor([&] { return window.readAllStandardOutput().contains("capturing"); }))
        << window.readAllStandardError().toStdString();
    const std::vector<pid_t> programs = TestNetwork::ChildrenOf(static_cast<pid_t>(window.processId()));
    ASSERT_EQ(programs.size(), 1u);
    const pid_t program = programs.front();

    kill(static_cast<pid_t>(window.processId()), SIGKILL);
    ASSERT_TRUE(window.waitForFinished(kGenerous));
    // Gone, or at most a zombie of whoever adopted it.
    EXPECT_TRUE(WaitFor([&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(program));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
    }));
}

class VethCapture : public testing::TestWithParam<CaptureSourceKind> {
protected:
    void SetUp() override
    {
        REQUIRE_CAPTURE_RIGHTS();
        UseSource(m_engine, GetParam());
    }

    void TearDown() override
    {
        m_engine.Stop();
        EXPECT_TRUE(NoChildLeft());
    }

    void MakeVeth(int mtu = 1500)
    {
        m_veth = std::make_unique<CTestVeth>(mtu);
        ASSERT_EQ(m_veth->Error(), "") << "cannot set up the veth pair";
        m_engine.SetNotifyWindow(&m_receiver);
    }

    bool StartAndWaitUntilReading()
    {
        return m_engine.Start(m_veth->CaptureName())
            && ::WaitUntilReading(m_engine, [this] { m_veth->Send(m_probe); });
    }

    // Received frames equal to one of `sent`, in arrival order.
    std::vector<const Frame*> Among(const std::vector<std::vector<BYTE>>& sent) const
    {
        std::vector<const Frame*> found;
        for (const Frame& frame : m_receiver.m_frames)
            if (std::find(sent.begin(), sent.end(), frame.bytes) != sent.end())
                found.push_back(&frame);
        return found;
    }

    const std::vector<BYTE> m_probe = FrameBuilder::Raw(0x88B6).withPayload(10).build();
    std::unique_ptr<CTestVeth> m_veth;
    CRecordingReceiver m_receiver;
    CCaptureEngine m_engine; // destroyed before the veth pair
};

TEST_P(VethCapture, FramesOfEveryKindArriveWhole)
{
    ASSERT_NO_FATAL_FAILURE(MakeVeth());
    const std::vector<std::vector<BYTE>> kinds = {
        FrameBuilder::Tcp().withIpOptions(8).withTcpOptions(12).withPayload(100).build(),
        FrameBuilder::Tcp().withPayload(1460).build(), // a full-sized frame
        FrameBuilder::Udp().withPorts(5353, 53).withPayload(30).build(),
        FrameBuilder::Icmp().withPayload(56).build(),
        FrameBuilder::Arp().build(),
        FrameBuilder::Arp().withArpOperation(2).withPadding(18).build(),
        FrameBuilder::Ipv6().withPayload(20).build(),
        FrameBuilder::Vlan().withPayload(40).build(),
        FrameBuilder::OtherIp(47).withPayload(24).build(),
        FrameBuilder::Udp().withPayload(4).withPadding(14).build(),
        FrameBuilder::Raw(0x88B5).withPayload(2).build(), // a runt of 16 bytes
    };
    ASSERT_TRUE(StartAndWaitUntilReading());
    std::vector<std::vector<BYTE>> sent;
    for (int round = 0; round < 3; ++round)
        for (const auto& frame : kinds) {
            ASSERT_TRUE(m_veth->Send(frame));
            sent.push_back(frame);
        }
    ASSERT_TRUE(WaitFor([&] { return Among(kinds).size() >= sent.size(); }));

    const auto found = Among(kinds);
    ASSERT_EQ(found.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i]->bytes, sent[i]);
        EXPECT_EQ(found[i]->header.caplen, sent[i].size());
        EXPECT_EQ(found[i]->header.len, sent[i].size());
    }
    EXPECT_EQ(m_engine.GetLastError(), "");
    m_engine.Stop();
}

TEST_P(VethCapture, WithoutReceiverFramesAreReadAndDropped)
{
    ASSERT_NO_FATAL_FAILURE(MakeVeth());
    m_engine.SetNotifyWindow(nullptr);
    ASSERT_TRUE(StartAndWaitUntilReading());
    QTest::qWait(1500); // probes still waiting in the kernel are read by now
    const DWORD read = m_engine.GetFramesRead();
    const auto unheard = FrameBuilder::Udp().withPayload(10).build();
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(m_veth->Send(unheard));
    ASSERT_TRUE(WaitFor([&] { return m_engine.GetFramesRead() >= read + 50; }));
    EXPECT_TRUE(m_receiver.m_frames.empty());

    // Frames read before the receiver came are gone, not queued.
    m_engine.SetNotifyWindow(&m_receiver);
    const auto heard = FrameBuilder::Icmp().withPayload(10).build();
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(m_veth->Send(heard));
    ASSERT_TRUE(WaitFor([&] { return Among({heard}).size() >= 10; }));
    QTest::qWait(200);
    EXPECT_EQ(Among({heard}).size(), 10u);
    EXPECT_TRUE(Among({unheard}).empty());
    m_engine.Stop();
}

TEST_P(VethCapture, AFrameLongerThanTheSnapshotArrivesCut)
{
    ASSERT_NO_FATAL_FAILURE(MakeVeth(65535));
    const auto frame = FrameBuilder::Raw(0x88B5).withPayload(65535).build(); // 65549 bytes: MTU + header
    ASSERT_TRUE(StartAndWaitUntilReading());
    ASSERT_TRUE(m_veth->Send(frame));
    ASSERT_TRUE(WaitFor([&] { return m_receiver.m_frames.size() >= 2 && m_receiver.m_frames.back().header.len > 65536; }));

    const Frame& got = m_receiver.m_frames.back();
    EXPECT_EQ(got.header.len, frame.size());
    EXPECT_EQ(got.header.caplen, static_cast<bpf_u_int32>(CCaptureEngine::kSnapshotLength));
    ASSERT_EQ(got.bytes.size(), 65536u);
    EXPECT_TRUE(std::equal(got.bytes.begin(), got.bytes.end(), frame.begin()));
    m_engine.Stop();
}

TEST_P(VethCapture, StopOnAnIdleInterfaceEndsTheThreadWellWithinTheWait)
{
    ASSERT_NO_FATAL_FAILURE(MakeVeth());
    ASSERT_TRUE(StartAndWaitUntilReading());
    // Nothing more arrives: the thread sits in a read that the read time-out does not end.
    QTest::qWait(1500);
    EXPECT_TRUE(m_engine.IsCapturing());

    const auto start = Clock::now();
    EXPECT_TRUE(m_engine.Stop());
    EXPECT_LT(ElapsedMs(start), 2500);
    EXPECT_FALSE(m_engine.IsThreadRunning());
    EXPECT_FALSE(m_engine.IsCapturing());
}

TEST_P(VethCapture, RemovingTheDeviceEndsTheRunWithTheLibrarysReason)
{
    ASSERT_NO_FATAL_FAILURE(MakeVeth());
    ASSERT_TRUE(StartAndWaitUntilReading());
    m_veth->DeleteLink();
    ASSERT_TRUE(WaitFor([&] { return !m_engine.IsCapturing(); }));
    const CString reason = m_engine.GetLastError();
    EXPECT_FALSE(reason.IsEmpty());
    ASSERT_TRUE(WaitFor([&] { return !m_receiver.m_endings.empty(); }));
    EXPECT_EQ(m_receiver.m_endings, std::vector<CString>{reason});
    EXPECT_TRUE(m_receiver.m_endingsOnUiThread);
    EXPECT_TRUE(WaitFor([&] { return !m_engine.IsThreadRunning(); }));
    RecordProperty("reason", reason.GetString());
    std::printf("reason: %s\n", reason.GetString());
}

TEST_P(VethCapture, FramesTheKernelDropsWhileTheWindowIsBusyShowInTheCounters)
{
    ASSERT_NO_FATAL_FAILURE(MakeVeth());
    ASSERT_TRUE(StartAndWaitUntilReading());
    // The window is busy in its next frame while a burst larger than the kernel buffer (64 MB), the pipe and
    // every buffer behind them comes: the capture waits in the hand-over and the kernel drops the rest.
    const auto large = FrameBuilder::Raw(0x88B5).withPayload(1500).build();
    constexpr int kBurst = 80000; // 121 MB
    bool busy = false;
    int sent = 0;
    m_receiver.m_afterFrame = [&](const Frame&) {
        if (busy)
            return;
        busy = true;
        for (int i = 0; i < kBurst; ++i)
            sent += m_veth->Send(large) ? 1 : 0;
    };
    ASSERT_TRUE(m_veth->Send(m_probe));
    ASSERT_TRUE(WaitFor([&] { return busy; }));
    ASSERT_GT(sent, kBurst / 2);
    m_engine.Stop();
    ASSERT_TRUE(WaitFor([&] { return !m_engine.IsThreadRunning(); }));

    // The capture program heeds the stop without first writing out a full kernel buffer, so it ends by
    // itself, within the stop wait, and gives its counters.
    DWORD received = 0, dropped = 0;
    ASSERT_TRUE(m_engine.GetCaptureStats(received, dropped));
    EXPECT_GT(dropped, 0u);
    // The kernel counts every frame it saw, the dropped ones too; what was delivered came from the others.
    EXPECT_GT(received, dropped);
    EXPECT_LE(m_receiver.m_frames.size(), static_cast<std::size_t>(received - dropped));
}

TEST_P(VethCapture, TheKernelCountersAreKnownWhileTheCaptureRuns)
{
    ASSERT_NO_FATAL_FAILURE(MakeVeth());
    ASSERT_TRUE(StartAndWaitUntilReading());
    // Frames keep coming, as in a capture the counters matter for; the program gives its counters on its own.
    const auto frame = FrameBuilder::Udp().withPayload(20).build();
    DWORD received = 0, dropped = 0;
    ASSERT_TRUE(WaitFor([&] {
        m_veth->Send(frame);
        return m_engine.GetCaptureStats(received, dropped) && received >= 20;
    })) << received;
    EXPECT_TRUE(m_engine.IsCapturing());
    EXPECT_EQ(dropped, 0u);
    // They only grow.
    const DWORD before = received;
    ASSERT_TRUE(WaitFor([&] {
        m_veth->Send(frame);
        return m_engine.GetCaptureStats(received, dropped) && received > before;
    }));
    m_engine.Stop();
}

TEST_P(VethCapture, AKernelFilterHandsOverItsFramesWithoutWaitingForMore)
{
    ASSERT_NO_FATAL_FAILURE(MakeVeth());
    m_engine.SetKernelFilter("udp or ether proto 0x88b6"); // the probes pass
    ASSERT_TRUE(StartAndWaitUntilReading());
    // Each batch ends in a frame the filter drops, and nothing comes after the last.
    const auto udp = FrameBuilder::Udp().withPayload(20).build();
    const auto tcp = FrameBuilder::Tcp().withPayload(20).build();
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(m_veth->Send(udp));
        ASSERT_TRUE(m_veth->Send(tcp));
    }
    EXPECT_TRUE(WaitFor([&] { return Among({udp}).size() >= 50; })) << Among({udp}).size();
    EXPECT_TRUE(Among({tcp}).empty());
    m_engine.Stop();
}

INSTANTIATE_TEST_SUITE_P(Sources, VethCapture,
                         testing::Values(CaptureSourceKind::Device, CaptureSourceKind::Program), SourceName);

TEST(CaptureSources, TheCaptureProgramsStreamGivesTheSameFramesAsTheDirectPath)
{
    REQUIRE_CAPTURE_RIGHTS();
    CTestVeth veth;
    ASSERT_EQ(veth.Error(), "") << "cannot set up the veth pair";
    const auto probe = FrameBuilder::Raw(0x88B6).withPayload(10).build();
    CRecordingReceiver received[2];
    CCaptureEngine engines[2];
    for (int i = 0; i < 2; ++i) {
        UseSource(engines[i], i == 0 ? CaptureSourceKind::Device : CaptureSourceKind::Program);
        engines[i].SetNotifyWindow(&received[i]);
        ASSERT_TRUE(engines[i].Start(veth.CaptureName()));
    }
    for (CCaptureEngine& engine : engines)
        ASSERT_TRUE(WaitUntilReading(engine, [&] { veth.Send(probe); }));

    // Frames of many kinds and sizes, a full-sized one and a runt among them.
    std::vector<std::vector<BYTE>> sent;
    for (int i = 0; i < 300; ++i) {
        const int payload = (i * 37) % 1461;
        switch (i % 4) {
        case 0: sent.push_back(FrameBuilder::Tcp().withPayload(payload).build()); break;
        case 1: sent.push_back(FrameBuilder::Udp().withPayload(payload % 1472).build()); break;
        case 2: sent.push_back(FrameBuilder::Arp().withPadding(18).build()); break;
        default: sent.push_back(FrameBuilder::Raw(0x88B5).withPayload(i % 3 == 0 ? 2 : payload).build());
        }
        ASSERT_TRUE(veth.Send(sent.back()));
    }
    const auto ours = [&](const CRecordingReceiver& receiver) {
        std::vector<const Frame*> frames;
        for (const Frame& frame : receiver.m_frames)
            if (frame.bytes != probe)
                frames.push_back(&frame);
        return frames;
    };
    ASSERT_TRUE(WaitFor([&] { return ours(received[0]).size() >= sent.size() && ours(received[1]).size() >= sent.size(); }));
    for (CCaptureEngine& engine : engines)
        engine.Stop();
    // Both have the kernel's counters, the program's through its error stream: nothing dropped.
    for (CCaptureEngine& engine : engines) {
        ASSERT_TRUE(WaitFor([&] { return !engine.IsThreadRunning(); }));
        DWORD kernelReceived = 0, dropped = 0;
        EXPECT_TRUE(engine.GetCaptureStats(kernelReceived, dropped));
        EXPECT_GE(kernelReceived, sent.size());
        EXPECT_EQ(dropped, 0u);
    }

    const auto direct = ours(received[0]);
    const auto stream = ours(received[1]);
    ASSERT_EQ(direct.size(), sent.size());
    ASSERT_EQ(stream.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(direct[i]->bytes, sent[i]);
        EXPECT_EQ(stream[i]->bytes, direct[i]->bytes);
        EXPECT_EQ(stream[i]->header.caplen, direct[i]->header.caplen);
        EXPECT_EQ(stream[i]->header.len, direct[i]->header.len);
        // Each capture socket stamps the frame itself: the two stamps lie microseconds apart.
        EXPECT_NEAR(Seconds(stream[i]->header.ts), Seconds(direct[i]->header.ts), 0.001);
        EXPECT_TRUE(stream[i]->onUiThread);
    }
    EXPECT_TRUE(NoChildLeft());
}
