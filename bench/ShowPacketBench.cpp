// Clicking through packets: ShowPacket (explorer tree and hex dump) for 10 000 mixed packets in the main
// window, and one paint of the dump of a 1514-byte frame. Goal: at most 1 ms per packet shown on average.
#include "FrameBuilder.h"
#include "frame/MainFrame.h"
#include "framework/WordArray.h"
#include "panes/HexOutputWnd.h"
#include "panes/PacketOutputBar.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {
constexpr int kPackets = 10'000;

CWordArray ToArray(const std::vector<BYTE>& frame)
{
    CWordArray data;
    for (BYTE b : frame)
        data.Add(b);
    return data;
}

// TCP and UDP mostly, some ICMP, ARP and IPv6, at lengths up to a full frame.
std::vector<CWordArray> MixedPackets()
{
    std::mt19937 random(8);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<CWordArray> packets;
    for (int i = 0; i < kPackets; ++i) {
        const int kind = pick(100);
        std::vector<BYTE> frame;
        if (kind < 55)
            frame = FrameBuilder::Tcp().withTcpFlags(static_cast<BYTE>(pick(64))).withTcpOptions(pick(4) ? 0 : 12).withPayload(pick(1460)).build();
        else if (kind < 80)
            frame = FrameBuilder::Udp().withPayload(pick(500)).build();
        else if (kind < 90)
            frame = FrameBuilder::Icmp().withPayload(56).build();
        else if (kind < 96)
            frame = FrameBuilder::Arp().build();
        else
            frame = FrameBuilder::Ipv6().withPayload(pick(200)).build();
        packets.push_back(ToArray(frame));
    }
    return packets;
}

CMainFrame* g_frame = nullptr;

void BM_ShowPacket(benchmark::State& state)
{
    static const std::vector<CWordArray> packets = MixedPackets();
    std::size_t i = 0;
    for (auto _ : state) {
        g_frame->ShowPacket(static_cast<int>(i + 1), packets[i]);
        // What the user sees: the event loop paints the tree and the dump.
        QCoreApplication::processEvents();
        i = (i + 1) % packets.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowPacket)->Iterations(kPackets)->Unit(benchmark::kMicrosecond);

// The same without painting: what the tree and the dump cost before the screen shows them.
void BM_ShowPacketUnpainted(benchmark::State& state)
{
    static const std::vector<CWordArray> packets = MixedPackets();
    std::size_t i = 0;
    for (auto _ : state) {
        g_frame->ShowPacket(static_cast<int>(i + 1), packets[i]);
        i = (i + 1) % packets.size();
    }
    QCoreApplication::processEvents();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowPacketUnpainted)->Iterations(kPackets)->Unit(benchmark::kMicrosecond);

void BM_PaintFullFrameDump(benchmark::State& state)
{
    CHexCtrl& hex = g_frame->GetOutputBar()->GetOutputWnd()->GetHexCtrl();
    hex.SetData(ToArray(FrameBuilder::Tcp().withPayload(1460).build()));
    QImage image(hex.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        hex.viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaintFullFrameDump)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CMainFrame frame;
    if (!frame.OnCreate())
        return 1;
    frame.resize(1100, 720);
    frame.show();
    QCoreApplication::processEvents();
    g_frame = &frame;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
