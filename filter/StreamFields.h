#pragma once
// The readers of the fields that come from the stream analysis rather than from the frame's bytes: stream
// numbers, the TCP analysis flags, relative numbers and the ACK's round-trip time. Each is absent when the
// frame has no analysis (see CFilterFrame::SetStreamAnalysis) or the analysis says nothing of it; a flag is
// present only on the frames that carry it.
#include "filter/FilterFrame.h"

#include <cstdint>
#include <optional>

struct CFilterField;

namespace streamfield {
using Value = std::optional<std::uint64_t>;

// Whether the field is read from the stream analysis.
bool IsStreamField(const CFilterField& field);

Value TcpStream(const CFilterFrame& frame, int);
Value UdpStream(const CFilterFrame& frame, int);
// 1 when the frame carries any of `flags` (tcpanalysis::Flag bits), else absent.
Value Flags(const CFilterFrame& frame, std::uint32_t flags);
template <std::uint32_t Flags>
Value Flag(const CFilterFrame& frame, int)
{
    return streamfield::Flags(frame, Flags);
}
Value SeqRel(const CFilterFrame& frame, int);
Value AckRel(const CFilterFrame& frame, int);
// In nanoseconds: the seconds value kind compares in nanoseconds.
Value AckRtt(const CFilterFrame& frame, int);
}
