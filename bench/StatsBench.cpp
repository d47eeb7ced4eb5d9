// Statistics: the protocol hierarchy, the conversations of every level and the endpoints in one pass over one
// million frames of a realistic mix (the shared generator's UDP, ICMP, ARP, IPv6, 802.1Q and runts, with the
// TCP frames drawn from about 100 000 conversations between many hosts and ports), 60 µs apart, with I/O
// intervals of 1 ms; the endpoints of every level summed from the conversations after it. Goal on one core:
// within 1 s.
#include "MemorySource.h"
#include "stats/StatsPass.h"

#include <benchmark/benchmark.h>

namespace {
constexpr int kConversations = 100'000;

bool IsIpv4Tcp(const std::vector<BYTE>& frame)
{
    return frame.size() > 23 && frame[12] == 0x08 && frame[13] == 0x00 && frame[23] == 6;
}

// Half the frames are TCP of one of the conversations, either way; the rest is the shared mix without its
// TCP frames, whose random addresses and ports would make every one of them a conversation of its own.
std::vector<BYTE> StatsFrame(std::mt19937& random)
{
    if (random() % 2 == 0) {
        const unsigned conversation = random() % kConversations;
        const FrameBuilder::Ip client{10, static_cast<BYTE>(conversation >> 16), static_cast<BYTE>(conversation >> 8),
                                      static_cast<BYTE>(conversation)};
        const FrameBuilder::Ip server{192, 168, static_cast<BYTE>(conversation % 7), 1};
        const WORD port = static_cast<WORD>(1024 + conversation % 60000);
        auto f = FrameBuilder::Tcp().withPayload(static_cast<int>(random() % 1400));
        if (random() % 2)
            f.withIps(client, server).withPorts(port, 443);
        else
            f.withIps(server, client).withPorts(443, port);
        return f.build();
    }
    for (;;) {
        auto frame = bench::mixedFrame(random);
        if (!IsIpv4Tcp(frame))
            return frame;
    }
}

const CMemoryFrameSource& Source()
{
    static const CMemoryFrameSource source =
        bench::memorySource(bench::makeFrames(bench::kFrames, StatsFrame), bench::kFrames, 60);
    return source;
}

void BM_StatsPass(benchmark::State& state)
{
    const CMemoryFrameSource& source = Source();
    std::size_t conversations = 0;
    for (auto _ : state) {
        CStatsPass pass({nullptr, 1'000});
        pass.Update(source);
        conversations = pass.GetConversationCount(StatsLevel::Tcp);
        for (int level = 0; level < kStatsLevelCount; ++level)
            benchmark::DoNotOptimize(pass.GetEndpoints(static_cast<StatsLevel>(level)).size());
    }
    state.counters["tcp_conversations"] = static_cast<double>(conversations);
    state.SetItemsProcessed(state.iterations() * bench::kFrames);
}
BENCHMARK(BM_StatsPass)->Unit(benchmark::kMillisecond)->MinTime(3);
}

BENCHMARK_MAIN();
