// A real TCP transfer over loopback, captured by the engine, followed, and compared byte for byte with what
// each side sent.
#include "LoopbackTransfer.h"
#include "TestNetwork.h"
#include "capture/CaptureEngine.h"
#include "streams/FollowStream.h"
#include "streams/TransportHeader.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {
constexpr int kGenerous = 20000; // ms: CI runs on two cores under sanitizers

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

    const std::vector<BYTE> request = TransferPattern(300000, 1);
    const std::vector<BYTE> reply = TransferPattern(200000, 99);
    const CLoopbackTransfer transfer = RunLoopbackTransfer(request, reply, 60000);
    ASSERT_TRUE(transfer.finished);
    ASSERT_EQ(transfer.serverGot, request);
    ASSERT_EQ(transfer.clientGot, reply);
    const WORD port = transfer.port;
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
