#pragma once
// CFollowStream: a stream's payload as its applications saw it, as an ordered list of chunks. A chunk is a
// run of bytes one side sent (or a run it sent that the capture does not hold: a gap), and the chunks of the
// two sides come in the order of the frames that carried them. The bytes stay in the frames: a view reads
// only the chunks it shows, so a stream of any size opens at once.
#include "streams/StreamAnalysis.h"

#include <cstdint>
#include <vector>

struct CFollowChunk {
    int direction = kAtoB;
    bool gap = false;
    std::uint64_t length = 0;
    int frame = 0; // the frame that carried the chunk's first byte (for a gap, the first frame after it)
    // Where the chunk begins in its direction, counted from the direction's first byte (gaps included).
    std::uint64_t offset = 0;
};

class CFollowStream {
public:
    CFollowStream() = default;
    // `source` holds the analysed frames and must outlive this object.
    CFollowStream(const CStreamAnalysis& analysis, CStreamId id, const IFrameSource& source);

    CStreamId GetId() const { return m_id; }
    const std::vector<CFollowChunk>& GetChunks() const { return m_chunks; }
    // Bytes captured, and bytes missing, in one direction.
    std::uint64_t GetByteCount(int direction) const { return m_byteCount[direction]; }
    std::uint64_t GetMissingCount(int direction) const { return m_missingCount[direction]; }

    // Appends up to `count` bytes of chunk `chunk` from `offset` on to `out` (nothing for a gap).
    void Read(std::size_t chunk, std::uint64_t offset, std::uint64_t count, std::vector<BYTE>& out) const;

private:
    CStreamId m_id;
    const IFrameSource* m_source = nullptr;
    std::vector<CFollowChunk> m_chunks;
    // Copies of the directions' pieces, so that frames analysed later change nothing here.
    std::vector<CPiece> m_pieces[2];
    std::int64_t m_first[2] = {0, 0};
    std::uint64_t m_byteCount[2] = {0, 0};
    std::uint64_t m_missingCount[2] = {0, 0};
};
