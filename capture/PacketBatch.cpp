/*
 * Packs captured frames end to end in one byte vector, keeping a header and a start offset for
 * each.
 */
#include "capture/PacketBatch.h"

CPacketBatch::CPacketBatch()
{
    m_headers.reserve(kMaxFrames);
    m_offsets.reserve(kMaxFrames);
    m_bytes.reserve(kMaxFrames * 1514);
}

void CPacketBatch::Add(const pcap_pkthdr* header, const BYTE* data)
{
    m_headers.push_back(*header);
    // Taken before the bytes are appended, the current size is where this frame starts.
    m_offsets.push_back(m_bytes.size());
    m_bytes.insert(m_bytes.end(), data, data + header->caplen);
}

void CPacketBatch::Clear()
{
    // Keeps the capacity: the next batch reuses it.
    m_headers.clear();
    m_offsets.clear();
    m_bytes.clear();
}

void CPacketBatch::OnFrame(u_char* user, const pcap_pkthdr* header, const u_char* data)
{
    reinterpret_cast<CPacketBatch*>(user)->Add(header, data);
}
