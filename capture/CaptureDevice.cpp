#include "capture/CaptureDevice.h"

#include <charconv>

pcap_t* CaptureDevice::Open(const CString& device, CString& reason)
{
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    pcap_t* handle = pcap_create(device.GetString(), errbuf);
    if (!handle) {
        reason = errbuf;
        return nullptr;
    }
    pcap_set_snaplen(handle, kSnapshotLength);
    pcap_set_promisc(handle, 1);
    pcap_set_timeout(handle, kReadTimeoutMs);
    pcap_set_buffer_size(handle, kBufferSize);
    const int status = pcap_activate(handle);
    if (status < 0) {
        // The same texts as pcap_open_live gives.
        const CString detail = pcap_geterr(handle);
        if (status == PCAP_ERROR)
            reason.Format("%s: %s", device.GetString(), detail.GetString());
        else if (detail.IsEmpty())
            reason.Format("%s: %s", device.GetString(), pcap_statustostr(status));
        else
            reason.Format("%s: %s (%s)", device.GetString(), pcap_statustostr(status), detail.GetString());
        pcap_close(handle);
        return nullptr;
    }
    // A positive status is a warning (e.g. promiscuous mode not supported): the capture works.

    if (!IsEthernet(handle, device, reason)) {
        pcap_close(handle);
        return nullptr;
    }
    return handle;
}

bool CaptureDevice::IsEthernet(pcap_t* handle, const CString& device, CString& reason)
{
    // Only Ethernet II frames are understood.
    const int linkType = pcap_datalink(handle);
    if (linkType == DLT_EN10MB)
        return true;
    const char* linkName = pcap_datalink_val_to_name(linkType);
    if (linkName)
        reason.Format("%s: link type %s is not Ethernet", device.GetString(), linkName);
    else
        reason.Format("%s: link type %d is not Ethernet", device.GetString(), linkType);
    return false;
}

namespace {
constexpr std::string_view kReceived = "Kernel counters: received ";
constexpr std::string_view kDropped = ", dropped ";
constexpr std::string_view kInterfaceDropped = ", dropped by the interface ";

// Takes `text` and then a decimal number off the front of `line`.
bool TakeNumber(std::string_view& line, std::string_view text, DWORD& number)
{
    if (line.substr(0, text.size()) != text)
        return false;
    line.remove_prefix(text.size());
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), number);
    if (error != std::errc() || end == line.data())
        return false;
    line.remove_prefix(static_cast<std::size_t>(end - line.data()));
    return true;
}
}

std::string CaptureDevice::CountersLine(pcap_t* handle)
{
    pcap_stat stats{};
    if (pcap_stats(handle, &stats) != 0)
        return std::string();
    return std::string(kReceived) + std::to_string(stats.ps_recv) + std::string(kDropped)
        + std::to_string(stats.ps_drop) + std::string(kInterfaceDropped) + std::to_string(stats.ps_ifdrop);
}

bool CaptureDevice::ParseCountersLine(std::string_view line, DWORD& received, DWORD& dropped)
{
    DWORD r = 0, d = 0, i = 0;
    if (!TakeNumber(line, kReceived, r) || !TakeNumber(line, kDropped, d) || !TakeNumber(line, kInterfaceDropped, i)
        || !line.empty())
        return false;
    received = r;
    dropped = d;
    return true;
}
