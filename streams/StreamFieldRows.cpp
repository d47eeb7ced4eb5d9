/*
 * Supplies the filter fields that are answered from the stream analysis. Each table row pairs a
 * field name with a reader function, which takes the frame's position, looks it up in the analysis
 * attached to the frame and returns a number, or nothing when the field is absent. The readers
 * keep no state, so a result depends only on the frame and on how far the analysis has come. The
 * table is completed once, on the first request, with the flag labels taken from the expert kinds.
 */
#include "streams/StreamFieldRows.h"

#include "streams/ExpertInfo.h"
#include "streams/StreamAnalysis.h"

#include <string_view>
#include <vector>

namespace {
using Value = std::optional<std::uint64_t>;

// Gives null for a frame without an analysis, with a negative position, or with a position the
// analysis has not reached yet, as can happen while a live capture grows. The readers of TCP
// values therefore need a single null test.
const CTcpFrameAnalysis* Analysis(const CFilterFrame& frame)
{
    const CStreamAnalysis* streams = frame.GetStreamAnalysis();
    return streams && frame.GetPosition() >= 0 && frame.GetPosition() < streams->GetFrameCount()
        ? streams->GetTcpAnalysis(frame.GetPosition())
        : nullptr;
}

// The protocol is a template argument so that one body yields two plain functions of the reader's
// signature. TCP and UDP streams are numbered separately, so a UDP frame of stream 0 must read as
// absent for tcp.stream, not as 0.
template <StreamProtocol Protocol>
Value Stream(const CFilterFrame& frame, int)
{
    const CStreamAnalysis* streams = frame.GetStreamAnalysis();
    if (!streams || frame.GetPosition() < 0 || frame.GetPosition() >= streams->GetFrameCount())
        return std::nullopt;
    const auto id = streams->GetStream(frame.GetPosition());
    return id && id->protocol == Protocol ? Value(static_cast<std::uint64_t>(id->index)) : std::nullopt;
}

// 1 when the frame carries any of `Flags` (tcpanalysis::Flag bits), else absent.
template <std::uint32_t Flags>
Value Flag(const CFilterFrame& frame, int)
{
    // Has() is true when at least one of the given bits is set, which is why the same reader also
    // serves tcp.analysis.flags with kAllFlags.
    const CTcpFrameAnalysis* a = Analysis(frame);
    return a && a->Has(Flags) ? Value(1) : std::nullopt;
}

// Zero is a real value here: the segment that carries its side's first sequence number reads as 0,
// while a frame without a TCP analysis reads as absent.
Value SeqRel(const CFilterFrame& frame, int)
{
    const CTcpFrameAnalysis* a = Analysis(frame);
    return a ? Value(a->seqRel) : std::nullopt;
}

Value AckRel(const CFilterFrame& frame, int)
{
    // ackRel is also 0 when the segment has no ACK flag, so hasAck must be tested to tell that
    // from a true relative acknowledgement of 0.
    const CTcpFrameAnalysis* a = Analysis(frame);
    return a && a->hasAck ? Value(a->ackRel) : std::nullopt;
}

// In nanoseconds: the seconds value kind compares in nanoseconds.
Value AckRtt(const CFilterFrame& frame, int)
{
    // Both members use -1 for "none". The test must come before the cast, since -1 as an unsigned
    // 64-bit number would be the largest value there is.
    const CTcpFrameAnalysis* a = Analysis(frame);
    return a && a->ackedFrame >= 0 && a->ackRttNanoseconds >= 0
        ? Value(static_cast<std::uint64_t>(a->ackRttNanoseconds))
        : std::nullopt;
}

using L = FilterLayer;
using K = FilterValueKind;
using namespace tcpanalysis;
// The largest value of each kind of result: k32 for the 32-bit relative numbers, kInt for stream
// indexes, which are non-negative ints, and kSeconds for a non-negative signed 64-bit count of
// nanoseconds.
constexpr std::uint64_t k32 = 0xFFFFFFFF, kInt = 0x7FFFFFFF, kSeconds = 0x7FFFFFFFFFFFFFFF;
constexpr FieldSource kStream = FieldSource::StreamAnalysis;
constexpr const char* kSeqAck = "SEQ/ACK analysis";

// A flag's tree label is filled in from its expert kind, which names the same field.
constexpr CFieldRow flag(const char* name, FieldRead read, const char* description)
{
    return {name, L::Tcp, K::Flag, 0, read, nullptr, description, kSeqAck, nullptr, 0, 0, kStream};
}

const CFieldRow kRows[] = {
    {"tcp.stream", L::Tcp, K::Number, kInt, Stream<StreamProtocol::Tcp>, nullptr,
     "the TCP conversation's number, 0, 1, 2... in the order of its first frame", "TCP Header", "Stream index", 0, 0,
     kStream},
    {"tcp.seq_rel", L::Tcp, K::Number, k32, SeqRel, nullptr, "the sequence number counted from the sender's first",
     kSeqAck, "Relative sequence number", 0, 0, kStream},
    {"tcp.ack_rel", L::Tcp, K::Number, k32, AckRel, nullptr,
     "the acknowledgement number counted from the peer's first sequence number", kSeqAck,
     "Relative acknowledgement number", 0, 0, kStream},
    {"tcp.analysis.flags", L::Tcp, K::Flag, 0, Flag<kAllFlags>, nullptr, "a segment with any of the flags below",
     nullptr, nullptr, 0, 0, kStream},
    flag("tcp.analysis.retransmission", Flag<kRetransmission>, "a segment that repeats bytes already sent"),
    flag("tcp.analysis.fast_retransmission", Flag<kFastRetransmission>,
         "a retransmission of the number two or more duplicate ACKs asked for, within 20 ms of the last of them"),
    flag("tcp.analysis.out_of_order", Flag<kOutOfOrder>, "a segment that arrived after one sent later"),
    flag("tcp.analysis.duplicate_ack", Flag<kDuplicateAck>,
         "an ACK without data, SYN, FIN or RST that repeats its side's highest acknowledgement number and the "
         "non-zero window of its previous segment"),
    flag("tcp.analysis.zero_window", Flag<kZeroWindow>, "the sender's receive window is zero"),
    flag("tcp.analysis.window_full", Flag<kWindowFull>, "the segment fills the peer's window"),
    flag("tcp.analysis.keep_alive", Flag<kKeepAlive>, "a keep-alive segment"),
    flag("tcp.analysis.lost_segment", Flag<kLostSegment>, "the previous segment was not captured"),
    flag("tcp.analysis.ack_lost_segment", Flag<kAckLostSegment>, "an ACK of a segment that was not captured"),
    {"tcp.analysis.ack_rtt", L::Tcp, K::Seconds, kSeconds, AckRtt, nullptr,
     "the seconds from the acknowledged segment to this ACK", kSeqAck, "Round-trip time of the ACK", 0, 0, kStream},
    {"udp.stream", L::Udp, K::Number, kInt, Stream<StreamProtocol::Udp>, nullptr,
     "the UDP conversation's number, 0, 1, 2... in the order of its first datagram", "UDP Header", "Stream index", 0,
     0, kStream},
};

std::vector<CFieldRow> Labelled()
{
    std::vector<CFieldRow> rows(std::begin(kRows), std::end(kRows));
    for (CFieldRow& row : rows)
        if (row.kind == K::Flag && row.treeParent)
            for (const CExpertKind& kind : GetExpertKinds())
                if (std::string_view(kind.field) == row.name)
                    row.treeLabel = kind.text;
    return rows;
}
}

std::span<const CFieldRow> GetStreamFieldRows()
{
    // Built on the first call, and by one thread only even if several ask at once. The vector is
    // not changed afterwards, so the returned span stays valid while the program runs.
    static const std::vector<CFieldRow> rows = Labelled();
    return rows;
}
