// Live capture through the analyser's whole path: engine → the view's OnPacketArrived → document and list,
// with the window showing the live list (offscreen) and the buffer setting at 99 (100 MB). Reports the highest
// rate at which every offered frame is stored with no kernel drop. Needs root (veth pair, capture).
//
//   analyser_capture_bench --framegen PATH [--size 64] [--seconds 5] [--steps 4] [--filter EXPR]
//
// With --filter, the list shows only the rows that match a display filter, judged as they arrive.
#include "VethRig.h"
#include "app/PacterraApp.h"
#include "app/PacterraDoc.h"
#include "frame/MainFrame.h"
#include "packetlist/PacterraView.h"
#include "res/analyser/resource.h"
#include "capture/DeviceListSource.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {
// The adapter list of the bench: the captured end of the veth pair alone.
class CVethDevice : public CDeviceListSource {
public:
    explicit CVethDevice(const std::string& name) : m_name(name) {}
    int FindAllDevs(pcap_if_t** devices, char*) override
    {
        m_entry = pcap_if_t{};
        m_entry.name = m_name.data();
        *devices = &m_entry;
        return 0;
    }
    void FreeAllDevs(pcap_if_t*) override {}

private:
    std::string m_name;
    pcap_if_t m_entry{};
};

void Settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Trial {
    double rate = 0, offered = 0;
    quint64 frames = 0, stored = 0, drops = 0;
    bool full = false;
    bool lossless() const { return frames > 0 && stored == frames && drops == 0 && !full; }
};
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QString framegen;
    int size = 64, steps = 4;
    double seconds = 5;
    QString displayFilter;
    const QStringList args = qapp.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--framegen") framegen = args[i + 1];
        else if (args[i] == "--size") size = args[i + 1].toInt();
        else if (args[i] == "--seconds") seconds = args[i + 1].toDouble();
        else if (args[i] == "--steps") steps = args[i + 1].toInt();
        else if (args[i] == "--filter") displayFilter = args[i + 1];
    }
    if (framegen.isEmpty() || geteuid() != 0) {
        std::fprintf(stderr, "usage (as root): analyser_capture_bench --framegen PATH [--size 64] [--seconds 5] [--steps 4] "
                             "[--filter EXPR]\n");
        return 2;
    }
    Veth veth;
    if (!veth.ok) {
        std::fprintf(stderr, "cannot set up the veth pair\n");
        return 1;
    }
    const std::string device = veth.capture.toStdString();
    CVethDevice devices(device);
    CPacterraApp app;
    app.m_onViewCreated = [&](CPacterraView* view) { view->GetEngine().SetDeviceListSource(&devices); };
    if (!app.InitInstance())
        return 1;
    CMainFrame* frame = app.GetMainFrame();
    CPacterraView* view = app.GetPacketView();
    auto* doc = static_cast<CPacterraDoc*>(app.GetDocument());
    frame->SendCommand(ID_TOOLS_OTHERS); // the generator's frames carry an EtherType of their own
    if (!displayFilter.isEmpty() && !view->ApplyDisplayFilter(CString(displayFilter.toStdString()))) {
        std::fprintf(stderr, "the display filter does not compile\n");
        return 2;
    }
    frame->resize(1100, 700);
    frame->show();

    auto run = [&](double rate) {
        Trial t;
        t.rate = rate;
        doc->SetModifiedFlag(false);
        app.OnFileNew();
        view->GetArrival().SetBufferSize(99);
        frame->SendCommand(ID_START_CAPTURE);
        for (int i = 0; i < 50 && view->GetEngine().GetFramesRead() == 0 && view->GetEngine().IsCapturing(); ++i)
            GenerateFrames(veth, framegen, size, 1000, 0.2), Settle(100);
        Settle(1200);
        const quint64 storedBefore = static_cast<quint64>(doc->GetPacketList()->GetCount());
        const quint64 before = veth.RxPackets();
        GenerateFrames(veth, framegen, size, rate, seconds);
        t.frames = veth.RxPackets() - before;
        for (quint64 last = ~0ull, now = 0; (now = doc->GetPacketList()->GetCount() - storedBefore) != last;) {
            last = now;
            Settle(1500);
        }
        t.full = !view->GetEngine().IsCapturing();
        frame->SendCommand(ID_STOP_CAPTURE);
        DWORD received = 0, dropped = 0;
        view->GetEngine().GetCaptureStats(received, dropped);
        t.stored = doc->GetPacketList()->GetCount() - storedBefore;
        t.drops = dropped;
        t.offered = static_cast<double>(t.frames) / seconds;
        std::printf("  analyser asked %9.0f/s  offered %9.0f/s  frames %9llu  stored %9llu  kernel drops %6llu%s  %s\n",
                    t.rate, t.offered, static_cast<unsigned long long>(t.frames),
                    static_cast<unsigned long long>(t.stored), static_cast<unsigned long long>(t.drops),
                    t.full ? "  BUFFER FULL" : "", t.lossless() ? "loss-free" : "LOSS");
        std::fflush(stdout);
        return t;
    };

    std::printf("frames of %d bytes, %g s per trial, buffer 100 MB, display filter '%s'\n", size, seconds,
                displayFilter.toStdString().c_str());
    const Trial top = run(0);
    double best = top.lossless() ? top.offered : 0, low = 0, high = top.offered;
    if (!top.lossless()) {
        for (int i = 0; i < steps; ++i) {
            const double rate = low > 0 ? (low + high) / 2 : high / 2;
            const Trial t = run(rate);
            if (t.lossless()) {
                best = t.offered;
                low = rate;
            } else {
                high = rate;
            }
        }
    }
    std::printf("RESULT size %d: analyser %s%.0f frames/s stored loss-free\n", size, top.lossless() ? ">=" : "", best);
    doc->SetModifiedFlag(false);
    return 0;
}
