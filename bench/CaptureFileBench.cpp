// Save and open a capture holding 100 MB of frame bytes (frames of 60 to 1514 bytes in a realistic mix).
// Prints the rates in MB/s of file bytes and the peak memory of opening, measured in a child process.
//
//   capture_file_bench [DIRECTORY] [FRAME_MB]
#include "app/PacterraDoc.h"
#include "BenchUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <random>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using Clock = BenchClock;
const auto seconds = SecondsSince;


// Runs in the child process; the return value becomes its exit status, which the parent passes on.
// frameBytes serves only as the divisor of the memory ratio.
int openCapture(const char* path, long long frameBytes)
{
    // Taken before the document exists, so what the program and Qt already occupy is not charged
    // to the opening.
    const long before = statusKb("VmRSS");
    CPacterraDoc doc;
    const auto start = Clock::now();
    if (!doc.OnOpenDocument(path))
        return 1;
    const double t = seconds(start);
    const double fileMb = static_cast<double>(QFileInfo(path).size()) / 1e6;
    // The high-water mark also catches buffers that loading has already freed again.
    const long peak = statusKb("VmHWM");
    std::printf("open: %.3f s, %.0f MB/s of file bytes, %d records\n", t, fileMb / t, doc.GetPacketList()->GetCount());
    // For 100000000 frame bytes, a growth of 150000 from statusKb prints as 150.0 MB and 1.50 x.
    std::printf("open peak memory: %.1f MB above start (%.2f x the frame bytes)\n", (peak - before) / 1e3,
                (peak - before) * 1e3 / static_cast<double>(frameBytes));
    return 0;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Tested before the normal arguments, or the child would take "--open" for a directory.
    if (argc == 4 && std::string(argv[1]) == "--open")
        return openCapture(argv[2], std::atoll(argv[3]));
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const long long target = (argc > 2 ? std::atoll(argv[2]) : 100) * 1000 * 1000;
    const QString path = dir + "/capture_file_bench.cap";
    const CString cpath(path.toStdString());

    long long frameBytes = 0;
    int frames = 0;
    {
        CPacterraDoc doc;
        // The fixed seed gives the same frames and lengths on every run, so results compare.
        std::mt19937 rng(42);
        std::vector<BYTE> frame(1514);
        for (std::size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<BYTE>(rng());
        // The last frame may overshoot the target, by at most 1513 bytes.
        while (frameBytes < target) {
            const int length = RealisticFrameLength(rng);
            doc.AddPacket(++frames, frame.data(), length, "12:34:56,789012 ");
            frameBytes += length;
        }
        const auto start = Clock::now();
        if (!doc.OnSaveDocument(cpath))
            return 1;
        const double t = seconds(start);
        const double fileMb = static_cast<double>(QFileInfo(path).size()) / 1e6;
        std::printf("frames: %d, frame bytes: %.1f MB, file: %.1f MB\n", frames, frameBytes / 1e6, fileMb);
        std::printf("save: %.3f s, %.0f MB/s of file bytes\n", t, fileMb / t);
        // Without the flush, the child's lines could come out ahead of these when stdout is a pipe
        // or file.
        std::fflush(stdout);
    }

    // Open in a fresh process so that its peak memory is the opening's alone.
    const pid_t child = fork();
    if (child == 0) {
        const std::string bytes = std::to_string(frameBytes);
        execl(argv[0], argv[0], "--open", path.toLocal8Bit().constData(), bytes.c_str(), nullptr);
        // Reached only when execl fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    int status = 0;
    // The file may be removed only once the child has finished reading it.
    waitpid(child, &status, 0);
    QFile::remove(path);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
