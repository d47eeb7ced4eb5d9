#pragma once
// What the capture tests need around the engine: the right to capture, a veth pair in a namespace of
// their own, traffic to loopback or into the pair, and a receiver that records what arrives.
#include "capture/PacketReceiver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

// Capturing needs root. Skips only when not root and CI is unset; under CI a missing right is a failure.
#define REQUIRE_CAPTURE_RIGHTS()                                                                  \
    do {                                                                                          \
        if (!TestNetwork::CanCapture()) {                                                         \
            if (TestNetwork::InCi())                                                              \
                FAIL() << "capture tests need root, and CI is set";                               \
            GTEST_SKIP() << "capture tests need root (run as root, or set CI to make this fail)"; \
        }                                                                                         \
    } while (0)

namespace TestNetwork {
bool CanCapture();
bool InCi();
// Runs a program with an argument list; its exit code (-1 when it could not start), stderr in *errors.
int Run(const std::string& program, const std::vector<std::string>& args, std::string* errors = nullptr);
}

// A veth pair: `CaptureName()` in our namespace, its peer in a fresh network namespace, both up, with no
// addresses, so that nothing but the test's own frames crosses it. Removed again by the destructor.
class CTestVeth {
public:
    explicit CTestVeth(int mtu = 1500);
    ~CTestVeth();
    CTestVeth(const CTestVeth&) = delete;
    CTestVeth& operator=(const CTestVeth&) = delete;

    // Empty when the pair is ready, else what went wrong.
    const std::string& Error() const { return m_error; }
    const std::string& CaptureName() const { return m_captureName; }
    // Sends one whole frame from the peer, so that it arrives on CaptureName().
    bool Send(const std::vector<BYTE>& frame);
    // Deletes the pair (both ends) while a capture may still use it.
    void DeleteLink();

private:
    std::string m_namespace;
    std::string m_captureName;
    std::string m_peerName;
    std::string m_error;
    int m_socket = -1;
    bool m_linkExists = false;
};

// Sends UDP datagrams to a socket of its own on 127.0.0.1, each payload "<token>:<sequence>:" padded.
class CLoopbackSender {
public:
    CLoopbackSender();
    ~CLoopbackSender();
    CLoopbackSender(const CLoopbackSender&) = delete;
    CLoopbackSender& operator=(const CLoopbackSender&) = delete;

    bool Send(int sequence, int payloadLength = 64);
    const std::string& Token() const { return m_token; }
    // The UDP port the datagrams go to.
    unsigned short Port() const { return m_port; }
    // The sequence number in a captured frame of ours, or -1 when the frame is not ours.
    int SequenceOf(const std::vector<BYTE>& frame) const;
    // Ethernet + IPv4 + UDP in front of the payload on loopback.
    static constexpr int kHeaders = 14 + 20 + 8;

private:
    int m_sender = -1;
    int m_receiver = -1;
    unsigned short m_port = 0;
    std::string m_token;
};

// Records every frame and every end-of-run notice, on the user-interface thread.
class CRecordingReceiver : public CPacketReceiver {
public:
    struct Frame {
        pcap_pkthdr header;
        std::vector<BYTE> bytes;
        bool onUiThread;
    };

    void OnPacketArrived(const pcap_pkthdr* header, const BYTE* data) override;
    void OnCaptureEnded(const CString& reason) override;

    std::vector<Frame> m_frames;
    std::vector<CString> m_endings;
    bool m_endingsOnUiThread = true;
    // Runs after a frame was recorded (e.g. to call Stop from inside the handler).
    std::function<void(const Frame&)> m_afterFrame;
};
