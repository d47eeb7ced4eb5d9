// The hand-over alone: what one frame costs from the capture thread to a receiver on the user-interface
// thread (a Qt event loop), by batch size. Batch size 1 is a synchronous hand-over per frame.
#include "capture/HandOver.h"
#include "capture/UiThreadQueue.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
// Stands in for the real receiver with as little work as possible, so the hand-over dominates the
// time. It reads the last captured byte of each frame, so caplen must be at least 1; here it is
// 64.
class CCountingReceiver : public CPacketReceiver {
public:
    void OnPacketArrived(const pcap_pkthdr* header, const BYTE* data) override
    {
        m_bytes += data[header->caplen - 1];
        ++m_frames;
    }
    std::uint64_t m_frames = 0;
    std::uint64_t m_bytes = 0;
};

// A producer thread delivers the same prepared batch over and over, while this thread runs the
// event loop in which the posted drains feed the receiver.
void HandOver(benchmark::State& state)
{
    const int batchSize = static_cast<int>(state.range(0));
    CPacketBatch batch;
    std::vector<BYTE> frame(64, 0x5A);
    pcap_pkthdr header{};
    header.caplen = header.len = 64;
    for (int i = 0; i < batchSize; ++i)
        batch.Add(&header, frame.data());

    CUiThreadQueue queue;
    CHandOver handOver;
    CCountingReceiver receiver;
    std::atomic<CPacketReceiver*> target{&receiver};
    const auto post = [&] { queue.Post([&] { handOver.Drain(target); }); };
    std::thread producer([&] {
        while (!handOver.IsStopSignalled())
            handOver.Deliver(batch, post);
    });
    // A multiple of each batch size: 4096 batches of 1, 256 of 16 or 16 of 256.
    const std::uint64_t perIteration = 4096;
    for (auto _ : state) {
        const std::uint64_t goal = receiver.m_frames + perIteration;
        while (receiver.m_frames < goal)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The producer loops until it sees the stop signal, so this must precede the join.
    handOver.SignalStop();
    producer.join();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * perIteration));
    benchmark::DoNotOptimize(receiver.m_bytes);
}
// Real time, since this thread's CPU time would miss its waits for the producer.
BENCHMARK(HandOver)->Arg(1)->Arg(16)->Arg(256)->UseRealTime()->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
