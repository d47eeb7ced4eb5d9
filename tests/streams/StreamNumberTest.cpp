// Stream numbers: TCP and UDP conversations numbered per protocol in the order of their first frame, both
// directions in one stream, over IPv4 and IPv6 and behind tags, and a TCP conversation opened again after its
// end as the next stream.
#include "Conversation.h"

#include "FrameBuilder.h"
#include "streams/StreamAnalysis.h"

#include <gtest/gtest.h>

#include <optional>

using namespace conv;

namespace {
using Ip = FrameBuilder::Ip;
const Ip kHostA = {192, 168, 1, 10};
// kHostB and kHostC differ in their last byte only, so conversations with them on the same ports
// are told apart by address alone.
const Ip kHostB = {10, 0, 0, 1};
const Ip kHostC = {10, 0, 0, 2};

std::vector<BYTE> Tcp(Ip src, Ip dst, WORD sport, WORD dport, int payload = 0)
{
    return FrameBuilder::Tcp().withIps(src, dst).withPorts(sport, dport).withPayload(payload).build();
}
std::vector<BYTE> Udp(Ip src, Ip dst, WORD sport, WORD dport, int payload = 0)
{
    return FrameBuilder::Udp().withIps(src, dst).withPorts(sport, dport).withPayload(payload).build();
}
// Shortens a built frame as a capture limit would: the length fields in its headers still tell the
// full size.
std::vector<BYTE> Cut(std::vector<BYTE> frame, std::size_t length)
{
    frame.resize(length);
    return frame;
}

// A frame and the stream and direction it belongs to (none: no TCP or UDP conversation can be told).
struct Row {
    std::vector<BYTE> frame;
    std::optional<CStreamId> stream;
    // Compared only where a stream is expected; in the rows without one it is just a filler.
    int direction;
};

// Numbers the frames of `rows` in order and checks each one's stream and direction.
template <std::size_t N>
void ExpectStreams(const Row (&rows)[N], CMemoryFrameSource& source, CStreamAnalysis& analysis)
{
    // Row i is checked as frame i, so the source has to come in empty. The frames are all added
    // before the single Update() that numbers them.
    for (const Row& row : rows)
        source.Add(row.frame);
    analysis.Update(source);
    for (int i = 0; i < static_cast<int>(N); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(analysis.GetStream(i), rows[i].stream);
        if (rows[i].stream) {
            EXPECT_EQ(analysis.GetDirection(i), rows[i].direction);
        }
    }
}

TEST(StreamNumberTest, NumbersEachProtocolsConversationsInOrderOfTheirFirstFrame)
{
    const CStreamId tcp0{StreamProtocol::Tcp, 0}, tcp1{StreamProtocol::Tcp, 1}, udp0{StreamProtocol::Udp, 0},
        udp1{StreamProtocol::Udp, 1};
    // TCP and UDP count separately, so the second row is UDP stream 0 although a TCP conversation
    // came first. The cut row keeps 37 bytes: the ports follow 14 bytes of Ethernet and 20 of IPv4
    // and end at 38, so the last byte of the destination port is missing.
    const Row rows[] = {
        {Tcp(kHostA, kHostB, 50000, 80, 10), tcp0, kAtoB},
        {Udp(kHostB, kHostA, 53, 40000, 20), udp0, kAtoB},
        {Tcp(kHostA, kHostC, 50000, 80), tcp1, kAtoB},   // same ports, another host
        {Tcp(kHostB, kHostA, 80, 50000, 30), tcp0, kBtoA},
        {Udp(kHostA, kHostB, 40000, 53, 5), udp0, kBtoA},
        {Udp(kHostA, kHostB, 40001, 53), udp1, kAtoB},   // another port
        {FrameBuilder::Arp().build(), std::nullopt, kAtoB},
        {FrameBuilder::Icmp().build(), std::nullopt, kAtoB},
        // A later fragment holds no ports, a TCP header with a data offset under 5 no segment.
        {FrameBuilder::Tcp().withFragment(0x00B9).build(), std::nullopt, kAtoB},
        {FrameBuilder::Tcp().withDataOffset(4).build(), std::nullopt, kAtoB},
        // Cut inside the ports: no conversation can be told.
        {Cut(Udp(kHostA, kHostB, 40000, 53), 37), std::nullopt, kAtoB},
        {Tcp(kHostA, kHostB, 50000, 80), tcp0, kAtoB},
    };
    CMemoryFrameSource source;
    CStreamAnalysis analysis;
    ExpectStreams(rows, source, analysis);
    EXPECT_EQ(analysis.GetStreamCount(StreamProtocol::Tcp), 2);
    EXPECT_EQ(analysis.GetStreamCount(StreamProtocol::Udp), 2);

    // Side a is the sender of the stream's first frame. Stream tcp0 has rows 0, 3 and 11, and the
    // last one carries no payload, so A's total stays at 10.
    const CStreamInfo* info = analysis.GetStreamInfo(tcp0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->a.port, 50000);
    // Only the 4 bytes of the IPv4 address are compared, since the address field has room for an
    // IPv6 one as well.
    EXPECT_TRUE(std::equal(kHostA.begin(), kHostA.end(), info->a.address.begin()));
    EXPECT_EQ(info->b.port, 80);
    EXPECT_EQ(info->frameCount, 3);
    EXPECT_EQ(info->firstFrame, 0);
    EXPECT_EQ(info->lastFrame, 11);
    EXPECT_EQ(info->payloadBytes[kAtoB], 10u);
    EXPECT_EQ(info->payloadBytes[kBtoA], 30u);
    const CStreamInfo* dns = analysis.GetStreamInfo(udp0);
    ASSERT_NE(dns, nullptr);
    // The direction does not depend on which port looks like a server's: port 53 sent first in
    // this capture, so it is side a.
    EXPECT_EQ(dns->a.port, 53); // the side that sent first
    EXPECT_EQ(dns->payloadBytes[kAtoB], 20u);
    EXPECT_EQ(dns->payloadBytes[kBtoA], 5u);
    // Two UDP streams exist, so index 2 is the first one past the end and gives null. Frame
    // indices on either side of the valid range give no stream in the same way.
    EXPECT_EQ(analysis.GetStreamInfo({StreamProtocol::Udp, 2}), nullptr);
    EXPECT_FALSE(analysis.GetStream(-1));
    EXPECT_FALSE(analysis.GetStream(static_cast<int>(std::size(rows))));
}

// The same addresses and ports used again: a new stream only after the conversation ended and a new SYN came.
TEST(StreamNumberTest, PortsReusedAfterTheEndOpenTheNextStream)
{
    // `first` is sent with first sequence number 1000 and `then` with `thenIsn`, on the same
    // addresses and ports.
    struct ReuseCase {
        const char* name;
        std::vector<Segment> first;
        std::vector<Segment> then;
        DWORD thenIsn;
        int expectedStreams;
    };
    // "data" takes sequence numbers 1 to 4, so whatever the client sends next starts at 5. A FIN
    // takes one number itself, which is why the closing cases acknowledge 6 and 2.
    const std::vector<Segment> opened = {{0, S, 0, 0, ""}, {1, SA, 0, 1, ""}, {0, PA, 1, 1, "data"}};
    auto with = [&opened](std::vector<Segment> more) {
        auto all = opened;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const std::vector<Segment> reopen = {{0, S, 0, 0, ""}, {1, SA, 0, 1, ""}, {0, PA, 1, 1, "again"}};
    // A reopening SYN starts at 90000, which sets it apart from the first one at 1000. The
    // repeated SYN uses 1000 again and so counts as a resend that opens nothing, even after the
    // RST. After a FIN from one side the other may still send, so the conversation has not ended
    // and the new SYN stays in stream 0.
    const ReuseCase cases[] = {
        {"FIN both ways", with({{0, FA, 5, 1, ""}, {1, FA, 1, 6, ""}, {0, A, 6, 2, ""}}), reopen, 90000, 2},
        {"RST from the server", with({{1, RA, 1, 5, ""}}), reopen, 90000, 2},
        {"FIN one way only", with({{0, FA, 5, 1, ""}}), reopen, 90000, 1},
        {"SYN repeated after a RST", {{0, S, 0, 0, ""}, {1, RA, 0, 1, ""}}, {{0, S, 0, 0, ""}}, 1000, 1},
        {"data after the end, no SYN", with({{1, RA, 1, 5, ""}}), {{0, PA, 5, 1, "late"}}, 1000, 1},
    };
    for (const ReuseCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMemoryFrameSource source;
        AddTcp(source, c.first, 1000);
        AddTcp(source, c.then, c.thenIsn);
        CStreamAnalysis analysis;
        analysis.Update(source);
        ASSERT_EQ(analysis.GetStreamCount(StreamProtocol::Tcp), c.expectedStreams);
        const int firstCount = static_cast<int>(c.first.size());
        // Frames of the second part belong to the last stream: index 1 where a new one was opened,
        // and 0 where there is still only one.
        for (int i = 0; i < source.GetFrameCount(); ++i)
            EXPECT_EQ(analysis.GetStream(i)->index, i < firstCount ? 0 : c.expectedStreams - 1) << "frame " << i;
        if (c.expectedStreams == 2) {
            // Reading "again" without "data" shows that the new stream starts with its own
            // sequence numbers and takes no bytes from the old one. Its first frame is 6 after the
            // FIN case and 4 after the RST.
            const CFollowStream second(analysis, {StreamProtocol::Tcp, 1}, source);
            EXPECT_EQ(Reassembled(second, kAtoB), "again");
            EXPECT_EQ(analysis.GetStreamInfo({StreamProtocol::Tcp, 1})->firstFrame, firstCount);
        }
    }
}

TEST(StreamNumberTest, UdpFollowsOneChunkPerDatagramWithWhatTheCaptureCutMissing)
{
    CMemoryFrameSource source;
    source.Add(FrameBuilder::Udp().withIps(kHostA, kHostB).withPorts(5000, 53).withPayload("query").build());
    source.Add(FrameBuilder::Udp().withIps(kHostB, kHostA).withPorts(53, 5000).withPayload("answer").build());
    auto cut = FrameBuilder::Udp().withIps(kHostA, kHostB).withPorts(5000, 53).withPayload("second").build();
    // "second" keeps "se". The UDP and IP lengths still announce 6 payload bytes, and that is how
    // the 4 missing ones are known.
    cut.resize(cut.size() - 4);
    source.Add(cut);
    source.Add(FrameBuilder::Udp().withIps(kHostA, kHostB).withPorts(5000, 53).withPayload("third").build());
    CStreamAnalysis analysis;
    analysis.Update(source);
    ASSERT_EQ(analysis.GetStreamCount(StreamProtocol::Udp), 1);
    // The per-frame TCP analysis is null for a UDP frame, even though the frame belongs to a
    // stream.
    EXPECT_EQ(analysis.GetTcpAnalysis(0), nullptr);

    const CFollowStream stream(analysis, {StreamProtocol::Udp, 0}, source);
    struct ChunkRow {
        int direction;
        bool gap;
        std::uint64_t length;
        int frame;
    };
    // The gap carries frame 3, the datagram that follows it, and not frame 2, where the bytes were
    // cut.
    const ChunkRow expected[] = {
        {kAtoB, false, 5, 0}, {kBtoA, false, 6, 1}, {kAtoB, false, 2, 2}, {kAtoB, true, 4, 3}, {kAtoB, false, 5, 3}};
    ASSERT_EQ(stream.GetChunks().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const CFollowChunk& chunk = stream.GetChunks()[i];
        EXPECT_EQ(chunk.direction, expected[i].direction) << i;
        EXPECT_EQ(chunk.gap, expected[i].gap) << i;
        EXPECT_EQ(chunk.length, expected[i].length) << i;
        EXPECT_EQ(chunk.frame, expected[i].frame) << i;
    }
    EXPECT_EQ(Reassembled(stream, kAtoB), "queryse[4 bytes missing]third");
    // The byte count leaves the gap out: 5 + 2 + 5 = 12 captured bytes, with the 4 missing ones
    // counted apart.
    EXPECT_EQ(stream.GetByteCount(kAtoB), 12u);
    EXPECT_EQ(stream.GetMissingCount(kAtoB), 4u);
    EXPECT_EQ(stream.GetByteCount(kBtoA), 6u);
}

TEST(StreamNumberTest, Ipv6AndTaggedConversationsAreNumberedAndFollowed)
{
    using Ip6 = FrameBuilder::Ip6;
    const Ip6 v6A = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10};
    const Ip6 v6B = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x01};
    // IPv6 addresses that begin with the bytes of kHostA and kHostB: not the IPv4 conversation.
    const Ip6 lookalikeA = {192, 168, 1, 10}, lookalikeB = {10, 0, 0, 1};
    // Returns the builder and not the frame, so that a row can still add tags, extension headers
    // or padding before build(). There is no SYN in these rows: the conversation is picked up in
    // the middle, and its first frame decides which side is A.
    const auto tcp6 = [](Ip6 src, Ip6 dst, WORD sport, WORD dport, DWORD seq, const char* payload) {
        auto builder = FrameBuilder::Tcp().overIpv6().withIpv6s(src, dst).withPorts(sport, dport);
        builder.withSeqAck(seq, 0).withTcpFlags(tcpflag::kPsh).withPayload(payload);
        return builder;
    };
    const auto udp = [](Ip src, Ip dst, WORD sport, WORD dport) {
        return FrameBuilder::Udp().withIps(src, dst).withPorts(sport, dport).withPayload(4);
    };
    const CStreamId tcp0{StreamProtocol::Tcp, 0}, udp0{StreamProtocol::Udp, 0}, udp1{StreamProtocol::Udp, 1};
    // The sequence numbers run on without gaps on each side: "GET" at 100 is followed by "more" at
    // 103, and "OK" at 700 by "!" at 702. A header or padding byte counted as payload would break
    // that. The lookalike row also repeats the ports of udp0, so only the address family and the
    // rest of the address keep it out of that stream.
    const Row rows[] = {
        {tcp6(v6A, v6B, 50000, 80, 100, "GET").build(), tcp0, kAtoB},
        // After a destination options header; with padding after the packet, which is no payload.
        {tcp6(v6B, v6A, 80, 50000, 700, "OK").withExtensionHeader(60, 16).withPadding(6).build(), tcp0, kBtoA},
        // In a tag, and in stacked tags after a hop-by-hop header.
        {tcp6(v6A, v6B, 50000, 80, 103, "more").withTag(0x8100, 100).build(), tcp0, kAtoB},
        {tcp6(v6B, v6A, 80, 50000, 702, "!").withTag(0x88A8, 7).withTag(0x8100, 100).withExtensionHeader(0).build(),
         tcp0, kBtoA},
        {udp(kHostA, kHostB, 40000, 53).withTag(0x88A8, 7).withTag(0x8100, 100).build(), udp0, kAtoB},
        {udp(kHostB, kHostA, 53, 40000).build(), udp0, kBtoA},
        {FrameBuilder::Ipv6().withIpv6s(lookalikeA, lookalikeB).withPorts(40000, 53).build(), udp1, kAtoB},
        // A later fragment holds no ports; a chain cut short hides them; ICMPv6 has none.
        {tcp6(v6A, v6B, 50000, 80, 107, "x").withExtensionHeader(44).withIpv6FragmentWord(0x0008).build(),
         std::nullopt, kAtoB},
        {Cut(tcp6(v6A, v6B, 50000, 80, 107, "x").withExtensionHeader(0, 64).build(), 14 + 40 + 60), std::nullopt, kAtoB},
        {FrameBuilder::Icmp().overIpv6().build(), std::nullopt, kAtoB},
    };
    CMemoryFrameSource source;
    CStreamAnalysis analysis;
    ExpectStreams(rows, source, analysis);
    EXPECT_EQ(analysis.GetStreamCount(StreamProtocol::Tcp), 1);
    EXPECT_EQ(analysis.GetStreamCount(StreamProtocol::Udp), 2);
    const CStreamInfo* info = analysis.GetStreamInfo(tcp0);
    ASSERT_NE(info, nullptr);
    // The length tells the families apart: 16 bytes for this stream, 4 for the IPv4 conversation
    // in udp0.
    EXPECT_EQ(info->addressLength, 16);
    EXPECT_TRUE(std::equal(v6A.begin(), v6A.end(), info->a.address.begin()));
    EXPECT_TRUE(std::equal(v6B.begin(), v6B.end(), info->b.address.begin()));
    // "GET" and "more" make 7, "OK" and "!" make 3. The 6 padding bytes, the extension headers and
    // the later fragment's "x" add nothing.
    EXPECT_EQ(info->payloadBytes[kAtoB], 7u);
    EXPECT_EQ(info->payloadBytes[kBtoA], 3u);
    EXPECT_EQ(analysis.GetStreamInfo(udp0)->addressLength, 4);

    const CFollowStream stream(analysis, tcp0, source);
    // The text joins frames with and without tags or extension headers, so the payload has to be
    // found at a different offset in each of them.
    EXPECT_EQ(Reassembled(stream, kAtoB), "GETmore");
    EXPECT_EQ(Reassembled(stream, kBtoA), "OK!");
}
}
