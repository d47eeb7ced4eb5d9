// Clicking through packets: ShowPacket (explorer tree and hex dump) for 10 000 mixed packets in the main
// window, and one paint of the dump of a 1514-byte frame. Goal: at most 1 ms per packet shown on average.
// A click on a row of a document of 1 000 or 1 000 000 records (finding the row's record, the tree, the dump
// and one field's outline): goal, the same cost at both sizes (within 1.2 x).
#include "FrameBuilder.h"
#include "app/PacterraApp.h"
#include "app/PacterraDoc.h"
#include "frame/MainFrame.h"
#include "framework/ByteView.h"
#include "names/NameResolver.h"
#include "packetlist/PacterraView.h"
#include "panes/ExplorerTreeCtrl.h"
#include "panes/HexCtrl.h"
#include "panes/HexOutputWnd.h"
#include "panes/PacketExplorerBar.h"
#include "panes/PacketOutputBar.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {
constexpr int kPackets = 10'000;

// TCP and UDP mostly, some ICMP, ARP and IPv6, at lengths up to a full frame.
std::vector<std::vector<BYTE>> MixedFrames(int count)
{
    std::mt19937 random(8);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<std::vector<BYTE>> frames;
    for (int i = 0; i < count; ++i) {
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
        frames.push_back(std::move(frame));
    }
    return frames;
}

std::vector<std::vector<BYTE>> MixedPackets()
{
    return MixedFrames(kPackets);
}

CPacterraApp* g_app = nullptr;
CMainFrame* g_frame = nullptr;

void BM_ShowPacket(benchmark::State& state)
{
    static const std::vector<std::vector<BYTE>> packets = MixedPackets();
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
    static const std::vector<std::vector<BYTE>> packets = MixedPackets();
    std::size_t i = 0;
    for (auto _ : state) {
        g_frame->ShowPacket(static_cast<int>(i + 1), packets[i]);
        i = (i + 1) % packets.size();
    }
    QCoreApplication::processEvents();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowPacketUnpainted)->Iterations(kPackets)->Unit(benchmark::kMicrosecond);

// A frame's tree with every kind of name beside its values (vendors, ports, host names from the hosts file)
// against none: goal, within 1.2 x.
void BM_ShowPacketNames(benchmark::State& state)
{
    static const std::vector<std::vector<BYTE>> packets = MixedPackets();
    const bool names = state.range(0) != 0;
    CNameResolver::Instance().SetSwitches({names, names, names, false, false});
    std::size_t i = 0;
    for (auto _ : state) {
        g_frame->ShowPacket(static_cast<int>(i + 1), packets[i]);
        i = (i + 1) % packets.size();
    }
    QCoreApplication::processEvents();
    CNameResolver::Instance().SetSwitches({});
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowPacketNames)->Arg(0)->Arg(1)->Iterations(kPackets)->Unit(benchmark::kMicrosecond);

void BM_PaintFullFrameDump(benchmark::State& state)
{
    CHexCtrl& hex = g_frame->GetOutputBar()->GetOutputWnd()->GetHexCtrl();
    hex.SetData(CByteView(FrameBuilder::Tcp().withPayload(1460).build()));
    QImage image(hex.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        hex.viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaintFullFrameDump)->Unit(benchmark::kMicrosecond);

// The document holds state.range(0) records, 10 000 kinds repeated; the list shows them all. Each iteration
// selects a random row (as a click does: its record, tree and dump) and then the item "IP Header" (its range
// outlined in the dump), without painting.
void BM_ClickRow(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    static const std::vector<std::vector<BYTE>> frames = MixedFrames(kPackets);
    g_app->OnFileNew();
    auto* doc = static_cast<CPacterraDoc*>(g_app->GetDocument());
    CPacterraView* view = g_app->GetPacketView();
    for (int i = 0; i < records; ++i) {
        const auto& frame = frames[static_cast<std::size_t>(i) % frames.size()];
        doc->AddPacket(i + 1, frame.data(), static_cast<int>(frame.size()), "12:34:56,789012 ");
    }
    view->RebuildList();
    QCoreApplication::processEvents();
    CExplorerTreeCtrl* tree = g_frame->GetExplorerBar()->GetTreeCtrl();
    const CHexCtrl& hex = g_frame->GetOutputBar()->GetOutputWnd()->GetHexCtrl();
    std::mt19937 random(3);
    for (auto _ : state) {
        const int row = static_cast<int>(random() % static_cast<unsigned>(records));
        view->selectRow(row);
        const auto found = tree->findItems(QStringLiteral("IP Header"), Qt::MatchExactly | Qt::MatchRecursive);
        if (!found.isEmpty())
            tree->setCurrentItem(found.first());
        benchmark::DoNotOptimize(hex.GetSelectionLast());
    }
    state.SetItemsProcessed(state.iterations());
    doc->SetModifiedFlag(false);
    g_app->OnFileNew();
}
BENCHMARK(BM_ClickRow)->Arg(1000)->Arg(1000000)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The document's lookup by number, for the callers that ask by number.
void BM_PacketDataByNumber(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    const std::vector<BYTE> frame = FrameBuilder::Tcp().withPayload(6).build();
    CPacterraDoc doc;
    for (int i = 0; i < records; ++i)
        doc.AddPacket(i + 1, frame.data(), static_cast<int>(frame.size()), "12:34:56,789012 ");
    std::mt19937 random(5);
    for (auto _ : state) {
        const int number = 1 + static_cast<int>(random() % static_cast<unsigned>(records));
        benchmark::DoNotOptimize(doc.FindPacket(number));
    }
    doc.SetModifiedFlag(false);
}
BENCHMARK(BM_PacketDataByNumber)->Arg(1000)->Arg(1000000)->Unit(benchmark::kNanosecond);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    CPacterraApp app;
    if (!app.InitInstance())
        return 1;
    g_app = &app;
    g_frame = app.GetMainFrame();
    g_frame->resize(1100, 720);
    QCoreApplication::processEvents();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
