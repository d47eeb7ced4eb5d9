// pacterra-capture: the only program that holds the capture rights, kept small enough to read whole. It opens one
// device, sets its kernel filter, gives up every capability, and then writes what the device delivers as a pcap
// stream on standard output (flushed after every batch it reads), with the kernel's counters
// (CaptureDevice::CountersLine) on standard error about once a second and once more as its last words before
// any reason. It ends on SIGTERM, SIGINT or SIGHUP, when its reader goes away, or with a one-line reason on the
// error stream and exit status 1 (before any pcap header when the device does not open). Every argument it does
// not know is refused with exit status 2: it takes no file name, and never opens a file by name.
#include "capture/CaptureDevice.h"
#include "tools/pacterra-capture/Rights.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {
constexpr const char* kUsage =
    "Usage: pacterra-capture --device DEVICE [--bpf EXPR] [--snaplen 1..262144] [--buffer 65536..536870912]\n"
    "                        [--promiscuous on|off]\n"
    "Writes the frames of the Ethernet device DEVICE that pass the kernel filter EXPR (libpcap's language) as a\n"
    "pcap stream on standard output until SIGTERM, SIGINT or SIGHUP or until its reader goes away, and the\n"
    "kernel's counters on standard error about once a second and at the end. Defaults: snapshot length 65536\n"
    "bytes, kernel buffer 67108864 bytes, promiscuous on. It holds the capture rights only until the device is\n"
    "open; the analyser and pacterra-dump --capture run it.\n";

// Frames read between two looks at the stop signals: a kernel buffer full of frames is not written out whole
// before a stop is seen.
constexpr int kFramesPerRead = 1024;
// How often the kernel's counters go out while the capture runs.
constexpr auto kCountersEvery = std::chrono::seconds(1);

struct CSettings {
    std::string device;
    std::optional<std::string> filter;
    CaptureDevice::COptions options;
};

int Refuse(const std::string& message)
{
    std::fprintf(stderr, "pacterra-capture: %s\n%s", message.c_str(), kUsage);
    std::fflush(stderr);
    return 2;
}

int Fail(const std::string& reason)
{
    std::fprintf(stderr, "pacterra-capture: %s\n", reason.c_str());
    std::fflush(stderr);
    return 1;
}

std::optional<int> Number(const std::string& text, int low, int high)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end || value < low || value > high)
        return std::nullopt;
    return value;
}

// Empty when the arguments are whole and valid, else what is wrong with them.
std::string Parse(int argc, char** argv, CSettings& settings)
{
    bool device = false, snaplen = false, buffer = false, promiscuous = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        bool* seen = option == "--device" ? &device
            : option == "--snaplen"       ? &snaplen
            : option == "--buffer"        ? &buffer
            : option == "--promiscuous"   ? &promiscuous
                                          : nullptr;
        if (!seen && option != "--bpf") {
            if (option.empty() || option[0] != '-')
                return "unexpected argument '" + option + "': pacterra-capture takes no file name";
            return "unknown option '" + option + "'";
        }
        if ((seen && *seen) || (!seen && settings.filter))
            return option + " is given twice";
        if (i + 1 == argc)
            return option + " needs a value";
        const std::string value = argv[++i];
        if (seen)
            *seen = true;
        if (option == "--device") {
            if (value.empty())
                return "--device needs a device name";
            settings.device = value;
        } else if (option == "--bpf") {
            settings.filter = value;
        } else if (option == "--snaplen") {
            const auto length = Number(value, 1, CaptureDevice::kMaxSnapshotLength);
            if (!length)
                return "--snaplen needs a length from 1 to 262144 bytes, not '" + value + "'";
            settings.options.snapshotLength = *length;
        } else if (option == "--buffer") {
            const auto size = Number(value, CaptureDevice::kMinBufferSize, CaptureDevice::kMaxBufferSize);
            if (!size)
                return "--buffer needs a size from 65536 to 536870912 bytes, not '" + value + "'";
            settings.options.bufferSize = *size;
        } else {
            if (value != "on" && value != "off")
                return "--promiscuous needs on or off, not '" + value + "'";
            settings.options.promiscuous = value == "on";
        }
    }
    if (!device)
        return "--device is missing";
    return std::string();
}

void WriteCounters(pcap_t* handle)
{
    const std::string counters = CaptureDevice::CountersLine(handle);
    if (!counters.empty()) {
        std::fprintf(stderr, "%s\n", counters.c_str());
        std::fflush(stderr);
    }
}

// Whether the stream's reader has gone: a pipe with no reader left reports an error on its write end.
bool ReaderGone(short events)
{
    return (events & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}
}

int main(int argc, char** argv)
{
    CSettings settings;
    if (const std::string wrong = Parse(argc, argv, settings); !wrong.empty())
        return Refuse(wrong);
    if (isatty(STDOUT_FILENO))
        return Refuse("standard output must not be a terminal: it receives a pcap stream");
    // Checked before the device opens, for Ethernet, as it will be compiled for the device.
    if (settings.filter) {
        if (const std::string error = CaptureDevice::CheckFilter(*settings.filter); !error.empty())
            return Refuse("--bpf: " + error);
    }

    // The stop signals arrive through a descriptor, so that a signal between two waits is never lost. The
    // parent's end also stops us: when it goes, the signal comes, or its end of the pipe closes.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    if (sigprocmask(SIG_BLOCK, &stopSignals, nullptr) != 0)
        return Fail(std::string("cannot block the stop signals: ") + std::strerror(errno));
    const int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (signalFd < 0)
        return Fail(std::string("cannot watch for signals: ") + std::strerror(errno));
    (void)prctl(PR_SET_PDEATHSIG, SIGTERM);
    signal(SIGPIPE, SIG_IGN); // a reader that went away is a write error, seen below

    std::string reason;
    pcap_t* handle = CaptureDevice::Open(settings.device, settings.options, reason);
    if (!handle)
        return Fail(reason);
    const auto fail = [&](const std::string& why) {
        pcap_close(handle);
        close(signalFd);
        return Fail(why);
    };
    if (settings.filter && !CaptureDevice::SetFilter(handle, *settings.filter, reason))
        return fail(reason);
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    if (pcap_setnonblock(handle, 1, errbuf) != 0)
        return fail(settings.device + ": " + errbuf);
    // The device is open and filtered: from here on no right is needed, and none is kept.
    if (!DropCapabilities(reason))
        return fail(reason);

    // A large buffer: a batch goes out in a few writes.
    static char outBuffer[1 << 20];
    setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    pcap_dumper_t* dumper = pcap_dump_fopen(handle, stdout);
    if (!dumper)
        return fail(pcap_geterr(handle));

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
            reason = std::string("cannot wait for frames: ") + std::strerror(errno);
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
            WriteCounters(handle);
            nextCounters = now + kCountersEvery;
        }
    }
    // The frames still in the buffer go as well: a reader that stops us reads to the end.
    pcap_dump_flush(dumper);
    // Closes standard output: the reader sees the end of the stream.
    pcap_dump_close(dumper);
    // The last counters, where the reader takes them for its own.
    WriteCounters(handle);
    pcap_close(handle);
    close(signalFd);
    return status == 0 ? 0 : Fail(reason);
}
