// The display filter's stream fields over hand-made conversations: each selects exactly the frames the
// analysis gives them, through a frame source and through a document's records; without an analysis they
// are absent.
#include "Conversation.h"

#include "FrameBuilder.h"
#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "filter/DisplayFilter.h"
#include "streams/FollowStream.h"
#include "streams/StreamAnalysis.h"

#include <gtest/gtest.h>

using namespace conv;

namespace {
// Frames 0-9: stream 0 loses a segment and resends it after two duplicate ACKs. Frame 10: a UDP datagram
// (stream 0), frame 11 another flow (stream 1), frame 12 the answer to frame 10. Frames 13-20: TCP stream 1
// fills the server's window, sees it closed, and probes with a keep-alive. Frames 21-25: stream 2, whose
// data is ACKed 250 ms later.
CMemoryFrameSource Capture()
{
    CMemoryFrameSource source;
    const auto handshake = [](std::vector<Segment> rest, WORD serverWindow = 8192) {
        std::vector<Segment> all = {{0, S, 0, 0, "", 0}, {1, SA, 0, 1, "", 1000, serverWindow}, {0, A, 1, 1, "", 2000}};
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    AddTcp(source, handshake({{0, PA, 1, 1, "aaaa", 3000},
                              {0, PA, 9, 1, "cccc", 3100},
                              {1, A, 1, 5, "", 3200},
                              {1, A, 1, 5, "", 3300},
                              {1, A, 1, 5, "", 3400},
                              {0, PA, 5, 1, "bbbb", 3500},
                              {1, A, 1, 13, "", 3600}}));
    const auto udp = [&](FrameBuilder::Ip src, FrameBuilder::Ip dst, WORD sport, WORD dport) {
        source.Add(FrameBuilder::Udp().withIps(src, dst).withPorts(sport, dport).withPayload(8).build());
    };
    udp({10, 0, 0, 5}, {10, 0, 0, 6}, 5000, 53);
    udp({10, 0, 0, 5}, {10, 0, 0, 7}, 5000, 53);
    udp({10, 0, 0, 6}, {10, 0, 0, 5}, 53, 5000);
    AddTcp(source,
           handshake({{0, PA, 1, 1, "0123456789", 3000},
                      {1, A, 1, 11, "", 4000, 0},
                      {1, A, 1, 11, "", 5000, 100},
                      {0, A, 10, 1, "", 70000000},
                      {1, A, 1, 11, "", 70001000, 100}},
                     10),
           1000, 5000, 49153);
    AddTcp(source, handshake({{0, PA, 1, 1, "ping", 3000}, {1, A, 1, 5, "", 253000}}), 1000, 5000, 49154);
    return source;
}

std::vector<int> Selected(const CDisplayFilter& filter, const IFrameSource& source, const CStreamAnalysis* analysis)
{
    std::vector<int> frames;
    std::vector<BYTE> scratch;
    for (int i = 0; i < source.GetFrameCount(); ++i) {
        const auto bytes = source.GetBytes(i, scratch);
        const int length = static_cast<int>(bytes.size());
        CFilterFrame frame(bytes.data(), length, i + 1, length);
        frame.SetStreamAnalysis(analysis, i);
        if (filter.Matches(frame))
            frames.push_back(i);
    }
    return frames;
}

std::vector<int> Range(int first, int last)
{
    std::vector<int> frames;
    for (int i = first; i <= last; ++i)
        frames.push_back(i);
    return frames;
}

struct Case {
    const char* expression;
    std::vector<int> frames;
};

const Case kCases[] = {
    {"tcp.stream == 0", Range(0, 9)},
    {"tcp.stream == 1", Range(13, 20)},
    {"tcp.stream >= 2", Range(21, 25)},
    {"udp.stream == 0", {10, 12}},
    {"udp.stream == 1", {11}},
    {"tcp.stream in {0 2} and tcp.len > 0", {3, 4, 8, 24}},
    {"tcp.analysis.flags", {4, 6, 7, 8, 16, 17, 19, 20}},
    {"tcp.analysis.lost_segment", {4}},
    {"tcp.analysis.duplicate_ack", {6, 7, 20}},
    {"tcp.analysis.retransmission", {8}},
    {"tcp.analysis.fast_retransmission", {8}},
    {"tcp.analysis.window_full", {16}},
    {"tcp.analysis.zero_window", {17}},
    {"tcp.analysis.keep_alive", {19}},
    {"tcp.analysis.out_of_order", {}},
    {"tcp.analysis.ack_lost_segment", {}},
    {"tcp.analysis.duplicate_ack and not tcp.stream == 0", {20}},
    {"tcp.seq_rel == 5 and tcp.stream == 0", {8}},
    {"tcp.ack_rel == 13", {9}},
    {"tcp.ack_rel == 11", {17, 18, 20}},
    // The SYN carries no ACK: ack_rel is absent there, and != is false on an absent field.
    {"tcp.stream == 2 and tcp.ack_rel != 5", {22, 23, 24}},
    {"tcp.analysis.ack_rtt >= 0.25", {25}},
    {"tcp.analysis.ack_rtt > 0.249999999 and tcp.analysis.ack_rtt < 0.250000001", {25}},
    {"tcp.stream == 2 and tcp.analysis.ack_rtt == 0.001", {22, 23}},
};

TEST(StreamFilterTest, EachFieldSelectsExactlyTheFramesTheAnalysisGivesIt)
{
    const CMemoryFrameSource source = Capture();
    CStreamAnalysis analysis;
    analysis.Update(source);
    for (const Case& c : kCases) {
        CDisplayFilter filter;
        CFilterError error;
        ASSERT_TRUE(filter.Compile(c.expression, &error)) << c.expression << ": " << error.message;
        EXPECT_EQ(Selected(filter, source, &analysis), c.frames) << c.expression;
    }
}

// A filter that runs before the frames are analysed (at capture time) sees no stream fields: they are
// absent, so every comparison is false and their negation true.
TEST(StreamFilterTest, WithoutAnAnalysisTheFieldsAreAbsent)
{
    const CMemoryFrameSource source = Capture();
    const std::vector<int> all = Range(0, source.GetFrameCount() - 1);
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"tcp.stream == 0", {}},
        {"tcp.stream != 0", {}},
        {"tcp.analysis.flags", {}},
        {"not tcp.analysis.flags", all},
        {"tcp.seq_rel >= 0", {}},
        {"tcp.analysis.ack_rtt >= 0", {}},
    };
    for (const auto& [expression, frames] : cases) {
        CDisplayFilter filter;
        ASSERT_TRUE(filter.Compile(expression)) << expression;
        EXPECT_EQ(Selected(filter, source, nullptr), frames) << expression;
    }
}

// Segmentation offload on the sending host leaves an IPv4 total length (or an IPv6 payload length) of 0:
// the captured bytes are the packet. tcp.len and Follow count the same payload.
TEST(StreamFilterTest, AZeroNetworkLengthLeavesTheCapturedPayloadToFilterAndFollow)
{
    for (const bool ipv6 : {false, true}) {
        CMemoryFrameSource source;
        const auto segment = [&](BYTE flags, DWORD seq, DWORD ack, const std::string& payload, int side) {
            auto builder = FrameBuilder::Tcp().withTcpFlags(flags).withSeqAck(seq, ack).withPayload(payload);
            if (ipv6)
                builder.overIpv6();
            if (side == 1)
                builder.withPorts(80, 49152).withIps({10, 0, 0, 1}, {192, 168, 1, 10})
                    .withIpv6s(FrameBuilder::Ip6{0x20, 0x01, 0x0d, 0xb8, 15, 1}, FrameBuilder::Ip6{0x20, 0x01, 0x0d, 0xb8, 15, 2});
            else
                builder.withPorts(49152, 80).withIps({192, 168, 1, 10}, {10, 0, 0, 1})
                    .withIpv6s(FrameBuilder::Ip6{0x20, 0x01, 0x0d, 0xb8, 15, 2}, FrameBuilder::Ip6{0x20, 0x01, 0x0d, 0xb8, 15, 1});
            return builder;
        };
        source.Add(segment(S, 100, 0, "", 0).build());
        source.Add(segment(SA, 500, 101, "", 1).build());
        source.Add(segment(A, 101, 501, "", 0).build());
        std::vector<BYTE> offloaded = segment(PA, 101, 501, "offloaded bytes", 0).build();
        // The length field: IPv4 bytes 16-17, IPv6 bytes 18-19.
        offloaded[ipv6 ? 18 : 16] = offloaded[ipv6 ? 19 : 17] = 0;
        source.Add(offloaded);
        CStreamAnalysis analysis;
        analysis.Update(source);

        CDisplayFilter filter;
        ASSERT_TRUE(filter.Compile("tcp.len > 0"));
        EXPECT_EQ(Selected(filter, source, &analysis), (std::vector<int>{3})) << ipv6;
        ASSERT_TRUE(filter.Compile("tcp.len == 15"));
        EXPECT_EQ(Selected(filter, source, &analysis), (std::vector<int>{3})) << ipv6;
        const CFollowStream stream(analysis, {StreamProtocol::Tcp, 0}, source);
        EXPECT_EQ(Reassembled(stream, 0), "offloaded bytes") << ipv6;
    }
}

// The records of a document, through the analysis the document keeps: built after the records were added,
// extended as more arrive, and started again when they are removed.
TEST(StreamFilterTest, DocumentRecordsMatchThroughTheDocumentsAnalysis)
{
    const CMemoryFrameSource source = Capture();
    CPacterraDoc doc;
    std::vector<BYTE> scratch;
    const auto add = [&](int first, int last) {
        for (int i = first; i <= last; ++i) {
            const auto bytes = source.GetBytes(i, scratch);
            const int length = static_cast<int>(bytes.size());
            ASSERT_TRUE(doc.AddPacket(i + 1, bytes.data(), length, "12:00:00,000 "));
        }
    };
    const auto matching = [&](const char* expression) {
        CDisplayFilter filter;
        EXPECT_TRUE(filter.Compile(expression)) << expression;
        std::vector<int> frames;
        int position = 0;
        for (const CObject* object : *doc.GetPacketList()) {
            if (filter.Matches(*static_cast<const CPacketObj*>(object), &doc.GetStreamAnalysis(), position))
                frames.push_back(position);
            ++position;
        }
        return frames;
    };
    add(0, 5);
    EXPECT_EQ(matching("tcp.analysis.flags"), (std::vector<int>{4}));
    add(6, source.GetFrameCount() - 1);
    EXPECT_EQ(matching("tcp.analysis.duplicate_ack"), (std::vector<int>{6, 7, 20}));
    EXPECT_EQ(matching("udp.stream == 1"), (std::vector<int>{11}));

    doc.RemoveAllPackets();
    EXPECT_EQ(doc.GetStreamAnalysis().GetFrameCount(), 0);
    // The stream that was 2 is the first now.
    add(21, 25);
    EXPECT_EQ(matching("tcp.stream == 0"), Range(0, 4));
}
}
