/*
 * Tells the capture formats apart by a file's first four bytes or by its extension, and maps a
 * format back to the texts for file names and dialogs. The two ways are independent and differ on
 * failure: unknown bytes give Cap, while an unknown extension gives nullopt and leaves the choice
 * to the caller.
 */
#include "formats/CaptureFormat.h"

#include <pcap/pcap.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {
// Puts the lowest byte first on any machine: d4 c3 b2 a1 gives 0xa1b2c3d4. The last byte is cast
// before its shift because a set top bit would not fit in an int.
std::uint32_t le32(const unsigned char* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
}

CCaptureFormat DetectCaptureFormat(const void* head, std::size_t size)
{
    // A shorter head, even an empty one, must not reach le32, which reads four bytes.
    if (size < 4)
        return CCaptureFormat::Cap;
    const auto* p = static_cast<const unsigned char*>(head);
    const std::uint32_t magic = le32(p);
    // Microsecond and nanosecond magic, read in either byte order.
    switch (magic) {
    case 0xa1b2c3d4: case 0xd4c3b2a1: case 0xa1b23c4d: case 0x4d3cb2a1:
        return CCaptureFormat::Pcap;
    case 0x0a0d0d0a: // the section header's type reads the same in both byte orders
        return CCaptureFormat::Pcapng;
    default:
        return CCaptureFormat::Cap;
    }
}

std::optional<CCaptureFormat> CaptureFormatFromExtension(std::string_view extension)
{
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    std::string lower(extension);
    // Taken as unsigned char because tolower is undefined for negative values other than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "cap")
        return CCaptureFormat::Cap;
    if (lower == "pcap")
        return CCaptureFormat::Pcap;
    if (lower == "pcapng")
        return CCaptureFormat::Pcapng;
    return std::nullopt;
}

std::optional<CCaptureFormat> CaptureFormatFromPath(std::string_view path)
{
    const auto slash = path.rfind('/');
    // Only the last path component counts, so a dot in a directory name is not taken for an
    // extension.
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    // A name that only starts with a dot, such as .pcap, is a hidden file without an extension.
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    return CaptureFormatFromExtension(name.substr(dot));
}

const char* CaptureFormatExtension(CCaptureFormat format)
{
    switch (format) {
    case CCaptureFormat::Pcap: return ".pcap";
    case CCaptureFormat::Pcapng: return ".pcapng";
    case CCaptureFormat::Cap: break;
    }
    return ".cap";
}

const char* CaptureFormatFilter(CCaptureFormat format)
{
    switch (format) {
    case CCaptureFormat::Pcap: return "pcap (*.pcap)";
    case CCaptureFormat::Pcapng: return "pcapng (*.pcapng)";
    case CCaptureFormat::Cap: break;
    }
    return "Pacterra capture (*.cap)";
}

CString NotEthernetText(int linkType)
{
    CString text;
    // The library returns null for a type it does not know; the number is shown then.
    if (const char* name = pcap_datalink_val_to_name(linkType))
        text.Format("link type %s is not Ethernet", name);
    else
        text.Format("link type %d is not Ethernet", linkType);
    return text;
}
