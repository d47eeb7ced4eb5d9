#pragma once
// The stream items of a frame's explorer tree: "Stream index: N" as the last item of its TCP or UDP node
// and, for TCP, a last child "SEQ/ACK analysis" with the relative numbers, the segment an ACK answers and
// its round-trip time, and an item per analysis flag. Nothing else of the tree changes.
#include "decode/PacketTree.h"
#include "streams/StreamAnalysis.h"

#include <functional>

// `frameNumber` gives the packet number of the frame at a position, for "frame N".
void AppendStreamItems(CPacketTree& tree, const CStreamAnalysis& analysis, int position,
                       const std::function<int(int position)>& frameNumber);
