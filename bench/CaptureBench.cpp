// Capture benchmark: the highest rate at which the engine hands every frame to a storing receiver on the
// user-interface thread with no kernel drop, for a given frame size, beside tcpdump -w /dev/null on the
// same generator. Needs root (veth pair, namespace, capture). bench/run-capture.sh runs it.
//
//   capture_bench --framegen PATH [--size 64] [--seconds 10] [--steps 4] [--rate R]
//
// Each trial: the generator (in a namespace, on the peer of the captured veth end) offers frames for the
// given time, at a set rate or as fast as it can; "offered" is what reached the captured end (its
// rx_packets). A trial is loss-free when every offered frame was delivered (the engine) or captured
// (tcpdump), and the library reports no kernel drop. The search starts at the generator's full rate and
// halves the interval between the best loss-free and the lowest lossy rate `steps` times.
#include "RateSearch.h"
#include "VethRig.h"
#include "capture/CaptureEngine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {
struct Options {
    QString framegen;
    int size = 64;
    double seconds = 10;
    int steps = 4;
    double rate = -1; // one trial of each at this rate instead of a search
};

// Stores every frame as the packet list would keep it: a copy into a store (a ring, so that a long run at
// full rate does not exhaust the memory), and checks the generator's sequence numbers.
class CStoringReceiver : public CPacketReceiver {
public:
    CStoringReceiver() : m_store(256u << 20) {}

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

class Bench {
public:
    Bench(const Options& options, const Veth& veth) : m_options(options), m_veth(veth) {}

    // Runs the generator to the end while the event loop runs; returns what it says it sent.
    quint64 Generate(double rate, double seconds)
    {
        return GenerateFrames(m_veth, m_options.framegen, m_options.size, rate, seconds);
    }

    void Settle(int ms) { SettleFor(ms); }

    Trial Engine(double rate)
    {
        Trial trial;
        trial.rate = rate;
        CStoringReceiver receiver;
        CCaptureEngine engine;
        engine.SetNotifyWindow(&receiver);
        engine.Start(CString(m_veth.capture.toStdString()));
        // Probe until the engine reads.
        for (int i = 0; i < 50 && engine.GetFramesRead() == 0 && engine.IsCapturing(); ++i)
            Generate(1000, 0.2), Settle(100);
        if (!engine.IsCapturing()) {
            std::fprintf(stderr, "engine: %s\n", engine.GetLastError().GetString());
            return trial;
        }
        Settle(1200); // the probes' block is handed over
        receiver.Reset();
        const quint64 before = m_veth.RxPackets();
        Generate(rate, m_options.seconds);
        trial.frames = m_veth.RxPackets() - before;
        // Drain: the last block comes at the latest after the read time-out.
        for (quint64 last = ~0ull; receiver.m_frames != last && receiver.m_frames < trial.frames;) {
            last = receiver.m_frames;
            Settle(1500);
        }
        engine.Stop();
        DWORD received = 0, dropped = 0;
        engine.GetCaptureStats(received, dropped);
        trial.taken = receiver.m_frames;
        trial.kernelDrops = dropped;
        trial.disorder = receiver.m_disorder;
        trial.offered = static_cast<double>(trial.frames) / m_options.seconds;
        return trial;
    }

    Trial Tcpdump(double rate)
    {
        return TcpdumpTrial(m_veth, m_options.framegen, m_options.size, rate, m_options.seconds, "/dev/null");
    }

private:
    const Options& m_options;
    const Veth& m_veth;
};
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
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(key));
            return 2;
        }
    }
    if (options.framegen.isEmpty() || geteuid() != 0) {
        std::fprintf(stderr, "usage (as root): capture_bench --framegen PATH [--size 64] [--seconds 10] "
                             "[--steps 4] [--rate R]\n");
        return 2;
    }
    Veth veth;
    if (!veth.ok) {
        std::fprintf(stderr, "cannot set up the veth pair\n");
        return 1;
    }
    Bench bench(options, veth);
    std::printf("frames of %d bytes, %g s per trial\n", options.size, options.seconds);
    bool engineCapped = false, tcpdumpCapped = false;
    const double engine = SearchLossFreeRate("engine", options.rate, options.steps,
                                             [&](double r) { return bench.Engine(r); }, engineCapped);
    const double tcpdump = SearchLossFreeRate("tcpdump", options.rate, options.steps,
                                              [&](double r) { return bench.Tcpdump(r); }, tcpdumpCapped);
    std::printf("RESULT size %d: engine %s%.0f frames/s loss-free, tcpdump %s%.0f frames/s, ratio %.2f\n",
                options.size, engineCapped ? ">=" : "", engine, tcpdumpCapped ? ">=" : "", tcpdump,
                tcpdump > 0 ? engine / tcpdump : 0.0);
    return 0;
}
