/*
 * Checks the two questions the capture filter answers about a raw frame: whether its protocol is
 * switched off, and whether its ports miss the selected ones. Small wrappers hand each built frame
 * over as pointer and length, and the tests set the filter's public switches directly. The two
 * answers are independent of each other, so the tests ask for them separately. Tables of switches
 * and frames are crossed with themselves, which shows both what a switch discards and what it
 * leaves alone.
 */
#include "FrameBuilder.h"
#include "decode/CaptureFilter.h"

#include <gtest/gtest.h>

namespace {
bool protocolFiltered(const CCaptureFilter& filter, const std::vector<BYTE>& frame)
{
    return filter.IsProtocolFiltered(frame.data(), static_cast<int>(frame.size()));
}

bool portFiltered(const CCaptureFilter& filter, const std::vector<BYTE>& frame)
{
    return filter.IsPortFiltered(frame.data(), static_cast<int>(frame.size()));
}

// The frame is taken by value, so shortening it leaves the caller's copy whole for the next
// length.
std::vector<BYTE> cut(std::vector<BYTE> frame, std::size_t n)
{
    frame.resize(n);
    return frame;
}
}

TEST(CCaptureFilterTest, DefaultsDiscardOnlyOtherEtherTypes)
{
    const CCaptureFilter filter;
    EXPECT_FALSE(filter.IsPortFilterOn());
    EXPECT_TRUE(protocolFiltered(filter, FrameBuilder::Ipv6().build()));
    EXPECT_TRUE(protocolFiltered(filter, FrameBuilder::Raw(0x8035).withPayload(28).build()));
    EXPECT_TRUE(protocolFiltered(filter, FrameBuilder::Vlan().build()));
    EXPECT_FALSE(protocolFiltered(filter, FrameBuilder::Arp().build()));
    EXPECT_FALSE(protocolFiltered(filter, FrameBuilder::OtherIp(2).build()));
    EXPECT_FALSE(protocolFiltered(filter, FrameBuilder::Tcp().build()));
    EXPECT_FALSE(portFiltered(filter, FrameBuilder::Ipv6().build()));
}

TEST(CCaptureFilterTest, EachProtocolSwitchDiscardsItsKindOnly)
{
    struct Case { bool CCaptureFilter::*flag; std::vector<BYTE> frame; };
    const Case cases[] = {
        {&CCaptureFilter::m_bFilterArp, FrameBuilder::Arp().build()},
        {&CCaptureFilter::m_bFilterIcmp, FrameBuilder::Icmp().build()},
        {&CCaptureFilter::m_bFilterTcp, FrameBuilder::Tcp().build()},
        {&CCaptureFilter::m_bFilterUdp, FrameBuilder::Udp().build()},
        {&CCaptureFilter::m_bFilterOthers, FrameBuilder::Ipv6().build()},
    };
    for (const Case& on : cases) {
        CCaptureFilter filter;
        // This switch is on by default and would discard the IPv6 frame in every round, so it is
        // cleared first; the last case turns it on again.
        filter.m_bFilterOthers = false;
        filter.*on.flag = true;
        // Both loops walk the same array, so equal addresses mean that the frame belongs to the
        // switch that is on.
        for (const Case& frame : cases)
            EXPECT_EQ(protocolFiltered(filter, frame.frame), &frame == &on) << (&on - cases) << " " << (&frame - cases);
        // IGMP and other IPv4 protocols pass whatever the switches say.
        EXPECT_FALSE(protocolFiltered(filter, FrameBuilder::OtherIp(47).build()));
    }
}

TEST(CCaptureFilterTest, PortSwitchesKeepOnlyTheirPorts)
{
    CCaptureFilter http;
    http.m_bPortHttp = true;
    EXPECT_TRUE(http.IsPortFilterOn());
    // A match on either side is enough: here 80 is the source port, in the UDP frame below the
    // destination port.
    EXPECT_FALSE(portFiltered(http, FrameBuilder::Tcp().withPorts(80, 1025).build()));
    EXPECT_FALSE(portFiltered(http, FrameBuilder::Udp().withPorts(5000, 80).build()));
    EXPECT_TRUE(portFiltered(http, FrameBuilder::Tcp().withPorts(1025, 443).build()));
    // Frames without TCP or UDP ports are discarded as soon as a port switch is on.
    EXPECT_TRUE(portFiltered(http, FrameBuilder::Arp().build()));
    EXPECT_TRUE(portFiltered(http, FrameBuilder::Icmp().build()));
    // The ports are read at 34-37 whatever the header length: with options they are option bytes.
    EXPECT_TRUE(portFiltered(http, FrameBuilder::Tcp().withIpOptions(4).withPorts(80, 80).build()));

    struct Case { bool CCaptureFilter::*flag; WORD port; };
    const Case ports[] = {
        {&CCaptureFilter::m_bPortHttp, 80}, {&CCaptureFilter::m_bPortSmtp, 25}, {&CCaptureFilter::m_bPortPop3, 110},
        {&CCaptureFilter::m_bPortFtp, 21}, {&CCaptureFilter::m_bPortTelnet, 23},
    };
    for (const Case& on : ports) {
        CCaptureFilter filter;
        filter.*on.flag = true;
        // The source port 40000 is in no case, so the destination port alone decides.
        for (const Case& port : ports)
            EXPECT_EQ(portFiltered(filter, FrameBuilder::Tcp().withPorts(40000, port.port).build()), &port != &on)
                << on.port << " " << port.port;
    }
}

// A protocol switch removes TCP frames that a port switch would keep: the protocol filter comes first.
TEST(CCaptureFilterTest, ProtocolSwitchWinsOverPortSwitch)
{
    CCaptureFilter filter;
    filter.m_bPortHttp = true;
    filter.m_bFilterTcp = true;
    const auto frame = FrameBuilder::Tcp().withPorts(80, 80).build();
    EXPECT_TRUE(protocolFiltered(filter, frame));
    // The port question ignores the TCP switch: port 80 still counts as wanted.
    EXPECT_FALSE(portFiltered(filter, frame));
}

// Missing bytes are absent: no EtherType is another EtherType, no protocol another IPv4 protocol, no ports are
// filtered when a port switch is on.
TEST(CCaptureFilterTest, ShortFramesAreJudgedWithoutTheMissingBytes)
{
    CCaptureFilter filter; // others on
    CCaptureFilter open;
    open.m_bFilterOthers = false;
    open.m_bFilterTcp = true;
    CCaptureFilter http;
    http.m_bPortHttp = true;
    const auto tcp = FrameBuilder::Tcp().withPorts(80, 80).build();
    for (std::size_t n = 0; n <= tcp.size(); ++n) {
        const auto frame = cut(tcp, n);
        // The EtherType fills bytes 12-13, so 13 bytes still count as another EtherType and 14 are
        // enough for IPv4.
        EXPECT_EQ(protocolFiltered(filter, frame), n < 14) << n;
        // The IPv4 protocol is byte 23: with 23 bytes the frame passes as not being TCP, with 24
        // it is discarded.
        EXPECT_EQ(protocolFiltered(open, frame), n >= 24) << n;
        // The ports end at byte 37, so 38 bytes are the first length at which port 80 is seen.
        EXPECT_EQ(portFiltered(http, frame), n < 38) << n;
    }
    const auto arp = FrameBuilder::Arp().build();
    EXPECT_FALSE(protocolFiltered(filter, cut(arp, 14)));
    EXPECT_TRUE(protocolFiltered(filter, cut(arp, 13)));
    // No bytes at all, even with a length that claims some.
    EXPECT_TRUE(filter.IsProtocolFiltered(nullptr, 100));
    // With the switch for other EtherTypes off, a frame without bytes passes, as nothing shows it
    // to be TCP.
    EXPECT_FALSE(open.IsProtocolFiltered(nullptr, 100));
    EXPECT_TRUE(http.IsPortFiltered(nullptr, 100));
}
