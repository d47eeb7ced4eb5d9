#pragma once
// Where the adapter list comes from: the capture library, or a fake list in tests.
#include <pcap/pcap.h>

class CDeviceListSource {
public:
    virtual ~CDeviceListSource() = default;
    // As pcap_findalldevs: 0 with the list in *devices (may be null), or -1 with the reason in errbuf.
    virtual int FindAllDevs(pcap_if_t** devices, char* errbuf);
    // As pcap_freealldevs, for a list that FindAllDevs returned.
    virtual void FreeAllDevs(pcap_if_t* devices);

    // The library's list; shared, stateless.
    static CDeviceListSource& Library();
};
