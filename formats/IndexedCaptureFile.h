#pragma once
// CIndexedCaptureFile: a pcap or pcapng regular file indexed once (where each frame's bytes lie, its captured
// and wire length, its time, its interface) whose bytes are read on demand.
//
// Bytes are read with pread through a small cache of blocks, not through a mapping: a mapped file that
// another program truncates raises SIGBUS on the next access, which would take the window down; a short read
// is an error like any other. The descriptor stays open, so a file deleted while open keeps working. Every
// read checks the record's header again, so a frame whose place in the file now holds something else is
// reported, never shown as if it were the frame.
#include "formats/TimeStamp.h"
#include "framework/ByteView.h"
#include "framework/String.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One frame of the index.
struct CFrameIndexEntry {
    std::uint64_t offset = 0; // of the frame's first byte in the file
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    std::uint32_t captured = 0;
    std::uint32_t length = 0;    // on the wire
    std::uint16_t interface = 0; // counted across the file's sections, in file order
    std::uint8_t record = 0;     // the kind of record holding it, and its byte order
    std::uint8_t reserved = 0;

    CTimeStamp GetTime() const { return {seconds, nanoseconds}; }
};
static_assert(sizeof(CFrameIndexEntry) <= 32, "the index may cost at most 32 bytes a frame");

// Walks a capture file record by record, reading it front to back once. Each frame is handed over with its
// index entry and, when asked for, its bytes (valid during the call only).
class CCaptureScanner {
public:
    enum Outcome {
        Complete,  // every frame read
        Cut,       // the frames before a fault were read: a torn record, a lying block, a non-Ethernet interface
        Refused,   // not a pcap or pcapng file, or not Ethernet: no frame read
        Cancelled, // the progress callback said stop
    };
    struct CResult {
        Outcome outcome = Complete;
        int frames = 0;
        CString reason; // why the file was cut or refused
    };
    using FrameFn = std::function<void(const CFrameIndexEntry&, CByteView bytes)>;
    // Told the bytes read so far and the file's size now and then; false stops the walk.
    using ProgressFn = std::function<bool(std::uint64_t done, std::uint64_t size)>;

    // Walks the file open at `fd` (not taken over) from its start. With `withBytes` false the frames come
    // without bytes (an empty view) and their bytes are not read where they can be stepped over.
    static CResult Scan(int fd, bool withBytes, const FrameFn& onFrame, const ProgressFn& progress = {});
};

class CIndexedCaptureFile {
public:
    ~CIndexedCaptureFile();
    CIndexedCaptureFile(const CIndexedCaptureFile&) = delete;
    CIndexedCaptureFile& operator=(const CIndexedCaptureFile&) = delete;

    // Opens and indexes `path`. Null, with `result` saying why, when it is not a regular file or is refused;
    // a file cut part-way keeps the frames before the fault (result.outcome is Cut).
    static std::unique_ptr<CIndexedCaptureFile> Open(const std::string& path, CCaptureScanner::CResult& result,
                                                     const CCaptureScanner::ProgressFn& progress = {});
    // Opens `path` for reading without indexing it, for a holder that keeps the index itself (walking the
    // file with CCaptureScanner on GetDescriptor()). Null, with `reason`, when it is not a regular file.
    static std::unique_ptr<CIndexedCaptureFile> OpenForReading(const std::string& path, CString& reason);
    int GetDescriptor() const { return m_fd; }

    // An entry's place in 64 bits (offset and record kind), for a holder that keeps its own index: with the
    // captured and wire length that is all a read needs.
    static std::uint64_t GetPlace(const CFrameIndexEntry& entry)
    {
        return entry.offset | static_cast<std::uint64_t>(entry.record) << 56;
    }

    int GetFrameCount() const { return static_cast<int>(m_index.size()); }
    const CFrameIndexEntry& GetEntry(int frame) const { return m_index[static_cast<std::size_t>(frame)]; }
    std::uint64_t GetFileSize() const { return m_size; }

    // Reads frames' bytes through a cache of its own; one per thread. A view stays valid over the reader's
    // next read (two frames may be compared) and goes with the one after.
    class CReader {
    public:
        explicit CReader(const CIndexedCaptureFile& file) : m_file(file) {}
        // The bytes of frame `frame` (counted from 0), or an empty view with `error` saying why they cannot be
        // read: the file was cut short or rewritten since it was indexed, or the read failed.
        CByteView Read(int frame, CString& error) { return Read(m_file.GetEntry(frame), frame, error); }
        // The same for a frame the caller indexed: its place (GetPlace), captured and wire length.
        CByteView Read(std::uint64_t place, std::uint32_t captured, std::uint32_t length, int frame, CString& error);

    private:
        struct Block {
            std::uint64_t start = ~std::uint64_t{0};
            std::size_t size = 0;
            std::uint64_t used = 0;
            std::vector<BYTE> bytes;
        };
        // The bytes [at, at + size) of the file, from the cache where a block holds them; null when the file
        // holds fewer (`short` set) or the read failed (errno set).
        const BYTE* Fetch(std::uint64_t at, std::size_t size, bool& cut);
        CByteView Read(const CFrameIndexEntry& entry, int frame, CString& error);

        const CIndexedCaptureFile& m_file;
        Block m_blocks[4];
        std::uint64_t m_clock = 0;
        // Where the last read from the file ended, and the last read onward (a look back does not end it).
        std::uint64_t m_lastEnd = 0;
        std::uint64_t m_onwardEnd = 0;
        std::vector<BYTE> m_large[2]; // records that no block holds whole, the last two
        int m_nextLarge = 0;
    };

private:
    CIndexedCaptureFile() = default;

    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::vector<CFrameIndexEntry> m_index;
};
