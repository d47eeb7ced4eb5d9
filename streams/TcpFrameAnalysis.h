#pragma once
// CTcpFrameAnalysis: what the sequence analysis says about one TCP frame. Frames are named by their position
// in file order (0 for the first frame).
#include <cstdint>

namespace tcpanalysis {
enum Flag : std::uint32_t {
    kRetransmission = 1u << 0,
    kFastRetransmission = 1u << 1, // always with kRetransmission
    kOutOfOrder = 1u << 2,
    kDuplicateAck = 1u << 3,
    kZeroWindow = 1u << 4,
    kWindowFull = 1u << 5,
    kKeepAlive = 1u << 6,
    kLostSegment = 1u << 7,    // the previous segment was not captured
    kAckLostSegment = 1u << 8, // ACKs a segment that was not captured
};
inline constexpr std::uint32_t kAllFlags = (1u << 9) - 1;
}

// Members ordered for size: a capture holds one of these per TCP frame.
struct CTcpFrameAnalysis {
    std::uint32_t flags = 0;
    // Counted from the side's first sequence number (the peer's for the ACK), modulo 2^32.
    std::uint32_t seqRel = 0;
    std::uint32_t ackRel = 0; // when hasAck (the ACK flag is set)
    // seqRel plus the segment's length (payload, SYN and FIN), when hasNextSeq: the segment takes numbers.
    std::uint32_t nextSeqRel = 0;
    // The segment this frame acknowledges (the one whose next sequence number is this ACK), and below the time
    // since it.
    std::int32_t ackedFrame = -1;
    // With kDuplicateAck: the count of this duplicate and the frame of the ACK it repeats.
    std::uint32_t duplicateAckNumber = 0;
    std::int32_t duplicateAckOf = -1;
    bool hasAck = false;
    bool hasNextSeq = false;
    // With kRetransmission: part of the segment repeats bytes already seen, and they differ.
    bool bytesDiffered = false;
    std::int64_t ackRttNanoseconds = -1;

    bool Has(std::uint32_t flag) const { return (flags & flag) != 0; }
};
