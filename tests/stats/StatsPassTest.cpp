// The statistics pass over a hand-made capture: every table's numbers known by construction, both directions
// of a conversation in one row, wire lengths for a frame cut short, interval edges, the display filter's
// scope, an empty capture, and a pass taken in steps (as a live capture extends it) or cancelled.
#include "StatsCapture.h"

#include "FrameBuilder.h"

#include "stats/StatsPass.h"
#include "stats/StatsReport.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace statscap;

namespace {
// Takes the interval in microseconds; a null filter leaves all eleven frames in scope. The source
// is gone when the pass is returned, so callers read only what the pass has tallied and must not
// expect to extend it from here.
CStatsPass RunPass(std::int64_t intervalUs = 1'000'000, const char* filter = nullptr)
{
    CMemoryFrameSource source;
    Fill(source);
    CStatsOptions options;
    options.intervalUs = intervalUs;
    if (filter) {
        auto compiled = std::make_shared<CDisplayFilter>();
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function
        // returning a pass cannot do. A filter that fails to compile is therefore reported, and
        // the pass still runs.
        EXPECT_TRUE(compiled->Compile(filter));
        options.filter = compiled;
    }
    CStatsPass pass(options);
    pass.Update(source);
    return pass;
}

std::vector<std::string> Column(const CStatsTable& table, std::size_t column)
{
    std::vector<std::string> cells;
    for (const auto& row : table.rows)
        cells.push_back(row[column]);
    return cells;
}

struct Counts {
    unsigned long long frames;
    unsigned long long bytes;
};
// Turns frame indexes into the expected frame count and wire bytes. Of({kTcpAB, kCut}) is {2,
// 260}: 54 header bytes plus 6 of payload, and 200 for the cut frame although only 40 were
// captured. An index given twice would count twice.
Counts Of(std::initializer_list<int> frames)
{
    return {frames.size(), Bytes(frames)};
}
}

TEST(StatsPassTest, HierarchyCountsEachDecodedLayerWithDataForWhatIsNotDecoded)
{
    const CStatsPass pass = RunPass();
    struct Row {
        const char* protocol;
        int depth;
        Counts all;
        Counts end;
    };
    // Rows run depth first, each parent before its children, siblings with more frames first.
    // `all` counts the frames that pass through a node, `end` those whose last layer it is: under
    // the first ip node tcp 4, udp 2 and data 1 make up its 7, so its own `end` is zero. A node
    // stands for a path, not a protocol, which is why udp appears three times.
    const Row expected[] = {
        {"eth", 0, Of({kTcpAB, kTcpBA, kUdpAB, kUdpBA, kArp, kIpv6, kVlan, kCut, kSingle, kRawEther, kGre}), {0, 0}},
        {"ip", 1, Of({kTcpAB, kTcpBA, kUdpAB, kUdpBA, kCut, kSingle, kGre}), {0, 0}},
        {"tcp", 2, Of({kTcpAB, kTcpBA, kCut, kSingle}), Of({kTcpAB, kTcpBA, kCut, kSingle})},
        {"udp", 2, Of({kUdpAB, kUdpBA}), Of({kUdpAB, kUdpBA})},
        {"data", 2, Of({kGre}), Of({kGre})},
        // Equal counts in the order of the protocol words.
        {"arp", 1, Of({kArp}), Of({kArp})},
        {"data", 1, Of({kRawEther}), Of({kRawEther})},
        {"ipv6", 1, Of({kIpv6}), {0, 0}},
        {"udp", 2, Of({kIpv6}), Of({kIpv6})},
        {"vlan", 1, Of({kVlan}), {0, 0}},
        {"ip", 2, Of({kVlan}), {0, 0}},
        {"udp", 3, Of({kVlan}), Of({kVlan})},
    };
    const auto order = HierarchyOrder(pass);
    // Fatal, because the loop indexes `expected` by positions in `order` and would read past its
    // end if the pass had more nodes.
    ASSERT_EQ(order.size(), std::size(expected));
    for (std::size_t i = 0; i < order.size(); ++i) {
        // `order` holds indexes into the hierarchy, not nodes, so the display order is independent
        // of the order in which nodes are stored.
        const CHierarchyNode& node = pass.GetHierarchy()[static_cast<std::size_t>(order[i])];
        SCOPED_TRACE(i);
        EXPECT_STREQ(ProtocolWord(node.protocol), expected[i].protocol);
        EXPECT_EQ(node.depth, expected[i].depth);
        EXPECT_EQ(node.all, (CStatsCounts{expected[i].all.frames, expected[i].all.bytes}));
        EXPECT_EQ(node.end, (CStatsCounts{expected[i].end.frames, expected[i].end.bytes}));
    }
    // The cut frame counts what was on the wire.
    EXPECT_EQ(pass.GetScope(), (CStatsCounts{kCount, Bytes({kTcpAB, kTcpBA, kUdpAB, kUdpBA, kArp, kIpv6, kVlan, kCut,
                                                           kSingle, kRawEther, kGre})}));
    // The expected values above come from Bytes too, so this pins Bytes itself to the wire length
    // of 200 instead of the 40 bytes captured.
    EXPECT_EQ(Bytes({kCut}), static_cast<unsigned long long>(kCutWire));
}

TEST(StatsPassTest, ConversationsMergeBothDirectionsWithTheLowerEndpointAsA)
{
    const CStatsPass pass = RunPass();
    struct Row {
        StatsLevel level;
        const char* a;
        const char* portA;
        const char* b;
        const char* portB;
        Counts ab;
        Counts ba;
        const char* relStart;
        const char* duration;
    };
    // Within a level the rows must stand in the order SortedConversations gives; levels may come
    // in any sequence. Start and duration span both directions: the first UDP row begins with
    // kUdpAB at 1'000'000 us and ends with kVlan at 2'500'000, hence "1.500000". The tagged frame
    // joins the untagged ones there because its addresses and ports are the same.
    const Row expected[] = {
        // Host 2 has the lower address: its frames go from A to B.
        {StatsLevel::Tcp, "10.0.0.1", "80", "192.168.1.10", "49152", Of({kTcpBA}), Of({kTcpAB, kCut}), "0.000000",
         "2.999999"},
        {StatsLevel::Tcp, "172.16.0.1", "1234", "172.16.0.2", "22", Of({kSingle}), {0, 0}, "3.000000", "0.000000"},
        {StatsLevel::Udp, "10.0.0.1", "53", "192.168.1.10", "5000", Of({kUdpBA}), Of({kUdpAB, kVlan}), "1.000000",
         "1.500000"},
        {StatsLevel::Udp, "2001:db8::10", "546", "2001:db8:0:1::1", "547", Of({kIpv6}), {0, 0}, "2.000001",
         "0.000000"},
        {StatsLevel::Ipv4, "10.0.0.1", "", "192.168.1.10", "", Of({kTcpBA, kUdpBA}),
         Of({kTcpAB, kUdpAB, kVlan, kCut, kGre}), "0.000000", "3.999999"},
        {StatsLevel::Ipv4, "172.16.0.1", "", "172.16.0.2", "", Of({kSingle}), {0, 0}, "3.000000", "0.000000"},
        {StatsLevel::Ipv6, "2001:db8::10", "", "2001:db8:0:1::1", "", Of({kIpv6}), {0, 0}, "2.000001", "0.000000"},
        // Every frame but the two from host 2 goes from the higher MAC address to the lower.
        {StatsLevel::Ethernet, "00.1A.2B.3C.4D.5E", "", "00.A0.C9.14.C8.29", "", Of({kTcpBA, kUdpBA}),
         Of({kTcpAB, kUdpAB, kArp, kIpv6, kVlan, kCut, kSingle, kRawEther, kGre}), "0.000000", "3.999999"},
    };
    // Per level, how many expected rows have been compared so far. It gives the next position in
    // that level's sorted order and, after the loop, the number of rows the level should have.
    std::array<std::size_t, kStatsLevelCount> rows{};
    for (const Row& row : expected) {
        SCOPED_TRACE(std::string(LevelWord(row.level)) + " " + row.a + " " + row.b);
        const auto order = SortedConversations(pass, row.level);
        const std::size_t i = rows[static_cast<std::size_t>(row.level)]++;
        ASSERT_LT(i, order.size());
        // A copy, so the checks below do not depend on how long the list returned by
        // GetConversations lives.
        const CConversationStats c = pass.GetConversations(row.level)[static_cast<std::size_t>(order[i])];
        EXPECT_EQ(ConversationCell(c, row.level, kConvAddressA), row.a);
        EXPECT_EQ(ConversationCell(c, row.level, kConvPortA), row.portA);
        EXPECT_EQ(ConversationCell(c, row.level, kConvAddressB), row.b);
        EXPECT_EQ(ConversationCell(c, row.level, kConvPortB), row.portB);
        EXPECT_EQ(c.direction[kStatsAtoB], (CStatsCounts{row.ab.frames, row.ab.bytes}));
        EXPECT_EQ(c.direction[kStatsBtoA], (CStatsCounts{row.ba.frames, row.ba.bytes}));
        EXPECT_EQ(ConversationCell(c, row.level, kConvRelStart), row.relStart);
        EXPECT_EQ(ConversationCell(c, row.level, kConvDuration), row.duration);
    }
    // The loop above looks only at rows it expects; comparing the sizes catches conversations that
    // should not be there.
    for (StatsLevel level : {StatsLevel::Ethernet, StatsLevel::Ipv4, StatsLevel::Ipv6, StatsLevel::Tcp, StatsLevel::Udp})
        EXPECT_EQ(pass.GetConversations(level).size(), rows[static_cast<std::size_t>(level)]) << LevelWord(level);

    // A single frame has no duration: its rates are a dash, not a division by zero; a longer one has rates.
    const auto tcp = pass.GetConversations(StatsLevel::Tcp);
    // Positions 0 and 1 are the two TCP rows checked above: the three-frame conversation first,
    // then the single frame.
    const auto tcpOrder = SortedConversations(pass, StatsLevel::Tcp);
    const CConversationStats& single = tcp[static_cast<std::size_t>(tcpOrder[1])];
    EXPECT_EQ(ConversationCell(single, StatsLevel::Tcp, kConvBitsAB), "\u2014");
    EXPECT_EQ(ConversationCell(single, StatsLevel::Tcp, kConvBitsBA), "\u2014");
    // A to B is kTcpBA alone, 154 bytes, over the conversation's whole 2'999'999 us. 154 * 8 *
    // 1'000'000 / 2'999'999 is about 410.67; adding half the divisor before the integer division
    // gives 411, where plain division would give 410.
    const CConversationStats& pair = tcp[static_cast<std::size_t>(tcpOrder[0])];
    // Whole bits per second, rounded.
    EXPECT_EQ(ConversationCell(pair, StatsLevel::Tcp, kConvBitsAB),
              std::to_string((Bytes({kTcpBA}) * 8 * 1'000'000 + 2'999'999 / 2) / 2'999'999));
}

TEST(StatsPassTest, EndpointsCountWhatEachAddressAndPortSentAndReceived)
{
    const CStatsPass pass = RunPass();
    struct Row {
        StatsLevel level;
        const char* address;
        const char* port;
        Counts tx;
        Counts rx;
    };
    const Row expected[] = {
        {StatsLevel::Ipv4, "10.0.0.1", "", Of({kTcpBA, kUdpBA}), Of({kTcpAB, kUdpAB, kVlan, kCut, kGre})},
        {StatsLevel::Ipv4, "192.168.1.10", "", Of({kTcpAB, kUdpAB, kVlan, kCut, kGre}), Of({kTcpBA, kUdpBA})},
        {StatsLevel::Ipv4, "172.16.0.1", "", Of({kSingle}), {0, 0}},
        {StatsLevel::Ipv4, "172.16.0.2", "", {0, 0}, Of({kSingle})},
        {StatsLevel::Tcp, "10.0.0.1", "80", Of({kTcpBA}), Of({kTcpAB, kCut})},
        {StatsLevel::Tcp, "192.168.1.10", "49152", Of({kTcpAB, kCut}), Of({kTcpBA})},
        {StatsLevel::Tcp, "172.16.0.1", "1234", Of({kSingle}), {0, 0}},
        {StatsLevel::Tcp, "172.16.0.2", "22", {0, 0}, Of({kSingle})},
    };
    std::array<std::size_t, kStatsLevelCount> rows{};
    for (const Row& row : expected) {
        SCOPED_TRACE(std::string(LevelWord(row.level)) + " " + row.address);
        // Kept in a local because `order` holds indexes into this very list and `e` refers to an
        // element of it.
        const auto endpoints = pass.GetEndpoints(row.level);
        const auto order = SortedEndpoints(endpoints);
        const std::size_t i = rows[static_cast<std::size_t>(row.level)]++;
        ASSERT_LT(i, order.size());
        const CEndpointStats& e = endpoints[static_cast<std::size_t>(order[i])];
        EXPECT_EQ(EndpointCell(e, row.level, kEndAddress), row.address);
        EXPECT_EQ(EndpointCell(e, row.level, kEndPort), row.port);
        EXPECT_EQ(e.tx, (CStatsCounts{row.tx.frames, row.tx.bytes}));
        EXPECT_EQ(e.rx, (CStatsCounts{row.rx.frames, row.rx.bytes}));
        // The sum holds because no frame here has the same endpoint at both ends. One that does
        // counts once in `all`, though in both `tx` and `rx`.
        EXPECT_EQ(e.all, (CStatsCounts{row.tx.frames + row.rx.frames, row.tx.bytes + row.rx.bytes}));
    }
    // The rows above are compared one by one, so only the sizes show a surplus endpoint. Ethernet
    // has just two, since the frames that set no MAC addresses use the builder's defaults, which
    // are the same two hosts.
    EXPECT_EQ(pass.GetEndpoints(StatsLevel::Ipv4).size(), 4u);
    EXPECT_EQ(pass.GetEndpoints(StatsLevel::Tcp).size(), 4u);
    EXPECT_EQ(pass.GetEndpoints(StatsLevel::Ethernet).size(), 2u);
}

TEST(StatsPassTest, AFrameOnAnIntervalsEdgeBelongsToTheLaterInterval)
{
    struct Case {
        std::int64_t intervalUs;
        std::vector<unsigned long long> frames;
    };
    // An interval holds the frames from its start up to, but not including, its end, so the index
    // is the time divided by the length, rounded down. With 3'999'999 us the last frame, at
    // exactly that time, opens interval 1 and gives {10, 1}; with 4'000'000 us it stays in
    // interval 0. An interval without frames keeps its place with a zero, as the second one of 0.5
    // s does.
    const Case cases[] = {
        {1'000'000, {2, 2, 4, 3}},
        // 0.5 s: 1.5 s and 2.5 s are edges too.
        {500'000, {2, 0, 1, 1, 2, 2, 2, 1}},
        {4'000'000, {11}},
        {3'999'999, {10, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intervalUs);
        const CStatsPass pass = RunPass(c.intervalUs);
        std::vector<unsigned long long> frames;
        for (const CStatsCounts& interval : pass.GetIntervals())
            frames.push_back(interval.frames);
        EXPECT_EQ(frames, c.frames);
    }
    const CStatsPass pass = RunPass(1'000'000);
    EXPECT_EQ(pass.GetIntervals()[1].bytes, Bytes({kUdpAB, kUdpBA}));
    EXPECT_EQ(pass.GetIntervals()[2].bytes, Bytes({kArp, kIpv6, kVlan, kCut}));
    // First frames are zero-based positions in the capture, which equal the index constants
    // because Fill adds the frames in that order. kSingle and kRawEther share the time 3'000'000;
    // the one earlier in the file is reported.
    EXPECT_EQ(pass.GetIntervalFirstFrames(), (std::vector<int>{kTcpAB, kUdpAB, kArp, kSingle}));
}

TEST(StatsPassTest, AFilterLimitsTheScopeButTimesStayRelativeToTheFirstFrame)
{
    const CStatsPass pass = RunPass(1'000'000, "udp");
    // Frames the filter rejects are still read and counted here; only the scope and the tables
    // leave them out.
    EXPECT_EQ(pass.GetFrameCount(), kCount);
    EXPECT_EQ(pass.GetScope(), (CStatsCounts{4, Bytes({kUdpAB, kUdpBA, kIpv6, kVlan})}));
    // The last matching frame is kVlan at 2.5 s, so the intervals end with number 2 although the
    // capture runs on to 3.999999 s. The leading interval stays, empty, because time zero is the
    // capture's first frame, matching or not.
    ASSERT_EQ(pass.GetIntervals().size(), 3u);
    EXPECT_EQ(pass.GetIntervals()[0].frames, 0u);
    EXPECT_EQ(pass.GetIntervals()[1].frames, 2u);
    EXPECT_EQ(pass.GetIntervals()[2].frames, 2u);
    // -1 marks an interval with no frame in scope; zero would be taken for the first frame.
    EXPECT_EQ(pass.GetIntervalFirstFrames()[0], -1);
    EXPECT_TRUE(pass.GetConversations(StatsLevel::Tcp).empty());
    ASSERT_EQ(pass.GetConversations(StatsLevel::Ethernet).size(), 1u);
    EXPECT_EQ(pass.GetConversations(StatsLevel::Ethernet)[0].Total().frames, 4u);
    EXPECT_EQ(pass.GetConversations(StatsLevel::Ethernet)[0].firstUs, 1'000'000);
}

TEST(StatsPassTest, AnEmptyCaptureHasNoRowsButItsHeaders)
{
    CMemoryFrameSource source;
    CStatsPass pass({nullptr, 1'000'000});
    pass.Update(source);
    EXPECT_EQ(pass.GetScope(), CStatsCounts{});
    EXPECT_FALSE(pass.GetFirstUs());
    for (const char* kind : {"hierarchy", "conv,tcp", "endpoints,eth", "io,1"}) {
        const CStatsTable table = MakeStatsTable(pass, *ParseStatsRequest(kind));
        EXPECT_TRUE(table.rows.empty()) << kind;
        // The first line break is also the last character, so the text is the header line alone.
        EXPECT_EQ(CsvText(table).find('\n'), CsvText(table).size() - 1) << kind;
    }
}

TEST(StatsPassTest, APassInStepsOrResumedAfterCancelEqualsOnePass)
{
    CMemoryFrameSource source;
    Fill(source);
    CStatsPass whole({nullptr, 1'000'000});
    whole.Update(source);

    CStatsPass steps({nullptr, 1'000'000});
    // Set before the first Update, so that call stops before counting a frame. It returns false
    // and leaves the pass at zero, from where the next call can go on once the flag is cleared.
    std::atomic<bool> cancel{true};
    std::atomic<int> done{-1};
    EXPECT_FALSE(steps.Update(source, kCount, &cancel, &done));
    EXPECT_EQ(steps.GetFrameCount(), 0);
    cancel = false;
    // Stopping after three frames separates kUdpAB from its reply kUdpBA, so a later call has to
    // extend a conversation that already has a row instead of adding a second one.
    EXPECT_TRUE(steps.Update(source, 3, &cancel, &done));
    EXPECT_EQ(done.load(), 3);
    steps.Update(source, 7);
    steps.Update(source);
    EXPECT_EQ(steps.GetFrameCount(), kCount);
    for (const char* kind : {"hierarchy", "conv,eth", "conv,ipv4", "conv,ipv6", "conv,tcp", "conv,udp",
                             "endpoints,eth", "endpoints,tcp", "endpoints,udp", "io,1"}) {
        const auto request = *ParseStatsRequest(kind);
        // Comparing the text covers the order of the rows as well as their values.
        EXPECT_EQ(CsvText(MakeStatsTable(steps, request)), CsvText(MakeStatsTable(whole, request))) << kind;
    }
    // Equality alone would also hold if both passes were wrong in the same way, so one result is
    // checked against known numbers. Column 4 is the frame count, after two addresses and two
    // ports.
    EXPECT_EQ(Column(MakeStatsTable(whole, *ParseStatsRequest("conv,tcp")), 4), (std::vector<std::string>{"3", "1"}));
}

TEST(StatsPassTest, ParsesTheKindsAndIntervalsExactly)
{
    struct Case {
        const char* text;
        bool valid;
        StatsKind kind;
        StatsLevel level;
        std::int64_t intervalUs;
    };
    // Intervals are given in seconds and kept in whole microseconds. Seven decimals pass if
    // nothing is lost: 0.0000010 is 1 us, while 0.0000001 is a tenth of one and is refused, as are
    // zero, a sign and an exponent. Kinds without an interval give 0, and kinds without a level
    // give Ethernet.
    const Case cases[] = {
        {"hierarchy", true, StatsKind::Hierarchy, StatsLevel::Ethernet, 0},
        {"conv,ipv6", true, StatsKind::Conversations, StatsLevel::Ipv6, 0},
        {"endpoints,udp", true, StatsKind::Endpoints, StatsLevel::Udp, 0},
        {"io,0.001", true, StatsKind::Io, StatsLevel::Ethernet, 1'000},
        {"io,60", true, StatsKind::Io, StatsLevel::Ethernet, 60'000'000},
        {"io,1.5", true, StatsKind::Io, StatsLevel::Ethernet, 1'500'000},
        {"io,.25", true, StatsKind::Io, StatsLevel::Ethernet, 250'000},
        {"io,0.0000010", true, StatsKind::Io, StatsLevel::Ethernet, 1},
        {"io,0.0000001", false, {}, {}, 0},
        {"io,0", false, {}, {}, 0},
        {"io,", false, {}, {}, 0},
        {"io,-1", false, {}, {}, 0},
        {"io,1e3", false, {}, {}, 0},
        {"conv,ip", false, {}, {}, 0},
        {"conv", false, {}, {}, 0},
        {"endpoints,", false, {}, {}, 0},
        {"protocols", false, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto request = ParseStatsRequest(c.text);
        ASSERT_EQ(request.has_value(), c.valid);
        // For refused texts the remaining fields of the case are only fillers and have nothing to
        // be compared with.
        if (!request)
            continue;
        EXPECT_EQ(request->kind, c.kind);
        EXPECT_EQ(request->level, c.level);
        EXPECT_EQ(request->intervalUs, c.intervalUs);
    }
}

TEST(StatsPassTest, AnEndpointTalkingToItselfCountsEachFrameOnceAsSentAndReceived)
{
    CMemoryFrameSource source;
    // The ports must be equal as well as the addresses; otherwise the UDP level would see two
    // endpoints. Ethernet is not checked below because the default MAC addresses differ.
    const auto frame = FrameBuilder::Udp().withIps({10, 0, 0, 5}, {10, 0, 0, 5}).withPorts(7, 7).build();
    source.Add(frame);
    source.Add(frame, {0, 1000});
    CStatsPass pass;
    pass.Update(source);
    const auto size = static_cast<unsigned long long>(frame.size());
    for (StatsLevel level : {StatsLevel::Ipv4, StatsLevel::Udp}) {
        SCOPED_TRACE(LevelWord(level));
        ASSERT_EQ(pass.GetConversations(level).size(), 1u);
        EXPECT_EQ(pass.GetConversations(level)[0].Total(), (CStatsCounts{2, 2 * size}));
        const auto endpoints = pass.GetEndpoints(level);
        ASSERT_EQ(endpoints.size(), 1u);
        // Two frames, not four: adding up `tx` and `rx` would count each frame twice.
        EXPECT_EQ(endpoints[0].all, (CStatsCounts{2, 2 * size}));
        EXPECT_EQ(endpoints[0].tx, (CStatsCounts{2, 2 * size}));
        EXPECT_EQ(endpoints[0].rx, (CStatsCounts{2, 2 * size}));
    }
}

// Thousands of conversations over IPv4 and IPv6, in random directions and times out of order: the tables
// grow many times over, and each row must still hold what a plain map of the frames' own fields holds.
TEST(StatsPassTest, ManyConversationsCountAsAPlainMapOfTheirFramesDoes)
{
    struct Sums {
        CStatsCounts ab, ba;
        // The extremes make the first frame set both times, whatever its value; relative times can
        // be negative in this test.
        std::int64_t firstUs = INT64_MAX, lastUs = INT64_MIN;
        int firstFrame = -1;
    };
    struct End {
        CStatsCounts all, tx, rx;
    };
    using Pair = std::pair<CEndpoint, CEndpoint>;
    std::array<std::map<Pair, Sums>, kStatsLevelCount> conversations;
    std::array<std::map<CEndpoint, End>, kStatsLevelCount> endpoints;
    // The reference tally, kept independently of the pass: for one level it adds a frame to its
    // conversation and to both endpoints. `us` is relative to the first frame.
    const auto count = [&](StatsLevel level, CEndpoint src, CEndpoint dst, int position, std::int64_t us, int size) {
        // The lower endpoint is side A, so a frame whose destination is lower travels from B to A.
        // The key is put in the same order, which brings both directions to one entry.
        const bool fromB = dst < src;
        Sums& sums = conversations[static_cast<std::size_t>(level)][fromB ? Pair{dst, src} : Pair{src, dst}];
        CStatsCounts& way = fromB ? sums.ba : sums.ab;
        way.Add(size);
        sums.firstUs = std::min(sums.firstUs, us);
        sums.lastUs = std::max(sums.lastUs, us);
        // The first frame is the one with the lowest position, not the earliest time; with times
        // out of order these can be different frames.
        if (sums.firstFrame < 0)
            sums.firstFrame = position;
        auto& ends = endpoints[static_cast<std::size_t>(level)];
        ends[src].tx.Add(size);
        ends[src].all.Add(size);
        ends[dst].rx.Add(size);
        // When source and destination are the same, the line for the source has already counted
        // the frame in `all`.
        if (!(src == dst))
            ends[dst].all.Add(size);
    };

    // A fixed seed gives the same frames on each run. The draws stand in separate statements or in
    // braced lists, which are evaluated left to right; as plain function arguments their order
    // could differ between compilers.
    std::mt19937 random(7);
    const auto pick = [&random](unsigned n) { return static_cast<BYTE>(random() % n); };
    CMemoryFrameSource source;
    constexpr int kFrames = 30'000;
    std::int64_t firstUs = 0;
    for (int position = 0; position < kFrames; ++position) {
        const bool tcp = random() % 2;
        const bool v6 = random() % 5 == 0;
        const FrameBuilder::Mac macs[2] = {{2, 0, 0, 0, pick(2), pick(200)}, {2, 0, 0, 0, pick(2), pick(200)}};
        const WORD ports[2] = {static_cast<WORD>(1000 + pick(30)), static_cast<WORD>(pick(2) ? 53 : 443)};
        // The address has room for 16 bytes of IPv6. IPv4 fills the first 4 and a MAC address the
        // first 6; the rest keep their initial value, which the keys of the pass must match.
        CEndpoint ip[2];
        auto frame = tcp ? FrameBuilder::Tcp() : FrameBuilder::Udp();
        if (v6) {
            FrameBuilder::Ip6 a{0x20, 0x01, 0x0d, 0xb8};
            FrameBuilder::Ip6 b = a;
            a[15] = pick(60);
            // Puts the two IPv6 addresses in different ranges, so they never coincide; IPv4 and
            // MAC pairs can.
            b[14] = 1;
            b[15] = pick(60);
            frame.overIpv6().withIpv6s(a, b);
            std::copy(a.begin(), a.end(), ip[0].address.begin());
            std::copy(b.begin(), b.end(), ip[1].address.begin());
        } else {
            const FrameBuilder::Ip a{10, 0, pick(4), pick(250)};
            const FrameBuilder::Ip b{10, 0, pick(4), pick(250)};
            frame.withIps(a, b);
            std::copy(a.begin(), a.end(), ip[0].address.begin());
            std::copy(b.begin(), b.end(), ip[1].address.begin());
        }
        const auto bytes = frame.withMacs(macs[1], macs[0]).withPorts(ports[0], ports[1]).withPayload(pick(100)).build();
        const std::int64_t us = 1'000'000 + static_cast<std::int64_t>(random() % 5'000'000);
        source.Add(bytes, {us / 1'000'000, static_cast<std::int32_t>(us % 1'000'000 * 1000)});
        const int size = static_cast<int>(bytes.size());
        if (position == 0)
            firstUs = us;
        // Times are drawn from 1'000'000 to 5'999'999 us, so a later frame can lie before the
        // first one, by up to 4'999'999 us.
        const std::int64_t rel = us - firstUs;
        CEndpoint mac[2];
        std::copy(macs[0].begin(), macs[0].end(), mac[0].address.begin());
        std::copy(macs[1].begin(), macs[1].end(), mac[1].address.begin());
        count(StatsLevel::Ethernet, mac[0], mac[1], position, rel, size);
        count(v6 ? StatsLevel::Ipv6 : StatsLevel::Ipv4, ip[0], ip[1], position, rel, size);
        // Set only after the IP level has been counted: with ports in the key, each port pair
        // would become an IP conversation of its own.
        ip[0].port = ports[0];
        ip[1].port = ports[1];
        count(tcp ? StatsLevel::Tcp : StatsLevel::Udp, ip[0], ip[1], position, rel, size);
    }

    CStatsPass pass;
    pass.Update(source);
    for (int l = 0; l < kStatsLevelCount; ++l) {
        const auto level = static_cast<StatsLevel>(l);
        SCOPED_TRACE(LevelWord(level));
        std::map<Pair, Sums> seen;
        for (const CConversationStats& c : pass.GetConversations(level))
            seen[{c.key.low, c.key.high}] = {c.direction[kStatsAtoB], c.direction[kStatsBtoA], c.firstUs, c.lastUs,
                                             c.firstFrame};
        ASSERT_EQ(seen.size(), conversations[static_cast<std::size_t>(l)].size());
        // Guards the test data itself: with few conversations the tables would not have to grow,
        // and the comparison would prove little.
        ASSERT_GT(seen.size(), 300u);
        for (const auto& [pair, want] : conversations[static_cast<std::size_t>(l)]) {
            // A conversation the pass lacks yields a default entry here, with zero counts and
            // first frame -1, which fails the checks below.
            const Sums& got = seen[pair];
            EXPECT_EQ(got.ab, want.ab);
            EXPECT_EQ(got.ba, want.ba);
            EXPECT_EQ(got.firstUs, want.firstUs);
            EXPECT_EQ(got.lastUs, want.lastUs);
            EXPECT_EQ(got.firstFrame, want.firstFrame);
        }
        std::map<CEndpoint, End> ends;
        for (const CEndpointStats& e : pass.GetEndpoints(level))
            ends[e.endpoint] = {e.all, e.tx, e.rx};
        ASSERT_EQ(ends.size(), endpoints[static_cast<std::size_t>(l)].size());
        for (const auto& [endpoint, want] : endpoints[static_cast<std::size_t>(l)]) {
            EXPECT_EQ(ends[endpoint].all, want.all);
            EXPECT_EQ(ends[endpoint].tx, want.tx);
            EXPECT_EQ(ends[endpoint].rx, want.rx);
        }
    }
}
