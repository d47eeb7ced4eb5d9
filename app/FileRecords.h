#pragma once
// CFileRecords: the records of a document read from a pcap or pcapng file, which point into the file instead
// of holding its bytes. A record costs its 32 bytes and 8 for the frame's place in the file; both lie in
// chunks that never move, aligned to their size, whose head names the file. So a record finds its file and
// place from its own address, on any thread, while the window appends more records.
#include "formats/IndexedCaptureFile.h"
#include "framework/ByteView.h"
#include "framework/String.h"

#include <cstdint>
#include <memory>
#include <vector>

class CPacketObj;

class CFileRecords {
public:
    explicit CFileRecords(std::unique_ptr<CIndexedCaptureFile> file);
    ~CFileRecords();
    CFileRecords(const CFileRecords&) = delete;
    CFileRecords& operator=(const CFileRecords&) = delete;

    // A record of the frame `entry`, numbered `number`; it is freed with this. Throws std::bad_alloc.
    CPacketObj* Add(int number, const CFrameIndexEntry& entry);
    const CIndexedCaptureFile& GetFile() const { return *m_pFile; }
    int GetCount() const { return m_count; }
    // Memory taken by the chunks so far.
    std::size_t BytesReserved() const { return m_chunks.size() * kChunkSize; }

    // The `captured` bytes of a record made by Add, through this thread's reader of its file; empty, with
    // `error` (when given) saying why, when they can no longer be read.
    static CByteView Read(const CPacketObj& record, std::uint32_t captured, CString* error);

    static constexpr std::size_t kChunkSize = std::size_t{1} << 20;

private:
    struct Chunk;

    std::unique_ptr<CIndexedCaptureFile> m_pFile;
    std::uint64_t m_id; // tells this thread's readers apart, never reused
    std::vector<Chunk*> m_chunks;
    int m_count = 0;
};
