#pragma once
// CArchive: the byte-exact binary archive of capture files, storing to or loading from a QIODevice.
//
// Integers are little-endian. Counts, strings and object tags use the archive's own compact forms
// (see WriteCount, WriteString and WriteObject). Loading failures throw CArchiveException; the
// document's open operation turns them into the standard message.
#include "framework/String.h"
#include "framework/Types.h"

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <stdexcept>
#include <vector>

class QIODevice;
class CObject;
struct CRuntimeClass;

class CArchiveException : public std::runtime_error {
public:
    enum Cause { endOfFile, badClass, badSchema, badIndex, writeFailed, readFailed };
    CArchiveException(Cause cause, const char* what) : std::runtime_error(what), m_cause(cause) {}
    Cause m_cause;
};

class CArchive {
public:
    enum Mode { store, load };

    // The device must be open for writing (store) or reading (load) and outlive the archive.
    CArchive(QIODevice* device, Mode mode);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    // Where objects read from this archive keep their bulk data; the default heap when null.
    std::pmr::memory_resource* m_pLoadMemory = nullptr;

    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }

    // Writes what is buffered to the device; throws writeFailed when the device refuses it.
    void Flush();

    void Write(const void* data, std::size_t size);
    void Read(void* data, std::size_t size);
    // Throws endOfFile unless `size` more bytes can be read; used before sizing anything from a count.
    void EnsureAvailable(std::uint64_t size);
    std::uint64_t BytesLeft() const;

    CArchive& operator<<(BYTE v) { Write(&v, 1); return *this; }
    CArchive& operator<<(WORD v);
    CArchive& operator<<(DWORD v);
    CArchive& operator<<(std::int32_t v) { return *this << static_cast<DWORD>(v); }
    CArchive& operator<<(const CString& s) { WriteString(s); return *this; }
    CArchive& operator>>(BYTE& v) { Read(&v, 1); return *this; }
    CArchive& operator>>(WORD& v);
    CArchive& operator>>(DWORD& v);
    CArchive& operator>>(std::int32_t& v);
    CArchive& operator>>(CString& s) { s = ReadString(); return *this; }

    // Count: 2 bytes below 0xFFFF, else FF FF and the count in 4 bytes.
    void WriteCount(std::uint64_t count);
    std::uint64_t ReadCount();

    // String: 1-byte length below 255; FF and a 2-byte length up to 0xFFFD; FF FF FF and a 4-byte length beyond.
    void WriteString(const CString& s);
    CString ReadString();

    // Object: its class tag (a class description the first time a class is written, then a reference to it),
    // then its body through Serialize.
    void WriteObject(const CObject* object);
    // Reads one object written by WriteObject. Absent objects, references back to objects already read and
    // classes that are unknown, of another kind than `expected` or of another schema are refused.
    CObject* ReadObject(const CRuntimeClass* expected);

private:
    void FillBuffer();
    void WriteClassTag(const CRuntimeClass* cls);
    const CRuntimeClass* ReadClassTag();

    QIODevice* m_device;
    Mode m_mode;
    std::vector<char> m_buffer;
    std::size_t m_bufPos = 0;   // next byte to read, or end of the bytes waiting to be written
    std::size_t m_bufEnd = 0;   // end of the bytes read into the buffer
    std::uint64_t m_deviceLeft = 0;

    // Archive numbering of what was written or read: index 0 is the absent object, then every class
    // described and every object, in order.
    std::uint32_t m_nextIndex = 1;
    std::vector<std::pair<const CRuntimeClass*, std::uint32_t>> m_storedClasses;
    std::vector<const CRuntimeClass*> m_loadedIndex; // class at each index, null for an object
};
