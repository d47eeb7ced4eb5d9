#pragma once
// The three capture file formats, how each is recognised, and the names the user sees for them.
#include "framework/String.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Our own archive, classic pcap and pcapng.
enum class CCaptureFormat { Cap, Pcap, Pcapng };

// The format of a file from its first bytes (at least 4 are needed): pcap in either byte order and either
// time resolution, or a pcapng section header; anything else is taken for our archive, whose reader decides.
CCaptureFormat DetectCaptureFormat(const void* head, std::size_t size);

// The format an extension stands for (".cap", ".pcap", ".pcapng", with or without the dot, any case).
std::optional<CCaptureFormat> CaptureFormatFromExtension(std::string_view extension);
// The format a file name's extension stands for.
std::optional<CCaptureFormat> CaptureFormatFromPath(std::string_view path);
// ".cap", ".pcap", ".pcapng".
const char* CaptureFormatExtension(CCaptureFormat format);
// The file dialog filter: "Pacterra capture (*.cap)", "pcap (*.pcap)", "pcapng (*.pcapng)".
const char* CaptureFormatFilter(CCaptureFormat format);

// "link type NAME is not Ethernet" (the number when the library has no name for it).
CString NotEthernetText(int linkType);

// Link-layer type of Ethernet II in both files and live captures.
inline constexpr int kLinkTypeEthernet = 1;
