#pragma once
// The direct open of a capture device, as the engine and the capture program (pacterra-capture) both do it.
// libpcap and the standard library only: the capture program, which holds the capture rights, links this and
// nothing of the analyser.
#include <pcap/pcap.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace CaptureDevice {
// The capture library's open parameters: the engine's, and the capture program's defaults.
inline constexpr int kSnapshotLength = 65536;
inline constexpr int kReadTimeoutMs = 1000;
inline constexpr int kBufferSize = 64 * 1024 * 1024; // kernel buffer: absorbs bursts of a storing receiver
// What the capture program accepts.
inline constexpr int kMaxSnapshotLength = 262144;
inline constexpr int kMinBufferSize = 65536;
inline constexpr int kMaxBufferSize = 512 * 1024 * 1024;

struct COptions {
    int snapshotLength = kSnapshotLength;
    int bufferSize = kBufferSize;
    bool promiscuous = true;
};

// Opens the device as pcap_open_live would, with the given kernel buffer, and refuses a device whose frames
// are not Ethernet II. Null with the reason (the library's texts) on failure.
pcap_t* Open(const std::string& device, const COptions& options, std::string& reason);
// False with the reason when the handle's frames are not Ethernet II.
bool IsEthernet(pcap_t* handle, const std::string& device, std::string& reason);

// libpcap's message for a filter expression that does not compile for Ethernet; empty when it compiles.
std::string CheckFilter(const std::string& expression);
// Compiles the expression for the handle and sets it; false with libpcap's message.
bool SetFilter(pcap_t* handle, const std::string& expression, std::string& reason);

// The library's counters of a live handle as the one line (no line end) that the capture program writes on
// its error stream; empty when the library has none.
std::string CountersLine(pcap_t* handle);
// The received and dropped counts of such a line; false when the line is not one.
bool ParseCountersLine(std::string_view line, std::uint32_t& received, std::uint32_t& dropped);
}
