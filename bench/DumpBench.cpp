// pacterra-dump on a large generated pcap beside the peers that do the same work, in the same run on the same
// file: the TCP conversation table against `tshark -q -z conv,tcp`, a filtered copy against
// `tcpdump -r F -w OUT tcp port 80`, and the packet list against `tshark -r F`. A peer that is not installed
// is skipped, and the run says so (scripts/install-deps.sh --bench installs them).
//
//   dump_bench [DIRECTORY] [FRAMES] [CONVERSATIONS]
#include "BenchUtil.h"
#include "FrameBuilder.h"
#include "formats/CaptureWriter.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {
// TCP frames of the usual sizes in `conversations` conversations between distinct address pairs, one in ten
// on port 80, both directions, a few microseconds apart.
bool WriteCapture(const std::string& path, int frames, int conversations)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    CDescriptorSink sink(fd);
    const auto writer = CCaptureWriter::Create(CCaptureFormat::Pcap, sink);
    std::mt19937 rng(42);
    std::vector<BYTE> frame = FrameBuilder::Tcp().withPayload(1460).build();
    CTimeStamp time{1700000000, 0};
    bool ok = true;
    for (int i = 0; i < frames && ok; ++i) {
        const int conversation = static_cast<int>(rng() % static_cast<unsigned>(conversations));
        const bool reply = rng() % 2;
        const BYTE client[4] = {10, static_cast<BYTE>(conversation >> 16), static_cast<BYTE>(conversation >> 8),
                                static_cast<BYTE>(conversation)};
        const BYTE server[4] = {192, 168, static_cast<BYTE>(conversation % 7), 1};
        const int serverPort = conversation % 10 == 0 ? 80 : 443;
        const int clientPort = 1024 + conversation % 60000;
        const BYTE* src = reply ? server : client;
        const BYTE* dst = reply ? client : server;
        const int sport = reply ? serverPort : clientPort;
        const int dport = reply ? clientPort : serverPort;
        for (int b = 0; b < 4; ++b)
            frame[26 + b] = src[b], frame[30 + b] = dst[b];
        frame[34] = static_cast<BYTE>(sport >> 8), frame[35] = static_cast<BYTE>(sport);
        frame[36] = static_cast<BYTE>(dport >> 8), frame[37] = static_cast<BYTE>(dport);
        const int length = RealisticFrameLength(rng);
        frame[16] = static_cast<BYTE>((length - 14) >> 8), frame[17] = static_cast<BYTE>(length - 14);
        time.nanoseconds += 3000 + static_cast<std::uint32_t>(rng() % 4000);
        if (time.nanoseconds >= 1'000'000'000)
            time.nanoseconds -= 1'000'000'000, ++time.seconds;
        writer->WriteFrame(time, frame.data(), static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(length));
        if (writer->GetBuffered() >= (1u << 20))
            ok = writer->Flush();
    }
    ok = ok && writer->Flush();
    return close(fd) == 0 && ok;
}

struct Run {
    bool ran = false;
    double seconds = 0;
    long maxRssKb = 0;
};

// Runs the command with its output to /dev/null; its wall time and peak resident size.
Run Measure(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const auto start = BenchClock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return {};
    Run run;
    run.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.seconds = SecondsSince(start);
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

bool Installed(const char* program)
{
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

void Compare(const char* what, const std::vector<std::string>& ours, const char* peer,
             const std::vector<std::string>& theirs)
{
    const Run a = Measure(ours);
    std::printf("%-28s pacterra-dump %7.3f s %6ld MB%s", what, a.seconds, a.maxRssKb / 1024, a.ran ? "" : " (FAILED)");
    if (!Installed(peer)) {
        std::printf("   %s not installed: skipped\n", peer);
        return;
    }
    const Run b = Measure(theirs);
    std::printf("   %s %7.3f s %6ld MB%s   %s is %.1f x as fast\n", peer, b.seconds, b.maxRssKb / 1024,
                b.ran ? "" : " (FAILED)", a.seconds <= b.seconds ? "pacterra-dump" : peer,
                a.seconds <= b.seconds ? b.seconds / a.seconds : a.seconds / b.seconds);
}
}

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const int frames = argc > 2 ? std::atoi(argv[2]) : 1'000'000;
    const int conversations = argc > 3 ? std::atoi(argv[3]) : 90'000;
    const std::string file = dir + "/dump-bench.pcap";
    const std::string ours = dir + "/dump-bench-ours.pcap";
    const std::string theirs = dir + "/dump-bench-theirs.pcap";
    const auto start = BenchClock::now();
    if (!WriteCapture(file, frames, conversations)) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return 1;
    }
    std::printf("generated %d frames in %d TCP conversations in %.1f s\n", frames, conversations, SecondsSince(start));
    const std::string dump = PACTERRA_DUMP_PATH;
    // Once through the file first, so that every command reads it from the page cache.
    Measure({"cat", file});
    Compare("--stats conv,tcp", {dump, "--stats", "conv,tcp", file}, "tshark", {"tshark", "-q", "-z", "conv,tcp", "-r", file});
    Compare("--filter tcp.port==80 --copy", {dump, "--filter", "tcp.port == 80", "--copy", ours, file}, "tcpdump",
            {"tcpdump", "-r", file, "-w", theirs, "tcp port 80"});
    Compare("listing", {dump, file}, "tshark", {"tshark", "-r", file});
    unlink(file.c_str());
    unlink(ours.c_str());
    unlink(theirs.c_str());
    return 0;
}
