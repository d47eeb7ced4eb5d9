#include "app/PacketObj.h"

#include "framework/Archive.h"

IMPLEMENT_SERIAL(CPacketObj, CObject, 0)

void CPacketObj::SetPacket(int number, const BYTE* bytes, int length, CString time, int captured)
{
    m_nId = number;
    m_nLength = length;
    m_strTime = std::move(time);
    const int count = captured >= 0 && captured < length ? captured : length;
    if (count > 0)
        m_data.AppendBytes(bytes, count);
}

void CPacketObj::CopyData(CWordArray* target) const
{
    target->Append(m_data);
}

void CPacketObj::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(m_nLength) << static_cast<std::int32_t>(m_nId) << m_strTime;
    } else {
        if (ar.m_pLoadMemory)
            m_data.SetMemory(ar.m_pLoadMemory);
        std::int32_t length, id;
        ar >> length >> id >> m_strTime;
        m_nLength = length;
        m_nId = id;
    }
    m_data.Serialize(ar);
}
