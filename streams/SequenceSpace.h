#pragma once
// CSequenceSpace: one direction of a conversation laid out by position in its byte stream (for TCP the
// sequence number counted from the side's first one, for UDP the running payload offset). It remembers which
// ranges were sent and which captured bytes came first, by the frame that carried them; reassembly reads the
// bytes back from those frames, so nothing is copied while the pass runs.
#include "streams/FrameSource.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// Bytes [start, start + length) of the stream, captured in frame `frame` from byte `frameOffset` on.
struct CPiece {
    std::int64_t start = 0;
    std::uint32_t length = 0;
    std::int32_t frame = 0;
    std::int32_t frameOffset = 0;

    std::int64_t End() const { return start + length; }
};

class CSequenceSpace {
public:
    // Marks [start, end) as sent; true when some of it had been sent before.
    bool MarkSent(std::int64_t start, std::int64_t end);
    // Whether some of [start, end) was marked sent.
    bool WasSent(std::int64_t start, std::int64_t end) const;

    // Keeps the captured bytes [start, start + bytes.size()) of `frame` that no earlier frame gave; where an
    // earlier frame gave some of them, compares them (reading it from `source`) and returns true when any
    // differ. Bytes before `floor` are dropped.
    bool AddBytes(std::int64_t start, std::span<const BYTE> bytes, int frame, int frameOffset, std::int64_t floor,
                  const IFrameSource& source, std::vector<BYTE>& scratch);

    // The first copies, in stream order, none overlapping.
    const std::vector<CPiece>& Pieces() const { return m_pieces; }

private:
    std::vector<CPiece> m_pieces;
    // The sent ranges, joined where they touch, in order.
    std::vector<std::pair<std::int64_t, std::int64_t>> m_sent;
};
