#pragma once
// CPacketObj: one stored frame with its packet number, wire length and time-stamp text.
#include "formats/TimeStamp.h"
#include "framework/Object.h"
#include "framework/String.h"
#include "framework/WordArray.h"

#include <optional>

class CPacketObj : public CObject {
    DECLARE_SERIAL(CPacketObj)
public:
    CPacketObj() = default;
    // The frame bytes are kept in `memory` (the holder's arena).
    explicit CPacketObj(std::pmr::memory_resource* memory) : m_data(memory) {}

    // Takes the number, the wire length and the time text, and appends the first `length` bytes
    // (none when length is 0 or below), one element per byte. When fewer bytes were captured than went
    // over the wire, `captured` says how many there are, and only those are kept.
    void SetPacket(int number, const BYTE* bytes, int length, CString time, int captured = -1);

    int GetId() const { return m_nId; }
    int GetLength() const { return m_nLength; }
    CString GetTime() const { return m_strTime; }
    // The full capture time, kept in memory only: known for captured frames and frames read from pcap or
    // pcapng files, not for records read from a ".cap" file, which stores only the time text.
    const std::optional<CTimeStamp>& GetTimeStamp() const { return m_timeStamp; }
    void SetTimeStamp(const CTimeStamp& stamp) { m_timeStamp = stamp; }
    // Appends every stored byte to the end of target; what target already holds stays.
    void CopyData(CWordArray* target) const;
    // The stored bytes, for readers that need no copy.
    const CWordArray& GetData() const { return m_data; }

    // Body: wire length, number, time text, then the bytes as an archive count of 2-byte elements.
    void Serialize(CArchive& ar) override;

private:
    CWordArray m_data;
    int m_nId = 0;
    int m_nLength = 0;
    CString m_strTime;
    std::optional<CTimeStamp> m_timeStamp;
};
