// The text forms of a followed stream, and paging through them.
#include "Conversation.h"

#include "streams/FollowText.h"

#include <gtest/gtest.h>

using namespace conv;

namespace {
// Keeps a conversation's frames, their analysis and the followed stream together. The stream is
// declared last, so it is destroyed before the analysis and the source it was built from.
struct Followed {
    CMemoryFrameSource source;
    CStreamAnalysis analysis;
    std::unique_ptr<CFollowStream> stream;

    explicit Followed(const std::vector<Segment>& segments)
    {
        AddTcp(source, segments);
        // The stream is asked for by number, so the frames have to be numbered before it is built.
        // The segments share one pair of ports and none reopens the conversation, so that number
        // is 0.
        analysis.Update(source);
        stream = std::make_unique<CFollowStream>(analysis, CStreamId{StreamProtocol::Tcp, 0}, source);
    }
};

// Side A sends a line with a tab, CR LF, a control byte and a lone CR; side B answers, loses 3 bytes and ends.
const std::vector<Segment> kSmall = {
    {0, S, 0, 0, ""},
    {1, SA, 0, 1, ""},
    {0, PA, 1, 1, std::string("ab\tc\r\n\x01z\r", 9)},
    {1, PA, 1, 10, "OK\n"},
    {1, PA, 7, 10, "end"},
};

// Collects a whole text by asking for `pageLines` lines at a time. Nothing here moves the cursor
// but Lines(), so the loop relies on each call leaving it after the lines it returned.
std::vector<CFollowLine> AllLines(const CFollowText& text, int pageLines)
{
    std::vector<CFollowLine> all;
    CFollowCursor cursor;
    while (!text.AtEnd(cursor)) {
        auto page = text.Lines(cursor, pageLines);
        // EXPECT records a failure and goes on; the break is what keeps an empty page before the
        // end from looping for ever.
        EXPECT_FALSE(page.empty());
        if (page.empty())
            break;
        all.insert(all.end(), page.begin(), page.end());
    }
    return all;
}

TEST(FollowTextTest, EachFormatWritesTheChunksAndGaps)
{
    struct Line {
        std::string text;
        int direction;
        bool gap;
    };
    struct FormatCase {
        FollowFormat format;
        std::vector<Line> lines;
    };
    // In kSmall side B's "OK\n" takes sequence numbers 1 to 3 and "end" starts at 7, so 4 to 6 are
    // the 3 missing bytes. The hex dump counts offsets per side and includes the gap, which puts
    // "end" at 6. The C arrays are numbered per side and a gap takes no number, so peer1_1 follows
    // peer1_0. Their packet numbers are the frame's index plus one.
    const FormatCase cases[] = {
        {FollowFormat::Ascii,
         {{"ab\tc", kAtoB, false},
          {".z.", kAtoB, false},
          {"OK", kBtoA, false},
          {"[3 bytes missing]", kBtoA, true},
          {"end", kBtoA, false}}},
        {FollowFormat::HexDump,
         {{"00000000  61 62 09 63 0d 0a 01 7a  0d                       ab.c...z.", kAtoB, false},
          {"00000000  4f 4b 0a                                          OK.", kBtoA, false},
          {"[3 bytes missing]", kBtoA, true},
          {"00000006  65 6e 64                                          end", kBtoA, false}}},
        {FollowFormat::CArrays,
         {{"char peer0_0[] = { /* Packet 3 */", kAtoB, false},
          {"0x61, 0x62, 0x09, 0x63, 0x0d, 0x0a, 0x01, 0x7a,", kAtoB, false},
          {"0x0d };", kAtoB, false},
          {"char peer1_0[] = { /* Packet 4 */", kBtoA, false},
          {"0x4f, 0x4b, 0x0a };", kBtoA, false},
          {"/* [3 bytes missing] */", kBtoA, true},
          {"char peer1_1[] = { /* Packet 5 */", kBtoA, false},
          {"0x65, 0x6e, 0x64 };", kBtoA, false}}},
        {FollowFormat::Raw,
         {{"616209630d0a017a0d", kAtoB, false},
          {"4f4b0a", kBtoA, false},
          {"[3 bytes missing]", kBtoA, true},
          {"656e64", kBtoA, false}}},
    };
    const Followed followed(kSmall);
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        const auto lines = AllLines(CFollowText(*followed.stream, c.format), 100);
        // A differing count ends the test here, before the loop could index past the shorter list.
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.lines[i].text) << i;
            EXPECT_EQ(lines[i].direction, c.lines[i].direction) << i;
            EXPECT_EQ(lines[i].gap, c.lines[i].gap) << i;
        }
    }
}

TEST(FollowTextTest, OneSideShowsOnlyItsChunks)
{
    const Followed followed(kSmall);
    const auto b = AllLines(CFollowText(*followed.stream, FollowFormat::Ascii, FollowSides::BtoA), 100);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].text, "OK");
    EXPECT_EQ(b[2].text, "end");
    const auto a = AllLines(CFollowText(*followed.stream, FollowFormat::Raw, FollowSides::AtoB), 100);
    ASSERT_EQ(a.size(), 1u);
    // A line's frame is the index in the source: the two handshake frames are 0 and 1, the data is
    // 2.
    EXPECT_EQ(a[0].frame, 2);
}

// A long run of one side is one chunk over several frames; pages of any size give the same lines, long lines
// wrap, and a newline (here CR LF) right after a full line ends that line without an empty one.
TEST(FollowTextTest, PagesOfAnySizeGiveTheSameLines)
{
    const std::string wide(CFollowText::kAsciiLineWidth, 'x');
    // The first payload is 256 + 2 + 700 = 958 bytes, so the second starts at sequence number 959
    // and leaves no gap.
    std::string first = wide + "\r\n" + std::string(700, 'y');
    std::string second(900, 'z');
    second[100] = '\n';
    const Followed followed({{0, S, 0, 0, ""}, {1, SA, 0, 1, ""},
                             {0, PA, 1, 1, first},
                             {0, PA, static_cast<DWORD>(1 + first.size()), 1, second}});
    ASSERT_EQ(followed.stream->GetChunks().size(), 1u);

    for (FollowFormat format : {FollowFormat::Ascii, FollowFormat::HexDump, FollowFormat::CArrays, FollowFormat::Raw}) {
        SCOPED_TRACE(static_cast<int>(format));
        const CFollowText text(*followed.stream, format);
        const auto whole = AllLines(text, 100000);
        // Small pages make the cursor stop inside the chunk, between the pieces of a wrapped line
        // and around the frame boundary, where resuming could lose or repeat bytes.
        for (int page : {1, 2, 7}) {
            const auto paged = AllLines(text, page);
            ASSERT_EQ(paged.size(), whole.size());
            for (std::size_t i = 0; i < whole.size(); ++i)
                EXPECT_EQ(paged[i].text, whole[i].text) << page << ": " << i;
        }
    }
    const auto ascii = AllLines(CFollowText(*followed.stream, FollowFormat::Ascii), 100000);
    std::string joined;
    // The mark after each line makes the breaks visible, so an empty line would show as two marks
    // in a row. The last 188 y share a line with the first 68 z because wrapping ignores where a
    // frame ends.
    for (const auto& line : ascii) {
        EXPECT_LE(line.text.size(), static_cast<std::size_t>(CFollowText::kAsciiLineWidth));
        joined += line.text + "|";
    }
    // 256 x, then 700 y in lines of 256, then 100 z, the other 799 z.
    EXPECT_EQ(joined, wide + "|" + std::string(256, 'y') + "|" + std::string(256, 'y') + "|" + std::string(188, 'y')
                  + std::string(68, 'z') + "|" + std::string(32, 'z') + "|" + std::string(256, 'z') + "|"
                  + std::string(256, 'z') + "|" + std::string(256, 'z') + "|" + std::string(31, 'z') + "|");
}
}
