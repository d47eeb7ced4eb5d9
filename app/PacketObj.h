#pragma once
// CPacketObj: one stored frame with its packet number, wire length and capture time.
//
// A record a document stores costs 32 bytes beside its frame bytes, which follow it in the holder's memory
// (the document's arena), one byte per byte. The time text is derived from the full capture time where it
// says the same; only a text that does not (a ".cap" record's) is stored, after the bytes. A record of a
// pcap or pcapng file holds no bytes: it points into the file (CFileRecords) and reads them on demand.
#include "formats/TimeStamp.h"
#include "framework/ByteView.h"
#include "framework/Object.h"
#include "framework/String.h"

#include <cstdint>
#include <memory_resource>
#include <new>
#include <optional>

class CPacketObj : public CObject {
    DECLARE_SERIAL(CPacketObj)
public:
    CPacketObj() = default;
    ~CPacketObj() override;
    CPacketObj(const CPacketObj&) = delete;
    CPacketObj& operator=(const CPacketObj&) = delete;

    // A record placed in `memory` itself with its bytes right behind it (see SetPacket for the arguments);
    // delete destroys it without freeing: the memory is released as a whole. Throws std::bad_alloc.
    static CPacketObj* Create(std::pmr::memory_resource* memory, int number, const BYTE* bytes, int length,
                              const CString& time, int captured = -1,
                              const std::optional<CTimeStamp>& stamp = std::nullopt);
    static void operator delete(CPacketObj* packet, std::destroying_delete_t);

    // Takes the number, the wire length, the time text and the full time when known, and keeps the first
    // `length` bytes (none when length is 0 or below). When fewer bytes were captured than went over the wire,
    // `captured` says how many there are, and only those are kept. The bytes go to `memory` (the heap when
    // null). Throws std::bad_alloc.
    void SetPacket(int number, const BYTE* bytes, int length, const CString& time, int captured = -1,
                   const std::optional<CTimeStamp>& stamp = std::nullopt, std::pmr::memory_resource* memory = nullptr);

    int GetId() const { return m_nId; }
    int GetLength() const { return m_nLength; }
    CString GetTime() const;
    // The full capture time: known for captured frames and frames read from pcap or pcapng files, not for
    // records read from a ".cap" file, which stores only the time text.
    std::optional<CTimeStamp> GetTimeStamp() const;
    // The stored bytes. Those of a record in a file are read on this thread, and the view stays valid over
    // the next read of a record on it (see CIndexedCaptureFile::CReader); empty when they can no longer be read.
    CByteView GetBytes() const { return ReadBytes(nullptr); }
    // The same, with `error` (when given) saying why the bytes of a record in a file cannot be read.
    CByteView ReadBytes(CString* error) const
    {
        if ((m_nCaptured & kInFile) == kInFile)
            return ReadFromFile(error);
        return {Data(), CapturedCount()};
    }
    // A record of a frame in a file, placed at `place` (32 bytes); its holder frees the memory.
    static CPacketObj* CreateInFile(void* place, int number, std::uint32_t captured, int length,
                                    const CTimeStamp& stamp);
    int GetCaptured() const { return static_cast<int>(CapturedCount()); }

    // Body: wire length, number, time text, then the bytes as an archive count of 2-byte elements (the byte,
    // then 0). Loading keeps the low byte of each element.
    void Serialize(CArchive& ar) override;

    // The most bytes a record keeps.
    static constexpr std::uint32_t kMaxCaptured = (1u << 28) - 1;

private:
    std::uint32_t CapturedCount() const { return m_nCaptured & kMaxCaptured; }
    const BYTE* Data() const
    {
        if (m_nCaptured & kInline)
            return reinterpret_cast<const BYTE*>(this + 1);
        return m_pBlock ? m_pBlock + sizeof(std::int64_t) : nullptr;
    }
    std::int64_t Seconds() const;
    CByteView ReadFromFile(CString* error) const;
    // Sets everything but the bytes and the text.
    void SetFields(int number, int length, const std::optional<CTimeStamp>& stamp);
    // The bytes and the text (when `text`) at `at`.
    static void Fill(BYTE* at, const BYTE* bytes, std::uint32_t count, const CString* text);
    static std::size_t BytesSize(std::uint32_t count, const CString* text);
    // Keeps them in a block of their own, after the seconds of the time (set by SetFields); the old block
    // must be freed and the flags cleared first.
    void Store(const BYTE* bytes, std::uint32_t count, const CString* text, std::pmr::memory_resource* memory);
    void FreeBlock();

    // Flags above the byte count in m_nCaptured.
    static constexpr std::uint32_t kInline = 1u << 31;    // the bytes follow the record; m_nSeconds is the seconds
    static constexpr std::uint32_t kHeapBlock = 1u << 30; // m_pBlock came from new[]
    static constexpr std::uint32_t kInMemory = 1u << 29;  // the record lies in its holder's memory
    static constexpr std::uint32_t kStoredText = 1u << 28; // a time text follows the bytes
    // Both flags at once, which no record in memory has: the bytes lie in a file; m_nSeconds is the seconds.
    static constexpr std::uint32_t kInFile = kInline | kHeapBlock;
    static constexpr std::uint32_t kNoStamp = 0xFFFFFFFF;

    std::int32_t m_nId = 0;
    std::int32_t m_nLength = 0;
    std::uint32_t m_nCaptured = 0; // the byte count and the flags above it
    std::uint32_t m_nNanoseconds = kNoStamp;
    // Inline: the seconds of the time. Otherwise a block: the seconds, the bytes, the text.
    union {
        std::int64_t m_nSeconds;
        BYTE* m_pBlock = nullptr;
    };
};
