// Live capture through the analyser's whole path: engine → the view's OnPacketArrived → document and list,
// with the window showing the live list (offscreen) and the buffer setting at 99 (100 MB). Both ways the engine
// gets its frames, in one run: the device opened by the engine itself ("direct"), and the capture program's
// pcap stream ("stream", how the window captures). Each trial sends a fixed burst that fits the buffer
// (1 000 000 frames of 64 bytes, 60 000 of 1514) at a rate that rises from trial to trial; the result is, per
// path, the highest rate at which the whole burst was stored with no loss. Needs root (veth pair, capture).
//
//   analyser_capture_bench --framegen PATH [--size 64] [--burst N] [--from RATE] [--factor 1.25] [--program PATH]
//                          [--filter EXPR] [--path direct|stream]
//
// With --filter, every path also runs with the list showing only the rows that match a display filter, judged
// as they arrive, taking turns with its unfiltered runs, and the result compares the two. --path runs one of
// the two paths only. Pinning the analyser and the generator to a core each (taskset, with a --framegen script
// that pins the generator) makes the analyser, not the generator, the limit. Every trial also gives the CPU
// time per stored frame of the analyser's process (all its threads, and its window's thread alone) and of the
// capture program, so that the paths compare on a machine that is not idle.
#include "VethRig.h"
#include "app/PacterraApp.h"
#include "app/PacterraDoc.h"
#include "capture/DeviceListSource.h"
#include "frame/MainFrame.h"
#include "packetlist/PacterraView.h"
#include "res/analyser/resource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// CPU seconds this process has used, all threads.
double OwnCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds the main (user-interface) thread has used.
double MainThreadCpuSeconds()
{
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9;
}

// CPU seconds used so far by our running child processes called `name` (the capture program).
double ChildCpuSeconds(std::string name)
{
    name.resize(std::min<std::size_t>(name.size(), 15)); // the kernel keeps 15 characters of a command's name
    double seconds = 0;
    const long ticks = sysconf(_SC_CLK_TCK);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream in(entry.path() / "stat");
        std::string line;
        if (!std::getline(in, line))
            continue;
        // pid (comm) state ppid ... utime stime: fields 14 and 15, counted after the comm's closing parenthesis.
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || line.substr(open + 1, close - open - 1) != name)
            continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        long long ppid = 0, skip = 0, utime = 0, stime = 0;
        rest >> state >> ppid;
        for (int i = 0; i < 9; ++i)
            rest >> skip;
        rest >> utime >> stime;
        if (ppid == getpid())
            seconds += static_cast<double>(utime + stime) / static_cast<double>(ticks);
    }
    return seconds;
}

struct BurstTrial {
    double offered = 0; // frames/s the generator achieved
    quint64 frames = 0, stored = 0, drops = 0;
    bool full = false;
    double ownCpu = 0, mainCpu = 0, programCpu = 0; // CPU seconds spent on the burst
    bool lossless(quint64 burst) const { return frames == burst && stored == frames && drops == 0 && !full; }
};

struct Path {
    std::string name;
    std::vector<CString> program; // empty: the engine opens the device itself
    bool filtered = false;        // with the display filter applied
    double best = 0;              // highest loss-free rate so far
    bool lost = false;            // a trial lost frames: no higher rate is tried
};
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QString framegen;
    QString capture = PACTERRA_CAPTURE_PATH;
    int size = 64;
    quint64 burst = 0;
    double from = 0, factor = 1.25;
    QString displayFilter, onlyPath;
    const QStringList args = qapp.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--framegen") framegen = args[i + 1];
        else if (args[i] == "--size") size = args[i + 1].toInt();
        else if (args[i] == "--burst") burst = args[i + 1].toULongLong();
        else if (args[i] == "--from") from = args[i + 1].toDouble();
        else if (args[i] == "--factor") factor = args[i + 1].toDouble();
        else if (args[i] == "--program") capture = args[i + 1];
        else if (args[i] == "--filter") displayFilter = args[i + 1];
        else if (args[i] == "--path") onlyPath = args[i + 1];
    }
    if (framegen.isEmpty() || geteuid() != 0 || factor <= 1) {
        std::fprintf(stderr, "usage (as root): analyser_capture_bench --framegen PATH [--size 64] [--burst N] "
                             "[--from RATE] [--factor 1.25] [--program PATH] [--filter EXPR] "
                             "[--path direct|stream]\n");
        return 2;
    }
    if (burst == 0)
        burst = size <= 64 ? 1000000 : 60000;
    if (from <= 0)
        from = size <= 64 ? 200000 : 20000;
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
    CCaptureEngine& engine = view->GetEngine();
    auto* doc = static_cast<CPacterraDoc*>(app.GetDocument());
    frame->SendCommand(ID_TOOLS_OTHERS); // the generator's frames carry an EtherType of their own
    const CString filterText(displayFilter.toStdString());
    if (!displayFilter.isEmpty() && !view->ApplyDisplayFilter(filterText)) {
        std::fprintf(stderr, "the display filter does not compile\n");
        return 2;
    }
    frame->resize(1100, 700);
    frame->show();

    auto run = [&](const Path& path, double rate) {
        BurstTrial t;
        doc->SetModifiedFlag(false);
        app.OnFileNew();
        view->GetArrival().SetBufferSize(99);
        if (path.filtered)
            view->ApplyDisplayFilter(filterText);
        else
            view->ClearDisplayFilter();
        engine.SetCaptureProgram(path.program);
        frame->SendCommand(ID_START_CAPTURE);
        // Until the run reads (the first frames may pass before the device is open), then what it read goes.
        for (int i = 0; i < 50 && engine.GetFramesRead() == 0 && engine.IsCapturing(); ++i)
            GenerateFrames(veth, framegen, size, 1000, 0.2), Settle(100);
        Settle(1200);
        const quint64 storedBefore = static_cast<quint64>(doc->GetPacketList()->GetCount());
        const quint64 before = veth.RxPackets();
        const double ownBefore = OwnCpuSeconds(), mainBefore = MainThreadCpuSeconds(), programBefore = ChildCpuSeconds("pacterra-capture");
        const double seconds = static_cast<double>(burst) / rate;
        QElapsedTimer clock;
        clock.start();
        GenerateFrames(veth, framegen, size, rate, seconds * 2 + 5, burst);
        t.offered = static_cast<double>(burst) / (static_cast<double>(clock.nsecsElapsed()) / 1e9);
        t.frames = veth.RxPackets() - before;
        for (quint64 last = ~0ull, now = 0; (now = doc->GetPacketList()->GetCount() - storedBefore) != last;) {
            last = now;
            Settle(1500);
        }
        t.full = !engine.IsCapturing();
        t.ownCpu = OwnCpuSeconds() - ownBefore;
        t.mainCpu = MainThreadCpuSeconds() - mainBefore;
        t.programCpu = ChildCpuSeconds("pacterra-capture") - programBefore;
        frame->SendCommand(ID_STOP_CAPTURE);
        DWORD received = 0, dropped = 0;
        engine.GetCaptureStats(received, dropped); // the kernel counters, through the capture program too
        t.stored = doc->GetPacketList()->GetCount() - storedBefore;
        t.drops = dropped;
        const double perFrame = t.stored > 0 ? 1e6 / static_cast<double>(t.stored) : 0;
        std::printf("  %-13s asked %9.0f/s  offered %9.0f/s  frames %8llu  stored %8llu  kernel drops %6llu%s  %s"
                    "  CPU/frame: analyser %.2f us (window thread %.2f), program %.2f us\n",
                    path.name.c_str(), rate, t.offered, static_cast<unsigned long long>(t.frames),
                    static_cast<unsigned long long>(t.stored), static_cast<unsigned long long>(t.drops),
                    t.full ? "  BUFFER FULL" : "", t.lossless(burst) ? "loss-free" : "LOSS", t.ownCpu * perFrame, t.mainCpu * perFrame,
                    t.programCpu * perFrame);
        std::fflush(stdout);
        return t;
    };

    std::printf("bursts of %llu frames of %d bytes, buffer 100 MB, rates from %.0f/s rising by %.2f, "
                "display filter '%s'\n",
                static_cast<unsigned long long>(burst), size, from, factor, displayFilter.toStdString().c_str());
    std::vector<Path> paths;
    for (const auto& [name, program] :
         {std::pair<std::string, std::vector<CString>>{"direct", {}}, {"stream", {CString(capture.toStdString())}}}) {
        if (!onlyPath.isEmpty() && onlyPath.toStdString() != name)
            continue;
        paths.push_back({name, program});
        if (!displayFilter.isEmpty())
            paths.push_back({name + "+filter", program, true});
    }
    const auto allLost = [&] {
        return std::all_of(paths.begin(), paths.end(), [](const Path& path) { return path.lost; });
    };
    // The process's first burst pays for memory it takes from the system for the first time, which later
    // bursts reuse: it warms up and does not count.
    if (!paths.empty()) {
        Path warmUp = paths.front();
        warmUp.name = "(warm-up)";
        run(warmUp, from);
    }
    // The runs take turns at every rate, so that all see the same machine.
    for (double rate = from; !allLost(); rate *= factor) {
        bool generatorKeptUp = false;
        for (Path& path : paths) {
            if (path.lost)
                continue;
            const BurstTrial t = run(path, rate);
            generatorKeptUp = generatorKeptUp || t.offered >= 0.9 * rate;
            if (t.lossless(burst))
                path.best = std::max(path.best, t.offered);
            else
                path.lost = true;
        }
        if (!generatorKeptUp)
            break; // beyond what the generator can send
    }
    const auto find = [&](const std::string& name) -> const Path* {
        for (const Path& path : paths)
            if (path.name == name)
                return &path;
        return nullptr;
    };
    for (const Path& path : paths)
        std::printf("RESULT size %d: %s %s%.0f frames/s, whole burst stored loss-free\n", size, path.name.c_str(),
                    path.lost ? "" : ">=", path.best);
    // A ratio of two lower bounds (neither run lost frames) tells nothing: only measured limits are compared.
    const auto ratio = [&](const Path* over, const Path* under, const char* what) {
        if (over && under && over->best > 0 && under->best > 0)
            std::printf("RESULT size %d: %s = %.2f%s\n", size, what, over->best / under->best,
                        over->lost && under->lost ? "" : " (not both limits: the generator's rate capped one)");
    };
    ratio(find("stream"), find("direct"), "stream / direct");
    for (const char* name : {"direct", "stream"})
        ratio(find(std::string(name) + "+filter"), find(name), (std::string(name) + " filtered / unfiltered").c_str());
    doc->SetModifiedFlag(false);
    return 0;
}
