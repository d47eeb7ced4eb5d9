// Row texts, capture filters and explorer trees over one million mixed frames, the way a long capture is listed
// and browsed. Goals on one core: 2 000 000 row texts and 300 000 trees per second or more.
//
// Then row texts and trees over three mixes of the same transports: over IPv4, over IPv6 (some with extension
// headers), and behind 802.1Q/802.1ad tags (IPv4 and IPv6, some stacked). Goal: the IPv6 and tagged rates at
// least 0.8 x the IPv4 rate of the same run.
#include "MixedFrames.h"
#include "decode/CaptureFilter.h"
#include "decode/PacketTreeBuilder.h"
#include "decode/RowTexts.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {
using namespace bench;

enum class Mix { Ipv4, Ipv6, Tagged };
constexpr int kMixFrames = 250'000;

// TCP, UDP and ICMP as on a busy LAN, over IPv4 or IPv6, maybe behind tags.
std::vector<BYTE> mixFrame(std::mt19937& random, Mix mix)
{
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const int kind = pick(100);
    FrameBuilder f = kind < 55 ? FrameBuilder::Tcp().withPorts(static_cast<WORD>(1024 + pick(64000)), pick(2) ? 80 : 443)
                                     .withTcpFlags(static_cast<BYTE>(pick(64))).withTcpOptions(pick(4) == 0 ? 12 : 0)
        : kind < 85 ? FrameBuilder::Udp().withPorts(static_cast<WORD>(1024 + pick(64000)), 53)
                    : FrameBuilder::Icmp();
    f.withIps({10, static_cast<BYTE>(pick(256)), static_cast<BYTE>(pick(256)), static_cast<BYTE>(pick(256))},
              {192, 168, static_cast<BYTE>(pick(256)), static_cast<BYTE>(pick(256))});
    f.withPayload(kind < 55 ? (pick(3) == 0 ? 0 : pick(400)) : kind < 85 ? pick(300) : 56);
    const bool ipv6 = mix == Mix::Ipv6 || (mix == Mix::Tagged && pick(2) == 0);
    if (ipv6) {
        FrameBuilder::Ip6 src{0x20, 0x01, 0x0d, 0xb8};
        FrameBuilder::Ip6 dst{0xfe, 0x80};
        for (int i = 8; i < 16; ++i) {
            src[static_cast<std::size_t>(i)] = static_cast<BYTE>(pick(4) ? pick(256) : 0);
            dst[static_cast<std::size_t>(i)] = static_cast<BYTE>(pick(256));
        }
        f.overIpv6().withIpv6s(src, dst);
        if (kind >= 85)
            f.withIcmp(pick(4) ? static_cast<BYTE>(128 + pick(2)) : static_cast<BYTE>(135), 0);
        if (pick(5) == 0)
            f.withExtensionHeader(pick(2) ? 0 : 60, 8 * (1 + pick(2)));
        if (pick(10) == 0)
            f.withExtensionHeader(44);
    }
    if (mix == Mix::Tagged) {
        if (pick(5) == 0)
            f.withTag(0x88A8, static_cast<WORD>(pick(4096)));
        f.withTag(0x8100, static_cast<WORD>(pick(65536)));
    }
    return f.build();
}

const Frames& mixFrames(Mix mix)
{
    static const Frames mixes[] = {
        makeFrames(kMixFrames, [](std::mt19937& r) { return mixFrame(r, Mix::Ipv4); }),
        makeFrames(kMixFrames, [](std::mt19937& r) { return mixFrame(r, Mix::Ipv6); }),
        makeFrames(kMixFrames, [](std::mt19937& r) { return mixFrame(r, Mix::Tagged); }),
    };
    return mixes[static_cast<int>(mix)];
}

void rowTexts(benchmark::State& state, const Frames& f)
{
    const int count = static_cast<int>(f.offsets.size()) - 1;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            CRowTexts row = CRowTexts::FromBytes(f.data(i), f.length(i));
            benchmark::DoNotOptimize(row);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_RowTexts(benchmark::State& state)
{
    rowTexts(state, frames());
}

void BM_MixRowTexts(benchmark::State& state, Mix mix)
{
    rowTexts(state, mixFrames(mix));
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
void packetTrees(benchmark::State& state, const Frames& f)
{
    const int count = static_cast<int>(f.offsets.size()) - 1;
    CPacketTree tree;
    std::size_t items = 0;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            BuildPacketTree(i + 1, f.data(i), f.length(i), tree);
            items += static_cast<std::size_t>(tree.GetCount());
        }
    }
    benchmark::DoNotOptimize(items);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["items/tree"] = static_cast<double>(items) / static_cast<double>(state.iterations() * count);
}

void BM_PacketTree(benchmark::State& state)
{
    packetTrees(state, frames());
}

void BM_MixPacketTree(benchmark::State& state, Mix mix)
{
    packetTrees(state, mixFrames(mix));
}
}

BENCHMARK(BM_RowTexts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CaptureFilters)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PacketTree)->Unit(benchmark::kMillisecond)->Iterations(3);
// The three mixes one after another for each reader, so that they run under the same conditions.
BENCHMARK_CAPTURE(BM_MixRowTexts, ipv4, Mix::Ipv4)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_MixRowTexts, ipv6, Mix::Ipv6)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_MixRowTexts, tagged, Mix::Tagged)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_MixPacketTree, ipv4, Mix::Ipv4)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_MixPacketTree, ipv6, Mix::Ipv6)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_MixPacketTree, tagged, Mix::Tagged)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
