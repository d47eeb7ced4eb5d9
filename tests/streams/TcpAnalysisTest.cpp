// Reassembly and sequence analysis of hand-made TCP conversations: the bytes of each side with their gaps,
// and every analysis flag on exactly the frames it belongs to.
#include "Conversation.h"

#include "app/PacterraDoc.h"
#include "formats/TimeText.h"
#include "app/PacketListSource.h"
#include "streams/StreamAnalysis.h"

#include <gtest/gtest.h>

#include <map>

using namespace conv;
using namespace tcpanalysis;

namespace {
// The opening handshake at 0, 1 and 2 ms, so that the first round trip is 1 ms.
std::vector<Segment> Handshake(std::vector<Segment> rest, WORD serverWindow = 8192)
{
    std::vector<Segment> all = {{0, S, 0, 0, "", 0}, {1, SA, 0, 1, "", 1000, serverWindow}, {0, A, 1, 1, "", 2000}};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

struct ConversationCase {
    const char* name;
    std::vector<Segment> segments;
    std::string client; // reassembled A to B
    std::string server; // reassembled B to A
    std::map<std::uint32_t, std::vector<int>> flagged; // every flag not named here is on no frame
    std::vector<int> differed = {};
    DWORD clientIsn = 1000;
};

const std::map<std::uint32_t, const char*> kFlagNames = {
    {kRetransmission, "retransmission"}, {kFastRetransmission, "fast retransmission"},
    {kOutOfOrder, "out of order"},       {kDuplicateAck, "duplicate ACK"},
    {kZeroWindow, "zero window"},        {kWindowFull, "window full"},
    {kKeepAlive, "keep-alive"},          {kLostSegment, "lost segment"},
    {kAckLostSegment, "ACKed lost segment"}};

const ConversationCase kConversations[] = {
    {"in order",
     Handshake({{0, PA, 1, 1, "GET / HTTP/1.1\n", 3000},
                {1, A, 1, 16, "", 4000},
                {1, PA, 1, 16, "HTTP/1.1 200 OK\n", 5000},
                {0, A, 16, 17, "", 6000},
                {0, FA, 16, 17, "", 7000},
                {1, FA, 17, 17, "", 8000},
                {0, A, 17, 18, "", 9000}}),
     "GET / HTTP/1.1\n", "HTTP/1.1 200 OK\n", {}},
    // Frame 4 jumps ahead (its predecessor not captured yet); frame 5 fills the hole 0.1 ms later.
    {"out of order",
     Handshake({{0, PA, 1, 1, "abcde", 3000}, {0, PA, 11, 1, "klmno", 3100}, {0, PA, 6, 1, "fghij", 3200},
                {1, A, 1, 16, "", 4000}}),
     "abcdefghijklmno", "", {{kLostSegment, {4}}, {kOutOfOrder, {5}}}},
    {"retransmission with the same bytes",
     Handshake({{0, PA, 1, 1, "hello", 3000}, {0, PA, 1, 1, "hello", 300000}, {1, A, 1, 6, "", 300500}}),
     "hello", "", {{kRetransmission, {4}}}},
    {"overlap with different bytes keeps the first copy",
     Handshake({{0, PA, 1, 1, "hello", 3000}, {0, PA, 4, 1, "LOworld", 300000}, {1, A, 1, 11, "", 300500}}),
     "helloworld", "", {{kRetransmission, {4}}}, {4}},
    // A segment that never arrives: a gap, and the receiver repeats its ACK.
    {"lost segment",
     Handshake({{0, PA, 1, 1, "aaaa", 3000},
                {0, PA, 9, 1, "cccc", 3100},
                {1, A, 1, 5, "", 3200},
                {1, A, 1, 5, "", 3300},
                {1, A, 1, 5, "", 3400}}),
     "aaaa[4 bytes missing]cccc", "", {{kLostSegment, {4}}, {kDuplicateAck, {6, 7}}}},
    // The same, and the sender resends the missing segment after the second duplicate ACK.
    {"fast retransmission",
     Handshake({{0, PA, 1, 1, "aaaa", 3000},
                {0, PA, 9, 1, "cccc", 3100},
                {1, A, 1, 5, "", 3200},
                {1, A, 1, 5, "", 3300},
                {1, A, 1, 5, "", 3400},
                {0, PA, 5, 1, "bbbb", 3500},
                {1, A, 1, 13, "", 3600}}),
     "aaaabbbbcccc", "",
     {{kLostSegment, {4}}, {kDuplicateAck, {6, 7}}, {kRetransmission, {8}}, {kFastRetransmission, {8}}}},
    // The capture keeps only 4 of frame 3's 10 bytes and 2 of frame 5's 4: missing, but nothing was lost.
    {"frames cut by the snapshot length",
     Handshake({{0, PA, 1, 1, "abcdefghij", 3000, 8192, 54 + 4},
                {0, PA, 11, 1, "klm", 3100},
                {0, PA, 14, 1, "nopq", 3200, 8192, 54 + 2},
                {1, A, 1, 18, "", 3300}}),
     "abcd[6 bytes missing]klmno[2 bytes missing]", "", {}},
    // The client's sequence numbers pass 2^32 inside frame 3.
    {"sequence wraparound",
     Handshake({{0, PA, 1, 1, "0123456789", 3000},
                {0, PA, 17, 1, "ghij", 3100},
                {0, PA, 11, 1, "abcdef", 3200},
                {1, A, 1, 21, "", 3300}}),
     "0123456789abcdefghij", "", {{kLostSegment, {4}}, {kOutOfOrder, {5}}}, {}, 0xFFFFFFF8},
    {"data on the SYN",
     {{0, S, 0, 0, "hi", 0}, {1, SA, 0, 3, "", 1000}, {0, PA, 3, 1, "there", 2000}, {1, PA, 1, 8, "ok", 3000}},
     "hithere", "ok", {}},
    // The reset carries a zero window, which is no window condition on a RST.
    {"RST in the middle of the stream",
     Handshake({{0, PA, 1, 1, "abc", 3000}, {1, PA, 1, 4, "xyz", 4000}, {0, RA, 4, 4, "", 5000, 0}}),
     "abc", "xyz", {}},
    // The server offers 10 bytes of window; the client fills it, the server closes and reopens its window,
    // and the client probes with a keep-alive, which the server answers with the same ACK.
    {"window conditions and keep-alive",
     Handshake({{0, PA, 1, 1, "0123456789", 3000},
                {1, A, 1, 11, "", 4000, 0},
                {1, A, 1, 11, "", 5000, 100},
                {0, A, 10, 1, "", 70000000},
                {1, A, 1, 11, "", 70001000, 100}},
               10),
     "0123456789", "", {{kWindowFull, {3}}, {kZeroWindow, {4}}, {kKeepAlive, {6}}, {kDuplicateAck, {7}}}},
    // Both SYNs offer scaling by 4: the server's later window of 4 means 16 bytes (the SYN's own is unscaled).
    {"window full with scaling",
     {{0, S, 0, 0, "", 0, 8192, -1, 2},
      {1, SA, 0, 1, "", 1000, 16, -1, 2},
      {0, A, 1, 1, "", 2000},
      {0, PA, 1, 1, "0123456789abcdef", 3000},
      {1, A, 1, 17, "", 4000, 4},
      {0, PA, 17, 1, "0123456789abcdef", 5000}},
     "0123456789abcdef0123456789abcdef", "", {{kWindowFull, {3, 5}}}},
    // Only the client offers scaling, so the server's window of 4 is 4 bytes.
    {"window full without agreed scaling",
     {{0, S, 0, 0, "", 0, 8192, -1, 2},
      {1, SA, 0, 1, "", 1000, 8192},
      {0, A, 1, 1, "", 2000},
      {1, A, 1, 1, "", 2500, 4},
      {0, PA, 1, 1, "0123", 3000}},
     "0123", "", {{kWindowFull, {4}}}},
    // The server acknowledges bytes the capture never saw.
    {"ACKed segment not seen",
     Handshake({{0, PA, 1, 1, "abc", 3000}, {1, A, 1, 10, "", 4000}, {0, PA, 10, 1, "jkl", 5000}}),
     "abc[6 bytes missing]jkl", "", {{kAckLostSegment, {4}}, {kLostSegment, {5}}}},
    // Repeated ACKs that announce a zero window, or a window other than the previous segment's, are no
    // duplicate ACKs.
    {"repeated ACKs with a closed or changed window",
     Handshake({{0, PA, 1, 1, "aaaa", 3000},
                {0, PA, 9, 1, "cccc", 3100},
                {1, A, 1, 5, "", 3200, 0},
                {1, A, 1, 5, "", 3300, 0},
                {1, A, 1, 5, "", 3400, 100},
                {1, A, 1, 5, "", 3500, 200}}),
     "aaaa[4 bytes missing]cccc", "", {{kLostSegment, {4}}, {kZeroWindow, {5, 6}}}},
    // An older ACK arriving late repeats the one before it, but not the highest: no duplicate ACK.
    {"repeated ACK below the highest",
     Handshake({{0, PA, 1, 1, "aaaa", 3000},
                {0, PA, 5, 1, "bbbb", 3100},
                {0, PA, 9, 1, "cccc", 3200},
                {1, A, 1, 9, "", 3300},
                {1, A, 1, 5, "", 3400},
                {1, A, 1, 5, "", 3500}}),
     "aaaabbbbcccc", "", {}},
    // The missing segment comes 25 ms after the second duplicate ACK: a timer sent it, not the ACKs.
    {"retransmission long after the duplicate ACKs",
     Handshake({{0, PA, 1, 1, "aaaa", 3000},
                {0, PA, 9, 1, "cccc", 3100},
                {1, A, 1, 5, "", 3200},
                {1, A, 1, 5, "", 3300},
                {1, A, 1, 5, "", 3400},
                {0, PA, 5, 1, "bbbb", 28400},
                {1, A, 1, 13, "", 28500}}),
     "aaaabbbbcccc", "", {{kLostSegment, {4}}, {kDuplicateAck, {6, 7}}, {kRetransmission, {8}}}},
};

void PrintTo(const ConversationCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConversationTest : public testing::TestWithParam<ConversationCase> {};

TEST_P(ConversationTest, ReassemblesEachSideAndFlagsExactlyItsFrames)
{
    const ConversationCase& c = GetParam();
    CMemoryFrameSource source;
    AddTcp(source, c.segments, c.clientIsn);
    CStreamAnalysis analysis;
    analysis.Update(source);

    ASSERT_EQ(analysis.GetStreamCount(StreamProtocol::Tcp), 1);
    const CFollowStream stream(analysis, {StreamProtocol::Tcp, 0}, source);
    EXPECT_EQ(Reassembled(stream, kAtoB), c.client);
    EXPECT_EQ(Reassembled(stream, kBtoA), c.server);

    for (const auto& [flag, name] : kFlagNames) {
        std::vector<int> frames;
        for (int i = 0; i < analysis.GetFrameCount(); ++i) {
            const CTcpFrameAnalysis* a = analysis.GetTcpAnalysis(i);
            ASSERT_NE(a, nullptr) << "frame " << i;
            if (a->Has(flag))
                frames.push_back(i);
        }
        const auto expected = c.flagged.find(flag);
        EXPECT_EQ(frames, expected == c.flagged.end() ? std::vector<int>{} : expected->second) << name;
    }
    std::vector<int> differed;
    for (int i = 0; i < analysis.GetFrameCount(); ++i)
        if (analysis.GetTcpAnalysis(i)->bytesDiffered)
            differed.push_back(i);
    EXPECT_EQ(differed, c.differed);
}

INSTANTIATE_TEST_SUITE_P(Tcp, ConversationTest, testing::ValuesIn(kConversations),
                         [](const testing::TestParamInfo<ConversationCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(TcpAnalysisTest, RelativeNumbersAcknowledgedSegmentsAndRoundTrips)
{
    CMemoryFrameSource source;
    AddTcp(source, kConversations[0].segments, 0xFFFFFFF0, 0x7FFFFFFF);
    CStreamAnalysis analysis;
    analysis.Update(source);

    struct Expected {
        int frame;
        std::uint32_t seq;
        std::uint32_t ack; // 0: no ACK flag
        std::uint32_t nextSeq; // 0: takes no sequence numbers
        int ackedFrame;
        long long rttUs;
    };
    const Expected expected[] = {
        {0, 0, 0, 1, -1, -1},       {1, 0, 1, 1, 0, 1000},     {2, 1, 1, 0, 1, 1000},
        {3, 1, 1, 16, -1, -1},      {4, 1, 16, 0, 3, 1000},    {5, 1, 16, 17, -1, -1},
        {6, 16, 17, 0, 5, 1000},    {7, 16, 17, 17, -1, -1},   {8, 17, 17, 18, 7, 1000},
        {9, 17, 18, 0, 8, 1000},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE("frame " + std::to_string(e.frame));
        const CTcpFrameAnalysis* a = analysis.GetTcpAnalysis(e.frame);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->seqRel, e.seq);
        EXPECT_EQ(a->hasAck, e.ack != 0);
        if (e.ack) {
            EXPECT_EQ(a->ackRel, e.ack);
        }
        EXPECT_EQ(a->hasNextSeq, e.nextSeq != 0);
        if (e.nextSeq) {
            EXPECT_EQ(a->nextSeqRel, e.nextSeq);
        }
        EXPECT_EQ(a->ackedFrame, e.ackedFrame);
        EXPECT_EQ(a->ackRttNanoseconds, e.rttUs < 0 ? -1 : e.rttUs * 1000);
    }
    const CTcpFrameAnalysis* duplicate = nullptr;
    CMemoryFrameSource lost;
    AddTcp(lost, kConversations[4].segments);
    CStreamAnalysis lostAnalysis;
    lostAnalysis.Update(lost);
    duplicate = lostAnalysis.GetTcpAnalysis(7);
    ASSERT_NE(duplicate, nullptr);
    EXPECT_EQ(duplicate->duplicateAckNumber, 2u);
    EXPECT_EQ(duplicate->duplicateAckOf, 5); // "#2 of frame 5" counted from 0
}

// A document's records give their times to the pass: pcap records their full time, ".cap" records the time of
// day of their text, so round trips come out the same either way.
TEST(TcpAnalysisTest, RoundTripsOfADocumentsRecords)
{
    CMemoryFrameSource frames;
    AddTcp(frames, {{0, S, 0, 0, "", 1'000'100}, {1, SA, 0, 1, "", 1'003'350}});
    for (const bool fullTimes : {true, false}) {
        SCOPED_TRACE(fullTimes ? "full times" : "time-of-day texts");
        CPacterraDoc doc;
        std::vector<BYTE> scratch;
        for (int i = 0; i < frames.GetFrameCount(); ++i) {
            const auto bytes = frames.GetBytes(i, scratch);
            const CFrameTime time = frames.GetTime(i);
            const CTimeStamp stamp{time.seconds, static_cast<std::uint32_t>(time.nanoseconds)};
            const int length = static_cast<int>(bytes.size());
            ASSERT_TRUE(doc.AddPacket(i + 1, bytes.data(), length, FormatTimeText(time.seconds, time.nanoseconds / 1000),
                                      length, fullTimes ? std::optional<CTimeStamp>(stamp) : std::nullopt));
        }
        CStreamAnalysis analysis;
        analysis.Update(CPacketListSource(*doc.GetPacketList()));
        const CTcpFrameAnalysis* answer = analysis.GetTcpAnalysis(1);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->ackedFrame, 0);
        EXPECT_EQ(answer->ackRttNanoseconds, 3'250'000);
    }
}

// The live path adds frames in batches: the tables must come out as from one pass over the whole file.
TEST(TcpAnalysisTest, BatchesGiveTheSameTablesAsOnePass)
{
    CMemoryFrameSource all;
    WORD port = 40000;
    for (const ConversationCase& c : kConversations)
        AddTcp(all, c.segments, c.clientIsn, 5000, port++);
    CStreamAnalysis once;
    once.Update(all);

    // A source that grows batch by batch, and a pass over a count fixed when it starts that is extended later.
    CStreamAnalysis batched;
    CMemoryFrameSource growing;
    std::vector<BYTE> scratch;
    for (int i = 0; i < all.GetFrameCount(); ++i) {
        growing.Add(all.GetBytes(i, scratch), all.GetTime(i));
        if (i % 3 == 2 || i + 1 == all.GetFrameCount())
            batched.Update(growing);
    }
    CStreamAnalysis fixedCount;
    fixedCount.Update(all, 40);
    EXPECT_EQ(fixedCount.GetFrameCount(), 40);
    fixedCount.Update(all, all.GetFrameCount() + 10);
    ASSERT_EQ(fixedCount.GetFrameCount(), all.GetFrameCount());
    ASSERT_EQ(batched.GetFrameCount(), all.GetFrameCount());
    ASSERT_EQ(batched.GetStreamCount(StreamProtocol::Tcp), static_cast<int>(std::size(kConversations)));
    for (int i = 0; i < all.GetFrameCount(); ++i) {
        const CTcpFrameAnalysis* a = once.GetTcpAnalysis(i);
        const CTcpFrameAnalysis* b = batched.GetTcpAnalysis(i);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->flags, b->flags) << "frame " << i;
        EXPECT_EQ(a->flags, fixedCount.GetTcpAnalysis(i)->flags) << "frame " << i;
        EXPECT_EQ(a->ackedFrame, b->ackedFrame) << "frame " << i;
        EXPECT_EQ(once.GetStream(i), batched.GetStream(i));
    }
    for (int s = 0; s < once.GetStreamCount(StreamProtocol::Tcp); ++s) {
        const CFollowStream a(once, {StreamProtocol::Tcp, s}, all);
        const CFollowStream b(batched, {StreamProtocol::Tcp, s}, growing);
        EXPECT_EQ(Reassembled(a, kAtoB), Reassembled(b, kAtoB));
        EXPECT_EQ(Reassembled(a, kAtoB), kConversations[s].client);
    }
}
}
