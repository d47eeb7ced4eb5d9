// Row texts, capture filters and explorer trees over one million mixed frames, the way a long capture is listed
// and browsed. Goals on one core: 2 000 000 row texts and 300 000 trees per second or more.
#include "FrameBuilder.h"
#include "decode/CaptureFilter.h"
#include "decode/PacketTreeBuilder.h"
#include "decode/RowTexts.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {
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

// Mostly TCP and UDP as on a busy LAN, some with options and padding, plus ICMP, ARP, IPv6, 802.1Q and runts.
std::vector<BYTE> mixedFrame(std::mt19937& random)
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

const Frames& frames()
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

void BM_RowTexts(benchmark::State& state)
{
    const Frames& f = frames();
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) {
            CRowTexts row = CRowTexts::FromBytes(f.data(i), f.length(i));
            benchmark::DoNotOptimize(row);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_CaptureFilters(benchmark::State& state)
{
    const Frames& f = frames();
    CCaptureFilter filter;
    filter.m_bPortHttp = true;
    for (auto _ : state) {
        int kept = 0;
        for (int i = 0; i < kFrames; ++i)
            kept += !filter.IsProtocolFiltered(f.data(i), f.length(i)) && !filter.IsPortFiltered(f.data(i), f.length(i));
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// One tree object rebuilt for every frame, as the explorer pane replaces its content on every click.
void BM_PacketTree(benchmark::State& state)
{
    const Frames& f = frames();
    CPacketTree tree;
    std::size_t items = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) {
            BuildPacketTree(i + 1, f.data(i), f.length(i), tree);
            items += static_cast<std::size_t>(tree.GetCount());
        }
    }
    benchmark::DoNotOptimize(items);
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["items/tree"] = static_cast<double>(items) / static_cast<double>(state.iterations() * kFrames);
}
}

BENCHMARK(BM_RowTexts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CaptureFilters)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PacketTree)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
