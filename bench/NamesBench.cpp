// The explorer tree of a frame with names beside its values (MAC vendors, port names and host names from the
// hosts file) against the same tree without them, over the first 100 000 mixed frames (goal: within 1.2 times).
#include "MixedFrames.h"
#include "decode/PacketTreeBuilder.h"
#include "names/NameResolver.h"
#include "names/TreeNames.h"

#include <benchmark/benchmark.h>

namespace {
using namespace bench;
constexpr int kTrees = 100'000;

void Trees(benchmark::State& state, bool names)
{
    const Frames& f = frames();
    CNameResolver& resolver = CNameResolver::Instance();
    resolver.SetSwitches({true, true, true, false, false});
    // The registry and the hosts file are read before the clock starts, as a window has them by then.
    const BYTE mac[6] = {0x00, 0xA0, 0xC9, 0, 0, 1};
    const BYTE address[4] = {127, 0, 0, 1};
    resolver.MacName(mac);
    resolver.HostName(address, 4);
    CPacketTree tree;
    for (auto _ : state) {
        for (int i = 0; i < kTrees; ++i) {
            BuildPacketTree(i + 1, f.data(i), f.length(i), tree);
            if (names)
                AddNamesToTree(tree, CByteView(f.data(i), static_cast<std::size_t>(f.length(i))), resolver);
            benchmark::DoNotOptimize(tree.GetCount());
        }
    }
    state.SetItemsProcessed(state.iterations() * kTrees);
}

void BM_TreeWithoutNames(benchmark::State& state) { Trees(state, false); }
void BM_TreeWithNames(benchmark::State& state) { Trees(state, true); }

BENCHMARK(BM_TreeWithoutNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeWithNames)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
