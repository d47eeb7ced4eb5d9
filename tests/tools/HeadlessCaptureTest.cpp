// pacterra-dump --capture on the loopback device, through the capture program: the limits that end a run, the
// switches, the buffer, the signals, and the runs that fail. Other programs may talk on loopback at the same time: the tests judge
// the frames of their own sender and the counters, never the exact traffic.
#include "../capture/TestNetwork.h"
#include "FileSizeLimit.h"
#include "MessageRecorder.h"
#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "tools/pacterra-dump/DumpCommand.h"
#include "tools/pacterra-dump/HeadlessCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <signal.h>
#include <sys/resource.h>

#include <csignal>
#include <sstream>

namespace {
constexpr int kGenerous = 60000; // ms: CI runs on two cores under sanitizers

struct Result {
    int status;
    std::string out;
    std::string err;
};

std::vector<BYTE> BytesOf(const CPacketObj& packet)
{
    return {packet.GetBytes().begin(), packet.GetBytes().end()};
}

// The three counter lines.
std::string Counters(int captured, int filtered, int buffer)
{
    return "Captured: " + std::to_string(captured) + "\nFiltered: " + std::to_string(filtered)
        + "\nBuffer: " + std::to_string(buffer) + " %\n";
}

int CounterOf(const std::string& out, const std::string& name)
{
    const auto at = out.find(name + ": ");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + name.size() + 2);
}
}

class HeadlessCapture : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_CAPTURE_RIGHTS();
        ASSERT_TRUE(m_dir.isValid());
        // Our own datagrams keep coming while a capture runs, whatever else loopback carries.
        m_traffic.setInterval(10);
        QObject::connect(&m_traffic, &QTimer::timeout, [this] { m_sender.Send(m_sent++, m_payload); });
        m_traffic.start();
    }

    // Runs the command in this process; the traffic timer runs inside its event loop.
    Result Run(std::vector<std::string> args)
    {
        std::ostringstream out;
        std::ostringstream err;
        CDumpCommand command(out, err);
        command.SetCaptureProgram({PACTERRA_CAPTURE_PATH}); // the build's own
        const int status = command.Run(args);
        return {status, out.str(), err.str()};
    }

    // Loads the saved capture; fails the test when it cannot.
    bool Load(CPacterraDoc& doc) const { return doc.OnOpenDocument(m_out.c_str()); }

    // Sequence numbers of our datagrams among the saved records.
    std::vector<int> OurSequences(const CPacterraDoc& doc) const
    {
        std::vector<int> sequences;
        for (const CObject* object : *doc.GetPacketList()) {
            const int sequence = m_sender.SequenceOf(BytesOf(*static_cast<const CPacketObj*>(object)));
            if (sequence >= 0)
                sequences.push_back(sequence);
        }
        return sequences;
    }

    QTemporaryDir m_dir;
    std::string m_out = m_dir.filePath("out.cap").toStdString();
    CLoopbackSender m_sender;
    QTimer m_traffic;
    int m_sent = 0;
    int m_payload = 64;
};

TEST_F(HeadlessCapture, StopsAtTheCountAndSavesNumberedRecords)
{
    // --seconds only keeps a broken run from hanging the test.
    const Result result = Run({"--capture", "lo", "-w", m_out, "--count", "5", "--seconds", "600"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(CounterOf(result.out, "Captured"), 5);

    CPacterraDoc doc;
    ASSERT_TRUE(Load(doc));
    ASSERT_EQ(doc.GetPacketList()->GetCount(), 5);
    int number = 0;
    long long stored = 0;
    for (const CObject* object : *doc.GetPacketList()) {
        const auto* packet = static_cast<const CPacketObj*>(object);
        EXPECT_EQ(packet->GetId(), ++number);
        EXPECT_EQ(static_cast<int>(BytesOf(*packet).size()), packet->GetLength());
        EXPECT_FALSE(packet->GetTime().IsEmpty());
        stored += packet->GetLength();
    }
    // Other tests share the loopback device, so the frames may be large: the buffer counts what was stored.
    EXPECT_EQ(result.out, Counters(5, CounterOf(result.out, "Filtered"), static_cast<int>(stored * 100 / 1000000)));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"out.cap"}) << "no temporary file left";
}

TEST_F(HeadlessCapture, StopsAfterTheTimeWithWhatCame)
{
    const Result result = Run({"--capture", "lo", "-w", m_out, "--seconds", "1.5"});
    ASSERT_EQ(result.status, 0) << result.err;
    CPacterraDoc doc;
    ASSERT_TRUE(Load(doc));
    EXPECT_EQ(CounterOf(result.out, "Captured"), doc.GetPacketList()->GetCount());
    // The device opens within the run; our datagrams arrive in the order sent.
    const std::vector<int> ours = OurSequences(doc);
    ASSERT_FALSE(ours.empty());
    EXPECT_TRUE(std::is_sorted(ours.begin(), ours.end()));
}

// Each switch reaches the arrival path: our UDP datagrams to a high port are kept or dropped by it.
TEST_F(HeadlessCapture, SwitchesDecideWhatIsKept)
{
    struct Case {
        std::vector<std::string> switches;
        bool oursKept;
    };
    const Case cases[] = {
        {{}, true},
        {{"--drop-tcp", "--drop-arp", "--drop-icmp"}, true},
        {{"--keep-others"}, true},
        {{"--drop-udp"}, false},
        {{"--only-http"}, false},
        {{"--only-smtp", "--only-pop3", "--only-ftp", "--only-telnet"}, false},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const auto& s : c.switches)
            name += s + " ";
        SCOPED_TRACE(name);
        std::vector<std::string> args{"--capture", "lo", "-w", m_out, "--seconds", "1.5"};
        args.insert(args.end(), c.switches.begin(), c.switches.end());
        const Result result = Run(args);
        ASSERT_EQ(result.status, 0) << result.err;
        CPacterraDoc doc;
        ASSERT_TRUE(Load(doc));
        EXPECT_EQ(!OurSequences(doc).empty(), c.oursKept);
        if (!c.oursKept) {
            EXPECT_GT(CounterOf(result.out, "Filtered"), 0);
        }
    }
}

// The kernel filter drops frames before the switches see them: what it drops is not counted as filtered.
TEST_F(HeadlessCapture, KernelFilterComesBeforeTheSwitches)
{
    const std::string ours = "udp dst port " + std::to_string(m_sender.Port());
    const Result kept = Run({"--capture", "lo", "-w", m_out, "--seconds", "1.5", "--bpf", ours});
    ASSERT_EQ(kept.status, 0) << kept.err;
    CPacterraDoc doc;
    ASSERT_TRUE(Load(doc));
    EXPECT_FALSE(OurSequences(doc).empty());
    EXPECT_EQ(static_cast<int>(OurSequences(doc).size()), doc.GetPacketList()->GetCount());
    EXPECT_EQ(CounterOf(kept.out, "Filtered"), 0);

    // What passes the kernel still meets the switches.
    const Result dropped = Run({"--capture", "lo", "-w", m_out, "--seconds", "1.5", "--bpf", ours, "--drop-udp"});
    ASSERT_EQ(dropped.status, 0) << dropped.err;
    EXPECT_EQ(CounterOf(dropped.out, "Captured"), 0);
    EXPECT_GT(CounterOf(dropped.out, "Filtered"), 0);
}

// The buffer of N MB holds N x 1 000 000 bytes of wire length; then the run ends and says why.
TEST_F(HeadlessCapture, StopsWhenTheBufferIsFull)
{
    m_payload = 30000;
    for (int mb : {1, 2}) {
        SCOPED_TRACE(mb);
        const Result result = Run({"--capture", "lo", "-w", m_out, "--buffer", std::to_string(mb), "--seconds", "600"});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, std::string(CPacketArrival::kBufferFull) + "\n");
        EXPECT_EQ(CounterOf(result.out, "Buffer"), 100);
        CPacterraDoc doc;
        ASSERT_TRUE(Load(doc));
        long long bytes = 0;
        for (const CObject* object : *doc.GetPacketList())
            bytes += static_cast<const CPacketObj*>(object)->GetLength();
        EXPECT_GE(bytes, mb * 1000000LL);
        EXPECT_LT(bytes, mb * 1000000LL + 70000) << "one frame beyond the limit at most";
        EXPECT_EQ(CounterOf(result.out, "Captured"), doc.GetPacketList()->GetCount());
    }
}

// SIGTERM (and Ctrl+C) end the run like a limit: what was captured is saved.
TEST_F(HeadlessCapture, SignalsSaveWhatWasCaptured)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        std::ostringstream out;
        std::ostringstream err;
        CHeadlessCapture capture(out, err);
        CHeadlessCapture::CSettings settings;
        settings.programPlaces = {PACTERRA_CAPTURE_PATH};
        settings.device = "lo";
        settings.output = m_out;
        settings.seconds = 600;
        bool raised = false;
        capture.SetFrameHook([&](const CHeadlessCapture& c) {
            if (!raised && c.GetArrival().GetCaptured() >= 3) {
                raised = true;
                std::raise(signal);
            }
        });
        ASSERT_EQ(capture.Run(settings), 0) << err.str();
        EXPECT_TRUE(raised);
        const int captured = capture.GetArrival().GetCaptured();
        EXPECT_GE(captured, 3);
        EXPECT_EQ(out.str(), Counters(captured, capture.GetArrival().GetFiltered(), capture.GetArrival().GetBufferUsage()));
        CPacterraDoc doc;
        ASSERT_TRUE(Load(doc));
        EXPECT_EQ(doc.GetPacketList()->GetCount(), captured);

        // The signal is the process's own again once the capture is over.
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL);
    }
}

// A run that cannot capture says why, exits 1, and leaves the output file as it was.
TEST_F(HeadlessCapture, FailuresSayWhyAndWriteNothing)
{
    QFile existing(QString::fromStdString(m_out));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("earlier");
    existing.close();

    struct Case {
        std::string device;
        std::string output;
        std::string message;
    };
    const Case cases[] = {
        {"pacterra-no-such0", m_out, "pacterra-dump: pacterra-no-such0: No such device exists"},
        {"any", m_out, "pacterra-dump: any: link type LINUX_SLL is not Ethernet"},
        {"lo", m_dir.filePath("missing/out.cap").toStdString(), "pacterra-dump: cannot write "},
        {"lo", m_dir.path().toStdString(), "pacterra-dump: cannot write "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device + " " + c.output);
        const Result result = Run({"--capture", c.device, "-w", c.output, "--count", "1", "--seconds", "600"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    QFile kept(QString::fromStdString(m_out));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "earlier");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"out.cap"}) << "no temporary file left";
}

// The program itself: its streams, exit status and signal handling.
TEST_F(HeadlessCapture, TheProgramCapturesAndStopsOnSigterm)
{
    QProcess counted;
    counted.start(PACTERRA_DUMP_PATH, {"--capture", "lo", "-w", QString::fromStdString(m_out), "--count", "2"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return counted.state() == QProcess::NotRunning; }, kGenerous));
    EXPECT_EQ(counted.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(counted.exitCode(), 0) << counted.readAllStandardError().toStdString();
    EXPECT_EQ(CounterOf(counted.readAllStandardOutput().toStdString(), "Captured"), 2);

    // Stopped while our datagrams keep coming: by SIGTERM, or by Ctrl+C in a terminal, which signals the whole
    // foreground group (the capture program stays out of it and ends when stopped). Exit 0, and the file holds
    // what it counted.
    for (const bool wholeGroup : {false, true}) {
        SCOPED_TRACE(wholeGroup ? "SIGINT to the process group" : "SIGTERM");
        QProcess endless;
        // A group of its own, as a shell gives a command it starts in the foreground.
        endless.setChildProcessModifier([] { setpgid(0, 0); });
        endless.start(PACTERRA_DUMP_PATH, {"--capture", "lo", "-w", QString::fromStdString(m_out)});
        ASSERT_TRUE(endless.waitForStarted(kGenerous));
        QTest::qWait(1500);
        const auto pid = static_cast<pid_t>(endless.processId());
        // The capture program runs in a group of its own: else it could end first, and the run would end
        // by itself instead of by the stop.
        const std::vector<pid_t> programs = TestNetwork::ChildrenOf(pid);
        ASSERT_EQ(programs.size(), 1u);
        EXPECT_EQ(getpgid(programs.front()), programs.front());
        if (wholeGroup)
            ASSERT_EQ(kill(-pid, SIGINT), 0);
        else
            endless.terminate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return endless.state() == QProcess::NotRunning; }, kGenerous));
        EXPECT_EQ(endless.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(endless.exitCode(), 0) << endless.readAllStandardError().toStdString();
        const std::string out = endless.readAllStandardOutput().toStdString();
        CPacterraDoc doc;
        ASSERT_TRUE(Load(doc));
        EXPECT_GT(doc.GetPacketList()->GetCount(), 0);
        EXPECT_EQ(CounterOf(out, "Captured"), doc.GetPacketList()->GetCount()) << out;
    }
}

// On a full disk (a file-size limit on the program) the run fails with the reason, and the old file stays.
TEST_F(HeadlessCapture, TheProgramOnAFullDiskFailsAndKeepsTheOldFile)
{
    QFile old(QString::fromStdString(m_out));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("previous contents") == 17);
    old.close();
    QProcess process;
    // 20 frames of 106 bytes and more are stored; 1000 bytes hold a few of them.
    FileSizeLimit::ForProcess(process, 1000);
    process.start(PACTERRA_DUMP_PATH, {"--capture", "lo", "-w", QString::fromStdString(m_out), "--count", "20"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kGenerous));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_EQ(err.rfind("pacterra-dump: Failed to save document.", 0), 0u) << err;
    EXPECT_NE(err.find("File too large"), std::string::npos) << err;
    EXPECT_EQ(CounterOf(process.readAllStandardOutput().toStdString(), "Captured"), 20);
    EXPECT_EQ(old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray(), "previous contents");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.cap"});
}

// Into pcap or pcapng the frames are streamed: the file holds exactly what was counted, with full times; the
// buffer limits nothing unless given, and when given it ends the run as it does in memory.
TEST_F(HeadlessCapture, StreamsIntoPcapAndPcapng)
{
    struct Case {
        std::string output;
        std::vector<std::string> options;
        const char* magic;
    };
    const Case cases[] = {
        {m_dir.filePath("out.pcap").toStdString(), {}, "d4c3b2a1"},
        {m_dir.filePath("out.pcapng").toStdString(), {}, "0a0d0d0a"},
        {m_dir.filePath("out.trace").toStdString(), {"--format", "pcapng"}, "0a0d0d0a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::vector<std::string> args{"--capture", "lo", "-w", c.output, "--count", "5", "--seconds", "600"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result result = Run(args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, Counters(5, CounterOf(result.out, "Filtered"), 0));
        QFile file(QString::fromStdString(c.output));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(4).toHex().toStdString(), c.magic);

        CMessageRecorder recorder;
        CPacterraDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(CString(c.output)));
        EXPECT_TRUE(recorder.m_texts.empty()) << "a whole file";
        ASSERT_EQ(doc.GetPacketList()->GetCount(), 5);
        for (const CObject* object : *doc.GetPacketList()) {
            const auto* packet = static_cast<const CPacketObj*>(object);
            ASSERT_TRUE(packet->GetTimeStamp());
            EXPECT_GT(packet->GetTimeStamp()->seconds, 1600000000);
            EXPECT_EQ(packet->GetTimeStamp()->nanoseconds % 1000, 0u) << "live times have microseconds";
        }
    }

    m_payload = 30000;
    const std::string out = m_dir.filePath("big.pcap").toStdString();
    // Without --buffer, more than the 1 MB default goes through (our datagrams come at about 3 MB/s).
    const Result unlimited = Run({"--capture", "lo", "-w", out, "--seconds", "4"});
    ASSERT_EQ(unlimited.status, 0) << unlimited.err;
    EXPECT_EQ(unlimited.err, "");
    EXPECT_EQ(CounterOf(unlimited.out, "Buffer"), 0);
    EXPECT_GT(QFileInfo(QString::fromStdString(out)).size(), 1500000);
    // With it, the run ends once that much went through.
    const Result limited = Run({"--capture", "lo", "-w", out, "--buffer", "1", "--seconds", "600"});
    ASSERT_EQ(limited.status, 0) << limited.err;
    EXPECT_EQ(limited.err, std::string(CPacketArrival::kBufferFull) + "\n");
    EXPECT_EQ(CounterOf(limited.out, "Buffer"), 100);
    CPacterraDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(CString(out)));
    long long bytes = 0;
    for (const CObject* object : *doc.GetPacketList())
        bytes += static_cast<const CPacketObj*>(object)->GetLength();
    EXPECT_GE(bytes, 1000000LL);
    EXPECT_LT(bytes, 1000000LL + 70000);
    EXPECT_EQ(CounterOf(limited.out, "Captured"), doc.GetPacketList()->GetCount());
}

// The program streaming: stopped by SIGTERM its file is whole and holds what it counted; "-w -" writes pcap to
// standard output and the counters to standard error.
TEST_F(HeadlessCapture, TheStreamedFileIsWholeAfterSigterm)
{
    const QString out = m_dir.filePath("live.pcapng");
    QProcess endless;
    endless.start(PACTERRA_DUMP_PATH, {"--capture", "lo", "-w", out});
    ASSERT_TRUE(endless.waitForStarted(kGenerous));
    // Our datagrams reach the file while the capture runs.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            CMessageRecorder quiet;
            CPacterraDoc partial;
            return partial.OnOpenDocument(CString(out.toStdString())) && !OurSequences(partial).empty();
        },
        kGenerous));
    endless.terminate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return endless.state() == QProcess::NotRunning; }, kGenerous));
    EXPECT_EQ(endless.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(endless.exitCode(), 0) << endless.readAllStandardError().toStdString();
    CMessageRecorder recorder;
    CPacterraDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(CString(out.toStdString())));
    EXPECT_TRUE(recorder.m_texts.empty()) << "no torn record";
    EXPECT_EQ(CounterOf(endless.readAllStandardOutput().toStdString(), "Captured"), doc.GetPacketList()->GetCount());
    EXPECT_FALSE(OurSequences(doc).empty());

    QProcess piped;
    piped.start(PACTERRA_DUMP_PATH, {"--capture", "lo", "-w", "-", "--count", "3"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return piped.state() == QProcess::NotRunning; }, kGenerous));
    EXPECT_EQ(piped.exitCode(), 0);
    const QString stream = m_dir.filePath("stream.pcap");
    QFile file(stream);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(piped.readAllStandardOutput());
    file.close();
    CPacterraDoc streamed;
    ASSERT_TRUE(streamed.OnOpenDocument(CString(stream.toStdString())));
    EXPECT_EQ(streamed.GetPacketList()->GetCount(), 3);
    EXPECT_EQ(CounterOf(piped.readAllStandardError().toStdString(), "Captured"), 3);
}

// A full disk (a file-size limit, with SIGXFSZ ignored, in the program's own process) ends the run with a
// message; the frames written before it are whole. Only our small datagrams are taken: a large frame of another
// test on loopback could fill the limit on its own and leave no whole frame to check.
TEST_F(HeadlessCapture, AFullDiskEndsTheStreamWithTheFramesBeforeItWhole)
{
    const QString ours = QString("udp dst port %1").arg(m_sender.Port());
    for (const char* name : {"full.pcap", "full.pcapng"}) {
        SCOPED_TRACE(name);
        const QString out = m_dir.filePath(name);
        QProcess process;
        FileSizeLimit::ForProcess(process, 20000);
        process.start(PACTERRA_DUMP_PATH, {"--capture", "lo", "-w", out, "--seconds", "600", "--bpf", ours});
        ASSERT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kGenerous));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
        const std::string err = process.readAllStandardError().toStdString();
        EXPECT_EQ(err, "pacterra-dump: cannot write " + out.toStdString() + ": File too large\n");
        EXPECT_LE(QFileInfo(out).size(), 20000);
        CMessageRecorder recorder;
        CPacterraDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(CString(out.toStdString())));
        EXPECT_TRUE(recorder.m_texts.empty()) << "no torn record: " << (recorder.m_texts.empty() ? "" : recorder.m_texts[0].str());
        EXPECT_GT(doc.GetPacketList()->GetCount(), 0);
        EXPECT_EQ(static_cast<int>(OurSequences(doc).size()), doc.GetPacketList()->GetCount());
        // The frames of the hand-over that met the full disk were counted but could not be written.
        EXPECT_GE(CounterOf(process.readAllStandardOutput().toStdString(), "Captured"), doc.GetPacketList()->GetCount());
    }
}

// A ring of files through the whole path: the counters name what was written and deleted, the kept files hold
// our datagrams in order with none missing or twice, and a full disk ends the run with the files whole.
TEST_F(HeadlessCapture, RingOfFilesKeepsTheNewestWhole)
{
    const std::string ours = "udp dst port " + std::to_string(m_sender.Port());
    const std::string out = m_dir.filePath("ring.pcapng").toStdString();
    const Result result = Run({"--capture", "lo", "-w", out, "--bpf", ours, "--count", "23", "--seconds", "600",
                               "-b", "packets:5", "-b", "files:2"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(CounterOf(result.out, "Captured"), 23);
    const auto at = result.out.find("Files: 5 written, 3 deleted\n");
    ASSERT_NE(at, std::string::npos) << result.out;
    std::istringstream lines(result.out.substr(at));
    std::string line;
    std::getline(lines, line);
    std::vector<std::string> written, deleted;
    while (std::getline(lines, line))
        (line.rfind("Written: ", 0) == 0 ? written : deleted).push_back(line.substr(9));
    ASSERT_EQ(written.size(), 5u);
    EXPECT_EQ(deleted, std::vector<std::string>(written.begin(), written.begin() + 3));
    std::vector<int> sequences;
    for (std::size_t i = 3; i < 5; ++i) {
        EXPECT_NE(written[i].find(i == 3 ? "ring_00004_" : "ring_00005_"), std::string::npos) << written[i];
        CPacterraDoc doc;
        CMessageRecorder recorder;
        ASSERT_TRUE(doc.OnOpenDocument(CString(written[i])));
        EXPECT_TRUE(recorder.m_texts.empty());
        EXPECT_EQ(doc.GetPacketList()->GetCount(), i == 3 ? 5 : 3);
        const auto own = OurSequences(doc);
        sequences.insert(sequences.end(), own.begin(), own.end());
    }
    ASSERT_EQ(sequences.size(), 8u);
    for (std::size_t i = 1; i < sequences.size(); ++i)
        EXPECT_EQ(sequences[i], sequences[i - 1] + 1);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2);

    QProcess process;
    FileSizeLimit::ForProcess(process, 3000);
    const QString full = m_dir.filePath("full.pcap");
    process.start(PACTERRA_DUMP_PATH, {"--capture", "lo", "-w", full, "--seconds", "600", "--bpf",
                                       QString::fromStdString(ours), "-b", "filesize:100"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kGenerous));
    EXPECT_EQ(process.exitCode(), 1);
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_NE(err.find("File too large"), std::string::npos) << err;
    const std::string report = process.readAllStandardOutput().toStdString();
    const auto name = report.find("Written: ");
    ASSERT_NE(name, std::string::npos) << report;
    const std::string first = report.substr(name + 9, report.find('\n', name) - name - 9);
    CPacterraDoc doc;
    CMessageRecorder recorder;
    ASSERT_TRUE(doc.OnOpenDocument(CString(first)));
    EXPECT_TRUE(recorder.m_texts.empty()) << "no torn record";
    EXPECT_GT(doc.GetPacketList()->GetCount(), 0);
}
