// The I/O graph's numbers over the hand-made capture: interval edges per line, a line's filter selecting
// exactly its frames within the scope, the CSV's columns, an empty capture, and the reduction of many
// intervals to a minimum and a maximum per pixel column.
#include "StatsCapture.h"

#include "stats/IoGraph.h"

#include <gtest/gtest.h>

using namespace statscap;

namespace {
std::shared_ptr<const CDisplayFilter> Filter(const char* expression)
{
    auto filter = std::make_shared<CDisplayFilter>();
    if (*expression) {
        EXPECT_TRUE(filter->Compile(expression)) << expression;
    }
    return filter;
}

CIoGraphPass Graph(std::int64_t intervalUs, std::vector<const char*> lines, const char* scope = "")
{
    CMemoryFrameSource source;
    Fill(source);
    CIoGraphOptions options;
    options.intervalUs = intervalUs;
    if (*scope)
        options.scope = Filter(scope);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i])
            options.lines[i] = Filter(lines[i]);
    CIoGraphPass pass(options);
    pass.Update(source);
    return pass;
}

std::vector<std::uint64_t> FrameCounts(const CIoGraphPass& pass, int line)
{
    std::vector<std::uint64_t> frames;
    for (const CStatsCounts& counts : pass.GetCounts(line))
        frames.push_back(counts.frames);
    return frames;
}
}

TEST(IoGraphTest, AFrameOnAnIntervalsEdgeCountsInTheLaterOneOnEveryLine)
{
    // Frames at 0, 0.001 | 1.0 | 1.5 | 2.0, 2.000001 | 2.5, 2.999999 | 3.0, 3.0 | 3.999999 s.
    const struct {
        std::int64_t intervalUs;
        const char* line;
        std::vector<std::uint64_t> frames;
    } cases[] = {
        {1'000'000, "", {2, 2, 4, 3}},
        {1'000'000, "udp", {0, 2, 2, 0}},
        {500'000, "", {2, 0, 1, 1, 2, 2, 2, 1}},
        {500'000, "tcp", {2, 0, 0, 0, 0, 1, 1, 0}},
        {1'000, "", [] {
             std::vector<std::uint64_t> v(4000);
             for (long long us : {0, 1'000, 1'000'000, 1'500'000, 2'000'000, 2'000'001, 2'500'000, 2'999'999,
                                  3'000'000, 3'000'000, 3'999'999})
                 ++v[static_cast<std::size_t>(us / 1'000)];
             return v;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.intervalUs << " us, " << c.line);
        // The line on its own and as the third of three: its counts do not depend on the others.
        const CIoGraphPass alone = Graph(c.intervalUs, {c.line});
        const CIoGraphPass third = Graph(c.intervalUs, {"", nullptr, c.line});
        EXPECT_EQ(FrameCounts(alone, 0), c.frames);
        EXPECT_EQ(FrameCounts(third, 2), c.frames);
        EXPECT_TRUE(third.GetCounts(1).empty());
        EXPECT_EQ(third.GetIntervalCount(), static_cast<std::int64_t>(c.frames.size()));
    }
}

TEST(IoGraphTest, ALineCountsExactlyTheFramesItsFilterMatchesWithinTheScope)
{
    const CIoGraphPass pass = Graph(1'000'000, {"", "tcp", "udp"}, "ip");
    // IPv4 only: the IPv6, ARP and raw frames are out of scope; the tagged frame and GRE are IPv4.
    EXPECT_EQ(FrameCounts(pass, 0), (std::vector<std::uint64_t>{2, 2, 2, 2}));
    EXPECT_EQ(FrameCounts(pass, 1), (std::vector<std::uint64_t>{2, 0, 1, 1}));
    EXPECT_EQ(FrameCounts(pass, 2), (std::vector<std::uint64_t>{0, 2, 1, 0}));
    // Bytes are wire lengths: the cut frame counts what was on the wire.
    EXPECT_EQ(pass.GetCounts(1)[2].bytes, static_cast<std::uint64_t>(kCutWire));
    EXPECT_EQ(pass.GetCounts(2)[1].bytes, Bytes({kUdpAB, kUdpBA}));
    // Each interval's first frame is the line's own.
    EXPECT_EQ(pass.GetFirstFrames(1), (std::vector<int>{kTcpAB, -1, kCut, kSingle}));
    EXPECT_EQ(pass.GetFirstFrames(2), (std::vector<int>{-1, kUdpAB, kVlan, -1}));
}

TEST(IoGraphTest, CsvHasAColumnPerLineThatIsOnInTheUnitShown)
{
    const CIoGraphPass pass = Graph(1'000'000, {"", nullptr, "udp"});
    const std::array<std::string, kIoGraphLines> names{"all", "off", "udp", "", ""};
    EXPECT_EQ(IoGraphCsv(pass, IoGraphUnit::Frames, names),
              "start,all,udp\n0.000000,2,0\n1.000000,2,2\n2.000000,4,2\n3.000000,3,0\n");
    const std::string bits = IoGraphCsv(Graph(10'000'000, {"udp"}), IoGraphUnit::Bits, names);
    char expected[64];
    std::snprintf(expected, sizeof expected, "start,all\n0.000000,%.3f\n",
                  static_cast<double>(Bytes({kUdpAB, kUdpBA, kIpv6, kVlan})) * 8 / 10);
    EXPECT_EQ(bits, expected);
}

TEST(IoGraphTest, AnEmptyCaptureHasNoIntervals)
{
    CMemoryFrameSource empty;
    CIoGraphOptions options;
    options.lines[0] = Filter("");
    CIoGraphPass pass(options);
    pass.Update(empty);
    EXPECT_EQ(pass.GetIntervalCount(), 0);
    EXPECT_TRUE(pass.GetCounts(0).empty());
    EXPECT_EQ(IoGraphCsv(pass, IoGraphUnit::Bytes, {"all"}), "start,all\n");
    EXPECT_TRUE(IoGraphPoints(IoGraphValues(pass, 0, IoGraphUnit::Frames), 0, 800).empty());
}

TEST(IoGraphTest, ManyIntervalsDrawAsTheMinimumAndMaximumOfEachPixelColumn)
{
    const struct {
        std::vector<double> values;
        std::int64_t first;
        int columns;
        std::vector<CIoGraphPoint> points;
    } cases[] = {
        // No more values than columns: every value as it is.
        {{3, 0, 5}, 10, 3, {{10, 3}, {11, 0}, {12, 5}}},
        {{3, 0, 5}, 0, 8, {{0, 3}, {1, 0}, {2, 5}}},
        // Two columns of three: each column's extremes in the order they come, at its first index.
        {{1, 9, 4, 7, 2, 0}, 0, 2, {{0, 1}, {0, 9}, {3, 7}, {3, 0}}},
        // Five over two: the columns take two and three; a flat column is one point.
        {{4, 4, 1, 6, 1}, 100, 2, {{100, 4}, {102, 1}, {102, 6}}},
        // A spike anywhere in a column shows.
        {{0, 0, 0, 0, 0, 0, 0, 50, 0}, 0, 3, {{0, 0}, {3, 0}, {6, 0}, {6, 50}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.values.size() << " values over " << c.columns);
        EXPECT_EQ(IoGraphPoints(c.values, c.first, c.columns), c.points);
    }
    // However many intervals, at most two points per column.
    const std::vector<double> many(1'000'000, 1.0);
    EXPECT_LE(IoGraphPoints(many, 0, 640).size(), 2u * 640);
}
