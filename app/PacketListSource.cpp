/*
 * Answers frame queries by position from either a live list or a copied vector of record pointers;
 * a null m_packets selects the vector. The per-frame getters go through At, which checks the range
 * and picks the storage, and they turn its null into an empty or zero result.
 */
#include "app/PacketListSource.h"

#include "app/PacketObj.h"
#include "formats/TimeText.h"
#include "framework/ObList.h"

CPacketListSource CPacketListSource::Snapshot(const CObList& packets)
{
    // m_packets stays null here, so the count is fixed at the pointers copied below.
    CPacketListSource source;
    source.m_snapshot.reserve(static_cast<std::size_t>(packets.GetCount()));
    for (const CObject* object : packets)
        source.m_snapshot.push_back(static_cast<const CPacketObj*>(object));
    return source;
}

const CPacketObj* CPacketListSource::At(int position) const
{
    if (position < 0 || position >= GetFrameCount())
        return nullptr;
    if (m_packets)
        return static_cast<const CPacketObj*>(m_packets->GetAtIndex(position));
    return m_snapshot[static_cast<std::size_t>(position)];
}

int CPacketListSource::GetFrameCount() const
{
    return m_packets ? m_packets->GetCount() : static_cast<int>(m_snapshot.size());
}

// The view comes straight from the record, so the caller's scratch buffer stays untouched.
std::span<const BYTE> CPacketListSource::GetBytes(int position, std::vector<BYTE>&) const
{
    const auto* packet = At(position);
    return packet ? packet->GetBytes() : CByteView();
}

CFrameTime CPacketListSource::GetTime(int position) const
{
    const auto* packet = At(position);
    if (!packet)
        return {};
    if (const auto& stamp = packet->GetTimeStamp())
        return {stamp->seconds, static_cast<std::int32_t>(stamp->nanoseconds)};
    // Splits microseconds into seconds and nanoseconds: 3,661,250,000 becomes 3661 s and
    // 250,000,000 ns.
    const std::int64_t micros = TimeOfDayFromText(packet->GetTime());
    return {micros / 1'000'000, static_cast<std::int32_t>(micros % 1'000'000 * 1000)};
}

int CPacketListSource::GetWireLength(int position) const
{
    const auto* packet = At(position);
    return packet ? packet->GetLength() : 0;
}

int CPacketListSource::GetNumber(int position) const
{
    const auto* packet = At(position);
    return packet ? packet->GetId() : 0;
}
