/*
 * Serves a made-up device list through the CDeviceListSource interface and counts how often it is
 * fetched and freed. A test sets the devices, and addresses if wanted, beforehand; FindAllDevs
 * then links them into libpcap structures that this object owns. FreeAllDevs releases nothing and
 * only checks that the right list came back. The object must therefore outlive any list it hands
 * out.
 */
#pragma once
// A capture library device list of our own making, in place of the library's, for the engine's seam.
#include "capture/DeviceListSource.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <deque>
#include <vector>

// Only the pointers are kept, so the texts must outlive the list; string literals do.
struct FakeDevice {
    const char* name;
    const char* description; // null: none
};

// One address record of a device: texts of IPv4 ("10.0.0.1") or IPv6 ("fe80::1") addresses; null: absent.
struct FakeAddress {
    const char* addr;
    const char* netmask;
    const char* broadaddr;
};

class CFakeDeviceList : public CDeviceListSource {
public:
    // A non-null `failure` makes each FindAllDevs call fail with that text.
    explicit CFakeDeviceList(std::vector<FakeDevice> devices, const char* failure = nullptr)
        : m_devices(std::move(devices)), m_failure(failure) {}

    // The address records of device `index`, in list order.
    void SetAddresses(std::size_t index, std::vector<FakeAddress> addresses)
    {
        // Devices may be set in any order: starting with index 2 leaves empty entries for 0 and 1.
        if (m_addresses.size() <= index)
            m_addresses.resize(index + 1);
        m_addresses[index] = std::move(addresses);
    }

    int FindAllDevs(pcap_if_t** devices, char* errbuf) override
    {
        ++m_finds;
        if (m_failure) {
            // strncpy adds no terminator when the text fills the space, hence the explicit one.
            std::strncpy(errbuf, m_failure, PCAP_ERRBUF_SIZE - 1);
            errbuf[PCAP_ERRBUF_SIZE - 1] = '\0';
            return -1;
        }
        // Sized in full before linking, since growth would invalidate the `next` pointers. A later
        // call overwrites these entries, so an earlier list must no longer be used.
        m_entries.assign(m_devices.size(), pcap_if_t{});
        for (std::size_t i = 0; i < m_devices.size(); ++i) {
            m_entries[i].name = const_cast<char*>(m_devices[i].name);
            m_entries[i].description = const_cast<char*>(m_devices[i].description);
            m_entries[i].next = i + 1 < m_devices.size() ? &m_entries[i + 1] : nullptr;
            m_entries[i].addresses = BuildAddresses(i);
        }
        *devices = m_entries.empty() ? nullptr : &m_entries[0];
        return 0;
    }
    void FreeAllDevs(pcap_if_t* devices) override
    {
        EXPECT_EQ(devices, m_entries.empty() ? nullptr : &m_entries[0]);
        ++m_frees;
    }

    // Failed fetches count as well, so after a failure the two counters may rightly differ.
    int m_finds = 0;
    int m_frees = 0;

private:
    pcap_addr_t* BuildAddresses(std::size_t index)
    {
        if (index >= m_addresses.size())
            return nullptr;
        pcap_addr_t* head = nullptr;
        // Points at the slot for the next record, first `head`, then the last record's `next`, so
        // the first needs no special case.
        pcap_addr_t** link = &head;
        for (const FakeAddress& a : m_addresses[index]) {
            pcap_addr_t& record = m_records.emplace_back();
            record.addr = Socket(a.addr);
            record.netmask = Socket(a.netmask);
            record.broadaddr = Socket(a.broadaddr);
            *link = &record;
            link = &record.next;
        }
        return head;
    }
    sockaddr* Socket(const char* text)
    {
        if (!text)
            return nullptr;
        sockaddr_storage& storage = m_sockets.emplace_back();
        // A colon marks IPv6. Storage starts zeroed, so the port stays 0.
        if (std::strchr(text, ':')) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
            in6->sin6_family = AF_INET6;
            EXPECT_EQ(inet_pton(AF_INET6, text, &in6->sin6_addr), 1) << text;
        } else {
            auto* in = reinterpret_cast<sockaddr_in*>(&storage);
            in->sin_family = AF_INET;
            EXPECT_EQ(inet_pton(AF_INET, text, &in->sin_addr), 1) << text;
        }
        return reinterpret_cast<sockaddr*>(&storage);
    }

    std::vector<FakeDevice> m_devices;
    // Indexed like m_devices but possibly shorter; a device beyond its end has no addresses.
    std::vector<std::vector<FakeAddress>> m_addresses;
    // Stable addresses for the records handed out (a deque never moves its elements).
    std::deque<pcap_addr_t> m_records;
    std::deque<sockaddr_storage> m_sockets;
    const char* m_failure;
    std::vector<pcap_if_t> m_entries;
};
