#pragma once
// One million mixed frames, the same for every benchmark that reads frames: mostly TCP and UDP as on a busy
// LAN, some with options and padding, plus ICMP, ARP, IPv6, 802.1Q and runts.
#include "FrameBuilder.h"

#include <random>
#include <vector>

namespace bench {
constexpr int kFrames = 1'000'000;

// The frames one after another, with the offset of each: no allocation per frame while measuring.
struct Frames {
    std::vector<BYTE> bytes;
    std::vector<std::size_t> offsets; // kFrames + 1 entries

    const BYTE* data(int i) const { return bytes.data() + offsets[static_cast<std::size_t>(i)]; }
    int length(int i) const
    {
        return static_cast<int>(offsets[static_cast<std::size_t>(i) + 1] - offsets[static_cast<std::size_t>(i)]);
    }
};

inline std::vector<BYTE> mixedFrame(std::mt19937& random)
{
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto ips = [&](FrameBuilder& f) {
        f.withIps({10, static_cast<BYTE>(pick(256)), static_cast<BYTE>(pick(256)), static_cast<BYTE>(pick(256))},
                  {192, 168, static_cast<BYTE>(pick(256)), static_cast<BYTE>(pick(256))});
    };
    const int kind = pick(100);
    if (kind < 50) {
        auto f = FrameBuilder::Tcp().withPorts(static_cast<WORD>(1024 + pick(64000)), pick(2) ? 80 : 443);
        ips(f);
        f.withTcpFlags(static_cast<BYTE>(pick(64))).withTcpOptions(pick(4) == 0 ? 12 : 0);
        if (pick(10) == 0)
            f.withIpOptions(8);
        const int payload = pick(3) == 0 ? 0 : pick(400);
        f.withPayload(payload);
        if (payload < 6)
            f.withPadding(6 - payload);
        return f.build();
    }
    if (kind < 75) {
        auto f = FrameBuilder::Udp().withPorts(static_cast<WORD>(1024 + pick(64000)), 53).withPayload(pick(300));
        ips(f);
        return f.build();
    }
    if (kind < 85) {
        auto f = FrameBuilder::Icmp().withIcmp(pick(2) ? 8 : 0, 0).withPayload(60);
        ips(f);
        return f.build();
    }
    if (kind < 93)
        return FrameBuilder::Arp().withArpOperation(static_cast<WORD>(1 + pick(2))).withPayload(18).build();
    if (kind < 97)
        return FrameBuilder::Ipv6().withPayload(pick(100)).build();
    if (kind < 99)
        return FrameBuilder::Vlan().withPayload(pick(100)).build();
    return FrameBuilder::Runt(pick(40));
}

inline const Frames& frames()
{
    static const Frames all = [] {
        Frames f;
        std::mt19937 random(20261215);
        f.offsets.reserve(kFrames + 1);
        f.offsets.push_back(0);
        for (int i = 0; i < kFrames; ++i) {
            const auto frame = mixedFrame(random);
            f.bytes.insert(f.bytes.end(), frame.begin(), frame.end());
            f.offsets.push_back(f.bytes.size());
        }
        return f;
    }();
    return all;
}
} // namespace bench
