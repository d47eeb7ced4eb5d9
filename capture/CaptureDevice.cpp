/*
 * Opens live libpcap handles, compiles filters for them, and turns their counters into a line of
 * text and back. Open passes a handle on only once it is active and IsEthernet has accepted it;
 * the caller then owns it and must close it. SetFilter and CountersLine work on such a handle,
 * while CheckFilter needs no device. Nothing is remembered between calls.
 */
#include "capture/CaptureDevice.h"

#include <charconv>

pcap_t* CaptureDevice::Open(const std::string& device, const COptions& options, std::string& reason)
{
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    pcap_t* handle = pcap_create(device.c_str(), errbuf);
    if (!handle) {
        reason = errbuf;
        return nullptr;
    }
    // These settings must come before pcap_activate: libpcap refuses them on an active handle.
    pcap_set_snaplen(handle, options.snapshotLength);
    pcap_set_promisc(handle, options.promiscuous ? 1 : 0);
    pcap_set_timeout(handle, kReadTimeoutMs);
    pcap_set_buffer_size(handle, options.bufferSize);
    const int status = pcap_activate(handle);
    if (status < 0) {
        // The same texts as pcap_open_live gives.
        const std::string detail = pcap_geterr(handle);
        // PCAP_ERROR is the general code, so only the handle's own text explains it. Other codes
        // have a text of their own, with the detail added in brackets if there is one.
        if (status == PCAP_ERROR)
            reason = device + ": " + detail;
        else if (detail.empty())
            reason = device + ": " + pcap_statustostr(status);
        else
            reason = device + ": " + pcap_statustostr(status) + " (" + detail + ")";
        // Closed only now, because pcap_geterr's text lives in the handle.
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

bool CaptureDevice::IsEthernet(pcap_t* handle, const std::string& device, std::string& reason)
{
    // Only Ethernet II frames are understood.
    const int linkType = pcap_datalink(handle);
    if (linkType == DLT_EN10MB)
        return true;
    const char* linkName = pcap_datalink_val_to_name(linkType);
    reason = device + ": link type " + (linkName ? std::string(linkName) : std::to_string(linkType))
        + " is not Ethernet";
    return false;
}

std::string CaptureDevice::CheckFilter(const std::string& expression)
{
    // A dead handle only compiles, so this needs no capture rights.
    pcap_t* dead = pcap_open_dead(DLT_EN10MB, kSnapshotLength);
    if (!dead)
        return "cannot check the capture filter";
    std::string reason;
    bpf_program program{};
    if (pcap_compile(dead, &program, expression.c_str(), 1, PCAP_NETMASK_UNKNOWN) != 0)
        reason = pcap_geterr(dead);
    else
        pcap_freecode(&program);
    pcap_close(dead);
    return reason;
}

bool CaptureDevice::SetFilter(pcap_t* handle, const std::string& expression, std::string& reason)
{
    bpf_program program{};
    // With the netmask unknown, an expression that needs it, such as "ip broadcast", fails to
    // compile.
    if (pcap_compile(handle, &program, expression.c_str(), 1, PCAP_NETMASK_UNKNOWN) != 0) {
        reason = pcap_geterr(handle);
        return false;
    }
    const bool set = pcap_setfilter(handle, &program) == 0;
    if (!set)
        reason = pcap_geterr(handle);
    pcap_freecode(&program);
    return set;
}

namespace {
constexpr std::string_view kReceived = "Kernel counters: received ";
constexpr std::string_view kDropped = ", dropped ";
constexpr std::string_view kInterfaceDropped = ", dropped by the interface ";

// Takes `text` and then a decimal number off the front of `line`.
bool TakeNumber(std::string_view& line, std::string_view text, std::uint32_t& number)
{
    if (line.substr(0, text.size()) != text)
        return false;
    line.remove_prefix(text.size());
    // A sign, a space or a number above 4294967295 fails here.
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

bool CaptureDevice::ParseCountersLine(std::string_view line, std::uint32_t& received, std::uint32_t& dropped)
{
    // Parsed into locals, so a failure leaves the caller's counts untouched. "Kernel counters:
    // received 120, dropped 3, dropped by the interface 0" gives 120 and 3; the third number must
    // be there but is not passed on, and a trailing line end makes the line invalid.
    std::uint32_t r = 0, d = 0, i = 0;
    if (!TakeNumber(line, kReceived, r) || !TakeNumber(line, kDropped, d) || !TakeNumber(line, kInterfaceDropped, i)
        || !line.empty())
        return false;
    received = r;
    dropped = d;
    return true;
}
