#pragma once
// A hand-made capture whose statistics are known by construction: two hosts talking both ways over TCP and
// UDP, ARP, IPv6, a tagged frame, a frame cut short by the snapshot length, a single-frame conversation, an
// EtherType and an IP protocol that are not decoded. The times put frames on interval edges.
#include "framework/Types.h"
#include "streams/FrameSource.h"

#include <string>
#include <vector>

class CPacterraDoc;

namespace statscap {
struct Frame {
    std::vector<BYTE> bytes; // captured
    int wireLength;
    long long us; // capture time from the first frame
};

// The frames, in file order (see the .cpp for what each is).
const std::vector<Frame>& Frames();
// Indexes of the frames by what they are.
enum : int { kTcpAB, kTcpBA, kUdpAB, kUdpBA, kArp, kIpv6, kVlan, kCut, kSingle, kRawEther, kGre, kCount };

inline constexpr int kCutWire = 200;  // the cut frame's wire length
inline constexpr int kCutCaptured = 40;

void Fill(CMemoryFrameSource& source);
// The frames as records numbered 1, 2, ... with the time texts a capture gives them (10:00:00 plus `us`).
void Fill(CPacterraDoc& doc);

// The wire lengths of the frames named, summed.
unsigned long long Bytes(std::initializer_list<int> frames);
}
