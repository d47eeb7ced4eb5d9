#include "streams/ExpertInfo.h"

using namespace tcpanalysis;

namespace {
const CExpertKind kKinds[] = {
    {kLostSegment, "Previous segment not captured", ExpertSeverity::Warning, "tcp.analysis.lost_segment"},
    {kAckLostSegment, "ACKed segment that was not captured", ExpertSeverity::Warning, "tcp.analysis.ack_lost_segment"},
    {kRetransmission, "Retransmission", ExpertSeverity::Warning, "tcp.analysis.retransmission"},
    {kFastRetransmission, "Fast retransmission", ExpertSeverity::Warning, "tcp.analysis.fast_retransmission"},
    {kOutOfOrder, "Out-of-order segment", ExpertSeverity::Warning, "tcp.analysis.out_of_order"},
    {kDuplicateAck, "Duplicate ACK", ExpertSeverity::Note, "tcp.analysis.duplicate_ack"},
    {kZeroWindow, "Zero window", ExpertSeverity::Note, "tcp.analysis.zero_window"},
    {kWindowFull, "Window full", ExpertSeverity::Note, "tcp.analysis.window_full"},
    {kKeepAlive, "Keep-alive", ExpertSeverity::Note, "tcp.analysis.keep_alive"},
};
}

std::span<const CExpertKind> GetExpertKinds()
{
    return kKinds;
}

std::uint32_t GetWarningFlags()
{
    std::uint32_t flags = 0;
    for (const CExpertKind& kind : kKinds)
        if (kind.severity == ExpertSeverity::Warning)
            flags |= kind.flag;
    return flags;
}

const char* SeverityText(ExpertSeverity severity)
{
    return severity == ExpertSeverity::Warning ? "Warning" : "Note";
}
