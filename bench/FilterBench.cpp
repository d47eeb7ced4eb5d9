// The display filter over one million stored frames of the mixed kind, on one core: a simple field comparison
// (goal 4 000 000 frames/s or more), a five-term expression with contains (goal 1 000 000 frames/s or more),
// and compiling an expression.
#include "MixedFrames.h"
#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "filter/DisplayFilter.h"

#include <benchmark/benchmark.h>

namespace {
using namespace bench;

const char* const kSimple = "tcp.port == 80";
const char* const kFiveTerms =
    "ip.src == 10.0.0.0/8 and (tcp.port in {80 443} or udp.dstport == 53) and not tcp.flags.rst == 1 "
    "and frame contains \"xyz\"";

// The frames as the document stores them.
const std::vector<const CPacketObj*>& records()
{
    static CPacterraDoc doc;
    static const std::vector<const CPacketObj*> all = [] {
        const Frames& f = frames();
        for (int i = 0; i < kFrames; ++i)
            doc.AddPacket(i + 1, f.data(i), f.length(i), "12:34:56,789 ");
        std::vector<const CPacketObj*> list;
        for (const CObject* object : *doc.GetPacketList())
            list.push_back(static_cast<const CPacketObj*>(object));
        return list;
    }();
    return all;
}

void Apply(benchmark::State& state, const char* expression)
{
    const auto& all = records();
    CDisplayFilter filter;
    if (!filter.Compile(expression)) {
        state.SkipWithError("the expression does not compile");
        return;
    }
    int matched = 0;
    for (auto _ : state) {
        matched = 0;
        for (const CPacketObj* record : all)
            matched += filter.Matches(*record);
        benchmark::DoNotOptimize(matched);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["matched"] = matched;
}

void BM_FilterSimple(benchmark::State& state) { Apply(state, kSimple); }
void BM_FilterFiveTermsWithContains(benchmark::State& state) { Apply(state, kFiveTerms); }

void BM_Compile(benchmark::State& state)
{
    for (auto _ : state) {
        CDisplayFilter filter;
        benchmark::DoNotOptimize(filter.Compile(kFiveTerms));
    }
}
}

BENCHMARK(BM_FilterSimple)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FilterFiveTermsWithContains)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Compile)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
