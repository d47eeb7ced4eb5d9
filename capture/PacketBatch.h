#pragma once
// CPacketBatch: copies of the frames the capture thread read in one go, handed over together.
#include "framework/Types.h"

#include <pcap/pcap.h>

#include <cstddef>
#include <vector>

class CPacketBatch {
public:
    // At most this many frames go over in one hand-over; the bytes are bounded by the snapshot length.
    static constexpr int kMaxFrames = 256;

    CPacketBatch();

    // Copies the frame's header and its caplen bytes.
    void Add(const pcap_pkthdr* header, const BYTE* data);
    void Clear();
    int GetCount() const { return static_cast<int>(m_headers.size()); }
    bool IsEmpty() const { return m_headers.empty(); }
    int GetRoom() const { return kMaxFrames - GetCount(); }

    const pcap_pkthdr* GetHeader(int index) const { return &m_headers[static_cast<std::size_t>(index)]; }
    const BYTE* GetData(int index) const { return m_bytes.data() + m_offsets[static_cast<std::size_t>(index)]; }

    // pcap_dispatch callback; `user` is the batch.
    static void OnFrame(u_char* user, const pcap_pkthdr* header, const u_char* data);

private:
    std::vector<pcap_pkthdr> m_headers;
    std::vector<std::size_t> m_offsets; // where each frame starts in m_bytes
    std::vector<BYTE> m_bytes;
};
