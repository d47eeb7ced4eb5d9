/*
 * Checks which bytes of a frame an item of the explorer tree stands for, as the document works it
 * out from three texts: the top-level item, the parent and the item itself. Each test first stores
 * built frames under packet numbers and then asks with labels that carry these numbers, so a label
 * finds its frame through the number given to add. rangeOf folds the result flag and the two
 * output values into one optional pair, which the case tables compare. The later tests move the
 * headers with tags, options and extension headers, or cut the frame, and compare the ranges that
 * result.
 */
#include "FrameBuilder.h"
#include "app/PacterraDoc.h"

#include <gtest/gtest.h>

#include <optional>

namespace {
using Range = std::optional<std::pair<int, int>>;

Range rangeOf(const CPacterraDoc& doc, const char* top, const char* parent, const char* item)
{
    // Both start at -1, a value the lookup has to replace: without a range it must set them to 0,
    // which a start at 0 would not show.
    int first = -1;
    int last = -1;
    const bool found = doc.GetFieldByteRange(top, parent, item, first, last);
    if (!found) {
        EXPECT_EQ(first, 0) << item;
        EXPECT_EQ(last, 0) << item;
        return std::nullopt;
    }
    return std::make_pair(first, last);
}

// Both ends are inclusive: r(26, 29) is the four bytes of an IPv4 address, and r(47, 47) is a
// single byte.
Range r(int first, int last)
{
    return std::make_pair(first, last);
}

// A document holding one frame as packet `number`.
class FieldByteRangeTest : public testing::Test {
protected:
    void add(int number, const std::vector<BYTE>& frame)
    {
        // The number is the caller's choice and is the one that "Packet Number:N" refers to. An
        // empty vector is stored as a packet of length 0.
        m_doc.AddPacket(number, frame.data(), static_cast<int>(frame.size()), "12:00:00,000 ");
    }
    // GoogleTest builds a new fixture for each test, so the tests can use the same packet numbers
    // again without meeting each other's frames.
    CPacterraDoc m_doc;
};
}

TEST_F(FieldByteRangeTest, RangesOfTheEdgeCases)
{
    // The plain layout: Ethernet 0-13, IPv4 14-33, TCP 34-53, with no options and no payload.
    add(5, FrameBuilder::Tcp().withIps({10, 0, 0, 1}, {10, 0, 0, 2}).build());
    // Eight option bytes stretch the IP header to 14-41 and push TCP from 34 to 42.
    add(6, FrameBuilder::Tcp().withIpOptions(8).build());
    // The TCP options follow the fixed 20 bytes at 54-65, and the data fills 66-99. The "TCP
    // Header" node covers the fixed part alone, while the "IP Header" node includes its options.
    add(7, FrameBuilder::Tcp().withTcpOptions(12).withPayload(34).build()); // 100 bytes
    // The IP header ends at 37, so UDP lies at 38-45 and its 9 data bytes at 46-54; the message
    // length is 8 + 9 = 17.
    add(8, FrameBuilder::Udp().withIpOptions(4).withPayload(9).build());
    add(9, FrameBuilder::Icmp().withPayload(4).build());

    // The parent is part of the question because the same key occurs under several headers:
    // "Flags" is bytes 20-21 under the IP header but byte 47 under the TCP header.
    struct Case { const char* top; const char* parent; const char* item; Range range; };
    const Case cases[] = {
        {"Packet Number:5", "IP Header", "Source address: [10.0.0.1]", r(26, 29)},
        {"Packet Number:5", "Packet Number:5", "Ethernet Header", r(0, 13)},
        {"Packet Number:5", "Packet Number:5", "IP Header", r(14, 33)},
        {"Packet Number:5", "Packet Number:5", "TCP Header", r(34, 53)},
        {"Packet Number:6", "Packet Number:6", "TCP Header", r(42, 61)},
        {"Packet Number:6", "TCP Header", "Source Port: 49152", r(42, 43)},
        {"Packet Number:6", "IP Header", "Ip Options: 8 bytes", r(34, 41)},
        {"Packet Number:6", "Packet Number:6", "IP Header", r(14, 41)},
        {"Packet Number:7", "TCP Header", "Tcp Options: 12 bytes", r(54, 65)},
        {"Packet Number:7", "Packet Number:7", "Data", r(66, 99)},
        {"Packet Number:7", "Data", "34 byte(s) of data", r(66, 99)},
        // The key is the text before the first ':', its value does not matter.
        {"Packet Number:7", "TCP Header", "Tcp Options: 99 bytes", r(54, 65)},
        {"Packet Number:5", "IP Header", "Flags: 2h", r(20, 21)},
        {"Packet Number:5", "TCP Header", "Flags: 0x18", r(47, 47)},
        {"Packet Number:6", "TCP Header", "Flags: 0x18", r(55, 55)},
        {"Packet Number:5", "IP Header", "Header length: 20 bytes", r(14, 14)},
        {"Packet Number:5", "TCP Header", "Header Length: 20", r(46, 46)},
        // Texts and keys are compared ignoring case.
        {"Packet Number:5", "ip header", "HEADER LENGTH: 20 bytes", r(14, 14)},
        {"Packet Number:5", "Packet Number:5", "ethernet header", r(0, 13)},
        {"Packet Number:5", "Ethernet Header", "Type:2048", r(12, 13)},
        {"Packet Number:8", "Packet Number:8", "UDP Header", r(38, 45)},
        {"Packet Number:8", "UDP Header", "Message length: 17", r(42, 43)},
        {"Packet Number:8", "Packet Number:8", "Data", r(46, 54)},
        // Items without a range.
        {"Packet Number:9", "Packet Number:9", "ICMP", std::nullopt},
        {"Packet Number:9", "ICMP", "Type:  8 - Echo                   ", std::nullopt},
        {"Packet Number:5", "Flags: 0x18", "SYN: 0 - (Synchronize sequence number)", std::nullopt},
        {"Packet Number:5", "TCP Header", "No Tcp Options", std::nullopt},
        {"Packet Number:5", "IP Header", "No Ip Options", std::nullopt},
        {"Packet Number:5", "", "Packet Number:5", std::nullopt},
        {"Packet Number:5", "Packet Number:5", "Data", std::nullopt},           // no payload
        {"Packet Number:5", "TCP Header", "Tcp Options: 0 bytes", std::nullopt}, // no options
        {"Packet Number:5", "IP Header", "Ip Options: 0 bytes", std::nullopt},
        {"Packet Number:5", "IP Header", ": 4", std::nullopt},
        {"Packet Number:5", "IP Header", "Window: 4", std::nullopt},
        {"Packet Number:5", "Nothing", "Window: 4", std::nullopt},
        // The top-level text must carry a packet number above 0.
        {"Packet Number:0", "IP Header", "Protocol: 6 - TCP", std::nullopt},
        {"Packet Number:-5", "IP Header", "Protocol: 6 - TCP", std::nullopt},
        {"Packet Number:abc", "IP Header", "Protocol: 6 - TCP", std::nullopt},
        {"Packet Number:", "IP Header", "Protocol: 6 - TCP", std::nullopt},
        {"Packet Number:99999999999999999999", "IP Header", "Protocol: 6 - TCP", std::nullopt},
        {"Packet:5", "IP Header", "Protocol: 6 - TCP", std::nullopt},
        {"Packet Number: 5 extra", "IP Header", "Protocol: 6 - TCP", r(23, 23)},
    };
    // Cases that expect no range also pass through rangeOf's check that both ends were set to 0.
    for (const Case& c : cases)
        EXPECT_EQ(rangeOf(m_doc, c.top, c.parent, c.item), c.range) << c.top << " | " << c.parent << " | " << c.item;
}

TEST_F(FieldByteRangeTest, LengthOperationsFetchThePacket)
{
    // The IP header is 20 + 12 = 32 bytes and the TCP header 20 + 8 = 28, so the three data bytes
    // are 74-76.
    add(1, FrameBuilder::Tcp().withIpOptions(12).withTcpOptions(8).withPayload(3).build());
    add(2, FrameBuilder::Arp().build());
    // An ARP frame and an empty one: both are stored packets, yet they must give the same zeros as
    // a number that was not added.
    add(3, {});
    add(4, FrameBuilder::Udp().withIhl(4).build()); // an IHL under 5 is taken as it is
    add(5, FrameBuilder::Udp().withIpOptions(8).build());

    int first = -1;
    int last = -1;
    EXPECT_EQ(m_doc.GetIpHeaderLength(1), 32);
    EXPECT_EQ(m_doc.GetIpOptionsLength(1), 12);
    EXPECT_EQ(m_doc.GetTcpOptionsLength(1), 8);
    // The return value is the count of data bytes; the first and last byte come back through the
    // arguments.
    EXPECT_EQ(m_doc.GetDataByteRange(1, first, last), 3);
    EXPECT_EQ(first, 14 + 32 + 28);
    EXPECT_EQ(last, first + 2);

    // An IHL of 4 means a header of 16 bytes, and 16 - 20 gives -4: the length is not raised to 0.
    EXPECT_EQ(m_doc.GetIpOptionsLength(4), -4);
    // Packet 5 carries UDP, so there is no TCP header to take options from, though its IP options
    // are counted.
    EXPECT_EQ(m_doc.GetTcpOptionsLength(5), 0);
    EXPECT_EQ(m_doc.GetIpOptionsLength(5), 8);
    // Not IPv4, no bytes, or no such packet: 0 from every one of them.
    for (int number : {2, 3, 6, 0, -1}) {
        EXPECT_EQ(m_doc.GetIpHeaderLength(number), 0) << number;
        EXPECT_EQ(m_doc.GetIpOptionsLength(number), 0) << number;
        EXPECT_EQ(m_doc.GetTcpOptionsLength(number), 0) << number;
        // Set back on each turn, or the zeros left by the previous packet would hide a call that
        // writes nothing.
        first = last = -1;
        EXPECT_EQ(m_doc.GetDataByteRange(number, first, last), 0) << number;
        EXPECT_EQ(first, 0) << number;
        EXPECT_EQ(last, 0) << number;
    }
    // A missing packet has no range at all, not even for the Ethernet header's fields of another packet.
    EXPECT_FALSE(rangeOf(m_doc, "Packet Number:6", "IP Header", "Ip Options: 8 bytes"));
    // Options under the minimum give an end before the start: no range.
    EXPECT_FALSE(rangeOf(m_doc, "Packet Number:4", "IP Header", "Ip Options: -4 bytes"));
    // The header itself still has a range: 16 bytes from 14 end at 29. The options would start at
    // 34 and end at 29.
    EXPECT_EQ(rangeOf(m_doc, "Packet Number:4", "Packet Number:4", "IP Header"), r(14, 29));
}

// Tagged frames and IPv6 packets through the document: their headers move with the tags and the extension
// headers, and nodes are told apart by their numbers.
TEST_F(FieldByteRangeTest, TagsAndExtensionHeadersMoveTheRanges)
{
    // The first tag added is the outer one. Two tags take 14-21, so the IP header starts at 22 and
    // everything behind it lies 8 bytes later than in an untagged frame.
    add(1, FrameBuilder::Tcp().withIpOptions(8).withTcpOptions(12).withPayload(4).withTag(0x88A8, 1).withTag(0x8100, 2).build());
    // The fixed IPv6 header is 14-53. The extension headers of 16 and 8 bytes follow at 54-69 and
    // 70-77, which puts TCP at 78.
    add(2, FrameBuilder::Tcp().overIpv6().withExtensionHeader(60, 16).withExtensionHeader(60).withTcpOptions(4)
               .withPayload(6).build());
    add(3, FrameBuilder::Arp().withTag(0x8100, 7).build());
    auto cut = FrameBuilder::Ipv6().withExtensionHeader(0, 24).build();
    // Keeps 6 bytes of the 24-byte extension header, its length byte at 55 among them. The node
    // can thus still span 54-77, while the "cut short" item covers just the captured 54-59.
    cut.resize(60);
    add(4, cut);

    // Two nodes can share a name, as the two Destination Options headers of packet 2 do, so the
    // number in the label selects the node.
    struct Case { const char* top; const char* parent; const char* item; Range range; };
    const Case cases[] = {
        {"Packet Number:1", "Packet Number:1", "VLAN Tag 1: 802.1ad", r(14, 17)},
        {"Packet Number:1", "Packet Number:1", "VLAN Tag 2: 802.1Q", r(18, 21)},
        {"Packet Number:1", "VLAN Tag 2: 802.1Q", "VLAN ID: 2", r(18, 19)},
        {"Packet Number:1", "VLAN Tag 1: 802.1ad", "Type: 33024", r(16, 17)},
        {"Packet Number:1", "vlan tag 2: 802.1Q", "priority: 0", r(18, 18)},
        {"Packet Number:1", "Packet Number:1", "IP Header", r(22, 49)},
        {"Packet Number:1", "IP Header", "Source address: [192.168.1.10]", r(34, 37)},
        {"Packet Number:1", "IP Header", "Ip Options: 8 bytes", r(42, 49)},
        {"Packet Number:1", "Packet Number:1", "TCP Header", r(50, 69)},
        {"Packet Number:1", "TCP Header", "Tcp Options: 12 bytes", r(70, 81)},
        {"Packet Number:1", "Packet Number:1", "Data", r(82, 85)},
        {"Packet Number:1", "Ethernet Header", "Type:34984", r(12, 13)},
        {"Packet Number:3", "Packet Number:3", "ARP frame", r(18, 45)},
        {"Packet Number:3", "ARP frame", "Target Protocol Address: 10.0.0.1", r(42, 45)},
        {"Packet Number:2", "Packet Number:2", "IPv6 Header", r(14, 53)},
        {"Packet Number:2", "IPv6 Header", "Destination address: [2001:db8:0:1::1]", r(38, 53)},
        {"Packet Number:2", "Packet Number:2", "Extension Header 1: Destination Options", r(54, 69)},
        {"Packet Number:2", "Packet Number:2", "Extension Header 2: Destination Options", r(70, 77)},
        {"Packet Number:2", "Extension Header 2: Destination Options", "Next header: 6 - TCP", r(70, 70)},
        {"Packet Number:2", "Extension Header 1: Destination Options", "Options: 14 bytes", r(56, 69)},
        {"Packet Number:2", "Packet Number:2", "TCP Header", r(78, 97)},
        {"Packet Number:2", "TCP Header", "Destination Port: 80", r(80, 81)},
        {"Packet Number:2", "TCP Header", "Tcp Options: 4 bytes", r(98, 101)},
        {"Packet Number:2", "Data", "6 byte(s) of data", r(102, 107)},
        {"Packet Number:4", "Extension Header 1: Hop-by-Hop Options", "Header cut short: 6 of 24 bytes captured",
         r(54, 59)},
        {"Packet Number:4", "Packet Number:4", "Extension Header 1: Hop-by-Hop Options", r(54, 77)},
        // Nodes the packet does not have, and the IPv4 names over IPv6.
        {"Packet Number:1", "Packet Number:1", "VLAN Tag 3: 802.1Q", std::nullopt},
        {"Packet Number:1", "Packet Number:1", "VLAN Tag 0: 802.1Q", std::nullopt},
        {"Packet Number:2", "Packet Number:2", "Extension Header 3: Routing", std::nullopt},
        {"Packet Number:2", "Extension Header 3: Routing", "Next header: 6 - TCP", std::nullopt},
        {"Packet Number:2", "Packet Number:2", "VLAN Tag 1: 802.1Q", std::nullopt},
        {"Packet Number:2", "Packet Number:2", "IP Header", std::nullopt},
        {"Packet Number:1", "Packet Number:1", "IPv6 Header", std::nullopt},
        {"Packet Number:1", "IPv6 Header", "Hop limit: 64", std::nullopt},
        {"Packet Number:2", "Packet Number:2", "ICMPv6", std::nullopt},
        {"Packet Number:2", "Extension Header 2: Destination Options", "Next header not captured", std::nullopt},
        {"Packet Number:2", "Extension Header 2: Destination Options", "Routing type: 0", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rangeOf(m_doc, c.top, c.parent, c.item), c.range) << c.top << " | " << c.parent << " | " << c.item;

    // The lengths of the inner IPv4 packet and of TCP over IPv6.
    EXPECT_EQ(m_doc.GetIpHeaderLength(1), 28);
    EXPECT_EQ(m_doc.GetIpOptionsLength(1), 8);
    // The TCP options are found behind both extension headers.
    EXPECT_EQ(m_doc.GetTcpOptionsLength(2), 4);
    // This length is about IPv4 headers, so an IPv6 packet gives 0 and not 40.
    EXPECT_EQ(m_doc.GetIpHeaderLength(2), 0);
}

// A range may run past the bytes of a cut frame: it comes from the labels, the hex control clamps it.
TEST_F(FieldByteRangeTest, RangesOfACutFrameComeFromTheLabels)
{
    // The full IP header is 60 bytes, 14-73. Cutting at 40 leaves its fixed 20 bytes and the first
    // 6 option bytes.
    auto frame = FrameBuilder::Tcp().withIpOptions(40).build();
    frame.resize(40);
    add(1, frame);
    EXPECT_EQ(rangeOf(m_doc, "Packet Number:1", "Packet Number:1", "IP Header"), r(14, 73));
    // TCP would start at 14 + 60 = 74, well past the last captured byte, 39. The start follows
    // from the IP header length and the extent is the fixed 20 bytes.
    EXPECT_EQ(rangeOf(m_doc, "Packet Number:1", "Packet Number:1", "TCP Header"), r(74, 93));
    // The options are not all there, but their count is read from the header length, not the captured bytes.
    EXPECT_EQ(rangeOf(m_doc, "Packet Number:1", "IP Header", "Ip Options: 40 bytes"), r(34, 73));
    // The size of the TCP options depends on the header length byte, here at 74 + 12 = 86. It was
    // not captured, so there is no range, whatever count the label states.
    EXPECT_FALSE(rangeOf(m_doc, "Packet Number:1", "TCP Header", "Tcp Options: 20 bytes"));
    EXPECT_FALSE(rangeOf(m_doc, "Packet Number:1", "Packet Number:1", "Data"));
}
