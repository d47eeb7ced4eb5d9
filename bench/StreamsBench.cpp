// Stream numbering and TCP sequence analysis over one million frames of about 100 000 TCP conversations, with
// retransmissions and reordering, as one pass over a loaded file; and following a 100 MB stream to its first
// screen. Goals on one core: the pass within 1 s, the first screen within 0.5 s.
#include "FrameBuilder.h"
#include "LargeStream.h"
#include "streams/FollowText.h"
#include "streams/StreamAnalysis.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {
constexpr int kFrames = 1'000'000;
constexpr int kOpenAtOnce = 2000;

// One conversation's script: handshake, two client segments (sometimes swapped, sometimes one resent), the
// server's answer, and the close. `next` is the step to send next.
struct Script {
    FrameBuilder::Ip client;
    WORD port = 0;
    DWORD isn[2] = {0, 0};
    int request = 0;
    int answer = 0;
    bool swap = false;
    bool resend = false;
    int next = 0;
};

struct Step {
    int side;
    BYTE flags;
    DWORD seq;
    DWORD ack;
    int payload;
};

std::vector<Step> Steps(const Script& s)
{
    const BYTE S = 0x02, SA = 0x12, A = 0x10, PA = 0x18, FA = 0x11;
    const DWORD half = static_cast<DWORD>(s.request / 2);
    const DWORD req = static_cast<DWORD>(s.request);
    const DWORD ans = static_cast<DWORD>(s.answer);
    std::vector<Step> steps = {{0, S, 0, 0, 0}, {1, SA, 0, 1, 0}, {0, A, 1, 1, 0}};
    Step first{0, PA, 1, 1, static_cast<int>(half)};
    Step second{0, PA, 1 + half, 1, static_cast<int>(req - half)};
    if (s.swap)
        std::swap(first, second);
    steps.push_back(first);
    steps.push_back(second);
    if (s.resend)
        steps.push_back(second);
    steps.push_back({1, PA, 1, 1 + req, static_cast<int>(ans)});
    steps.push_back({0, A, 1 + req, 1 + ans, 0});
    steps.push_back({0, FA, 1 + req, 1 + ans, 0});
    steps.push_back({1, FA, 1 + ans, 2 + req, 0});
    steps.push_back({0, A, 2 + req, 2 + ans, 0});
    return steps;
}

const CMemoryFrameSource& Capture()
{
    static const CMemoryFrameSource source = [] {
        CMemoryFrameSource frames;
        std::mt19937 random(20261215);
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        int opened = 0;
        const auto open = [&] {
            Script s;
            s.client = {10, static_cast<BYTE>(opened >> 16), static_cast<BYTE>(opened >> 8), static_cast<BYTE>(opened)};
            s.port = static_cast<WORD>(1024 + pick(60000));
            s.isn[0] = static_cast<DWORD>(random());
            s.isn[1] = static_cast<DWORD>(random());
            s.request = 2 + pick(200);
            s.answer = pick(3) ? pick(300) : 1200;
            s.swap = pick(10) == 0;
            s.resend = pick(10) == 0;
            ++opened;
            return s;
        };
        std::vector<Script> live;
        for (int i = 0; i < kOpenAtOnce; ++i)
            live.push_back(open());
        std::int64_t us = 0;
        while (frames.GetFrameCount() < kFrames) {
            Script& s = live[static_cast<std::size_t>(pick(kOpenAtOnce))];
            const auto steps = Steps(s);
            const Step& step = steps[static_cast<std::size_t>(s.next++)];
            auto f = FrameBuilder::Tcp().withTcpFlags(step.flags).withPayload(step.payload);
            f.withSeqAck(s.isn[step.side] + step.seq, step.flags & 0x10 ? s.isn[1 - step.side] + step.ack : 0);
            if (step.side == 0)
                f.withIps(s.client, {192, 168, 0, 1}).withPorts(s.port, 443);
            else
                f.withIps({192, 168, 0, 1}, s.client).withPorts(443, s.port);
            us += 10;
            frames.Add(f.build(), {us / 1'000'000, static_cast<std::int32_t>(us % 1'000'000 * 1000)});
            if (s.next == static_cast<int>(steps.size()))
                s = open();
        }
        return frames;
    }();
    return source;
}

void BM_NumberAndAnalyse(benchmark::State& state)
{
    const CMemoryFrameSource& source = Capture();
    int streams = 0;
    for (auto _ : state) {
        CStreamAnalysis analysis;
        analysis.Update(source);
        streams = analysis.GetStreamCount(StreamProtocol::Tcp);
        benchmark::DoNotOptimize(streams);
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(kFrames) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    state.counters["TCP streams"] = streams;
}
BENCHMARK(BM_NumberAndAnalyse)->Unit(benchmark::kMillisecond)->Iterations(3);

// The 100 MB stream of LargeStream.h: after the pass (which runs when the file is opened), following it builds
// the chunks and the first screen of text in each form.
void BM_FollowFirstScreen(benchmark::State& state)
{
    const bench::LargeStream& prepared = bench::largeStream();
    const auto format = static_cast<FollowFormat>(state.range(0));
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        const CFollowStream stream(*prepared.second, {StreamProtocol::Tcp, 0}, *prepared.first);
        const CFollowText text(stream, format);
        CFollowCursor cursor;
        auto screen = text.Lines(cursor, 60);
        benchmark::DoNotOptimize(screen);
        bytes = stream.GetByteCount(kAtoB);
    }
    state.counters["stream MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_FollowFirstScreen)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
