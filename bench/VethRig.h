#pragma once
// The bench network of the capture benchmarks: a veth pair with its peer in a namespace of its own, where the
// frame generator runs. Needs root.
#include <QEventLoop>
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
