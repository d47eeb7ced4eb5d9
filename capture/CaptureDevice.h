#pragma once
// The direct open of a capture device, as the engine and pacterra-dump's stream mode both do it.
#include "framework/String.h"

#include <pcap/pcap.h>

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
}
