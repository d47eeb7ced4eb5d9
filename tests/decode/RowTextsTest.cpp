/*
 * Checks the five texts that a row shows for a frame: both MAC addresses, the protocol type and
 * the two IP addresses with ports. CRowTexts::FromBytes parses the raw bytes, and expectRow reads
 * the result back through GetColumn and compares it with a Row. The first test uses untagged
 * frames without IPv6, the second adds IPv6 and VLAN tags, and the third cuts frames at growing
 * lengths to pin which bytes each column needs.
 */
#include "FrameBuilder.h"
#include "decode/RowTexts.h"

#include <gtest/gtest.h>

namespace {
// Expected texts of columns 3 to 7, in that order. The source stands before the destination, the
// reverse of the MAC addresses in the frame.
struct Row {
    const char* macSource;
    const char* macDest;
    const char* type;
    const char* ipSource;
    const char* ipDest;
};

void expectRow(const std::vector<BYTE>& frame, const Row& expected, const char* name)
{
    const CRowTexts row = CRowTexts::FromBytes(frame.data(), static_cast<int>(frame.size()));
    EXPECT_EQ(row.GetColumn(3), expected.macSource) << name;
    EXPECT_EQ(row.GetColumn(4), expected.macDest) << name;
    EXPECT_EQ(row.GetColumn(5), expected.type) << name;
    EXPECT_EQ(row.GetColumn(6), expected.ipSource) << name;
    EXPECT_EQ(row.GetColumn(7), expected.ipDest) << name;
}

// The builder's default addresses, expected wherever a case sets no MAC addresses of its own.
constexpr const char* kSrc = "00.A0.C9.14.C8.29";
constexpr const char* kDst = "00.1A.2B.3C.4D.5E";
}

TEST(CRowTextsTest, ColumnsOfEveryFrameKind)
{
    struct Case {
        const char* name;
        std::vector<BYTE> frame;
        Row row;
    };
    // The ports 1025 and 80 lie at 14 + 28 = 42 in this frame. The row reads bytes 34 to 37
    // instead, where two NOPs of value 1 make 0x0101, or 257.
    auto ipOptionsFrame = FrameBuilder::Tcp().withIpOptions(8).withPorts(1025, 80).build();
    // Protocols without ports show "/0", and ICMP does so even when the builder was given ports 1
    // and 2. ARP and RARP rows leave both IP columns empty. In the "mac" case withMacs takes the
    // destination first, while withIps takes the source first.
    const Case cases[] = {
        {"tcp", FrameBuilder::Tcp().withPorts(1025, 80).build(),
         {kSrc, kDst, "IPv4-TCP", "192.168.1.10/1025", "10.0.0.1/80"}},
        {"udp", FrameBuilder::Udp().withPorts(53, 33000).withPayload(12).build(),
         {kSrc, kDst, "IPv4-UDP", "192.168.1.10/53", "10.0.0.1/33000"}},
        {"icmp", FrameBuilder::Icmp().withPorts(1, 2).withPayload(8).build(),
         {kSrc, kDst, "IPv4-ICMP", "192.168.1.10/0", "10.0.0.1/0"}},
        {"igmp", FrameBuilder::OtherIp(2).withPayload(8).build(), {kSrc, kDst, "IPv4", "192.168.1.10/0", "10.0.0.1/0"}},
        {"arp", FrameBuilder::Arp().build(), {kSrc, kDst, "ARP", "", ""}},
        {"rarp", FrameBuilder::Raw(0x8035).withPayload(28).build(), {kSrc, kDst, "RARP", "", ""}},
        {"high ports", FrameBuilder::Udp().withPorts(65535, 32768).build(),
         {kSrc, kDst, "IPv4-UDP", "192.168.1.10/65535", "10.0.0.1/32768"}},
        {"mac", FrameBuilder::Tcp().withMacs({0x00, 0x0a, 0x95, 0x9d, 0x68, 0x16}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})
                    .withIps({255, 255, 255, 255}, {0, 0, 0, 0}).withPorts(0, 0).build(),
         {"FF.FF.FF.FF.FF.FF", "00.0A.95.9D.68.16", "IPv4-TCP", "255.255.255.255/0", "0.0.0.0/0"}},
        // The list takes the IPv4 header to be 20 bytes: with options, bytes 34-37 (NOPs here) are the ports.
        {"ip options", ipOptionsFrame, {kSrc, kDst, "IPv4-TCP", "192.168.1.10/257", "10.0.0.1/257"}},
    };
    for (const Case& c : cases)
        expectRow(c.frame, c.row, c.name);
}

// A column whose bytes were not captured stays empty; the others read what is there.
// IPv6 rows read the ports where the extension headers end; a tagged frame shows its inner frame after
// "VLAN-", however many tags it has.
TEST(CRowTextsTest, Ipv6AndTaggedFrames)
{
    struct Case {
        const char* name;
        std::vector<BYTE> frame;
        Row row;
    };
    // Makes a new builder for each case, because the "with" calls change the builder itself, as
    // the loop over nineTags relies on.
    const auto tcp = [] { return FrameBuilder::Tcp().withPorts(1025, 443).overIpv6(); };
    auto cutTag = FrameBuilder::Vlan().build();
    // The MAC addresses and one tag take 16 bytes, and the inner type is bytes 16 and 17. A cut at
    // 17 leaves half of it, so the row can say only "VLAN".
    cutTag.resize(17);
    // Its first 18 bytes, used below, hold one full tag and the type of the second but not the
    // rest of it.
    const auto stacked = FrameBuilder::Arp().withTag(0x88A8, 1).withTag(0x8100, 2).build();
    FrameBuilder nineTags = FrameBuilder::Udp();
    // Eight tags are stepped over and the ninth is left as the type: 0x8100 appears as 33024.
    for (int i = 0; i < 9; ++i)
        nineTags.withTag(0x8100, static_cast<WORD>(i));
    // The fragment word 0x0100 has its offset in the upper 13 bits: 32 units of 8 bytes, so this
    // data starts 256 bytes into the packet, and the row shows no transport name and port 0. In
    // 2001:db8:0:1::1 the lone zero group is written out, since "::" stands for the longer run.
    const Case cases[] = {
        {"ipv6 tcp", tcp().build(), {kSrc, kDst, "IPv6-TCP", "2001:db8::10/1025", "2001:db8:0:1::1/443"}},
        {"ipv6 udp", FrameBuilder::Ipv6().withPorts(53, 5353).withPayload(20).build(),
         {kSrc, kDst, "IPv6-UDP", "2001:db8::10/53", "2001:db8:0:1::1/5353"}},
        {"icmpv6", FrameBuilder::Icmp().overIpv6().withIcmp(135, 0).withPayload(20).build(),
         {kSrc, kDst, "IPv6-ICMPv6", "2001:db8::10/0", "2001:db8:0:1::1/0"}},
        {"ipv6 other", FrameBuilder::OtherIp(50).overIpv6().withPayload(20).build(),
         {kSrc, kDst, "IPv6", "2001:db8::10/0", "2001:db8:0:1::1/0"}},
        {"extension chain", tcp().withExtensionHeader(0).withExtensionHeader(44).withExtensionHeader(60, 24).build(),
         {kSrc, kDst, "IPv6-TCP", "2001:db8::10/1025", "2001:db8:0:1::1/443"}},
        // A later fragment holds no upper-layer header.
        {"later fragment", tcp().withExtensionHeader(44).withIpv6FragmentWord(0x0100).withPayload(30).build(),
         {kSrc, kDst, "IPv6", "2001:db8::10/0", "2001:db8:0:1::1/0"}},
        {"addresses", tcp().withIpv6s({0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0x02, 0x1A, 0x2B, 0xFF, 0xFE, 0x3C, 0x4D, 0x5E},
                                      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 192, 0, 2, 1}).build(),
         {kSrc, kDst, "IPv6-TCP", "fe80::21a:2bff:fe3c:4d5e/1025", "::ffff:192.0.2.1/443"}},
        {"vlan udp", FrameBuilder::Vlan().withPorts(53, 33000).build(),
         {kSrc, kDst, "VLAN-IPv4-UDP", "192.168.1.10/53", "10.0.0.1/33000"}},
        {"vlan icmp", FrameBuilder::Icmp().withTag(0x8100, 7).build(),
         {kSrc, kDst, "VLAN-IPv4-ICMP", "192.168.1.10/0", "10.0.0.1/0"}},
        {"vlan arp", FrameBuilder::Arp().withTag(0x8100, 7).build(), {kSrc, kDst, "VLAN-ARP", "", ""}},
        {"stacked ipv4", FrameBuilder::Tcp().withPorts(1025, 80).withTag(0x88A8, 1).withTag(0x8100, 2).build(),
         {kSrc, kDst, "VLAN-IPv4-TCP", "192.168.1.10/1025", "10.0.0.1/80"}},
        {"stacked arp", FrameBuilder::Arp().withTag(0x88A8, 1).withTag(0x8100, 2).build(),
         {kSrc, kDst, "VLAN-ARP", "", ""}},
        {"stacked ipv6", tcp().withTag(0x88A8, 1).withTag(0x8100, 2).withExtensionHeader(60).build(),
         {kSrc, kDst, "VLAN-IPv6-TCP", "2001:db8::10/1025", "2001:db8:0:1::1/443"}},
        {"vlan other", FrameBuilder::Raw(0x88CC).withTag(0x8100, 7).withPayload(20).build(),
         {kSrc, kDst, "VLAN-35020", "", ""}},
        {"vlan rarp", FrameBuilder::Raw(0x8035).withTag(0x8100, 7).withPayload(28).build(),
         {kSrc, kDst, "VLAN-RARP", "", ""}},
        {"tag cut short", cutTag, {kSrc, kDst, "VLAN", "", ""}},
        {"second tag missing", std::vector<BYTE>(stacked.begin(), stacked.begin() + 18), {kSrc, kDst, "VLAN", "", ""}},
        // Tags beyond eight are not stepped over.
        {"nine tags", nineTags.build(), {kSrc, kDst, "VLAN-33024", "", ""}},
    };
    for (const Case& c : cases)
        expectRow(c.frame, c.row, c.name);
}

TEST(CRowTextsTest, ShortFramesLeaveMissingColumnsEmpty)
{
    const auto tcp = FrameBuilder::Tcp().withPorts(1025, 80).build();
    // The length must not exceed the 54 bytes of the frame, or the iterator would pass its end.
    const auto cut = [&](int n) { return std::vector<BYTE>(tcp.begin(), tcp.begin() + n); };
    expectRow(cut(0), {"", "", "", "", ""}, "0");
    // The destination MAC comes first in the frame, so six bytes fill column 4 but not column 3.
    expectRow(cut(6), {"", kDst, "", "", ""}, "6");
    // Both MAC addresses are complete after 12 bytes, but only one byte of the type is there.
    expectRow(cut(13), {kSrc, kDst, "", "", ""}, "13");
    // No protocol byte: another IPv4 protocol, so no transport name.
    expectRow(cut(14), {kSrc, kDst, "IPv4", "", ""}, "14");
    // Byte 23, the protocol, is present, but the source address would end at byte 29.
    expectRow(cut(24), {kSrc, kDst, "IPv4-TCP", "", ""}, "24");
    // Both addresses are complete, yet their columns stay empty: a TCP address is shown only
    // together with its port.
    expectRow(cut(34), {kSrc, kDst, "IPv4-TCP", "", ""}, "34");
    // Bytes 34 and 35 hold the source port; the destination port needs two more.
    expectRow(cut(36), {kSrc, kDst, "IPv4-TCP", "192.168.1.10/1025", ""}, "36");
    expectRow(cut(38), {kSrc, kDst, "IPv4-TCP", "192.168.1.10/1025", "10.0.0.1/80"}, "38");

    // ICMP and other protocols need no ports.
    const auto icmp = FrameBuilder::Icmp().build();
    // Without a port to wait for, the source column is ready once bytes 26 to 29 are there.
    expectRow(std::vector<BYTE>(icmp.begin(), icmp.begin() + 30), {kSrc, kDst, "IPv4-ICMP", "192.168.1.10/0", ""},
              "icmp 30");
    expectRow(std::vector<BYTE>(icmp.begin(), icmp.begin() + 34),
              {kSrc, kDst, "IPv4-ICMP", "192.168.1.10/0", "10.0.0.1/0"}, "icmp 34");

    // IPv6: the ports lie after the extension headers; until the chain is there, they are missing bytes.
    const auto v6 = FrameBuilder::Tcp().withPorts(1025, 80).overIpv6().withExtensionHeader(0).build();
    const auto cut6 = [&](int n) { return std::vector<BYTE>(v6.begin(), v6.begin() + n); };
    expectRow(cut6(14), {kSrc, kDst, "IPv6", "", ""}, "v6 14");
    // The fixed IPv6 header is complete at 14 + 40 = 54, but it names only the extension header.
    // TCP becomes known once bytes 54 to 61 are there, and the ports follow at 62 and 64.
    expectRow(cut6(54), {kSrc, kDst, "IPv6", "", ""}, "v6 54");
    expectRow(cut6(62), {kSrc, kDst, "IPv6-TCP", "", ""}, "v6 62");
    expectRow(cut6(64), {kSrc, kDst, "IPv6-TCP", "2001:db8::10/1025", ""}, "v6 64");
    expectRow(cut6(66), {kSrc, kDst, "IPv6-TCP", "2001:db8::10/1025", "2001:db8:0:1::1/80"}, "v6 66");
}

