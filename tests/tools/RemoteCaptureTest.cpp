// Capture over SSH through a real sshd on loopback: the frames are those a local tcpdump sees, the refusals of
// ssh are the run's reasons, and a dropped connection keeps what came. Needs root (the remote side is us).
#include "../capture/TestNetwork.h"
#include "TestSshServer.h"
#include "capture/RemoteCapture.h"
#include "capture/RemoteCaptureDlg.h"
#include "tools/pacterra-dump/DumpCommand.h"

#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <pcap/pcap.h>

#include <map>
#include <sstream>

namespace {
constexpr int kGenerous = 60000; // ms

struct Result {
    int status;
    std::string out;
    std::string err;
};

// The frames of a capture file; empty when libpcap cannot open it.
std::vector<std::vector<BYTE>> FramesIn(const std::string& path)
{
    char errbuf[PCAP_ERRBUF_SIZE];
    std::vector<std::vector<BYTE>> frames;
    pcap_t* handle = pcap_open_offline(path.c_str(), errbuf);
    if (!handle)
        return frames;
    pcap_pkthdr* header;
    const u_char* data;
    while (pcap_next_ex(handle, &header, &data) == 1)
        frames.emplace_back(data, data + header->caplen);
    pcap_close(handle);
    return frames;
}
}

class RemoteCapture : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_CAPTURE_RIGHTS();
        ASSERT_EQ(m_server.Error(), "");
        m_traffic.setInterval(5);
        QObject::connect(&m_traffic, &QTimer::timeout, [this] { m_sender.Send(m_sent++); });
    }

    // pacterra-dump in this process; the traffic timer runs in its event loop.
    Result Run(const std::string& url, const std::vector<std::string>& more, const std::string& knownHosts = "known_hosts",
               const std::string& identity = "user")
    {
        std::vector<std::string> args{"--capture", url, "--ssh-identity", m_server.Path(identity), "--ssh-option",
                                      "UserKnownHostsFile=" + m_server.Path(knownHosts)};
        args.insert(args.end(), more.begin(), more.end());
        std::ostringstream out, err;
        const int status = CDumpCommand(out, err).Run(args);
        return {status, out.str(), err.str()};
    }

    std::string Ours() const { return "udp dst port " + std::to_string(m_sender.Port()); }

    CTestSshServer m_server;
    QTemporaryDir m_dir;
    CLoopbackSender m_sender;
    QTimer m_traffic;
    int m_sent = 0;
};

// The remote host's loopback, captured through ssh, holds the very frames a local tcpdump sees there: the same
// bytes, consecutive, none twice. The interface list comes from the host.
TEST_F(RemoteCapture, FramesAreThoseALocalTcpdumpSees)
{
    CRemoteTarget target = *CRemoteTarget::FromUrl(m_server.Url("lo"), *std::make_unique<std::string>());
    target.identity = m_server.Path("user");
    target.sshOptions = {"UserKnownHostsFile=" + m_server.Path("known_hosts")};
    std::vector<std::string> interfaces;
    bool hasProgram = true;
    std::string reason;
    ASSERT_TRUE(ListRemoteInterfaces(target, kGenerous, interfaces, hasProgram, reason)) << reason;
    EXPECT_NE(std::find(interfaces.begin(), interfaces.end(), "lo"), interfaces.end());

    const QString local = m_dir.filePath("local.pcap");
    QProcess tcpdump;
    tcpdump.start("tcpdump", {"-i", "lo", "-U", "-n", "-w", local, QString::fromStdString(Ours())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tcpdump.readAllStandardError().contains("listening on"); }, kGenerous));
    m_traffic.start();
    const std::string remote = m_dir.filePath("remote.pcapng").toStdString();
    const Result result = Run(m_server.Url("lo"), {"-w", remote, "--bpf", Ours(), "--count", "40", "--seconds", "120"});
    m_traffic.stop();
    QTest::qWait(200);
    tcpdump.terminate();
    ASSERT_TRUE(tcpdump.waitForFinished(kGenerous));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Captured: 40\n"), std::string::npos) << result.out;

    std::map<int, std::vector<BYTE>> seen;
    for (const auto& frame : FramesIn(local.toStdString()))
        seen[m_sender.SequenceOf(frame)] = frame;
    const auto frames = FramesIn(remote);
    ASSERT_EQ(frames.size(), 40u);
    int previous = -1;
    for (const auto& frame : frames) {
        const int sequence = m_sender.SequenceOf(frame);
        ASSERT_GE(sequence, 0);
        if (previous >= 0) {
            EXPECT_EQ(sequence, previous + 1);
        }
        previous = sequence;
        ASSERT_TRUE(seen.count(sequence)) << sequence;
        EXPECT_EQ(frame, seen[sequence]) << sequence;
    }
}

// ssh's refusals end the run with its reason: no file is written and nothing else is tried.
TEST_F(RemoteCapture, RefusalsGiveTheReason)
{
    struct Case {
        const char* name;
        std::string knownHosts;
        std::string identity;
        std::vector<std::string> more;
        std::string message;
    };
    const Case cases[] = {
        {"unknown host key", "no_hosts", "user", {}, "pacterra-dump: ssh: Host key verification failed.\n"},
        {"changed host key", "stranger_hosts", "user", {}, "pacterra-dump: ssh: Host key verification failed.\n"},
        {"failed login", "known_hosts", "stranger", {}, "pacterra-dump: ssh: root@127.0.0.1: Permission denied (publickey).\n"},
        {"missing remote command", "known_hosts", "user", {"--remote-command", "no-such-capture-command -w -"},
         "pacterra-dump: the remote capture command was not found: bash: line 1: no-such-capture-command: command not found\n"},
    };
    const std::string out = m_dir.filePath("refused.pcap").toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> more{"-w", out, "--seconds", "120"};
        more.insert(more.end(), c.more.begin(), c.more.end());
        const Result result = Run(m_server.Url("lo"), more, c.knownHosts, c.identity);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.message);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
    }
}

// A connection that drops ends the run with the reason; the frames that came are in the file, whole.
TEST_F(RemoteCapture, ADroppedConnectionKeepsTheFrames)
{
    m_traffic.start();
    const std::string out = m_dir.filePath("dropped.pcap").toStdString();
    // Dropped once frames have come: the streamed file grows past its header with every hand-over.
    QTimer drop;
    QObject::connect(&drop, &QTimer::timeout, [&] {
        if (QFileInfo(QString::fromStdString(out)).size() > 24) {
            drop.stop();
            m_server.DropConnections();
        }
    });
    drop.start(100);
    const Result result = Run(m_server.Url("lo"), {"-w", out, "--bpf", Ours(), "--seconds", "120"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("pacterra-dump: ", 0), 0u) << result.err;
    EXPECT_GT(result.err.size(), 20u) << "a reason";
    const auto frames = FramesIn(out);
    EXPECT_FALSE(frames.empty());
    EXPECT_NE(result.out.find("Captured: " + std::to_string(frames.size()) + "\n"), std::string::npos) << result.out;
}

// Where the host has pacterra-capture, it is the remote command: it gets the interface and filter as its options.
TEST_F(RemoteCapture, TheCaptureProgramAsTheRemoteCommand)
{
    m_traffic.start();
    const std::string out = m_dir.filePath("program.pcap").toStdString();
    const Result result = Run(m_server.Url("lo"), {"-w", out, "--bpf", Ours(), "--count", "10", "--seconds", "120",
                                                   "--remote-command", PACTERRA_CAPTURE_PATH});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto frames = FramesIn(out);
    ASSERT_EQ(frames.size(), 10u);
    for (const auto& frame : frames)
        EXPECT_GE(m_sender.SequenceOf(frame), 0);
}

// The dialog asks the host for its interfaces without holding the window, and shows ssh's reason when the host
// does not answer: its key is not in the user's known hosts.
TEST_F(RemoteCapture, TheDialogAsksForTheInterfacesWithoutWaiting)
{
    CRemoteCaptureDlg dialog;
    dialog.GetHost()->setCurrentText("127.0.0.1");
    dialog.GetPort()->setValue(m_server.Port());
    dialog.GetUser()->setText("root");
    dialog.GetIdentity()->setText(QString::fromStdString(m_server.Path("user")));
    QSignalSpy listed(&dialog, &CRemoteCaptureDlg::listed);
    dialog.GetListButton()->click();
    EXPECT_FALSE(dialog.GetListButton()->isEnabled());
    EXPECT_TRUE(dialog.GetStatus()->text().startsWith("Asking 127.0.0.1"));
    ASSERT_TRUE(listed.wait(kGenerous));
    EXPECT_TRUE(dialog.GetListButton()->isEnabled());
    EXPECT_EQ(dialog.GetStatus()->text().toStdString(),
              "The interfaces could not be listed: ssh: Host key verification failed.");
}
