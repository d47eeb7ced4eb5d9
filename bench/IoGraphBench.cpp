// The I/O graph of one million mixed frames, 60 µs apart (a minute), at 1 ms intervals: 60 000 intervals on a
// plot some 900 pixels wide. Timed per iteration: the pass over the frames, the series built from it (the
// minimum and maximum per pixel column) and the chart rendered offscreen (QWidget::grab). With one line (all
// frames: no decoding) and with three (all, "udp", "tcp.port == 443": every frame decoded and filtered).
// Goal: within 0.5 s.
#include "MemorySource.h"
#include "stats/ui/IoGraphChart.h"

#include <QApplication>
#include <QLineSeries>

#include <benchmark/benchmark.h>

namespace {
const CMemoryFrameSource& Source()
{
    static const CMemoryFrameSource source = bench::memorySource(bench::frames(), bench::kFrames, 60);
    return source;
}

std::shared_ptr<const CDisplayFilter> Filter(const char* expression)
{
    auto filter = std::make_shared<CDisplayFilter>();
    if (*expression && !filter->Compile(expression))
        std::abort();
    return filter;
}

void BM_IoGraphDraw(benchmark::State& state)
{
    const CMemoryFrameSource& source = Source();
    const char* const expressions[] = {"", "udp", "tcp.port == 443"};
    CIoGraphOptions options;
    options.intervalUs = 1'000;
    for (int line = 0; line < state.range(0); ++line)
        options.lines[static_cast<std::size_t>(line)] = Filter(expressions[line]);
    CIoGraphChart chart;
    chart.resize(960, 480);
    chart.show();
    QCoreApplication::processEvents();
    std::int64_t intervals = 0;
    std::size_t points = 0;
    for (auto _ : state) {
        auto pass = std::make_shared<CIoGraphPass>(options);
        pass->Update(source);
        chart.SetPass(pass);
        const QPixmap picture = chart.grab();
        benchmark::DoNotOptimize(picture.cacheKey());
        intervals = pass->GetIntervalCount();
        points = static_cast<std::size_t>(chart.GetSeries(0)->count());
    }
    state.counters["intervals"] = static_cast<double>(intervals);
    state.counters["points_per_line"] = static_cast<double>(points);
    state.SetItemsProcessed(state.iterations() * bench::kFrames);
}
BENCHMARK(BM_IoGraphDraw)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->MinTime(3);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
