// capture_probe DEVICE [--program PATH] [--stay]: a stand-in for the window's process. Captures through the
// capture program (PATH, else where the window looks for it), sending itself UDP datagrams on loopback until
// a frame arrives; then prints "capturing" and its effective capability set ("CapEff:" as the kernel gives
// it) and, unless --stay, stops and exits 0. A run that ends by itself prints "ended: REASON", exit 1.
#include "capture/CaptureEngine.h"
#include "capture/CaptureProgram.h"

#include <QCoreApplication>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {
std::string EffectiveCapabilities()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("CapEff:", 0) == 0)
            return line;
    return "CapEff: unknown";
}

class CProbe : public CPacketReceiver {
public:
    CProbe(CCaptureEngine& engine, bool stay) : m_engine(engine), m_bStay(stay) {}

    void OnPacketArrived(const pcap_pkthdr*, const BYTE*) override
    {
        if (m_bSeen)
            return;
        m_bSeen = true;
        std::printf("capturing\n%s\n", EffectiveCapabilities().c_str());
        std::fflush(stdout);
        if (!m_bStay) {
            m_engine.Stop();
            QCoreApplication::exit(0);
        }
    }
    void OnCaptureEnded(const CString& reason) override
    {
        std::printf("ended: %s\n", reason.GetString());
        std::fflush(stdout);
        QCoreApplication::exit(1);
    }

private:
    CCaptureEngine& m_engine;
    const bool m_bStay;
    bool m_bSeen = false;
};
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: capture_probe DEVICE [--program PATH] [--stay]\n");
        return 2;
    }
    std::vector<CString> places = CCaptureProgram::Places();
    bool stay = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--program" && i + 1 < argc)
            places = {CString(argv[++i])};
        else if (arg == "--stay")
            stay = true;
    }
    CCaptureEngine engine;
    CProbe probe(engine, stay);
    engine.SetCaptureProgram(places);
    engine.SetNotifyWindow(&probe);

    const int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(9); // discard: nobody needs to listen
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        (void)sendto(sender, "probe", 5, 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    });
    ticker.start(100);

    if (!engine.Start(argv[1]))
        return 1;
    const int status = app.exec();
    engine.SetNotifyWindow(nullptr);
    engine.Stop();
    close(sender);
    return status;
}
