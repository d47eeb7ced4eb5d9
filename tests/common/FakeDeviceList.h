#pragma once
// A capture library device list of our own making, in place of the library's, for the engine's seam.
#include "capture/DeviceListSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

struct FakeDevice {
    const char* name;
    const char* description; // null: none
};

class CFakeDeviceList : public CDeviceListSource {
public:
    explicit CFakeDeviceList(std::vector<FakeDevice> devices, const char* failure = nullptr)
        : m_devices(std::move(devices)), m_failure(failure) {}

    int FindAllDevs(pcap_if_t** devices, char* errbuf) override
    {
        ++m_finds;
        if (m_failure) {
            std::strncpy(errbuf, m_failure, PCAP_ERRBUF_SIZE - 1);
            errbuf[PCAP_ERRBUF_SIZE - 1] = '\0';
            return -1;
        }
        m_entries.assign(m_devices.size(), pcap_if_t{});
        for (std::size_t i = 0; i < m_devices.size(); ++i) {
            m_entries[i].name = const_cast<char*>(m_devices[i].name);
            m_entries[i].description = const_cast<char*>(m_devices[i].description);
            m_entries[i].next = i + 1 < m_devices.size() ? &m_entries[i + 1] : nullptr;
        }
        *devices = m_entries.empty() ? nullptr : &m_entries[0];
        return 0;
    }
    void FreeAllDevs(pcap_if_t* devices) override
    {
        EXPECT_EQ(devices, m_entries.empty() ? nullptr : &m_entries[0]);
        ++m_frees;
    }

    int m_finds = 0;
    int m_frees = 0;

private:
    std::vector<FakeDevice> m_devices;
    const char* m_failure;
    std::vector<pcap_if_t> m_entries;
};
