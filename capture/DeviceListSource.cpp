/*
 * Forwards to libpcap but skips freeing a null list; Library hands out one static source, built on
 * first use.
 */
#include "capture/DeviceListSource.h"

int CDeviceListSource::FindAllDevs(pcap_if_t** devices, char* errbuf)
{
    return pcap_findalldevs(devices, errbuf);
}

void CDeviceListSource::FreeAllDevs(pcap_if_t* devices)
{
    if (devices)
        pcap_freealldevs(devices);
}

CDeviceListSource& CDeviceListSource::Library()
{
    static CDeviceListSource source;
    return source;
}
