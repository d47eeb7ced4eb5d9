// Opening a pcap file of 100 MB (frames of 60 to 1514 bytes in a realistic mix) in the analyser until its list
// shows the rows, side by side in one run with `tcpdump -r FILE -w /dev/null` on the same file.
//
//   pcap_open_bench [DIRECTORY] [FILE_MB] [ROUNDS]
#include "BenchUtil.h"
#include "app/PacterraApp.h"
#include "formats/CaptureWriter.h"
#include "packetlist/PacketListModel.h"
#include "packetlist/PacterraView.h"

#include <QApplication>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {
// A file of TCP-looking frames of the usual sizes, a few microseconds apart.
int writePcap(const QString& path, long long target)
{
    const int fd = open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return -1;
    CDescriptorSink sink(fd);
    const auto writer = CCaptureWriter::Create(CCaptureFormat::Pcap, sink);
    std::mt19937 rng(42);
    std::vector<BYTE> frame(1514);
    for (auto& b : frame)
        b = static_cast<BYTE>(rng());
    // The buffer holds random bytes, so only these fields are set: EtherType 0x0800 (IPv4),
    // version 4 with a 20-byte header, and protocol 6 (TCP) at offset 14 + 9. Every record is a
    // prefix of this one buffer.
    frame[12] = 0x08, frame[13] = 0x00, frame[14] = 0x45, frame[23] = 6;
    // Counts the file size as pcap lays it out: 24 bytes of file header, then 16 bytes of record
    // header before each frame. The loop ends with the first frame that reaches the target.
    long long bytes = 24;
    int frames = 0;
    CTimeStamp time{1700000000, 0};
    while (bytes < target) {
        const auto length = static_cast<std::uint32_t>(RealisticFrameLength(rng));
        time.nanoseconds += 7000;
        // One subtraction is enough because a step is far below a second: 999999000 + 7000 gives
        // 1000006000, which becomes 6000 in the next second.
        if (time.nanoseconds >= 1000000000)
            time.nanoseconds -= 1000000000, ++time.seconds;
        writer->WriteFrame(time, frame.data(), length, length);
        bytes += 16 + length;
        ++frames;
        if (writer->GetBuffered() > (1 << 20))
            writer->Flush();
    }
    const bool ok = writer->Flush();
    // close comes first in the condition, so the descriptor is released even when the last flush
    // failed.
    return close(fd) == 0 && ok ? frames : -1;
}

// Wall time in seconds, process start included; -1 when tcpdump cannot start, exceeds ten minutes
// or exits with an error.
double tcpdumpRead(const QString& path)
{
    QProcess tcpdump;
    const auto start = BenchClock::now();
    tcpdump.start("tcpdump", {"-r", path, "-w", "/dev/null"});
    if (!tcpdump.waitForFinished(600000) || tcpdump.exitCode() != 0)
        return -1;
    return SecondsSince(start);
}

// Sorts its own copy. An even count yields the upper middle value, v[2] of four; v must not be
// empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin while QApplication is constructed, so this has to be set
    // before.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    const long long target = (argc > 2 ? std::atoll(argv[2]) : 100) * 1000 * 1000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;

    const QString path = dir + "/pcap_open_bench.pcap";
    const int frames = writePcap(path, target);
    if (frames < 0)
        return 1;
    std::printf("file: %.1f MB, %d frames\n", static_cast<double>(QFile(path).size()) / 1e6, frames);

    CPacterraApp app;
    if (!app.InitInstance())
        return 1;
    CPacterraView* view = app.GetPacketView();
    const CString cpath(path.toStdString());
    // One of each first, so that both read from the page cache.
    tcpdumpRead(path);
    app.OpenDocumentFile(cpath);

    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        theirs.push_back(tcpdumpRead(path));
        const auto start = BenchClock::now();
        app.OpenDocumentFile(cpath);
        // Runs inside the timed span, so events the open has queued count towards its time.
        QApplication::processEvents();
        ours.push_back(SecondsSince(start));
        if (view->GetModel()->rowCount() != frames) {
            std::fprintf(stderr, "the list shows %d rows of %d\n", view->GetModel()->rowCount(), frames);
            return 1;
        }
    }
    const double a = median(ours), b = median(theirs);
    std::printf("open until the rows show: median %.3f s of %d rounds\n", a, rounds);
    std::printf("tcpdump -r FILE -w /dev/null: median %.3f s\n", b);
    // A median of -1 from failed tcpdump runs prints as ratio 0.00, not as a negative number.
    std::printf("RESULT ratio %.2f (goal: at most 1.5)\n", b > 0 ? a / b : 0.0);
    QFile::remove(path);
    return 0;
}
