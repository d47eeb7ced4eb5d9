// Opening a large generated pcap in the window, offscreen: the time to the first rows painted and to the
// whole index, the index rate from the page cache, and the resident memory (VmRSS, VmHWM) after opening and
// after scrolling, clicking rows and filtering. The file is about 500 bytes a frame, in 90 000 TCP
// conversations with ARP and UDP among them.
//
//   window_open_bench [DIRECTORY] [FRAMES]
// bench/run.sh window runs it for 1 000 000 frames (about 0.5 GB), and with PACTERRA_BENCH_LARGE=1 for
// 20 000 000 frames too (about 10 GB of disk for the file).
#include "BenchUtil.h"
#include "FrameBuilder.h"
#include "app/PacterraApp.h"
#include "app/PacterraDoc.h"
#include "formats/CaptureWriter.h"
#include "frame/MainFrame.h"
#include "packetlist/PacketListModel.h"
#include "packetlist/PacterraView.h"

#include <QApplication>
#include <QScrollBar>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {
// Mostly small frames with full-size ones among them: about 500 bytes a frame with the record header.
int FrameLength(std::mt19937& rng)
{
    const int pick = static_cast<int>(rng() % 100);
    if (pick < 62)
        return 60 + static_cast<int>(rng() % 40);
    if (pick < 82)
        return 1514;
    return 100 + static_cast<int>(rng() % 1400);
}

bool WriteCapture(const std::string& path, long frames)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    CDescriptorSink sink(fd);
    const auto writer = CCaptureWriter::Create(CCaptureFormat::Pcap, sink);
    writer->WriteHeader();
    std::mt19937 rng(42);
    std::vector<BYTE> tcp = FrameBuilder::Tcp().withPayload(1460).build();
    const std::vector<BYTE> arp = FrameBuilder::Arp().build();
    std::vector<BYTE> udp = FrameBuilder::Udp().withPorts(5353, 53).withPayload(60).build();
    CTimeStamp time{1700000000, 0};
    bool ok = true;
    for (long i = 0; i < frames && ok; ++i) {
        time.nanoseconds += 3000 + static_cast<std::uint32_t>(rng() % 4000);
        if (time.nanoseconds >= 1'000'000'000)
            time.nanoseconds -= 1'000'000'000, ++time.seconds;
        const int kind = static_cast<int>(rng() % 50);
        if (kind == 0) {
            writer->WriteFrame(time, arp.data(), static_cast<std::uint32_t>(arp.size()), static_cast<std::uint32_t>(arp.size()));
        } else if (kind == 1) {
            udp[29] = static_cast<BYTE>(i);
            writer->WriteFrame(time, udp.data(), static_cast<std::uint32_t>(udp.size()), static_cast<std::uint32_t>(udp.size()));
        } else {
            const int conversation = static_cast<int>(rng() % 90000);
            const bool reply = rng() % 2;
            const BYTE client[4] = {10, static_cast<BYTE>(conversation >> 16), static_cast<BYTE>(conversation >> 8),
                                    static_cast<BYTE>(conversation)};
            const BYTE server[4] = {192, 168, static_cast<BYTE>(conversation % 7), 1};
            const int serverPort = conversation % 10 == 0 ? 80 : 443;
            const int clientPort = 1024 + conversation % 60000;
            for (int b = 0; b < 4; ++b)
                tcp[26 + b] = (reply ? server : client)[b], tcp[30 + b] = (reply ? client : server)[b];
            const int sport = reply ? serverPort : clientPort;
            const int dport = reply ? clientPort : serverPort;
            tcp[34] = static_cast<BYTE>(sport >> 8), tcp[35] = static_cast<BYTE>(sport);
            tcp[36] = static_cast<BYTE>(dport >> 8), tcp[37] = static_cast<BYTE>(dport);
            const int length = FrameLength(rng);
            tcp[16] = static_cast<BYTE>((length - 14) >> 8), tcp[17] = static_cast<BYTE>(length - 14);
            writer->WriteFrame(time, tcp.data(), static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(length));
        }
        if (writer->GetBuffered() >= (1u << 20))
            ok = writer->Flush();
    }
    ok = ok && writer->Flush();
    return close(fd) == 0 && ok;
}

void PrintMemory(const char* when)
{
    std::printf("  %-44s VmRSS %6ld MB   VmHWM %6ld MB\n", when, statusKb("VmRSS") / 1024, statusKb("VmHWM") / 1024);
}

void Paint(CPacterraView* view)
{
    view->viewport()->repaint();
    QApplication::processEvents();
}

void Run(const std::string& file, long frames)
{
    const auto generating = BenchClock::now();
    if (!WriteCapture(file, frames)) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::exit(1);
    }
    std::printf("generated in %.1f s\n", SecondsSince(generating));
    struct stat st {};
    stat(file.c_str(), &st);
    const double gigabytes = static_cast<double>(st.st_size) / 1e9;
    std::printf("== %ld frames, %.2f GB\n", frames, gigabytes);
    // Once through the file first, so that the index reads it from the page cache.
    if (std::system(("cat '" + file + "' > /dev/null").c_str()) != 0)
        std::exit(1);

    CPacterraApp app;
    if (!app.InitInstance())
        std::exit(1);
    CPacterraView* view = app.GetPacketView();
    auto* doc = static_cast<CPacterraDoc*>(app.GetDocument());
    app.GetMainFrame()->resize(1100, 700);
    app.GetMainFrame()->show();
    QApplication::processEvents();
    PrintMemory("empty window");

    const auto start = BenchClock::now();
    if (!app.OpenDocumentFile(CString(file))) {
        std::fprintf(stderr, "cannot open %s\n", file.c_str());
        std::exit(1);
    }
    // Painted before the event loop takes the next batches.
    view->viewport()->repaint();
    const double first = SecondsSince(start);
    const int firstRows = view->GetModel()->rowCount();
    while (doc->IsIndexing())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const double whole = SecondsSince(start);
    Paint(view);
    std::printf("  first rows painted (%d of them)            %7.3f s\n", firstRows, first);
    std::printf("  whole index (%d rows)                  %7.3f s   %.2f GB/s\n", view->GetModel()->rowCount(), whole,
                gigabytes / whole);
    PrintMemory("after opening");

    // Scrolling through the list, clicking rows, filtering and clearing the filter.
    const int rows = view->GetModel()->rowCount();
    const auto work = BenchClock::now();
    QScrollBar* bar = view->verticalScrollBar();
    for (int step = 0; step <= 40; ++step) {
        bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * step / 40));
        Paint(view);
    }
    for (int step = 0; step < 40; ++step) {
        view->SelectRow(static_cast<int>(static_cast<long long>(rows - 1) * step / 39));
        Paint(view);
    }
    for (const char* expression : {"tcp.port == 80", "arp", "udp"}) {
        view->ApplyDisplayFilter(expression);
        Paint(view);
        view->SelectRow(view->GetModel()->rowCount() / 2);
        Paint(view);
    }
    view->ClearDisplayFilter();
    Paint(view);
    // The TCP analysis for the warning rows runs on its own thread: its memory counts too.
    int done = 0, count = 0;
    while (doc->GetStreamPassProgress(done, count))
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    Paint(view);
    std::printf("  scrolling, 40 clicks, 3 filters, analysis   %7.3f s\n", SecondsSince(work));
    PrintMemory("after scrolling, clicking and filtering");
    std::printf("  per frame: %.1f bytes of VmRSS\n", statusKb("VmRSS") * 1024.0 / static_cast<double>(rows));
    app.OnFileNew();
}
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as it comes, also into a file
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const long frames = argc > 2 ? std::atol(argv[2]) : 1'000'000;
    const std::string file = dir + "/window-bench.pcap";
    Run(file, frames);
    unlink(file.c_str());
    return 0;
}
