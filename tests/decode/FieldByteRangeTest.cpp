#include "FrameBuilder.h"
#include "app/PacterraDoc.h"

#include <gtest/gtest.h>

#include <optional>

namespace {
using Range = std::optional<std::pair<int, int>>;

Range rangeOf(const CPacterraDoc& doc, const char* top, const char* parent, const char* item)
{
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

Range r(int first, int last)
{
    return std::make_pair(first, last);
}

// A document holding one frame as packet `number`.
class FieldByteRangeTest : public testing::Test {
protected:
    void add(int number, const std::vector<BYTE>& frame)
    {
        m_doc.AddPacket(number, frame.data(), static_cast<int>(frame.size()), "12:00:00,000 ");
    }
    CPacterraDoc m_doc;
};
}

TEST_F(FieldByteRangeTest, RangesOfTheEdgeCases)
{
    add(5, FrameBuilder::Tcp().withIps({10, 0, 0, 1}, {10, 0, 0, 2}).build());
    add(6, FrameBuilder::Tcp().withIpOptions(8).build());
    add(7, FrameBuilder::Tcp().withTcpOptions(12).withPayload(34).build()); // 100 bytes
    add(8, FrameBuilder::Udp().withIpOptions(4).withPayload(9).build());
    add(9, FrameBuilder::Icmp().withPayload(4).build());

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
    for (const Case& c : cases)
        EXPECT_EQ(rangeOf(m_doc, c.top, c.parent, c.item), c.range) << c.top << " | " << c.parent << " | " << c.item;
}

TEST_F(FieldByteRangeTest, LengthOperationsFetchThePacket)
{
    add(1, FrameBuilder::Tcp().withIpOptions(12).withTcpOptions(8).withPayload(3).build());
    add(2, FrameBuilder::Arp().build());
    add(3, {});
    add(4, FrameBuilder::Udp().withIhl(4).build()); // an IHL under 5 is taken as it is
    add(5, FrameBuilder::Udp().withIpOptions(8).build());

    int first = -1;
    int last = -1;
    EXPECT_EQ(m_doc.GetIpHeaderLength(1), 32);
    EXPECT_EQ(m_doc.GetIpOptionsLength(1), 12);
    EXPECT_EQ(m_doc.GetTcpOptionsLength(1), 8);
    EXPECT_EQ(m_doc.GetDataByteRange(1, first, last), 3);
    EXPECT_EQ(first, 14 + 32 + 28);
    EXPECT_EQ(last, first + 2);

    EXPECT_EQ(m_doc.GetIpOptionsLength(4), -4);
    EXPECT_EQ(m_doc.GetTcpOptionsLength(5), 0);
    EXPECT_EQ(m_doc.GetIpOptionsLength(5), 8);
    // Not IPv4, no bytes, or no such packet: 0 from every one of them.
    for (int number : {2, 3, 6, 0, -1}) {
        EXPECT_EQ(m_doc.GetIpHeaderLength(number), 0) << number;
        EXPECT_EQ(m_doc.GetIpOptionsLength(number), 0) << number;
        EXPECT_EQ(m_doc.GetTcpOptionsLength(number), 0) << number;
        first = last = -1;
        EXPECT_EQ(m_doc.GetDataByteRange(number, first, last), 0) << number;
        EXPECT_EQ(first, 0) << number;
        EXPECT_EQ(last, 0) << number;
    }
    // A missing packet has no range at all, not even for the Ethernet header's fields of another packet.
    EXPECT_FALSE(rangeOf(m_doc, "Packet Number:6", "IP Header", "Ip Options: 8 bytes"));
    // Options under the minimum give an end before the start: no range.
    EXPECT_FALSE(rangeOf(m_doc, "Packet Number:4", "IP Header", "Ip Options: -4 bytes"));
    EXPECT_EQ(rangeOf(m_doc, "Packet Number:4", "Packet Number:4", "IP Header"), r(14, 29));
}

// A range may run past the bytes of a cut frame: it comes from the labels, the hex control clamps it.
TEST_F(FieldByteRangeTest, RangesOfACutFrameComeFromTheLabels)
{
    auto frame = FrameBuilder::Tcp().withIpOptions(40).build();
    frame.resize(40);
    add(1, frame);
    EXPECT_EQ(rangeOf(m_doc, "Packet Number:1", "Packet Number:1", "IP Header"), r(14, 73));
    EXPECT_EQ(rangeOf(m_doc, "Packet Number:1", "Packet Number:1", "TCP Header"), r(74, 93));
    // The options are not all there, but their count is read from the header length, not the captured bytes.
    EXPECT_EQ(rangeOf(m_doc, "Packet Number:1", "IP Header", "Ip Options: 40 bytes"), r(34, 73));
    EXPECT_FALSE(rangeOf(m_doc, "Packet Number:1", "TCP Header", "Tcp Options: 20 bytes"));
    EXPECT_FALSE(rangeOf(m_doc, "Packet Number:1", "Packet Number:1", "Data"));
}
