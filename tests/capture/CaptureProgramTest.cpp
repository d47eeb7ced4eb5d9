// pacterra-capture, the program that alone holds the capture rights: what it refuses, what it links, and the
// rights it is left with once the device is open.
#include "TestNetwork.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// Upper limit in milliseconds for a wait, not a delay: a wait returns as soon as its condition
// holds, so the full time is spent only when something hangs.
constexpr int kGenerous = 20000; // ms

// The capture program's first error line and exit status for an argument list, without rights to capture.
struct Refusal {
    // The exit code, or -1 after a crash, a failed start or a timeout, so none of these can pass
    // for an expected refusal with 2.
    int status;
    QString out;
    QString firstLine;
    QString err;
};

Refusal RunProgram(const QStringList& args)
{
    QProcess process;
    process.start(PACTERRA_CAPTURE_PATH, args);
    if (!process.waitForFinished(kGenerous)) {
        // kill() only sends the signal; the second wait collects the dead child before the
        // QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        return {-1, {}, {}, {}};
    }
    // Reading drains the channel, so the text is kept once and serves both the first line and the
    // whole.
    const QString err = QString::fromUtf8(process.readAllStandardError());
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), err.section('\n', 0, 0), err};
}

// Reads four bytes in the host's byte order; memcpy avoids an unaligned access. There is no bounds
// check: the caller must already hold at least at + 4 bytes.
std::uint32_t Word(const QByteArray& bytes, int at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.constData() + at, sizeof value);
    return value;
}
}

TEST(CaptureProgram, RefusesEveryArgumentItDoesNotKnowWithExitStatus2)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("out.pcap");
    // The numeric cases sit just outside the accepted ranges, such as 65535 below 65536, while
    // "+100" is in range and is refused for its sign. A message ending in ": " fixes only the
    // start of the line.
    struct Case {
        QStringList args;
        QString message;
    } const cases[] = {
        {{}, "--device is missing"},
        {{"--device"}, "--device needs a value"},
        {{"--device", ""}, "--device needs a device name"},
        {{"--device", "lo", file}, "unexpected argument '" + file + "': pacterra-capture takes no file name"},
        {{file}, "unexpected argument '" + file + "': pacterra-capture takes no file name"},
        {{"--device", "lo", "-w", file}, "unknown option '-w'"},
        {{"--stream", "lo"}, "unknown option '--stream'"},
        {{"--device", "lo", "--device", "eth0"}, "--device is given twice"},
        {{"--device", "lo", "--bpf", "udp", "--bpf", "tcp"}, "--bpf is given twice"},
        {{"--device", "lo", "--snaplen", "0"}, "--snaplen needs a length from 1 to 262144 bytes, not '0'"},
        {{"--device", "lo", "--snaplen", "262145"}, "--snaplen needs a length from 1 to 262144 bytes, not '262145'"},
        {{"--device", "lo", "--snaplen", "+100"}, "--snaplen needs a length from 1 to 262144 bytes, not '+100'"},
        {{"--device", "lo", "--buffer", "65535"}, "--buffer needs a size from 65536 to 536870912 bytes, not '65535'"},
        {{"--device", "lo", "--buffer", "536870913"},
         "--buffer needs a size from 65536 to 536870912 bytes, not '536870913'"},
        {{"--device", "lo", "--promiscuous", "yes"}, "--promiscuous needs on or off, not 'yes'"},
        {{"--device", "lo", "--bpf", "udp port"}, "--bpf: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Refusal refusal = RunProgram(c.args);
        EXPECT_EQ(refusal.status, 2) << refusal.err.toStdString();
        EXPECT_EQ(refusal.out, "");
        if (c.message.endsWith(": ")) {
            EXPECT_TRUE(refusal.firstLine.startsWith("pacterra-capture: " + c.message)) << refusal.err.toStdString();
            // The prefix "pacterra-capture: " has 18 characters. With "--bpf: " adding 7, the line
            // must be longer than 25, so some reason has to follow.
            EXPECT_GT(refusal.firstLine.size(), c.message.size() + 18);
        } else {
            EXPECT_EQ(refusal.firstLine, "pacterra-capture: " + c.message) << refusal.err.toStdString();
        }
        EXPECT_TRUE(refusal.err.contains("\nUsage: pacterra-capture --device DEVICE")) << refusal.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(file)) << "a file name is never opened";
}

TEST(CaptureProgram, LinksNoQt)
{
    QProcess ldd;
    ldd.start("ldd", {PACTERRA_CAPTURE_PATH});
    ASSERT_TRUE(ldd.waitForFinished(kGenerous));
    ASSERT_EQ(ldd.exitCode(), 0) << ldd.readAllStandardError().toStdString();
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    // Shows that the listing is a real one; with empty output the Qt check below would pass
    // without proving anything.
    EXPECT_TRUE(libraries.contains("libpcap")) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains("Qt", Qt::CaseInsensitive)) << libraries.toStdString();
}

// Started with every capability (as root), once its stream's header is out it holds none, cannot gain any, and
// still captures with the options it was given.
TEST(CaptureProgram, HoldsNoRightOnceTheDeviceIsOpen)
{
    REQUIRE_CAPTURE_RIGHTS();
    CLoopbackSender sender;
    QProcess program;
    // The filter admits only datagrams to the sender's own port, so other loopback traffic cannot
    // supply the first record.
    program.start(PACTERRA_CAPTURE_PATH, {"--device", "lo", "--snaplen", "100", "--promiscuous", "off", "--bpf",
                                          QString("udp dst port %1").arg(sender.Port())});
    ASSERT_TRUE(program.waitForStarted(kGenerous));
    QByteArray stream;
    // A pcap file header is 24 bytes. Its arrival is the signal that the rights may be inspected;
    // reading them earlier would race with the program's start. Output can come in pieces, hence
    // the appending.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        stream += program.readAllStandardOutput();
        return stream.size() >= 24;
    }, kGenerous)) << program.readAllStandardError().toStdString();
    EXPECT_EQ(Word(stream, 0), 0xa1b2c3d4u);
    EXPECT_EQ(Word(stream, 16), 100u) << "the snapshot length";

    QFile status(QString("/proc/%1/status").arg(program.processId()));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(status.readAll());
    for (const char* line : {"CapInh:\t0000000000000000", "CapPrm:\t0000000000000000", "CapEff:\t0000000000000000",
                             "CapAmb:\t0000000000000000", "NoNewPrivs:\t1",
                             // Root may empty the bounding set too.
                             "CapBnd:\t0000000000000000"}) {
        // The newlines on both sides force a match of the whole line, not of part of a longer
        // value.
        EXPECT_TRUE(text.contains(QString("\n") + line + "\n")) << line << "\n" << text.toStdString();
    }

    // It captures with what it has: a datagram of ours, cut at the snapshot length.
    int sent = 0;
    // Sends again on each round until one full record is in: 24 bytes of file header, 16 of record
    // header and 100 of packet, 140 in all.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        sender.Send(sent++, 500);
        QTest::qWait(20);
        stream += program.readAllStandardOutput();
        return stream.size() >= 24 + 16 + 100;
    }, kGenerous));
    // The record header starts at 24 with 8 bytes of timestamp, so the captured length is at 32
    // and the wire length at 36. Only the former is cut to 100.
    EXPECT_EQ(Word(stream, 24 + 8), 100u) << "captured length";
    EXPECT_EQ(Word(stream, 24 + 12), static_cast<std::uint32_t>(CLoopbackSender::kHeaders + 500)) << "wire length";

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(kGenerous));
    // terminate() sends SIGTERM, whose default action would count as a crash exit, so this
    // requires the program to handle the signal and leave by itself.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // Its last words are the kernel's counters.
    const QString err = QString::fromUtf8(program.readAllStandardError());
    // The text ends in a newline, which makes the last section empty; -2 is therefore the last
    // full line.
    EXPECT_TRUE(err.section('\n', -2, -2).startsWith("Kernel counters: received ")) << err.toStdString();
}
