// Remote capture benchmark: the highest rate at which a capture over SSH hands every frame to a storing receiver,
// beside the local capture program path on the same generator. The "remote host" is this machine, reached
// through an sshd of the benchmark's own on 127.0.0.1; the remote command is tcpdump -U -w - on the captured
// veth end. Needs root, tcpdump and openssh-server. bench/run-remote.sh runs it.
//
//   remote_capture_bench --framegen PATH [--size 64] [--seconds 5] [--steps 4] [--rate R]
//                        [--remote-command CMD] [--ssh-option K=V]... [--ssh-only yes]
//
// A trial is loss-free when every frame that reached the captured end (its rx_packets) was delivered, in order,
// and the library (through the capture program) reports no kernel drop. The goal: the SSH path keeps at least
// 0.8 times the local program path's loss-free rate.
#include "RateSearch.h"
#include "SshRig.h"
#include "VethRig.h"
#include "capture/CaptureEngine.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace {
struct Options {
    QString framegen;
    int size = 64;
    double seconds = 5;
    int steps = 4;
    double rate = -1;
    QString command;           // the remote command; empty: the default
    QStringList sshOptions;    // more ssh options
    bool sshOnly = false;
};

// Copies every frame as the packet list would and checks the generator's sequence numbers.
class CStoringReceiver : public CPacketReceiver {
public:
    CStoringReceiver() : m_store(64u << 20) {}
    void OnPacketArrived(const pcap_pkthdr* header, const BYTE* data) override
    {
        if (m_used + header->caplen > m_store.size())
            m_used = 0;
        std::memcpy(m_store.data() + m_used, data, header->caplen);
        m_used += header->caplen;
        if (header->caplen < 22 || data[12] != 0x88 || data[13] != 0xB5)
            return;
        quint64 sequence;
        std::memcpy(&sequence, data + 14, sizeof sequence);
        if (m_frames > 0 && sequence < m_next)
            ++m_disorder;
        m_next = sequence + 1;
        ++m_frames;
    }
    void Reset() { m_frames = m_disorder = m_next = 0; }

    quint64 m_frames = 0;
    quint64 m_disorder = 0;

private:
    std::vector<BYTE> m_store;
    std::size_t m_used = 0;
    quint64 m_next = 0;
};

Trial RunTrial(const Options& options, const Veth& veth, const CSshRig* ssh, double rate)
{
    Trial trial;
    trial.rate = rate;
    CStoringReceiver receiver;
    CCaptureEngine engine;
    engine.SetNotifyWindow(&receiver);
    engine.SetCaptureProgram({PACTERRA_CAPTURE_PATH});
    std::string name = veth.capture.toStdString();
    if (ssh) {
        CRemoteTarget settings;
        settings.identity = ssh->identity;
        settings.sshOptions = {"UserKnownHostsFile=" + ssh->knownHosts};
        for (const QString& option : options.sshOptions)
            settings.sshOptions.push_back(option.toStdString());
        settings.command = options.command.toStdString();
        settings.filter = CRemoteTarget::OwnTrafficFilter(ssh->port);
        engine.SetRemoteSettings(settings);
        name = "ssh://root@127.0.0.1:" + std::to_string(ssh->port) + "/" + name;
    }
    engine.Start(CString(name));
    // Probe until frames come: the login takes a moment.
    for (int i = 0; i < 100 && engine.GetFramesRead() == 0 && engine.IsCapturing(); ++i)
        GenerateFrames(veth, options.framegen, options.size, 1000, 0.2), SettleFor(100);
    if (!engine.IsCapturing()) {
        std::fprintf(stderr, "%s: %s\n", ssh ? "ssh" : "program", engine.GetLastError().GetString());
        return trial;
    }
    SettleFor(1200);
    receiver.Reset();
    const quint64 before = veth.RxPackets();
    GenerateFrames(veth, options.framegen, options.size, rate, options.seconds);
    trial.frames = veth.RxPackets() - before;
    for (quint64 last = ~0ull; receiver.m_frames != last && receiver.m_frames < trial.frames;) {
        last = receiver.m_frames;
        SettleFor(1500);
    }
    engine.Stop();
    DWORD received = 0, dropped = 0;
    engine.GetCaptureStats(received, dropped);
    trial.taken = receiver.m_frames;
    trial.kernelDrops = dropped;
    trial.disorder = receiver.m_disorder;
    trial.offered = static_cast<double>(trial.frames) / options.seconds;
    return trial;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& key = args[i];
        const QString& value = args[i + 1];
        if (key == "--framegen")
            options.framegen = value;
        else if (key == "--size")
            options.size = value.toInt();
        else if (key == "--seconds")
            options.seconds = value.toDouble();
        else if (key == "--steps")
            options.steps = value.toInt();
        else if (key == "--rate")
            options.rate = value.toDouble();
        else if (key == "--remote-command")
            options.command = value;
        else if (key == "--ssh-option")
            options.sshOptions << value;
        else if (key == "--ssh-only")
            options.sshOnly = value == "yes";
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(key));
            return 2;
        }
    }
    if (options.framegen.isEmpty() || geteuid() != 0) {
        std::fprintf(stderr, "usage (as root): remote_capture_bench --framegen PATH [--size 64] [--seconds 5] "
                             "[--steps 4] [--rate R]\n");
        return 2;
    }
    Veth veth;
    CSshRig ssh;
    if (!veth.ok || !ssh.ok) {
        std::fprintf(stderr, "cannot set up the %s\n", veth.ok ? "sshd" : "veth pair");
        return 1;
    }
    std::printf("frames of %d bytes, %g s per trial\n", options.size, options.seconds);
    bool programCapped = false, sshCapped = false;
    const double program = options.sshOnly ? 0
        : SearchLossFreeRate("program", options.rate, options.steps,
                             [&](double r) { return RunTrial(options, veth, nullptr, r); }, programCapped);
    const double remote = SearchLossFreeRate("ssh", options.rate, options.steps,
                                             [&](double r) { return RunTrial(options, veth, &ssh, r); }, sshCapped);
    std::printf("RESULT size %d: capture program %s%.0f frames/s loss-free, over ssh %s%.0f frames/s, ratio %.2f "
                "(goal >= 0.8)\n",
                options.size, programCapped ? ">=" : "", program, sshCapped ? ">=" : "", remote,
                program > 0 ? remote / program : 0.0);
    return 0;
}
