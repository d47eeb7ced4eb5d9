#include "streams/ExpertInfo.h"

using namespace tcpanalysis;

namespace {
const CExpertKind kKinds[] = {
    {kLostSegment, "Previous segment not captured", ExpertSeverity::Warning},
    {kAckLostSegment, "ACKed segment that was not captured", ExpertSeverity::Warning},
    {kRetransmission, "Retransmission", ExpertSeverity::Warning},
    {kFastRetransmission, "Fast retransmission", ExpertSeverity::Warning},
    {kOutOfOrder, "Out-of-order segment", ExpertSeverity::Warning},
    {kDuplicateAck, "Duplicate ACK", ExpertSeverity::Note},
    {kZeroWindow, "Zero window", ExpertSeverity::Note},
    {kWindowFull, "Window full", ExpertSeverity::Note},
    {kKeepAlive, "Keep-alive", ExpertSeverity::Note},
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
