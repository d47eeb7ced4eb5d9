#pragma once
// The bench network of the capture benchmarks: a veth pair with its peer in a namespace of its own, where the
// frame generator runs. Needs root.
#include "RateSearch.h"

#include <QEventLoop>
#include <QTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <fstream>

inline int RunQuiet(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The veth pair: `capture` here, `peer` in a namespace of its own where the generator runs.
class Veth {
public:
    Veth()
        : ns(QString("pacterra-bench-%1").arg(getpid())), capture(QString("pcb%1a").arg(getpid())),
          peer(QString("pcb%1b").arg(getpid()))
    {
        ok = RunQuiet("ip", {"netns", "add", ns}) == 0
            && RunQuiet("ip", {"link", "add", capture, "type", "veth", "peer", "name", peer, "netns", ns}) == 0
            && RunQuiet("ip", {"link", "set", capture, "addrgenmode", "none"}) == 0
            && RunQuiet("ip", {"-n", ns, "link", "set", peer, "addrgenmode", "none"}) == 0
            && RunQuiet("ip", {"link", "set", capture, "up"}) == 0
            && RunQuiet("ip", {"-n", ns, "link", "set", peer, "up"}) == 0;
    }
    ~Veth()
    {
        RunQuiet("ip", {"link", "del", capture});
        RunQuiet("ip", {"netns", "del", ns});
    }
    quint64 RxPackets() const
    {
        std::ifstream in("/sys/class/net/" + capture.toStdString() + "/statistics/rx_packets");
        quint64 n = 0;
        in >> n;
        return n;
    }

    QString ns, capture, peer;
    bool ok = false;
};

// Runs the generator in the peer's namespace to the end while the event loop runs: `size`-byte frames at `rate`
// frames/s (0: as fast as it can) for `seconds`, or until `count` frames are out (0: no count). Returns what it
// says it sent.
inline quint64 GenerateFrames(const Veth& veth, const QString& framegen, int size, double rate, double seconds,
                              quint64 count = 0)
{
    QProcess generator;
    QEventLoop loop;
    QObject::connect(&generator, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&generator, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QStringList args{"netns", "exec", veth.ns, framegen, veth.peer, QString::number(size),
                     QString::number(rate, 'f', 0), QString::number(seconds)};
    if (count > 0)
        args << QString::number(count);
    generator.start("ip", args);
    loop.exec();
    generator.waitForFinished(5000);
    const QString out = generator.readAllStandardOutput();
    const auto match = QRegularExpression("sent (\\d+)").match(out);
    return match.hasMatch() ? match.captured(1).toULongLong() : 0;
}

// Waits `ms` while the event loop runs.
inline void SettleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One trial of `tcpdump -i CAPTURE -w OUTPUT` on the generator's frames: taken is what tcpdump says it
// captured, kernel drops what it says the kernel dropped.
inline Trial TcpdumpTrial(const Veth& veth, const QString& framegen, int size, double rate, double seconds,
                          const QString& output)
{
    Trial trial;
    trial.rate = rate;
    QProcess tcpdump;
    tcpdump.setProcessChannelMode(QProcess::MergedChannels);
    tcpdump.start("tcpdump", {"-n", "-i", veth.capture, "-w", output});
    QString text;
    while (!text.contains("listening on") && tcpdump.waitForReadyRead(10000))
        text += tcpdump.readAll();
    if (!text.contains("listening on")) {
        std::fprintf(stderr, "tcpdump: %s\n", qPrintable(text));
        return trial;
    }
    const quint64 before = veth.RxPackets();
    GenerateFrames(veth, framegen, size, rate, seconds);
    trial.frames = veth.RxPackets() - before;
    SettleFor(1500);
    tcpdump.terminate();
    tcpdump.waitForFinished(10000);
    text += tcpdump.readAll();
    const auto captured = QRegularExpression("(\\d+) packets? captured").match(text);
    const auto dropped = QRegularExpression("(\\d+) packets? dropped by kernel").match(text);
    trial.taken = captured.hasMatch() ? captured.captured(1).toULongLong() : 0;
    trial.kernelDrops = dropped.hasMatch() ? dropped.captured(1).toULongLong() : ~0ull;
    trial.offered = static_cast<double>(trial.frames) / seconds;
    return trial;
}
