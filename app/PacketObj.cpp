/*
 * Keeps a frame in one of three layouts, told apart by flag bits above the byte count in
 * m_nCaptured: bytes right behind the record (Create), bytes in a separate block (SetPacket and
 * loading, through Store), or no bytes but a file to read (CreateInFile). m_nSeconds and m_pBlock
 * share one union, so the flags decide which of them may be read, and Seconds, Data and FreeBlock
 * test them first. Replacing the contents runs in a fixed order: free the old block, clear the
 * flags, set the fields, then store.
 */
#include "app/PacketObj.h"

#include "app/FileRecords.h"
#include "formats/TimeText.h"
#include "framework/Archive.h"

#include <cstring>
#include <stdexcept>
#include <vector>

IMPLEMENT_SERIAL(CPacketObj, CObject, 0)

static_assert(sizeof(CPacketObj) <= 32, "a stored 60-byte frame must cost at most 120 bytes with its row");

// A text costs a 4-byte length and its characters: 60 bytes with an 8-character text need 72.
std::size_t CPacketObj::BytesSize(std::uint32_t count, const CString* text)
{
    return count + (text ? sizeof(std::uint32_t) + static_cast<std::size_t>(text->GetLength()) : 0);
}

void CPacketObj::Fill(BYTE* at, const BYTE* bytes, std::uint32_t count, const CString* text)
{
    if (count > 0)
        std::memcpy(at, bytes, count);
    if (text) {
        const auto length = static_cast<std::uint32_t>(text->GetLength());
        // The length may land on an unaligned address, so it is copied bytewise here and in
        // GetTime.
        std::memcpy(at + count, &length, sizeof length);
        std::memcpy(at + count + sizeof length, text->GetString(), length);
    }
}

namespace {
// The time as kept: a nanosecond count of 0xFFFFFFFF means no time there, so its whole seconds move over.
CTimeStamp Kept(CTimeStamp stamp)
{
    // 0xFFFFFFFF is 4,294,967,295 ns, so it becomes 4 more seconds and 294,967,295 ns.
    if (stamp.nanoseconds == 0xFFFFFFFF) {
        stamp.seconds += stamp.nanoseconds / 1'000'000'000;
        stamp.nanoseconds %= 1'000'000'000;
    }
    return stamp;
}

// Whether the time text says something the full time does not: only then is it kept.
bool NeedsText(const CString& time, const std::optional<CTimeStamp>& stamp)
{
    if (!stamp)
        return true;
    const CTimeStamp kept = Kept(*stamp);
    return FormatTimeText(kept.seconds, static_cast<long>(kept.nanoseconds / 1000)) != time;
}

// A length of 1500 keeps 96 bytes when captured is 96, and all 1500 when captured is -1 or 2000; a
// negative length keeps none.
std::uint32_t KeptCount(int length, int captured)
{
    const int kept = captured >= 0 && captured < length ? captured : length;
    return static_cast<std::uint32_t>(kept > 0 ? kept : 0);
}
}

void CPacketObj::SetFields(int number, int length, const std::optional<CTimeStamp>& stamp)
{
    m_nId = number;
    m_nLength = length;
    m_nNanoseconds = kNoStamp;
    if (!stamp)
        return;
    const CTimeStamp kept = Kept(*stamp);
    m_nNanoseconds = kept.nanoseconds;
    m_nSeconds = kept.seconds; // moved into the block by Store when the bytes go there
}

CPacketObj* CPacketObj::Create(std::pmr::memory_resource* memory, int number, const BYTE* bytes, int length,
                               const CString& time, int captured, const std::optional<CTimeStamp>& stamp)
{
    const std::uint32_t count = KeptCount(length, captured);
    // The count has 28 bits; a larger one would spill into the flags.
    if (count > kMaxCaptured)
        throw std::bad_alloc(); // more than a record can say
    const bool storeText = NeedsText(time, stamp);
    const CString* text = storeText ? &time : nullptr;
    void* place = memory->allocate(sizeof(CPacketObj) + BytesSize(count, text), alignof(CPacketObj));
    auto* packet = new (place) CPacketObj;
    packet->SetFields(number, length, stamp);
    Fill(reinterpret_cast<BYTE*>(packet + 1), bytes, count, text);
    packet->m_nCaptured = count | kInline | kInMemory | (storeText ? kStoredText : 0);
    return packet;
}

CPacketObj* CPacketObj::CreateInFile(void* place, int number, std::uint32_t captured, int length,
                                     const CTimeStamp& stamp)
{
    if (captured > kMaxCaptured)
        throw std::bad_alloc(); // more than a record can say
    auto* packet = new (place) CPacketObj;
    packet->SetFields(number, length, stamp);
    // With both bits of kInFile set, Seconds reads the union as seconds and FreeBlock deletes
    // nothing.
    packet->m_nCaptured = captured | kInFile | kInMemory;
    return packet;
}

CByteView CPacketObj::ReadFromFile(CString* error) const
{
    return CFileRecords::Read(*this, CapturedCount(), error);
}

void CPacketObj::operator delete(CPacketObj* packet, std::destroying_delete_t)
{
    // Read first, because the record no longer exists once its destructor has run.
    const bool inMemory = packet->m_nCaptured & kInMemory;
    packet->~CPacketObj();
    if (!inMemory)
        ::operator delete(packet);
}

CPacketObj::~CPacketObj()
{
    FreeBlock();
}

void CPacketObj::FreeBlock()
{
    // Both bits are masked because a record in a file has kHeapBlock set too, though its union
    // holds seconds.
    if ((m_nCaptured & (kInline | kHeapBlock)) == kHeapBlock)
        delete[] m_pBlock;
}

std::int64_t CPacketObj::Seconds() const
{
    if (m_nCaptured & kInline)
        return m_nSeconds;
    std::int64_t seconds = 0;
    // A default-constructed record has no block and gives 0.
    if (m_pBlock)
        std::memcpy(&seconds, m_pBlock, sizeof seconds);
    return seconds;
}

void CPacketObj::Store(const BYTE* bytes, std::uint32_t count, const CString* text, std::pmr::memory_resource* memory)
{
    // Taken out before m_pBlock is assigned, which overwrites the same union.
    const std::int64_t seconds = m_nSeconds; // as SetFields left it
    const std::size_t size = sizeof seconds + BytesSize(count, text);
    BYTE* block = memory ? static_cast<BYTE*>(memory->allocate(size, 1)) : new BYTE[size];
    std::memcpy(block, &seconds, sizeof seconds);
    Fill(block + sizeof seconds, bytes, count, text);
    m_pBlock = block;
    m_nCaptured = count | (m_nCaptured & kInMemory) | (memory ? 0 : kHeapBlock) | (text ? kStoredText : 0);
}

void CPacketObj::SetPacket(int number, const BYTE* bytes, int length, const CString& time, int captured,
                           const std::optional<CTimeStamp>& stamp, std::pmr::memory_resource* memory)
{
    const std::uint32_t count = KeptCount(length, captured);
    // Checked before the old block is freed, so a frame that is too long leaves the record as it
    // was.
    if (count > kMaxCaptured)
        throw std::bad_alloc(); // more than a record can say
    const bool storeText = NeedsText(time, stamp);
    FreeBlock();
    m_pBlock = nullptr;
    // SetFields may write the seconds over the pointer, so kHeapBlock must be gone or a later
    // FreeBlock could delete them as an address.
    m_nCaptured &= kInMemory;
    SetFields(number, length, stamp);
    Store(bytes, count, storeText ? &time : nullptr, memory);
}

CString CPacketObj::GetTime() const
{
    if (m_nCaptured & kStoredText) {
        const BYTE* at = Data() + CapturedCount();
        std::uint32_t length = 0;
        std::memcpy(&length, at, sizeof length);
        return CString(reinterpret_cast<const char*>(at + sizeof length), static_cast<int>(length));
    }
    return m_nNanoseconds == kNoStamp ? CString() : FormatTimeText(Seconds(), static_cast<long>(m_nNanoseconds / 1000));
}

std::optional<CTimeStamp> CPacketObj::GetTimeStamp() const
{
    if (m_nNanoseconds == kNoStamp)
        return std::nullopt;
    return CTimeStamp{Seconds(), m_nNanoseconds};
}

void CPacketObj::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        CString error;
        // The bytes are read before anything is written, so a failed read adds nothing of this
        // body to the archive.
        const CByteView bytes = ReadBytes(&error);
        if (!error.IsEmpty())
            throw std::runtime_error(error.str());
        ar << static_cast<std::int32_t>(m_nLength) << static_cast<std::int32_t>(m_nId) << GetTime();
        ar.WriteCount(bytes.size());
        // Two bytes an element, as the format has always had them.
        std::vector<BYTE> words(bytes.size() * 2);
        // The vector starts zeroed, so the odd places stay 0.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            words[2 * i] = bytes[i];
        ar.Write(words.data(), words.size());
        return;
    }
    std::int32_t length, id;
    CString time;
    ar >> length >> id >> time;
    const std::uint64_t count = ar.ReadCount();
    // A count is trusted only as far as the stream has bytes for it.
    ar.EnsureAvailable(count * 2);
    if (count > kMaxCaptured)
        throw CArchiveException(CArchiveException::readFailed, "frame too long to keep");
    std::vector<BYTE> words(static_cast<std::size_t>(count) * 2);
    ar.Read(words.data(), words.size());
    // Packing in place works front to back, as the source 2 * i is never behind i: 41 00 42 00
    // becomes 41 42.
    for (std::size_t i = 0; i < count; ++i)
        words[i] = words[2 * i];
    FreeBlock();
    m_pBlock = nullptr;
    m_nCaptured &= kInMemory;
    // The body holds no full time, so the text is stored whatever it says.
    SetFields(id, length, std::nullopt);
    Store(words.data(), static_cast<std::uint32_t>(count), &time, ar.m_pLoadMemory);
}
