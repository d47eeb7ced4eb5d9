// Streamed headless capture: the highest rate of frames that `pacterra-dump --capture DEV -w FILE.pcap` writes
// out whole and in order for the whole trial, beside `tcpdump -i DEV -w FILE` on the same generator. Needs
// root (veth pair, namespace, capture). bench/run-stream.sh runs it.
//
//   stream_bench --framegen PATH --dump PATH [--size 64] [--seconds 10] [--steps 4] [--rate R] [--dir DIR]
//
// A trial is loss-free when the file holds every frame that reached the captured device (its rx_packets), in
// the generator's order, and (tcpdump) the kernel reports no drop. Both write to a file in DIR.
#include "RateSearch.h"
#include "VethRig.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <pcap/pcap.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {
struct Options {
    QString framegen;
    QString dump;
    QString dir = "/tmp";
    int size = 64;
    double seconds = 10;
    int steps = 4;
    double rate = -1;
};

// The generator's frames in a capture file after the first `skip` of them: how many, and how many out of order.
struct FileCount {
    quint64 frames = 0;
    quint64 disorder = 0;
};

FileCount CountFrames(const QString& path, quint64 skip = 0)
{
    FileCount count;
    char errbuf[PCAP_ERRBUF_SIZE];
    pcap_t* handle = pcap_open_offline(path.toLocal8Bit().constData(), errbuf);
    if (!handle)
        return count;
    pcap_pkthdr* header;
    const u_char* data;
    quint64 seen = 0, next = 0;
    while (pcap_next_ex(handle, &header, &data) == 1) {
        if (header->caplen < 22 || data[12] != 0x88 || data[13] != 0xB5 || seen++ < skip)
            continue;
        quint64 sequence;
        std::memcpy(&sequence, data + 14, sizeof sequence);
        if (sequence != next)
            ++count.disorder;
        next = sequence + 1;
        ++count.frames;
    }
    pcap_close(handle);
    return count;
}

class Bench {
public:
    Bench(const Options& options, const Veth& veth) : m_options(options), m_veth(veth) {}

    Trial Dump(double rate)
    {
        Trial trial;
        trial.rate = rate;
        const QString file = m_options.dir + "/stream_bench_dump.pcap";
        QFile::remove(file);
        QProcess dump;
        dump.start(m_options.dump, {"--capture", m_veth.capture, "-w", file, "--keep-others"});
        // Until it has started the program is not yet running, and the probes below would not be sent.
        if (!dump.waitForStarted(30000)) {
            std::fprintf(stderr, "pacterra-dump: %s\n", qPrintable(dump.errorString()));
            return trial;
        }
        // Probe until frames reach the file: the capture is running then.
        quint64 probes = 0;
        for (int i = 0; i < 50 && probes == 0 && dump.state() == QProcess::Running; ++i) {
            GenerateFrames(m_veth, m_options.framegen, m_options.size, 1000, 0.2);
            SettleFor(1500);
            probes = CountFrames(file).frames;
        }
        if (probes == 0) {
            std::fprintf(stderr, "pacterra-dump: %s\n", dump.readAllStandardError().constData());
            return trial;
        }
        const quint64 before = m_veth.RxPackets();
        GenerateFrames(m_veth, m_options.framegen, m_options.size, rate, m_options.seconds);
        trial.frames = m_veth.RxPackets() - before;
        SettleFor(1500);
        dump.terminate();
        dump.waitForFinished(30000);
        const FileCount count = CountFrames(file, probes);
        trial.taken = count.frames;
        trial.disorder = count.disorder;
        trial.offered = static_cast<double>(trial.frames) / m_options.seconds;
        QFile::remove(file);
        return trial;
    }

    Trial Tcpdump(double rate)
    {
        const QString file = m_options.dir + "/stream_bench_tcpdump.pcap";
        Trial trial = TcpdumpTrial(m_veth, m_options.framegen, m_options.size, rate, m_options.seconds, file);
        // Judged like ours: by what the file holds.
        const FileCount count = CountFrames(file);
        trial.taken = count.frames;
        trial.disorder = count.disorder;
        QFile::remove(file);
        return trial;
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
        else if (key == "--dump")
            options.dump = value;
        else if (key == "--dir")
            options.dir = value;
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
    if (options.framegen.isEmpty() || options.dump.isEmpty() || geteuid() != 0) {
        std::fprintf(stderr, "usage (as root): stream_bench --framegen PATH --dump PATH [--size 64] [--seconds 10] "
                             "[--steps 4] [--rate R] [--dir DIR]\n");
        return 2;
    }
    Veth veth;
    if (!veth.ok) {
        std::fprintf(stderr, "cannot set up the veth pair\n");
        return 1;
    }
    Bench bench(options, veth);
    std::printf("frames of %d bytes, %g s per trial, files in %s\n", options.size, options.seconds,
                qPrintable(options.dir));
    bool dumpCapped = false, tcpdumpCapped = false;
    const double dump = SearchLossFreeRate("dump", options.rate, options.steps,
                                           [&](double r) { return bench.Dump(r); }, dumpCapped);
    const double tcpdump = SearchLossFreeRate("tcpdump", options.rate, options.steps,
                                              [&](double r) { return bench.Tcpdump(r); }, tcpdumpCapped);
    std::printf("RESULT size %d: pacterra-dump -w FILE.pcap %s%.0f frames/s loss-free, tcpdump -w FILE %s%.0f "
                "frames/s, ratio %.2f\n",
                options.size, dumpCapped ? ">=" : "", dump, tcpdumpCapped ? ">=" : "", tcpdump,
                tcpdump > 0 ? dump / tcpdump : 0.0);
    return 0;
}
