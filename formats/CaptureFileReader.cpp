#include "formats/CaptureFileReader.h"

#include "formats/CaptureFormat.h"

#include <pcap/pcap.h>

#include <cstdio>
#include <memory>

namespace {
struct CloseHandle {
    void operator()(pcap_t* handle) const { pcap_close(handle); }
};

// The library stops a pcapng file at an interface of another link type than the first one with this text;
// the number it names is the link type. Nothing else is ever parsed out of the library's messages.
bool ParseOtherLinkType(const char* message, int& linkType)
{
    unsigned type = 0;
    if (std::sscanf(message, "an interface has a type %u different from the type of the first interface", &type) != 1)
        return false;
    linkType = static_cast<int>(type);
    return true;
}
}

CCaptureFileReader::CResult CCaptureFileReader::Read(std::FILE* file,
                                                     const std::function<void(const CCaptureFrame&)>& onFrame)
{
    CResult result;
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    std::unique_ptr<pcap_t, CloseHandle> handle(
        pcap_fopen_offline_with_tstamp_precision(file, PCAP_TSTAMP_PRECISION_NANO, errbuf));
    if (!handle) {
        std::fclose(file); // the library closes it only once it took it
        result.outcome = Refused;
        result.reason = errbuf;
        return result;
    }
    const int linkType = pcap_datalink(handle.get());
    if (linkType != kLinkTypeEthernet) {
        result.outcome = Refused;
        result.reason = NotEthernetText(linkType);
        return result;
    }

    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    for (;;) {
        const int status = pcap_next_ex(handle.get(), &header, &data);
        if (status == PCAP_ERROR_BREAK)
            break; // end of the file
        if (status != 1) {
            result.outcome = Cut;
            const char* message = pcap_geterr(handle.get());
            int otherType = 0;
            result.reason = ParseOtherLinkType(message, otherType) ? NotEthernetText(otherType) : CString(message);
            break;
        }
        CCaptureFrame frame;
        // Nanoseconds at this precision; a damaged record may hold a second or more of them, which counts
        // towards the seconds so that every later copy of the time says the same.
        const auto fraction = static_cast<std::uint64_t>(static_cast<std::uint32_t>(header->ts.tv_usec));
        frame.time.seconds = static_cast<std::int64_t>(header->ts.tv_sec)
                             + static_cast<std::int64_t>(fraction / 1'000'000'000);
        frame.time.nanoseconds = static_cast<std::uint32_t>(fraction % 1'000'000'000);
        frame.captured = header->caplen;
        frame.length = header->len;
        frame.data = data;
        onFrame(frame);
        ++result.frames;
    }
    return result;
}
