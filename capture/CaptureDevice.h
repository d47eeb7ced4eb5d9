#pragma once
// The direct open of a capture device, as the engine and pacterra-dump's stream mode both do it.
#include "framework/String.h"
#include "framework/Types.h"

#include <pcap/pcap.h>

#include <string>
#include <string_view>

namespace CaptureDevice {
// The capture library's open parameters.
inline constexpr int kSnapshotLength = 65536;
inline constexpr int kReadTimeoutMs = 1000;
inline constexpr int kBufferSize = 64 * 1024 * 1024; // kernel buffer: absorbs bursts of a storing receiver

// Opens the device as pcap_open_live would, with the larger kernel buffer, and refuses a device whose frames
// are not Ethernet II. Null with the reason (the library's texts) on failure.
pcap_t* Open(const CString& device, CString& reason);
// False with the reason when the handle's frames are not Ethernet II.
bool IsEthernet(pcap_t* handle, const CString& device, CString& reason);

// The library's counters of a live handle as the one line (no line end) that the capture program's stream mode
// writes on its error stream at its end; empty when the library has none.
std::string CountersLine(pcap_t* handle);
// The received and dropped counts of such a line; false when the line is not one.
bool ParseCountersLine(std::string_view line, DWORD& received, DWORD& dropped);
}
