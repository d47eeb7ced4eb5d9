// Display filter expressions against a handful of hand-made frames: every field, every operator, absent
// fields, a truncated frame, and the two-place fields with == and !=; then IPv6, ICMPv6 and tagged frames.
#include "FrameBuilder.h"
#include "app/PacketObj.h"
#include "filter/DisplayFilter.h"
#include "streams/StreamAnalysis.h"

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {
struct Sample {
    std::string name;
    std::vector<BYTE> bytes;
    int wireLength;
};

std::vector<BYTE> cut(std::vector<BYTE> frame, std::size_t n)
{
    frame.resize(n);
    return frame;
}

Sample sample(std::string name, std::vector<BYTE> bytes)
{
    const int length = static_cast<int>(bytes.size());
    return {std::move(name), std::move(bytes), length};
}

// Numbered 1, 2, ... in this order.
const std::vector<Sample>& Samples()
{
    static const std::vector<Sample> samples = [] {
        const auto tcp = FrameBuilder::Tcp().withTcpFlags(0x39).withPayload(4).build(); // FIN PSH ACK URG
        const auto syn = FrameBuilder::Tcp()
                             .withIps({10, 0, 0, 1}, {10, 0, 0, 2})
                             .withPorts(1025, 443)
                             .withTcpFlags(0x02)
                             .withIpOptions(4)
                             .withTcpOptions(4)
                             .build();
        const auto udp = FrameBuilder::Udp().withPorts(53, 5353).withTtl(1).withTos(0x10).withPayload(10).build();
        const auto icmp = FrameBuilder::Icmp().withIcmp(0, 3).withFragment(0x2002).build(); // MF, offset 2 x 8
        const auto arp = FrameBuilder::Arp()
                             .withArpOperation(2)
                             .withMacs({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x02, 0, 0, 0, 0, 0x01})
                             .build();
        // IPv6 with no upper layer: none of the IPv4, TCP or UDP fields is there.
        const auto ipv6 = FrameBuilder::OtherIp(59).overIpv6().withPayload(2).build();
        // TCP cut after its source port: the destination port and everything after it are absent.
        const auto full = FrameBuilder::Tcp().build();
        std::vector<Sample> list = {
            {"tcp", tcp, static_cast<int>(tcp.size())},   {"syn", syn, static_cast<int>(syn.size())},
            {"udp", udp, static_cast<int>(udp.size())},   {"icmp", icmp, static_cast<int>(icmp.size())},
            {"arp", arp, static_cast<int>(arp.size())},   {"ipv6", ipv6, static_cast<int>(ipv6.size())},
            {"cut", cut(full, 36), static_cast<int>(full.size())},
        };
        return list;
    }();
    return samples;
}

// IPv6 with each upper layer and an extension chain, and tags over IPv4, ARP and IPv6 (stacked too).
const std::vector<Sample>& Ipv6AndTaggedSamples()
{
    using Ip6 = FrameBuilder::Ip6;
    static const std::vector<Sample> samples = {
        // TCP SYN 1025 -> 443 from 2001:db8::10 to 2001:db8:0:1::1, hop limit 7.
        sample("v6tcp", FrameBuilder::Tcp().overIpv6().withPorts(1025, 443).withTcpFlags(0x02).withTtl(7).build()),
        // UDP 53 -> 5353 from ::ffff:192.0.2.1 to fe80::1.
        sample("v6udp", FrameBuilder::Ipv6()
                            .withIpv6s(Ip6{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 192, 0, 2, 1},
                                       Ip6{0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})
                            .withPorts(53, 5353)
                            .withPayload(3)
                            .build()),
        // Neighbour solicitation, code 0.
        sample("v6icmp", FrameBuilder::Icmp().overIpv6().withIcmp(135, 0).build()),
        // TCP 49152 -> 80 with 6 payload bytes behind hop-by-hop and destination options headers.
        sample("v6ext", FrameBuilder::Tcp().overIpv6().withExtensionHeader(0).withExtensionHeader(60, 16).withPayload(6).build()),
        // IPv4 TCP 49152 -> 80 in an 802.1Q tag of priority 5, VLAN 100.
        sample("vlan4", FrameBuilder::Tcp().withTag(0x8100, 0xA064).build()),
        // ARP in VLAN 200.
        sample("vlanarp", FrameBuilder::Arp().withTag(0x8100, 200).build()),
        // IPv6 TCP 49152 -> 80 with 5 payload bytes in an 802.1ad tag of VLAN 7 around an 802.1Q tag of
        // priority 1, VLAN 100.
        sample("qinq6", FrameBuilder::Tcp().overIpv6().withTag(0x88A8, 7).withTag(0x8100, 0x2064).withPayload(5).build()),
        // IPv4 ICMP, for contrast with ICMPv6.
        sample("v4icmp", FrameBuilder::Icmp().build()),
    };
    return samples;
}

// The names of the samples the expression matches, in order, blank-separated.
std::string Matching(const CDisplayFilter& filter, const std::vector<Sample>& samples = Samples())
{
    std::string names;
    int number = 0;
    for (const Sample& s : samples) {
        ++number;
        if (filter.Matches(s.bytes.data(), static_cast<int>(s.bytes.size()), number, s.wireLength))
            names += (names.empty() ? "" : " ") + s.name;
    }
    return names;
}

// The same with the samples' stream analysis, which the stream fields read.
std::string MatchingWithAnalysis(const CDisplayFilter& filter)
{
    CMemoryFrameSource source;
    for (const Sample& s : Samples())
        source.Add(s.bytes);
    CStreamAnalysis analysis;
    analysis.Update(source);
    std::string names;
    int position = 0;
    for (const Sample& s : Samples()) {
        CFilterFrame frame(s.bytes.data(), static_cast<int>(s.bytes.size()), position + 1, s.wireLength);
        frame.SetStreamAnalysis(&analysis, position++);
        if (filter.Matches(frame))
            names += (names.empty() ? "" : " ") + s.name;
    }
    return names;
}

const char* const kAll = "tcp syn udp icmp arp ipv6 cut";
const char* const kIp = "tcp syn udp icmp cut";

// An expression and the names of the samples it matches.
struct Selection {
    const char* expression;
    std::string expected;
};

void ExpectSelections(std::span<const Selection> cases, const std::vector<Sample>& samples)
{
    for (const Selection& c : cases) {
        CDisplayFilter filter;
        CFilterError error;
        ASSERT_TRUE(filter.Compile(c.expression, &error)) << c.expression << ": " << error.message;
        EXPECT_EQ(Matching(filter, samples), c.expected) << c.expression;
    }
}

// An expression that matches `frame` once its first `needs` bytes are captured, and not before.
struct Need {
    const char* expression;
    std::size_t needs;
};

void ExpectNeeds(const std::vector<BYTE>& frame, std::span<const Need> cases)
{
    for (const Need& c : cases) {
        CDisplayFilter filter;
        ASSERT_TRUE(filter.Compile(c.expression)) << c.expression;
        for (std::size_t n = 0; n <= frame.size(); ++n) {
            const auto part = cut(frame, n);
            EXPECT_EQ(filter.Matches(part.data(), static_cast<int>(n), 1, static_cast<int>(frame.size())),
                      n >= c.needs)
                << c.expression << " with " << n << " bytes";
        }
    }
}
}

TEST(DisplayFilterTest, ExpressionsSelectTheirFrames)
{
    const Selection cases[] = {
        // Protocol words, and a field alone: present or not.
        {"frame", kAll}, {"eth", kAll}, {"ip", kIp}, {"tcp", "tcp syn cut"}, {"udp", "udp"}, {"icmp", "icmp"},
        {"arp", "arp"}, {"tcp.dstport", "tcp syn"},
        // frame.*
        {"frame.number == 3", "udp"}, {"frame.number >= 6", "ipv6 cut"}, {"frame.cap_len == 36", "cut"},
        {"frame.len == 54", "cut"},
        // eth.*, MACs in the three spellings
        {"eth.type == 0x0806", "arp"}, {"eth.type == 34525", "ipv6"}, {"eth.src == 02-00-00-00-00-01", "arp"},
        {"eth.dst == 00:1a:2b:3c:4d:5e", "tcp syn udp icmp ipv6 cut"}, {"eth.addr == ff.ff.ff.ff.ff.ff", "arp"},
        {"eth.addr == 02:00:00:00:00:01", "arp"}, {"eth.addr != 02:00:00:00:00:01", "tcp syn udp icmp ipv6 cut"},
        // arp.*
        {"arp.opcode == 2", "arp"}, {"arp.opcode == 1", ""}, {"arp.src.ip == 192.168.1.10", "arp"},
        {"arp.dst.ip == 10.0.0.0/8", "arp"}, {"arp.src.mac == 02:00:00:00:00:01", "arp"},
        {"arp.dst.mac == ff:ff:ff:ff:ff:ff", "arp"},
        // ip.*, the two-place ip.addr with == and != (neither place is X)
        {"ip.src == 192.168.1.10", "tcp udp icmp cut"}, {"ip.dst == 10.0.0.0/24", kIp},
        {"ip.addr == 10.0.0.2", "syn"}, {"ip.addr == 10.0.0.1", kIp}, {"ip.addr != 10.0.0.1", ""},
        {"ip.addr != 192.168.1.10", "syn"}, {"not ip.addr == 192.168.1.10", "syn arp ipv6"},
        {"ip.src != 10.0.0.0/8", "tcp udp icmp cut"}, {"ip.proto == 17", "udp"}, {"ip.ttl < 2", "udp"},
        {"ip.id == 0x1234", kIp}, {"ip.len == 44", "tcp"}, {"ip.hdr_len == 24", "syn"},
        {"ip.flags.df == 1", "tcp syn udp cut"}, {"ip.flags.mf == 1", "icmp"}, {"ip.frag_offset == 16", "icmp"},
        {"ip.tos == 0x10", "udp"},
        // tcp.*, the two-place tcp.port; the cut frame has its source port only
        {"tcp.srcport == 49152", "tcp cut"}, {"tcp.dstport == 80", "tcp"}, {"tcp.port == 443", "syn"},
        {"tcp.port != 80", "syn cut"}, {"tcp.seq == 0x01020304", "tcp syn"}, {"tcp.ack == 168496141", "tcp syn"},
        {"tcp.hdr_len == 24", "syn"}, {"tcp.window == 64240", "tcp syn"}, {"tcp.flags.syn == 1", "syn"},
        {"tcp.flags.ack == 1", "tcp"}, {"tcp.flags.fin == 1", "tcp"}, {"tcp.flags.psh == 1", "tcp"},
        {"tcp.flags.urg == 1", "tcp"}, {"tcp.flags.rst == 0", "tcp syn"}, {"tcp.len == 4", "tcp"},
        {"tcp.len == 0", "syn"},
        // udp.*, icmp.*
        {"udp.srcport == 53", "udp"}, {"udp.port == 5353", "udp"}, {"udp.dstport > 5000", "udp"},
        {"udp.length == 18", "udp"}, {"icmp.type == 0", "icmp"}, {"icmp.code == 3", "icmp"},
        // Every comparison operator on one field.
        {"tcp.srcport < 1026", "syn"}, {"tcp.srcport <= 1025", "syn"}, {"tcp.srcport > 1025", "tcp cut"},
        {"tcp.srcport >= 49152", "tcp cut"}, {"tcp.srcport != 1025", "tcp cut"},
        // Sets, contains, logic.
        {"tcp.port in {80 443 8080}", "tcp syn"}, {"ip.src in {10.0.0.1 192.168.1.10}", kIp},
        {"frame contains \"abcd\"", "tcp udp"}, {"frame contains 61:62:63", "tcp udp"},
        {"udp contains \"hij\"", "udp"}, {"tcp contains \"j\"", ""}, {"frame contains \"\\x12\\x34\"", kIp},
        {"tcp and not tcp.flags.syn == 1", "tcp cut"}, {"udp or arp", "udp arp"}, {"(udp || arp) && !arp", "udp"},
        {"!tcp", "udp icmp arp ipv6"}, {"not (tcp or udp) and ip", "icmp"}, {"icmp or udp and arp", "icmp"},
    };
    ExpectSelections(cases, Samples());
}

TEST(DisplayFilterTest, EveryFieldOfTheTableCompilesAndReadsItsSample)
{
    // Each field is present in at least one sample of either set, and absent in the ones without its protocol
    // (the IPv6 sample has no upper layer). The analysis flags and the ACK's round trip are present only where
    // a conversation shows them, which these lone samples do not: the stream tests check those. The colouring
    // rule is there only where the filter is given rules: the colouring tests check it.
    for (const CFilterField& field : GetFilterFields()) {
        CDisplayFilter filter;
        ASSERT_TRUE(filter.Compile(field.name)) << field.name;
        const std::string matching = MatchingWithAnalysis(filter);
        if (field.kind != FilterValueKind::Flag && field.kind != FilterValueKind::Seconds
            && field.kind != FilterValueKind::RuleName) {
            EXPECT_FALSE(matching.empty() && Matching(filter, Ipv6AndTaggedSamples()).empty()) << field.name;
        }
        if (field.layer != FilterLayer::Frame && field.layer != FilterLayer::Eth && field.layer != FilterLayer::Ipv6) {
            EXPECT_EQ(matching.find("ipv6"), std::string::npos) << field.name;
        }
        // Callers leave the analysis out of a filter that says it does not read it.
        EXPECT_EQ(filter.ReadsStreamAnalysis(), IsStreamField(field)) << field.name;
        if (!filter.ReadsStreamAnalysis()) {
            EXPECT_EQ(Matching(filter), matching) << field.name << " reads the analysis";
        }
    }
    for (const char* expression : {"tcp.port == 80 or tcp.stream == 0", "not tcp.analysis.retransmission"}) {
        CDisplayFilter filter;
        ASSERT_TRUE(filter.Compile(expression));
        EXPECT_TRUE(filter.ReadsStreamAnalysis()) << expression;
    }
}

TEST(DisplayFilterTest, TruncatedFramesLoseTheirFieldsAtEveryLength)
{
    const Need cases[] = {
        {"eth.dst == 00:1a:2b:3c:4d:5e", 6}, {"eth.type == 0x0800", 14}, {"ip", 15},
        {"ip.src == 192.168.1.10", 30}, {"tcp", 35}, {"tcp.srcport == 49152", 36},
        {"tcp.port == 80", 38}, {"tcp.flags.ack == 1", 48}, {"frame contains \"f\"", 60},
    };
    ExpectNeeds(FrameBuilder::Tcp().withPayload(6).build(), cases);
}

TEST(DisplayFilterTest, StoredRecordsMatchAsTheirBytesDo)
{
    // Headers as long as they get: the fields at the far end of the TCP options are still read.
    const auto longest = FrameBuilder::Tcp().withIpOptions(40).withTcpOptions(40).withWindow(777).withPayload(200).build();
    CPacketObj record;
    record.SetPacket(7, longest.data(), static_cast<int>(longest.size()) + 10, "00:00:00,000 ",
                     static_cast<int>(longest.size()));
    const std::vector<std::pair<const char*, bool>> cases = {
        {"tcp.window == 777", true}, {"tcp.hdr_len == 60 and ip.hdr_len == 60", true},
        {"frame.number == 7", true}, {"frame.len == 344", true}, {"frame.cap_len == 334", true},
        {"frame contains \"rs\"", true}, {"tcp.len == 200", true}, {"tcp.len == 199", false},
    };
    ASSERT_EQ(longest.size(), 334u);
    for (const auto& [expression, expected] : cases) {
        CDisplayFilter filter;
        ASSERT_TRUE(filter.Compile(expression)) << expression;
        EXPECT_EQ(filter.Matches(record), expected) << expression;
        EXPECT_EQ(filter.Matches(longest.data(), static_cast<int>(longest.size()), 7,
                                 static_cast<int>(longest.size()) + 10),
                  expected)
            << expression;
    }
}

TEST(DisplayFilterTest, AnEmptyFilterMatchesAllAndAFailedCompileKeepsTheOldOne)
{
    CDisplayFilter filter;
    EXPECT_TRUE(filter.IsEmpty());
    EXPECT_EQ(Matching(filter), kAll);
    ASSERT_TRUE(filter.Compile("udp"));
    EXPECT_FALSE(filter.Compile("udp.prot == 1"));
    EXPECT_EQ(filter.GetText(), "udp");
    EXPECT_EQ(Matching(filter), "udp");
}

TEST(DisplayFilterTest, Ipv6Icmpv6AndTagFieldsSelectTheirFrames)
{
    const Selection cases[] = {
        // Protocol words: ip and icmp stay IPv4's; tcp, udp are found over IPv6 and inside tags.
        {"ipv6", "v6tcp v6udp v6icmp v6ext qinq6"}, {"ip", "vlan4 v4icmp"}, {"icmpv6", "v6icmp"},
        {"icmp", "v4icmp"}, {"vlan", "vlan4 vlanarp qinq6"}, {"arp", "vlanarp"},
        {"tcp", "v6tcp v6ext vlan4 qinq6"}, {"udp", "v6udp"},
        // ipv6.*
        {"ipv6.src == 2001:db8::10", "v6tcp v6icmp v6ext qinq6"}, {"ipv6.dst == fe80::1", "v6udp"},
        {"ipv6.addr == 2001:db8:0:1::1", "v6tcp v6icmp v6ext qinq6"}, {"ipv6.addr != fe80::1", "v6tcp v6icmp v6ext qinq6"},
        {"ipv6.addr != 2001:db8::10", "v6udp"}, {"ipv6.nxt == 6", "v6tcp qinq6"}, {"ipv6.nxt == 0", "v6ext"},
        {"ipv6.nxt == 58", "v6icmp"}, {"ipv6.hlim == 7", "v6tcp"}, {"ipv6.hlim > 7", "v6udp v6icmp v6ext qinq6"},
        // icmpv6.*
        {"icmpv6.type == 135", "v6icmp"}, {"icmpv6.type in {135 136}", "v6icmp"}, {"icmpv6.code == 0", "v6icmp"},
        {"icmp.type == 135", ""},
        // vlan.*: either of stacked tags, != meaning neither
        {"vlan.id == 100", "vlan4 qinq6"}, {"vlan.id == 7", "qinq6"}, {"vlan.id == 200", "vlanarp"},
        {"vlan.id != 7", "vlan4 vlanarp"}, {"vlan.priority == 5", "vlan4"}, {"vlan.priority == 1", "qinq6"},
        {"vlan.priority == 0", "vlanarp qinq6"},
        // Transport fields after the extension headers and the tags.
        {"tcp.port == 443", "v6tcp"}, {"tcp.dstport == 80", "v6ext vlan4 qinq6"}, {"tcp.flags.syn == 1", "v6tcp"},
        {"tcp.len == 6", "v6ext"}, {"tcp.len == 5", "qinq6"}, {"tcp.len == 0", "v6tcp vlan4"},
        {"udp.port == 5353 and udp.length == 11", "v6udp"}, {"vlan.id == 100 and tcp.port == 80 and ipv6", "qinq6"},
        // Fields inside a tag are read from the inner frame.
        {"ip.src == 192.168.1.10 and ip.proto == 6", "vlan4"}, {"arp.opcode == 1 and arp.src.ip == 192.168.1.10", "vlanarp"},
        {"eth.type == 0x8100", "vlan4 vlanarp"}, {"eth.type == 0x88a8", "qinq6"},
    };
    ExpectSelections(cases, Ipv6AndTaggedSamples());
}

TEST(DisplayFilterTest, Ipv6AddressLiteralsInEveryForm)
{
    // The v6udp sample goes from ::ffff:192.0.2.1 to fe80::1, the others from 2001:db8::10 to 2001:db8:0:1::1.
    const std::string v6 = "v6tcp v6udp v6icmp v6ext qinq6";
    const std::string db8 = "v6tcp v6icmp v6ext qinq6";
    const Selection cases[] = {
        {"ipv6.src == 2001:0db8:0000:0000:0000:0000:0000:0010", db8}, {"ipv6.src == 2001:db8:0:0:0:0:0:10", db8},
        {"ipv6.src == 2001:DB8::10", db8}, {"ipv6.src == 2001:db8::0:10", db8}, {"ipv6.src == 2001:db8::", ""},
        {"ipv6.src == ::ffff:192.0.2.1", "v6udp"}, {"ipv6.src == ::ffff:c000:201", "v6udp"},
        {"ipv6.src == 0:0:0:0:0:ffff:192.0.2.1", "v6udp"},
        {"ipv6.dst == fe80:0::0:1", "v6udp"}, {"ipv6.addr == ::1", ""}, {"ipv6.addr == ::", ""},
        // Prefixes
        {"ipv6.addr == 2001:db8::/32", db8}, {"ipv6.dst == 2001:db8:0:1::/64", db8}, {"ipv6.src == 2001:db8:0:1::/64", ""},
        {"ipv6.addr == fe80::/10", "v6udp"}, {"ipv6.addr == febf::/10", "v6udp"}, {"ipv6.addr == fec0::/10", ""},
        {"ipv6.src == ::ffff:0:0/96", "v6udp"}, {"ipv6.src == ::/0", v6}, {"ipv6.src == 2001:db8::10/128", db8},
        {"ipv6.src == 2001:db8::12/127", ""}, {"ipv6.src == 2001:db8::11/124", db8}, {"ipv6.src != 2001:db8::/16", "v6udp"},
        // Sets and order
        {"ipv6.src in {fe80::1 ::ffff:192.0.2.1}", "v6udp"}, {"ipv6.addr in {::1 2001:db8:0:1::1}", db8},
        {"ipv6.src < 2001:db8::10", "v6udp"}, {"ipv6.src <= 2001:db8::10", v6}, {"ipv6.src > ::ffff:192.0.2.1", db8},
        {"ipv6.dst >= fe80::", "v6udp"},
    };
    ExpectSelections(cases, Ipv6AndTaggedSamples());
}

TEST(DisplayFilterTest, TaggedIpv6FieldsNeedTheirBytesAtEveryLength)
{
    // TCP over IPv6 behind one tag: the IPv6 header at 18, TCP at 58.
    const Need cases[] = {
        {"vlan", 15}, {"vlan.id == 100", 16}, {"ipv6", 19}, {"ipv6.nxt == 6", 25}, {"ipv6.hlim == 64", 26},
        {"ipv6.src == 2001:db8::10", 42}, {"ipv6.addr == 2001:db8:0:1::1", 58}, {"tcp", 59},
        {"tcp.srcport == 49152", 60}, {"tcp.port == 80", 62}, {"tcp.len == 4", 71},
    };
    ExpectNeeds(FrameBuilder::Tcp().overIpv6().withTag(0x8100, 100).withPayload(4).build(), cases);
}

TEST(DisplayFilterTest, StoredRecordsReadHeadersThatTagsAndExtensionHeadersPushBack)
{
    // Each frame's TCP header ends past the first bytes a filter reads from a record.
    const std::vector<BYTE> frames[] = {
        FrameBuilder::Tcp().overIpv6().withExtensionHeader(0, 256).withWindow(777).withPayload(3).build(),
        FrameBuilder::Tcp().overIpv6().withExtensionHeader(60, 80).withExtensionHeader(43, 24).withWindow(777).build(),
        FrameBuilder::Tcp().withTag(0x88A8, 1).withTag(0x8100, 2).withIpOptions(40).withTcpOptions(40).withWindow(777).build(),
    };
    for (const auto& bytes : frames) {
        const int length = static_cast<int>(bytes.size());
        CPacketObj record;
        record.SetPacket(3, bytes.data(), length, "00:00:00,000 ", length);
        for (const auto& [expression, expected] : std::vector<std::pair<const char*, bool>>{
                 {"tcp.window == 777", true}, {"tcp.port == 80", true}, {"tcp.window == 778", false}}) {
            CDisplayFilter filter;
            ASSERT_TRUE(filter.Compile(expression)) << expression;
            EXPECT_EQ(filter.Matches(record), expected) << expression << " over " << length << " bytes";
            EXPECT_EQ(filter.Matches(bytes.data(), length, 3, length), expected) << expression;
        }
    }
}
