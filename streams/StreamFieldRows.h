#pragma once
// The rows of the fields that come from the stream analysis rather than from the frame's bytes: stream
// numbers, the TCP analysis flags, relative numbers and the ACK's round-trip time. Each is absent when the
// frame has no analysis (see CFilterFrame::SetStreamAnalysis) or the analysis says nothing of it; a flag is
// present only on the frames that carry it. The flags' tree labels are the expert kinds' texts.
#include "decode/FieldRows.h"

#include <span>

// In the order the manual lists them.
std::span<const CFieldRow> GetStreamFieldRows();
