// The packet list's colouring over one million stored mixed frames with the default rules and the document's
// stream analysis ready (goal: 2 000 000 rows/s or more): every row's colours asked as the list asks them when
// it paints a row, first with nothing cached, then again from the cache.
#include "MixedFrames.h"
#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "coloring/ColoringRules.h"
#include "packetlist/PacketListModel.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {
using namespace bench;

struct CList {
    CPacterraDoc doc;
    CPacketListModel model;
    CColoringRules rules;

    CList()
    {
        const Frames& f = frames();
        for (int i = 0; i < kFrames; ++i)
            doc.AddPacket(i + 1, f.data(i), f.length(i), "12:34:56,789 ");
        for (const CObject* object : *doc.GetPacketList())
            model.AppendRow(static_cast<const CPacketObj*>(object));
        model.Flush();
        model.SetDocument(&doc);
        doc.GetStreamAnalysis(); // the bad-TCP rule reads it
        model.SetColoringRules(&rules);
    }
};

CList& list()
{
    static CList l;
    return l;
}

// Both colours of every row, as a row's paint asks for them.
long long PaintAll(const CPacketListModel& model)
{
    long long sum = 0;
    for (int row = 0; row < kFrames; ++row) {
        const QModelIndex cell = model.index(row, 3);
        sum += model.data(cell, Qt::BackgroundRole).value<QColor>().rgb();
        sum += model.data(cell, Qt::ForegroundRole).value<QColor>().rgb();
    }
    return sum;
}

void BM_RowColorsFirstPaint(benchmark::State& state)
{
    CList& l = list();
    for (auto _ : state) {
        state.PauseTiming();
        l.model.RefreshRowColors(); // forgets every row's rule
        state.ResumeTiming();
        benchmark::DoNotOptimize(PaintAll(l.model));
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_RowColorsCached(benchmark::State& state)
{
    CList& l = list();
    PaintAll(l.model);
    for (auto _ : state)
        benchmark::DoNotOptimize(PaintAll(l.model));
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// The rules alone, without the model: one match per frame.
void BM_RulesMatch(benchmark::State& state)
{
    CList& l = list();
    const CStreamAnalysis& analysis = l.doc.GetStreamAnalysis();
    const Frames& f = frames();
    for (auto _ : state) {
        long long matched = 0;
        for (int i = 0; i < kFrames; ++i) {
            CFilterFrame frame(f.data(i), f.length(i), i + 1, f.length(i));
            frame.SetStreamAnalysis(&analysis, i);
            matched += l.rules.Match(frame) >= 0;
        }
        benchmark::DoNotOptimize(matched);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK(BM_RowColorsFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RowColorsCached)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RulesMatch)->Unit(benchmark::kMillisecond)->Iterations(3);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
