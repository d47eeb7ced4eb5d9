// The analyser's list on top of the document, offscreen:
//  - opening a capture of 100 MB of frame bytes until the list shows its rows, beside the document load alone;
//  - the memory of one stored 60-byte frame (document record plus list row), fed through the view.
//
//   analyser_bench [DIRECTORY] [FRAME_MB] [FRAMES]
#include "BenchUtil.h"
#include "app/PacterraApp.h"
#include "app/PacterraDoc.h"
#include "packetlist/PacketListModel.h"
#include "packetlist/PacterraView.h"

#include <QApplication>
#include <QFile>

#include <pcap/pcap.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

namespace {
using Clock = BenchClock;
const auto seconds = SecondsSince;


CString writeCapture(const QString& dir, long long target)
{
    CPacterraDoc doc;
    std::mt19937 rng(42);
    std::vector<BYTE> frame(1514);
    for (auto& b : frame)
        b = static_cast<BYTE>(rng());
    frame[12] = 0x08, frame[13] = 0x00, frame[14] = 0x45, frame[23] = 6;
    long long bytes = 0;
    int n = 0;
    while (bytes < target) {
        const int length = RealisticFrameLength(rng);
        doc.AddPacket(++n, frame.data(), length, "12:34:56,789012 ");
        bytes += length;
    }
    const CString path((dir + "/analyser_bench.cap").toStdString());
    doc.OnSaveDocument(path);
    return path;
}
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    const long long target = (argc > 2 ? std::atoll(argv[2]) : 100) * 1000 * 1000;
    const int frames = argc > 3 ? std::atoi(argv[3]) : 1000000;

    CPacterraApp app;
    if (!app.InitInstance())
        return 1;
    CPacterraView* view = app.GetPacketView();
    const CString path = writeCapture(dir, target);

    // The document load alone, then the whole open (prompt, load, initial update, list rows). Both replace
    // what their document held before, as File Open does; both documents stay loaded throughout.
    double load = 0, open = 0;
    CPacterraDoc alone;
    alone.OnOpenDocument(path);
    app.OpenDocumentFile(path);
    for (int round = 0; round < 3; ++round) {
        auto start = Clock::now();
        alone.OnOpenDocument(path);
        load += seconds(start);
        start = Clock::now();
        app.OpenDocumentFile(path);
        QApplication::processEvents();
        open += seconds(start);
    }
    {
        auto start = Clock::now();
        app.GetDocument()->DeleteContents();
        const double del = seconds(start);
        start = Clock::now();
        app.GetDocument()->OnOpenDocument(path);
        const double docOpen = seconds(start);
        start = Clock::now();
        view->OnInitialUpdate();
        const double update = seconds(start);
        start = Clock::now();
        QApplication::processEvents();
        std::printf("  parts: delete %.3f s, load into the app's document %.3f s, initial update %.3f s, events %.3f s\n",
                    del, docOpen, update, seconds(start));
    }
    std::printf("open %.0f MB of frame bytes: document load %.3f s, until the list shows its %d rows %.3f s (%.2f x)\n",
                target / 1e6, load / 3, view->GetModel()->rowCount(), open / 3, open / load);
    QFile::remove(QString::fromStdString(path.str()));

    // Memory of a stored 60-byte frame, fed through the view's arrival path.
    app.OnFileNew();
    view->GetArrival().SetBufferSize(99);
    std::vector<BYTE> frame(60, 0);
    frame[12] = 0x08, frame[14] = 0x45, frame[23] = 17;
    pcap_pkthdr header{};
    header.ts.tv_sec = 1700000000;
    header.ts.tv_usec = 123456;
    header.caplen = header.len = 60;
    QApplication::processEvents();
    const long before = statusKb("VmRSS");
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        view->OnPacketArrived(&header, frame.data());
        if (i % 4096 == 0)
            QApplication::processEvents();
    }
    view->FlushPending();
    const double t = seconds(start);
    const long after = statusKb("VmRSS");
    std::printf("stored %d frames of 60 bytes through the view in %.2f s (%.0f frames/s); "
                "%.0f bytes each (record + row)\n",
                view->GetModel()->GetRowCount(), t, frames / t, (after - before) * 1024.0 / frames);
    app.GetDocument()->SetModifiedFlag(false);
    return 0;
}
