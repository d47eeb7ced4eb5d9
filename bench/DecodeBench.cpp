// Row texts, capture filters and explorer trees over one million mixed frames, the way a long capture is listed
// and browsed. Goals on one core: 2 000 000 row texts and 300 000 trees per second or more.
#include "MixedFrames.h"
#include "decode/CaptureFilter.h"
#include "decode/PacketTreeBuilder.h"
#include "decode/RowTexts.h"

#include <benchmark/benchmark.h>

namespace {
using namespace bench;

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
