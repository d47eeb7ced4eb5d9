// Ring buffer benchmark: a burst of frames at a set rate (500 000 frames/s by default) captured through the
// local capture program into a ring of 10 files of 1 MB (CRingOutput, as pacterra-dump -b filesize:1000
// -b files:10 writes it). Every frame the kernel delivered must be written: the frames written equal those
// delivered, and the files kept hold the newest of them, whole, in order and without a gap. Needs root.
//
//   ring_bench --framegen PATH [--size 64] [--rate 500000] [--frames 1000000] [--files 10] [--kb 1000]
#include "VethRig.h"
#include "capture/CaptureEngine.h"
#include "tools/pacterra-dump/RingOutput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <pcap/pcap.h>

#include <cstdio>
#include <cstring>

namespace {
// Writes every frame into the ring, and each hand-over out at its end, as pacterra-dump does.
class CRingReceiver : public CPacketReceiver {
public:
    explicit CRingReceiver(CRingOutput& ring) : m_ring(ring) {}
    void OnPacketArrived(const pcap_pkthdr* header, const BYTE* data) override
    {
        if (header->caplen < 22 || data[12] != 0x88 || data[13] != 0xB5)
            return;
        if (m_ring.WriteFrame(header, data))
            ++m_written;
    }
    void OnBatchHandled() override { m_ring.Flush(); }
    quint64 m_written = 0;

private:
    CRingOutput& m_ring;
};

// The sequence numbers of the generator's frames in a file; false when libpcap cannot read it to its end.
bool Sequences(const std::string& path, std::vector<quint64>& out)
{
    char errbuf[PCAP_ERRBUF_SIZE];
    pcap_t* handle = pcap_open_offline(path.c_str(), errbuf);
    if (!handle)
        return false;
    pcap_pkthdr* header;
    const u_char* data;
    int result;
    while ((result = pcap_next_ex(handle, &header, &data)) == 1) {
        quint64 sequence;
        std::memcpy(&sequence, data + 14, sizeof sequence);
        out.push_back(sequence);
    }
    pcap_close(handle);
    return result == PCAP_ERROR_BREAK;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString framegen;
    int size = 64;
    double rate = 500000;
    quint64 frames = 1000000;
    int files = 10;
    int kb = 1000;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& key = args[i];
        const QString& value = args[i + 1];
        if (key == "--framegen") framegen = value;
        else if (key == "--size") size = value.toInt();
        else if (key == "--rate") rate = value.toDouble();
        else if (key == "--frames") frames = value.toULongLong();
        else if (key == "--files") files = value.toInt();
        else if (key == "--kb") kb = value.toInt();
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(key));
            return 2;
        }
    }
    if (framegen.isEmpty() || geteuid() != 0) {
        std::fprintf(stderr, "usage (as root): ring_bench --framegen PATH [--size 64] [--rate 500000] "
                             "[--frames 1000000] [--files 10] [--kb 1000]\n");
        return 2;
    }
    Veth veth;
    QTemporaryDir dir;
    if (!veth.ok || !dir.isValid()) {
        std::fprintf(stderr, "cannot set up the veth pair\n");
        return 1;
    }
    CRingLimits limits;
    std::string error;
    if (!limits.Parse("filesize:" + std::to_string(kb), error) || !limits.Parse("files:" + std::to_string(files), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    CRingOutput ring(dir.filePath("ring.pcap").toStdString(), CCaptureFormat::Pcap, limits, 65536);
    CRingReceiver receiver(ring);
    CCaptureEngine engine;
    engine.SetNotifyWindow(&receiver);
    engine.SetCaptureProgram({PACTERRA_CAPTURE_PATH});
    engine.Start(CString(veth.capture.toStdString()));
    for (int i = 0; i < 50 && engine.GetFramesRead() == 0 && engine.IsCapturing(); ++i)
        GenerateFrames(veth, framegen, size, 1000, 0.2), SettleFor(100);
    if (!engine.IsCapturing()) {
        std::fprintf(stderr, "engine: %s\n", engine.GetLastError().GetString());
        return 1;
    }
    SettleFor(1200);
    const quint64 writtenBefore = receiver.m_written;
    DWORD received0 = 0, dropped0 = 0;
    engine.GetCaptureStats(received0, dropped0);
    const quint64 before = veth.RxPackets();
    QElapsedTimer timer;
    timer.start();
    const quint64 sent = GenerateFrames(veth, framegen, size, rate, 3600, frames);
    const double burstSeconds = timer.elapsed() / 1000.0;
    const quint64 offered = veth.RxPackets() - before;
    for (quint64 last = ~0ull; receiver.m_written != last && receiver.m_written - writtenBefore < offered;) {
        last = receiver.m_written;
        SettleFor(1500);
    }
    engine.Stop();
    DWORD received = 0, dropped = 0;
    engine.GetCaptureStats(received, dropped);
    const bool closed = ring.Close();
    const quint64 written = receiver.m_written - writtenBefore;
    const quint64 kernelDrops = dropped - dropped0;
    const quint64 delivered = offered - std::min<quint64>(offered, kernelDrops);

    // The files kept: whole, in order, and the newest frames without a gap.
    std::vector<quint64> kept;
    bool whole = true;
    const auto& paths = ring.GetWritten();
    for (std::size_t i = ring.GetDeleted().size(); i < paths.size(); ++i)
        whole = Sequences(paths[i], kept) && whole;
    bool gapless = !kept.empty();
    for (std::size_t i = 1; i < kept.size(); ++i)
        gapless = gapless && kept[i] == kept[i - 1] + 1;
    std::printf("burst of %llu frames of %d bytes asked at %.0f/s: offered %llu in %.2f s (%.0f/s), kernel drops "
                "%llu, written %llu, files %zu written %zu deleted, kept files whole %s, kept %zu frames gapless %s%s\n",
                static_cast<unsigned long long>(sent), size, rate, static_cast<unsigned long long>(offered),
                burstSeconds, offered / burstSeconds, static_cast<unsigned long long>(kernelDrops),
                static_cast<unsigned long long>(written), paths.size(), ring.GetDeleted().size(), whole ? "yes" : "NO",
                kept.size(), gapless ? "yes" : "NO", closed ? "" : (" (" + ring.GetError() + ")").c_str());
    std::printf("RESULT ring %dx%d kB: %s (written %llu of %llu delivered)\n", files, kb,
                written == delivered && whole && gapless && closed ? "nothing the kernel delivered was lost" : "LOSS",
                static_cast<unsigned long long>(written), static_cast<unsigned long long>(delivered));
    return 0;
}
