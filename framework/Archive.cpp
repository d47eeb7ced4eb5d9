/*
 * Turns integers, strings and objects into a little-endian byte stream and back, through one
 * buffer that serves a single direction for the archive's whole life. The typed operators and the
 * string and object calls all end in Write or Read, which with Flush and FillBuffer move the bytes
 * to and from the device. Objects rest on a running index that the storing and loading sides must
 * advance at the same points. The destructor writes nothing, so storing has to end with Flush.
 */
#include "framework/Archive.h"

#include "framework/Object.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace {
constexpr std::size_t kBufferSize = 256 * 1024;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000;
// Index 0x7FFF cannot use the short form: with the class bit set it would read 0xFFFF, the tag of
// a new class.
constexpr std::uint32_t kMaxShortIndex = 0x7FFE;
}

CArchive::CArchive(QIODevice* device, Mode mode) : m_device(device), m_mode(mode), m_buffer(kBufferSize)
{
    m_loadedIndex.push_back(nullptr); // index 0: the absent object
    if (mode == load) {
        // Counted from the current position, so an archive may begin partway into the device.
        const qint64 left = device->size() - device->pos();
        m_deviceLeft = left > 0 ? static_cast<std::uint64_t>(left) : 0;
    }
}

CArchive::~CArchive() = default;

void CArchive::Flush()
{
    if (m_mode != store || m_bufPos == 0)
        return;
    // A short write counts as a failure too; the buffer is marked empty only after everything was
    // taken.
    if (m_device->write(m_buffer.data(), static_cast<qint64>(m_bufPos)) != static_cast<qint64>(m_bufPos))
        throw CArchiveException(CArchiveException::writeFailed, "write failed");
    m_bufPos = 0;
}

void CArchive::Write(const void* data, std::size_t size)
{
    if (size == 0)
        return;
    const char* p = static_cast<const char*>(data);
    if (size >= m_buffer.size()) {
        // A block as large as the buffer bypasses it, so the earlier bytes must go out first to
        // keep the order.
        Flush();
        if (m_device->write(p, static_cast<qint64>(size)) != static_cast<qint64>(size))
            throw CArchiveException(CArchiveException::writeFailed, "write failed");
        return;
    }
    if (m_bufPos + size > m_buffer.size())
        Flush();
    std::memcpy(m_buffer.data() + m_bufPos, p, size);
    m_bufPos += size;
}

std::uint64_t CArchive::BytesLeft() const
{
    return (m_bufEnd - m_bufPos) + m_deviceLeft;
}

void CArchive::EnsureAvailable(std::uint64_t size)
{
    if (size > BytesLeft())
        throw CArchiveException(CArchiveException::endOfFile, "unexpected end of file");
}

void CArchive::FillBuffer()
{
    // Unread bytes move to the front and new ones are appended, so a value split across two device
    // reads ends up contiguous.
    const std::size_t kept = m_bufEnd - m_bufPos;
    std::memmove(m_buffer.data(), m_buffer.data() + m_bufPos, kept);
    m_bufPos = 0;
    m_bufEnd = kept;
    const qint64 got = m_device->read(m_buffer.data() + kept, static_cast<qint64>(m_buffer.size() - kept));
    if (got < 0)
        throw CArchiveException(CArchiveException::readFailed, "read failed");
    m_bufEnd += static_cast<std::size_t>(got);
    // The minimum keeps the unsigned count from wrapping below zero if the device yields more than
    // was measured at the start.
    m_deviceLeft -= std::min<std::uint64_t>(m_deviceLeft, static_cast<std::uint64_t>(got));
}

void CArchive::Read(void* data, std::size_t size)
{
    if (size == 0)
        return;
    // Checked for the whole request before any byte is copied, so a request that is too long
    // consumes nothing.
    EnsureAvailable(size);
    char* p = static_cast<char*>(data);
    const std::size_t buffered = std::min(size, m_bufEnd - m_bufPos);
    std::memcpy(p, m_buffer.data() + m_bufPos, buffered);
    m_bufPos += buffered;
    p += buffered;
    size -= buffered;
    if (size == 0)
        return;
    // The buffer is drained by now, so reading past it cannot skip bytes.
    if (size >= m_buffer.size()) {
        // Large blocks go straight from the device into place.
        while (size > 0) {
            const qint64 got = m_device->read(p, static_cast<qint64>(size));
            if (got <= 0)
                throw CArchiveException(CArchiveException::endOfFile, "unexpected end of file");
            m_deviceLeft -= std::min<std::uint64_t>(m_deviceLeft, static_cast<std::uint64_t>(got));
            p += got;
            size -= static_cast<std::size_t>(got);
        }
        return;
    }
    // The device may return less than asked, hence the loop; a pass that adds nothing means the
    // end.
    while (m_bufEnd - m_bufPos < size) {
        const std::size_t before = m_bufEnd - m_bufPos;
        FillBuffer();
        if (m_bufEnd - m_bufPos == before)
            throw CArchiveException(CArchiveException::endOfFile, "unexpected end of file");
    }
    std::memcpy(p, m_buffer.data() + m_bufPos, size);
    m_bufPos += size;
}

CArchive& CArchive::operator<<(WORD v)
{
    // Shifts fix the byte order whatever the host's is: 0x1234 is written as 34 12.
    const BYTE b[2] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8)};
    Write(b, 2);
    return *this;
}

CArchive& CArchive::operator<<(DWORD v)
{
    const BYTE b[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                       static_cast<BYTE>(v >> 24)};
    Write(b, 4);
    return *this;
}

CArchive& CArchive::operator>>(WORD& v)
{
    BYTE b[2];
    Read(b, 2);
    v = static_cast<WORD>(b[0] | (b[1] << 8));
    return *this;
}

CArchive& CArchive::operator>>(DWORD& v)
{
    BYTE b[4];
    Read(b, 4);
    v = static_cast<DWORD>(b[0]) | (static_cast<DWORD>(b[1]) << 8) | (static_cast<DWORD>(b[2]) << 16) |
        (static_cast<DWORD>(b[3]) << 24);
    return *this;
}

CArchive& CArchive::operator>>(std::int32_t& v)
{
    DWORD d;
    *this >> d;
    v = static_cast<std::int32_t>(d);
    return *this;
}

void CArchive::WriteCount(std::uint64_t count)
{
    // 0xFFFF itself takes the long form because it is the marker: 65534 becomes FE FF, 65535
    // becomes FF FF FF FF 00 00.
    if (count < 0xFFFF) {
        *this << static_cast<WORD>(count);
        return;
    }
    if (count > 0xFFFFFFFFu)
        throw CArchiveException(CArchiveException::writeFailed, "count too large for the archive");
    *this << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(count);
}

std::uint64_t CArchive::ReadCount()
{
    WORD w;
    *this >> w;
    if (w != 0xFFFF)
        return w;
    DWORD d;
    *this >> d;
    return d;
}

void CArchive::WriteString(const CString& s)
{
    const std::uint64_t length = static_cast<std::uint64_t>(s.GetLength());
    // A length of 300 is written as FF 2C 01. Lengths 0xFFFE and 0xFFFF go to the 4-byte form,
    // though only 0xFFFF is the marker ReadString looks for.
    if (length < 255) {
        *this << static_cast<BYTE>(length);
    } else if (length < 0xFFFE) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(length);
    }
    Write(s.GetString(), static_cast<std::size_t>(length));
}

CString CArchive::ReadString()
{
    BYTE b;
    *this >> b;
    std::uint64_t length = b;
    if (b == 0xFF) {
        WORD w;
        *this >> w;
        length = w;
        if (w == 0xFFFF) {
            DWORD d;
            *this >> d;
            length = d;
        }
    }
    // Comes before the allocation, so a damaged length cannot ask for gigabytes the file does not
    // hold.
    EnsureAvailable(length);
    std::string text(static_cast<std::size_t>(length), '\0');
    Read(text.data(), text.size());
    return CString(std::move(text));
}

// Classes and objects share one numbering. The first object of a class writes FFFF, schema, name
// length and name; the class takes index 1 and the object 2. A second object of that class writes
// just 0x8001 and takes index 3.
void CArchive::WriteClassTag(const CRuntimeClass* cls)
{
    for (const auto& [stored, index] : m_storedClasses) {
        if (stored != cls)
            continue;
        if (index <= kMaxShortIndex)
            *this << static_cast<WORD>(kClassTag | index);
        else
            *this << kBigObjectTag << static_cast<DWORD>(kBigClassTag | index);
        return;
    }
    const std::size_t nameLength = std::strlen(cls->m_lpszClassName);
    *this << kNewClassTag << static_cast<WORD>(cls->m_wSchema) << static_cast<WORD>(nameLength);
    Write(cls->m_lpszClassName, nameLength);
    m_storedClasses.emplace_back(cls, m_nextIndex++);
}

void CArchive::WriteObject(const CObject* object)
{
    if (!object) {
        *this << static_cast<WORD>(0);
        return;
    }
    WriteClassTag(object->GetRuntimeClass());
    // Counted before Serialize, so objects nested in the body are numbered after their owner, as
    // ReadObject does.
    ++m_nextIndex; // the object itself
    const_cast<CObject*>(object)->Serialize(*this);
}

const CRuntimeClass* CArchive::ReadClassTag()
{
    WORD tag;
    *this >> tag;
    std::uint32_t classIndex;
    // Tested first because 0xFFFF also has the class bit set.
    if (tag == kNewClassTag) {
        WORD schema, nameLength;
        *this >> schema >> nameLength;
        EnsureAvailable(nameLength);
        std::string name(nameLength, '\0');
        Read(name.data(), name.size());
        const CRuntimeClass* cls = CRuntimeClass::FromName(name.c_str());
        // The name lookup stops at a null character, so comparing lengths refuses a name with one
        // embedded in it.
        if (!cls || name.size() != std::strlen(cls->m_lpszClassName))
            throw CArchiveException(CArchiveException::badClass, "unknown class");
        if (schema != cls->m_wSchema)
            throw CArchiveException(CArchiveException::badSchema, "unexpected schema");
        m_loadedIndex.push_back(cls);
        return cls;
    }
    if (tag == kBigObjectTag) {
        DWORD big;
        *this >> big;
        if (!(big & kBigClassTag))
            throw CArchiveException(CArchiveException::badIndex, "object reference refused");
        classIndex = big & ~kBigClassTag;
    } else if (tag & kClassTag) {
        classIndex = tag & ~kClassTag;
    } else {
        // The absent object or a reference back to an object already read: never written by us.
        throw CArchiveException(CArchiveException::badIndex, "object reference refused");
    }
    // Index 0, an index not yet reached and the slot of an object, which holds null, are all
    // refused.
    if (classIndex == 0 || classIndex >= m_loadedIndex.size() || !m_loadedIndex[classIndex])
        throw CArchiveException(CArchiveException::badIndex, "reference to an undescribed class");
    return m_loadedIndex[classIndex];
}

// The caller owns the object returned. A null expected class accepts any kind; otherwise the kind
// is checked before anything is created.
CObject* CArchive::ReadObject(const CRuntimeClass* expected)
{
    const CRuntimeClass* cls = ReadClassTag();
    if (expected && !cls->IsDerivedFrom(expected))
        throw CArchiveException(CArchiveException::badClass, "object of an unexpected class");
    // Held by a smart pointer so that the object is freed if Serialize throws.
    std::unique_ptr<CObject> object(cls->CreateObject());
    if (!object)
        throw CArchiveException(CArchiveException::badClass, "class cannot be created");
    // Must precede Serialize: nested objects append their own slots, and later class references
    // would otherwise point to the wrong index.
    m_loadedIndex.push_back(nullptr); // the object's own index
    object->Serialize(*this);
    return object.release();
}
