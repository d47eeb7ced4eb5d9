#include "streams/PacketListSource.h"

#include "app/PacketObj.h"
#include "framework/ObList.h"

CPacketListSource CPacketListSource::Snapshot(const CObList& packets)
{
    CPacketListSource source;
    source.m_snapshot.reserve(static_cast<std::size_t>(packets.GetCount()));
    for (const CObject* object : packets)
        source.m_snapshot.push_back(static_cast<const CPacketObj*>(object));
    return source;
}

const CPacketObj* CPacketListSource::At(int position) const
{
    if (m_packets)
        return static_cast<const CPacketObj*>(m_packets->GetAtIndex(position));
    return m_snapshot.at(static_cast<std::size_t>(position));
}

int CPacketListSource::GetFrameCount() const
{
    return m_packets ? m_packets->GetCount() : static_cast<int>(m_snapshot.size());
}

std::span<const BYTE> CPacketListSource::GetBytes(int position, std::vector<BYTE>& scratch) const
{
    const auto* packet = At(position);
    if (!packet)
        return {};
    // Records hold one 16-bit element per byte.
    const CWordArray& data = packet->GetData();
    scratch.resize(static_cast<std::size_t>(data.GetSize()));
    for (std::size_t i = 0; i < scratch.size(); ++i)
        scratch[i] = static_cast<BYTE>(data.GetData()[i]);
    return scratch;
}

namespace {
// The digits of `text` from `i` up to a character that is none, as a number; -1 when there are none.
long long ReadDigits(const std::string& text, std::size_t& i, std::size_t most)
{
    long long value = 0;
    std::size_t n = 0;
    for (; i < text.size() && n < most && text[i] >= '0' && text[i] <= '9'; ++i, ++n)
        value = value * 10 + (text[i] - '0');
    return n ? value : -1;
}
}

CFrameTime CPacketListSource::GetTime(int position) const
{
    const auto* packet = At(position);
    if (!packet)
        return {};
    // "HH:MM:SS,uuu ": the digits after the comma are the microseconds (at least three of them). A text of
    // another form reads as midnight.
    const CString time = packet->GetTime();
    const std::string& text = time.str();
    std::size_t i = 0;
    long long parts[3] = {};
    for (int part = 0; part < 3; ++part) {
        parts[part] = ReadDigits(text, i, 2);
        if (parts[part] < 0 || i >= text.size() || text[i] != (part < 2 ? ':' : ','))
            return {};
        ++i;
    }
    const long long micro = ReadDigits(text, i, 6);
    if (micro < 0)
        return {};
    return {parts[0] * 3600 + parts[1] * 60 + parts[2], static_cast<std::int32_t>(micro * 1000)};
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
