#include "tools/pacterra-dump/CaptureStream.h"

#include "capture/CaptureDevice.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace {
// Frames read between two looks at the stop signals: a kernel buffer full of frames is not written out
// whole before a stop is seen.
constexpr int kFramesPerRead = 1024;
// How often the kernel's counters go out while the capture runs.
constexpr auto kCountersEvery = std::chrono::seconds(1);

int Fail(std::ostream& err, const CString& reason)
{
    err << "pacterra-dump: " << reason.str() << '\n';
    err.flush();
    return 1;
}

// The kernel's counters, on their own line beside the stream.
void WriteCounters(pcap_t* handle, std::ostream& err)
{
    const std::string counters = CaptureDevice::CountersLine(handle);
    if (!counters.empty()) {
        err << counters << '\n';
        err.flush();
    }
}

// Whether the stream's reader has gone: a pipe with no reader left reports an error on its write end.
bool ReaderGone(short events)
{
    return (events & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}
}

int RunCaptureStream(const std::string& device, std::ostream& err)
{
    if (isatty(STDOUT_FILENO))
        return Fail(err, "--stream writes a pcap stream: standard output must not be a terminal");

    // The stop signals arrive through a descriptor, so that a signal between two waits is never lost. The
    // parent's end also stops us: when the window goes, the signal comes, or its end of the pipe closes.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    if (sigprocmask(SIG_BLOCK, &stopSignals, nullptr) != 0)
        return Fail(err, CString("cannot block the stop signals: ") + std::strerror(errno));
    const int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (signalFd < 0)
        return Fail(err, CString("cannot watch for signals: ") + std::strerror(errno));
    (void)prctl(PR_SET_PDEATHSIG, SIGTERM);
    signal(SIGPIPE, SIG_IGN); // a reader that went away is a write error, seen below

    CString reason;
    pcap_t* handle = CaptureDevice::Open(CString(device), reason);
    if (!handle) {
        close(signalFd);
        return Fail(err, reason);
    }
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    if (pcap_setnonblock(handle, 1, errbuf) != 0) {
        pcap_close(handle);
        close(signalFd);
        return Fail(err, CString(device) + ": " + errbuf);
    }
    // A large buffer: a batch goes out in a few writes.
    static char outBuffer[1 << 20];
    setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    pcap_dumper_t* dumper = pcap_dump_fopen(handle, stdout);
    if (!dumper) {
        reason = pcap_geterr(handle);
        pcap_close(handle);
        close(signalFd);
        return Fail(err, reason);
    }

    // The header goes at once: the reader's open waits for it.
    int status = 0;
    bool running = pcap_dump_flush(dumper) == 0;
    pollfd fds[3] = {{pcap_get_selectable_fd(handle), POLLIN, 0}, {signalFd, POLLIN, 0}, {STDOUT_FILENO, 0, 0}};
    bool more = false; // the last read took all it could: more may be waiting
    auto nextCounters = std::chrono::steady_clock::now() + kCountersEvery;
    while (running) {
        const auto untilCounters =
            std::chrono::ceil<std::chrono::milliseconds>(nextCounters - std::chrono::steady_clock::now()).count();
        if (poll(fds, 3, more ? 0 : static_cast<int>(std::max<long long>(untilCounters, 0))) < 0) {
            if (errno == EINTR)
                continue;
            reason = CString("cannot wait for frames: ") + std::strerror(errno);
            status = 1;
            break;
        }
        if (fds[1].revents != 0 || ReaderGone(fds[2].revents))
            break;
        // The frames that are ready, then out with the batch.
        const int result = pcap_dispatch(handle, kFramesPerRead, &pcap_dump, reinterpret_cast<u_char*>(dumper));
        more = result == kFramesPerRead;
        if (result == PCAP_ERROR) {
            // The interface went down or away.
            reason = pcap_geterr(handle);
            status = 1;
            break;
        }
        if (result > 0 && pcap_dump_flush(dumper) != 0)
            break; // the reader has gone: nobody is left to tell
        if (const auto now = std::chrono::steady_clock::now(); now >= nextCounters) {
            WriteCounters(handle, err);
            nextCounters = now + kCountersEvery;
        }
    }
    // The frames still in the buffer go as well: a reader that stops us reads to the end.
    pcap_dump_flush(dumper);
    // Closes standard output: the reader sees the end of the stream.
    pcap_dump_close(dumper);
    // The last counters, where the reader takes them for its own.
    WriteCounters(handle, err);
    pcap_close(handle);
    close(signalFd);
    return status == 0 ? 0 : Fail(err, reason);
}
