/*
 * Builds eleven Ethernet frames with fixed addresses, ports, sizes and times, so that statistics
 * over them can be worked out by hand. They are built on first use and then shared read-only. One
 * Fill hands them to a frame source, the other to a document, both in index order, so an index
 * constant is also the frame's position in either. Bytes sums wire lengths for expected values.
 */
#include "StatsCapture.h"

#include "FrameBuilder.h"
#include "app/PacterraDoc.h"

#include <cstdio>

namespace statscap {
namespace {
using Ip = FrameBuilder::Ip;
using Mac = FrameBuilder::Mac;
// Host 1 (the builder's default source) and host 2 (its default destination).
const Ip kIp1 = {192, 168, 1, 10};
// Lower than kIp1, as kMac2 is lower than kMac1: host 2 is therefore side A of their
// conversations.
const Ip kIp2 = {10, 0, 0, 1};
const Mac kMac1 = {0x00, 0xA0, 0xC9, 0x14, 0xC8, 0x29};
const Mac kMac2 = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

// From host 2 back to host 1.
FrameBuilder Back(FrameBuilder f, WORD sport, WORD dport)
{
    // withMacs takes the destination first, withIps the source first.
    return f.withMacs(kMac1, kMac2).withIps(kIp2, kIp1).withPorts(sport, dport);
}

std::vector<Frame> Make()
{
    std::vector<Frame> frames(kCount);
    const auto set = [&frames](int index, std::vector<BYTE> bytes, long long us) {
        // Read before the move below empties `bytes`.
        const int wire = static_cast<int>(bytes.size());
        frames[static_cast<std::size_t>(index)] = {std::move(bytes), wire, us};
    };
    set(kTcpAB, FrameBuilder::Tcp().withPorts(49152, 80).withPayload(6).build(), 0);
    set(kTcpBA, Back(FrameBuilder::Tcp(), 80, 49152).withPayload(100).build(), 1'000);
    // On the edge of the second one-second interval.
    set(kUdpAB, FrameBuilder::Udp().withPorts(5000, 53).withPayload(10).build(), 1'000'000);
    set(kUdpBA, Back(FrameBuilder::Udp(), 53, 5000).withPayload(20).build(), 1'500'000);
    set(kArp, FrameBuilder::Arp().build(), 2'000'000);
    set(kIpv6, FrameBuilder::Ipv6().withPorts(546, 547).withPayload(4).build(), 2'000'001);
    set(kVlan, FrameBuilder::Vlan().withPorts(5000, 53).withPayload(10).build(), 2'500'000);
    // The same TCP conversation, cut by the snapshot length inside the TCP header (ports captured).
    auto cut = FrameBuilder::Tcp().withPorts(49152, 80).withPayload(kCutWire - 54).build();
    // 14 + 20 bytes of Ethernet and IP leave 6 of TCP: both ports and 2 bytes more. `set` would
    // record 40 as the wire length, so the frame is stored by hand.
    cut.resize(kCutCaptured);
    frames[kCut] = {cut, kCutWire, 2'999'999};
    set(kSingle, FrameBuilder::Tcp().withIps({172, 16, 0, 1}, {172, 16, 0, 2}).withPorts(1234, 22).build(), 3'000'000);
    set(kRawEther, FrameBuilder::Raw(0x88B5).withPayload(10).build(), 3'000'000);
    set(kGre, FrameBuilder::OtherIp(47).withPayload(12).build(), 3'999'999);
    return frames;
}
}

const std::vector<Frame>& Frames()
{
    static const std::vector<Frame> frames = Make();
    return frames;
}

void Fill(CMemoryFrameSource& source)
{
    for (const Frame& f : Frames())
        source.Add(f.bytes, {f.us / 1'000'000, static_cast<std::int32_t>(f.us % 1'000'000 * 1000)}, f.wireLength);
}

void Fill(CPacterraDoc& doc)
{
    int number = 0;
    for (const Frame& f : Frames()) {
        char time[32];
        // Microseconds padded to three digits, not six: 2'000'001 gives "10:00:02,001 ".
        std::snprintf(time, sizeof time, "10:00:%02lld,%.3lld ", f.us / 1'000'000, f.us % 1'000'000);
        doc.AddPacket(++number, f.bytes.data(), f.wireLength, time, static_cast<int>(f.bytes.size()));
    }
}

unsigned long long Bytes(std::initializer_list<int> frames)
{
    unsigned long long sum = 0;
    for (int i : frames)
        sum += static_cast<unsigned long long>(Frames()[static_cast<std::size_t>(i)].wireLength);
    return sum;
}
}
