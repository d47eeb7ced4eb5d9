#include "streams/PacketListSource.h"

#include "app/PacketObj.h"
#include "formats/TimeText.h"
#include "framework/ObList.h"

int CPacketListSource::GetFrameCount() const
{
    return m_packets.GetCount();
}

std::span<const BYTE> CPacketListSource::GetBytes(int position, std::vector<BYTE>& scratch) const
{
    const auto* packet = static_cast<const CPacketObj*>(m_packets.GetAtIndex(position));
    if (!packet)
        return {};
    // Records hold one 16-bit element per byte.
    const CWordArray& data = packet->GetData();
    scratch.resize(static_cast<std::size_t>(data.GetSize()));
    for (std::size_t i = 0; i < scratch.size(); ++i)
        scratch[i] = static_cast<BYTE>(data.GetData()[i]);
    return scratch;
}

CFrameTime CPacketListSource::GetTime(int position) const
{
    const auto* packet = static_cast<const CPacketObj*>(m_packets.GetAtIndex(position));
    if (!packet)
        return {};
    if (const auto& stamp = packet->GetTimeStamp())
        return {stamp->seconds, static_cast<std::int32_t>(stamp->nanoseconds)};
    const std::int64_t micros = TimeOfDayFromText(packet->GetTime());
    return {micros / 1'000'000, static_cast<std::int32_t>(micros % 1'000'000 * 1000)};
}
