// Conversation and endpoint expressions, compiled and run over a small set of hand-made frames: each level
// and direction selects exactly its conversation's frames, and swapped ports are another conversation.
#include "FrameBuilder.h"
#include "filter/ConversationFilter.h"
#include "filter/DisplayFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using Level = ConversationLevel;
using Dir = ConversationDirection;

// A, B and C stand for the same three hosts in the MAC and IPv4 constants. C is used by one sample
// only, which no filter between A and B may select.
const FrameBuilder::Mac kMacA{0x00, 0xA0, 0xC9, 0x14, 0xC8, 0x29};
const FrameBuilder::Mac kMacB{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
const FrameBuilder::Mac kMacC{0x02, 0x00, 0x00, 0x00, 0x00, 0x03};
const FrameBuilder::Ip kIpA{10, 0, 0, 1};
const FrameBuilder::Ip kIpB{10, 0, 0, 2};
const FrameBuilder::Ip kIpC{10, 0, 0, 3};
// As text these are fe80::1 and 2001:db8::2, the forms the IPv6 cases use.
const FrameBuilder::Ip6 kIp6A{0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
const FrameBuilder::Ip6 kIp6B{0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02};

// A frame and the short name by which the expected results refer to it.
struct Sample {
    const char* name;
    std::vector<BYTE> bytes;
};

// Sender first: withMacs takes the destination first.
const std::vector<Sample>& Samples()
{
    // Built on the first call and kept, so the returned reference stays valid. The order matters:
    // Selected lists names in this order and the expected strings follow it, so a new sample has
    // to be added to every result that it matches.
    static const std::vector<Sample> samples = {
        {"ab", FrameBuilder::Tcp().withMacs(kMacB, kMacA).withIps(kIpA, kIpB).withPorts(1, 2).build()},
        {"ba", FrameBuilder::Tcp().withMacs(kMacA, kMacB).withIps(kIpB, kIpA).withPorts(2, 1).build()},
        // The same hosts with the ports the other way round: another conversation.
        {"swap", FrameBuilder::Tcp().withMacs(kMacB, kMacA).withIps(kIpA, kIpB).withPorts(2, 1).build()},
        {"swapback", FrameBuilder::Tcp().withMacs(kMacA, kMacB).withIps(kIpB, kIpA).withPorts(1, 2).build()},
        {"udp", FrameBuilder::Udp().withMacs(kMacB, kMacA).withIps(kIpA, kIpB).withPorts(1, 2).build()},
        {"other", FrameBuilder::Tcp().withMacs(kMacC, kMacA).withIps(kIpA, kIpC).withPorts(1, 2).build()},
        {"arp", FrameBuilder::Arp().withMacs(kMacB, kMacA).build()},
        {"v6ab", FrameBuilder::Tcp().overIpv6().withMacs(kMacB, kMacA).withIpv6s(kIp6A, kIp6B).withPorts(1, 2).build()},
        {"v6ba", FrameBuilder::Tcp().overIpv6().withMacs(kMacA, kMacB).withIpv6s(kIp6B, kIp6A).withPorts(2, 1).build()},
        {"v6udp", FrameBuilder::Udp().overIpv6().withMacs(kMacB, kMacA).withIpv6s(kIp6A, kIp6B).withPorts(1, 2).build()},
    };
    return samples;
}

// The names of the samples the expression selects, blank-separated; a failed compile says why.
std::string Selected(const CString& expression)
{
    CDisplayFilter filter;
    CFilterError error;
    // The message takes the place of the names, so the comparison fails and prints the reason. It
    // cannot pass for an empty selection.
    if (!filter.Compile(expression.str(), &error))
        return "compile error: " + error.message;
    std::string names;
    int number = 0;
    for (const Sample& s : Samples()) {
        const int length = static_cast<int>(s.bytes.size());
        // Frames are numbered from 1, hence the increment before use. The length is passed twice
        // because the samples are complete: captured and wire length are equal.
        if (filter.Matches(s.bytes.data(), length, ++number, length))
            names += (names.empty() ? "" : " ") + std::string(s.name);
    }
    return names;
}

const CConversationEnd kMacEndA{"00.a0.c9.14.c8.29"}; // as the list writes it
// The same addresses as kMacA and kMacB, here with two different separators and in both cases, so
// the Ethernet tests also cover the spelling of an end.
const CConversationEnd kMacEndB{"00:1A:2B:3C:4D:5E"};
// No port is given, which at the TCP level stands for any port.
const CConversationEnd kHostA{"10.0.0.1"}, kHostB{"10.0.0.2"};
// These match "ab" as sender and receiver: port 1 on A, port 2 on B.
const CConversationEnd kSocketA{"10.0.0.1", 1}, kSocketB{"10.0.0.2", 2};
}

TEST(ConversationFilterTest, EachLevelAndDirectionSelectsExactlyItsFrames)
{
    struct Case {
        Level level;
        CConversationEnd a, b;
        Dir direction;
        std::string expected;
    };
    // In the Ethernet rows "ab", "swap", "udp", "arp", "v6ab" and "v6udp" all go from MAC A to MAC
    // B, whatever they carry. The IPv4 rows drop ARP and IPv6, and the TCP rows drop UDP as well.
    // Exchanging the two ends has the same effect as turning the direction round, as the rows with
    // A and B swapped show.
    const Case cases[] = {
        {Level::Ethernet, kMacEndA, kMacEndB, Dir::Both, "ab ba swap swapback udp arp v6ab v6ba v6udp"},
        {Level::Ethernet, kMacEndA, kMacEndB, Dir::AToB, "ab swap udp arp v6ab v6udp"},
        {Level::Ethernet, kMacEndA, kMacEndB, Dir::BToA, "ba swapback v6ba"},
        {Level::Ipv4, kHostA, kHostB, Dir::Both, "ab ba swap swapback udp"},
        {Level::Ipv4, kHostA, kHostB, Dir::AToB, "ab swap udp"},
        {Level::Ipv4, kHostB, kHostA, Dir::AToB, "ba swapback"},
        {Level::Ipv4, kHostA, kHostB, Dir::BToA, "ba swapback"},
        // A:1 <-> B:2 is not A:2 <-> B:1.
        {Level::Tcp, kSocketA, kSocketB, Dir::Both, "ab ba"},
        {Level::Tcp, kSocketA, kSocketB, Dir::AToB, "ab"},
        {Level::Tcp, kSocketA, kSocketB, Dir::BToA, "ba"},
        {Level::Tcp, kSocketB, kSocketA, Dir::Both, "ab ba"},
        {Level::Tcp, {"10.0.0.1", 2}, {"10.0.0.2", 1}, Dir::Both, "swap swapback"},
        {Level::Tcp, {"10.0.0.1", 2}, {"10.0.0.2", 1}, Dir::BToA, "swapback"},
        // Without ports: every TCP frame between the hosts.
        {Level::Tcp, kHostA, kHostB, Dir::Both, "ab ba swap swapback"},
        {Level::Udp, kSocketA, kSocketB, Dir::Both, "udp"},
        {Level::Udp, kSocketA, kSocketB, Dir::BToA, ""},
        {Level::Udp, {"10.0.0.1", 2}, {"10.0.0.2", 1}, Dir::Both, ""},
    };
    for (const Case& c : cases) {
        // The expression is compiled and run and not compared as text, so its wording may change
        // as long as it selects the same frames.
        const CString expression = ConversationFilter(c.level, c.a, c.b, c.direction);
        EXPECT_EQ(Selected(expression), c.expected) << expression.str();
    }
}

TEST(ConversationFilterTest, EndpointsSelectTheirFramesInEitherDirection)
{
    struct Case {
        Level level;
        CConversationEnd end;
        std::string expected;
    };
    // Address and port must belong to the same side of a frame. The "udp" sample has port 1 on A
    // and port 2 on B, so A with port 2 selects nothing, although both values occur in it.
    const Case cases[] = {
        {Level::Ethernet, {"02-00-00-00-00-03"}, "other"},
        {Level::Ipv4, {"10.0.0.3"}, "other"},
        {Level::Ipv4, kHostB, "ab ba swap swapback udp"},
        // Port 2 on B: as source in "ba", as destination in "ab"; "swap" has port 2 on A's side only.
        {Level::Tcp, kSocketB, "ab ba"},
        {Level::Tcp, {"10.0.0.1", 2}, "swap swapback"},
        {Level::Tcp, kHostB, "ab ba swap swapback"},
        {Level::Udp, kSocketA, "udp"},
        {Level::Udp, {"10.0.0.1", 2}, ""},
    };
    for (const Case& c : cases) {
        const CString expression = EndpointFilter(c.level, c.end);
        EXPECT_EQ(Selected(expression), c.expected) << expression.str();
    }
}

// The IPv6 address fields are not in the field table yet: until they are, the expressions are checked as text
// (parse-only); once they are, they must also select their frames.
TEST(ConversationFilterTest, Ipv6ExpressionsNameTheIpv6Fields)
{
    // Here text is the exact expression wanted, and expected the samples it selects.
    struct Case {
        Level level;
        CConversationEnd a, b;
        Dir direction;
        const char* text;
        std::string expected;
    };
    // Addresses come out in their shortest lower-case form, so FE80:0:0::1 is written fe80::1. A
    // single direction is a plain chain of "and" with the sender first, while both directions are
    // two such chains in brackets joined by "or".
    const Case cases[] = {
        {Level::Ipv6, {"fe80::1"}, {"2001:db8::2"}, Dir::Both,
         "(ipv6.src == fe80::1 and ipv6.dst == 2001:db8::2) or (ipv6.src == 2001:db8::2 and ipv6.dst == fe80::1)",
         "v6ab v6ba v6udp"},
        {Level::Ipv6, {"FE80:0:0::1"}, {"2001:db8::2"}, Dir::BToA, "ipv6.src == 2001:db8::2 and ipv6.dst == fe80::1",
         "v6ba"},
        {Level::Tcp, {"fe80::1", 1}, {"2001:db8::2", 2}, Dir::AToB,
         "ipv6.src == fe80::1 and tcp.srcport == 1 and ipv6.dst == 2001:db8::2 and tcp.dstport == 2", "v6ab"},
        {Level::Udp, {"fe80::1", 1}, {"2001:db8::2", 2}, Dir::Both,
         "(ipv6.src == fe80::1 and udp.srcport == 1 and ipv6.dst == 2001:db8::2 and udp.dstport == 2) or "
         "(ipv6.src == 2001:db8::2 and udp.srcport == 2 and ipv6.dst == fe80::1 and udp.dstport == 1)",
         "v6udp"},
    };
    // Both fields must be known, since an expression naming a field that is not in the table would
    // not compile.
    const bool haveFields = FindFilterField("ipv6.src") && FindFilterField("ipv6.dst");
    for (const Case& c : cases) {
        const CString expression = ConversationFilter(c.level, c.a, c.b, c.direction);
        EXPECT_EQ(expression.str(), c.text);
        if (haveFields) {
            EXPECT_EQ(Selected(expression), c.expected) << expression.str();
        }
    }
    // A field name on its own tests that the field is present. With both added, a frame cut
    // between its two addresses is not selected, even if the source matches.
    EXPECT_EQ(EndpointFilter(Level::Ipv6, {"2001:0db8:0::2"}).str(), "ipv6.addr == 2001:db8::2 and ipv6.src and ipv6.dst");
}

TEST(ConversationFilterTest, AnEndThatIsNoAddressOfItsLevelGivesNoExpression)
{
    struct Case {
        Level level;
        CConversationEnd a, b;
    };
    // In each row the first end is the bad one, since EndpointFilter is given only that end. Among
    // them are a MAC of five bytes, one with mixed separators, an address with a prefix length, an
    // address of the other IP version, and the ports 65536 and -2, just above and well below the
    // range of 0 to 65535.
    const Case cases[] = {
        {Level::Ethernet, kHostA, kMacEndB},          {Level::Ethernet, {"00.a0.c9.14.c8"}, kMacEndB},
        {Level::Ethernet, {"00.a0:c9.14.c8.29"}, kMacEndB}, {Level::Ipv4, {"fe80::1"}, kHostB},
        {Level::Ipv4, {"10.0.0.1/24"}, kHostB},       {Level::Ipv6, kHostA, {"fe80::1"}},
        {Level::Tcp, {"10.0.0.1", 65536}, kSocketB},  {Level::Udp, {"10.0.0.1", -2}, kSocketB},
        // Text that would change what the expression does never reaches it.
        {Level::Ipv4, {"10.0.0.1 or frame"}, kHostB}, {Level::Tcp, {"10.0.0.1) or (frame", 1}, kSocketB},
    };
    for (const Case& c : cases) {
        // An empty expression is how refusal is reported, so a caller has to test for it before
        // use: an empty display filter matches every frame.
        EXPECT_TRUE(ConversationFilter(c.level, c.a, c.b).IsEmpty()) << c.a.address.str();
        EXPECT_TRUE(EndpointFilter(c.level, c.a).IsEmpty()) << c.a.address.str();
    }
    // An IPv4 end and an IPv6 end share no frame.
    EXPECT_TRUE(ConversationFilter(Level::Tcp, kSocketA, {"fe80::1", 2}).IsEmpty());
}
