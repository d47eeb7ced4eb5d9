// Frame generator for the capture benchmark: sends Ethernet frames through an AF_PACKET socket, as fast as
// it can or at a set rate, in sendmmsg batches.
//
//   pacterra_framegen DEVICE SIZE RATE SECONDS [COUNT]   (RATE 0: as fast as possible; COUNT: stop after
//                                                        that many frames, a burst)
//
// Every frame: broadcast destination, source 02:00:00:00:00:01, EtherType 0x88B5, then a 64-bit sequence
// number (host order) from 0. Prints "sent N" at the end.
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

// Checks the arguments, binds a raw socket to the device and fills 64 frame buffers once, so that
// the sending loop only rewrites sequence numbers. Each round takes a batch, waits for its due
// time if a rate is set, and sends it whole before the counter moves on. Exit code 2 means bad
// arguments, 1 a socket or send failure.
int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s DEVICE SIZE RATE SECONDS [COUNT]\n", argv[0]);
        return 2;
    }
    const char* device = argv[1];
    const int size = std::atoi(argv[2]);
    const double rate = std::atof(argv[3]);
    const double seconds = std::atof(argv[4]);
    // Without COUNT the limit can't be reached in practice, so SECONDS alone ends the run; with
    // it, whichever comes first does.
    const std::uint64_t count = argc == 6 ? std::strtoull(argv[5], nullptr, 10) : UINT64_MAX;
    if (size < 60 || size > 9000 || rate < 0 || seconds <= 0) {
        std::fprintf(stderr, "bad arguments\n");
        return 2;
    }

    // Protocol 0 keeps the socket from receiving frames; it is only used to send.
    const int fd = socket(AF_PACKET, SOCK_RAW, 0);
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_ifindex = static_cast<int>(if_nametoindex(device));
    if (fd < 0 || address.sll_ifindex == 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "cannot send on %s: %s\n", device, std::strerror(errno));
        return 1;
    }
    const int sendBuffer = 16 * 1024 * 1024;
    // The forced variant can exceed the system's limit but needs privilege; the result is ignored,
    // so a refusal just leaves the buffer as it was.
    setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &sendBuffer, sizeof sendBuffer);

    constexpr int kBatch = 64;
    // The vectors get their final size here because iov and messages keep pointers into them;
    // resizing one later would leave those dangling.
    std::vector<std::vector<unsigned char>> frames(kBatch, std::vector<unsigned char>(static_cast<std::size_t>(size)));
    std::vector<iovec> iov(kBatch);
    std::vector<mmsghdr> messages(kBatch);
    for (int i = 0; i < kBatch; ++i) {
        auto& f = frames[static_cast<std::size_t>(i)];
        std::memset(f.data(), 0xFF, 6);
        const unsigned char source[6] = {0x02, 0, 0, 0, 0, 0x01};
        std::memcpy(f.data() + 6, source, 6);
        f[12] = 0x88;
        f[13] = 0xB5;
        iov[static_cast<std::size_t>(i)] = {f.data(), f.size()};
        messages[static_cast<std::size_t>(i)].msg_hdr.msg_iov = &iov[static_cast<std::size_t>(i)];
        messages[static_cast<std::size_t>(i)].msg_hdr.msg_iovlen = 1;
    }

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::uint64_t sent = 0;
    while (Clock::now() < end && sent < count) {
        // The last batch shrinks to fit COUNT: 100 frames go as 64 and then 36.
        const int batch = static_cast<int>(std::min<std::uint64_t>(kBatch, count - sent));
        if (rate > 0) {
            // Pace: the batch goes when its first frame is due.
            const auto due = start + std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(static_cast<double>(sent) / rate));
            const auto now = Clock::now();
            // Due times count from the start, so a late batch doesn't delay later ones: at 100000
            // frames/s, frame 6400 is due at 64 ms. Sleeping can overshoot, so waits of 200 µs or
            // less spin instead.
            if (due > now + std::chrono::microseconds(200))
                std::this_thread::sleep_until(due);
            else
                while (Clock::now() < due) {
                }
        }
        for (int i = 0; i < batch; ++i) {
            const std::uint64_t sequence = sent + static_cast<std::uint64_t>(i);
            std::memcpy(frames[static_cast<std::size_t>(i)].data() + 14, &sequence, sizeof sequence);
        }
        int done = 0;
        while (done < batch) {
            // May accept only part of the batch, so the next call resumes at the first unsent
            // message.
            const int n = sendmmsg(fd, messages.data() + done, static_cast<unsigned>(batch - done), 0);
            if (n < 0) {
                // A full queue or a signal is retried from the same frame, which keeps the
                // sequence free of gaps.
                if (errno == ENOBUFS || errno == EAGAIN || errno == EINTR)
                    continue;
                std::fprintf(stderr, "sendmmsg: %s\n", std::strerror(errno));
                std::printf("sent %llu\n", static_cast<unsigned long long>(sent + static_cast<std::uint64_t>(done)));
                return 1;
            }
            done += n;
        }
        sent += static_cast<std::uint64_t>(batch);
    }
    std::printf("sent %llu\n", static_cast<unsigned long long>(sent));
    return 0;
}
