#pragma once
// The kinds of what the TCP analysis finds, as the explorer tree, the expert window and the list's warning
// rows name and weigh them: one table, in the order they are shown.
#include "streams/TcpFrameAnalysis.h"

#include <cstdint>
#include <span>

enum class ExpertSeverity { Note, Warning };

struct CExpertKind {
    std::uint32_t flag; // one tcpanalysis::Flag
    const char* text;   // as the tree's item and the expert window's group say it
    ExpertSeverity severity;
    const char* field; // the display filter field that selects the frames carrying it
};

std::span<const CExpertKind> GetExpertKinds();
// The flags whose frames are drawn as warning rows: lost and retransmitted segments.
std::uint32_t GetWarningFlags();
const char* SeverityText(ExpertSeverity severity);
