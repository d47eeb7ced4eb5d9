// A real TCP transfer over loopback, captured by the engine, followed, and compared byte for byte with what
// each side sent.
#include "TestNetwork.h"
#include "capture/CaptureEngine.h"
#include "streams/FollowStream.h"
#include "streams/TransportHeader.h"

#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {
constexpr int kGenerous = 20000; // ms: CI runs on two cores under sanitizers

std::vector<BYTE> Pattern(std::size_t size, int seed)
{
    std::vector<BYTE> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<BYTE>(i * 7 + i / 251 + static_cast<std::size_t>(seed));
    return bytes;
}

// Small socket buffers keep the segments small, so no frame reaches the snapshot length on loopback.
void SmallBuffers(int socket)
{
    const int size = 8192;
    setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

bool SendAll(int socket, const std::vector<BYTE>& bytes)
{
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::vector<BYTE> ReceiveAll(int socket)
{
    std::vector<BYTE> bytes;
    BYTE buffer[16384];
    for (ssize_t n; (n = recv(socket, buffer, sizeof buffer, 0)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    return bytes;
}

// The frames of the TCP conversation on `port`, and how many of them carry a FIN.
int OurFrames(const CRecordingReceiver& receiver, WORD port, CMemoryFrameSource* source)
{
    int fins = 0;
    for (const auto& frame : receiver.m_frames) {
        const auto header = LocateTransport(CFrameReader(frame.bytes.data(), static_cast<int>(frame.bytes.size())));
        if (!header || header->protocol != 6 || (header->srcPort != port && header->dstPort != port))
            continue;
        if (header->flags & tcpflag::kFin)
            ++fins;
        if (source)
            source->Add(frame.bytes, {frame.header.ts.tv_sec, static_cast<std::int32_t>(frame.header.ts.tv_usec * 1000)});
    }
    return fins;
}
}

TEST(LoopbackFollowTest, ATransferCapturedOnLoopbackFollowsByteForByteBothWays)
{
    REQUIRE_CAPTURE_RIGHTS();
    CRecordingReceiver receiver;
    CCaptureEngine engine;
    engine.SetNotifyWindow(&receiver);
    ASSERT_TRUE(engine.Start("lo"));
    // The first frames of a run may pass before the device is open: probe until the run reads.
    CLoopbackSender prober;
    int probes = 0;
    const DWORD before = engine.GetFramesRead();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        if (engine.GetFramesRead() > before)
            return true;
        prober.Send(probes++);
        QTest::qWait(50);
        return false;
    }, kGenerous));

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    SmallBuffers(listener);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const WORD port = ntohs(address.sin_port);

    const std::vector<BYTE> request = Pattern(300000, 1);
    const std::vector<BYTE> reply = Pattern(200000, 99);
    std::vector<BYTE> serverGot;
    std::vector<BYTE> clientGot;
    std::atomic<int> done{0};
    std::thread server([&] {
        const int s = accept(listener, nullptr, nullptr);
        if (s >= 0) {
            serverGot = ReceiveAll(s);
            SendAll(s, reply);
            close(s);
        }
        ++done;
    });
    std::thread client([&] {
        const int c = socket(AF_INET, SOCK_STREAM, 0);
        SmallBuffers(c);
        if (connect(c, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && SendAll(c, request)) {
            shutdown(c, SHUT_WR);
            clientGot = ReceiveAll(c);
        }
        close(c);
        ++done;
    });
    const bool finished = QTest::qWaitFor([&] { return done == 2; }, 60000);
    if (!finished)
        shutdown(listener, SHUT_RDWR);
    server.join();
    client.join();
    close(listener);
    ASSERT_TRUE(finished);
    ASSERT_EQ(serverGot, request);
    ASSERT_EQ(clientGot, reply);
    // Both FINs captured: the whole conversation has been handed over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return OurFrames(receiver, port, nullptr) >= 2; }, kGenerous));
    engine.Stop();

    CMemoryFrameSource source;
    OurFrames(receiver, port, &source);
    CStreamAnalysis analysis;
    analysis.Update(source);
    ASSERT_EQ(analysis.GetStreamCount(StreamProtocol::Tcp), 1);
    const CFollowStream stream(analysis, {StreamProtocol::Tcp, 0}, source);
    const CStreamInfo* info = analysis.GetStreamInfo({StreamProtocol::Tcp, 0});
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->b.port, port); // the client's SYN came first

    for (int direction : {kAtoB, kBtoA}) {
        SCOPED_TRACE(direction);
        std::vector<BYTE> followed;
        for (std::size_t i = 0; i < stream.GetChunks().size(); ++i)
            if (stream.GetChunks()[i].direction == direction)
                stream.Read(i, 0, stream.GetChunks()[i].length, followed);
        EXPECT_EQ(stream.GetMissingCount(direction), 0u);
        EXPECT_TRUE(followed == (direction == kAtoB ? request : reply)) << followed.size() << " bytes followed";
    }
    // Loopback neither loses nor reorders what the capture sees, and what a sender repeats is the same bytes.
    // (Repeats are real here: the small receive buffer makes the receiver drop segments the sender resends.)
    for (int i = 0; i < analysis.GetFrameCount(); ++i) {
        const CTcpFrameAnalysis* a = analysis.GetTcpAnalysis(i);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->Has(tcpanalysis::kLostSegment | tcpanalysis::kOutOfOrder | tcpanalysis::kAckLostSegment))
            << "frame " << i << " flags " << a->flags;
        EXPECT_FALSE(a->bytesDiffered) << "frame " << i;
    }
}
