#pragma once
// BuildPacketTree: decodes one frame header by header into the explorer tree: Ethernet II, its 802.1Q/802.1ad
// tags, then IPv4 with ICMP, TCP or UDP, IPv6 with its extension headers and TCP, UDP or ICMPv6, or ARP. Fields are read through the bounds-checked reader (see FrameReader.h for how short
// frames are shown).
#include "decode/PacketTree.h"
#include "framework/ByteView.h"

#include <string>

// The colouring rule that coloured the frame's row, shown under the frame's node.
struct CTreeColoringRule {
    std::string name;
    std::string filter;
};

// Replaces the tree's content with the decoding of packet `number`. An empty frame leaves the tree as it is
// and returns false.
bool BuildPacketTree(int number, const BYTE* bytes, int length, CPacketTree& tree,
                     const CTreeColoringRule* rule = nullptr);
inline bool BuildPacketTree(int number, CByteView bytes, CPacketTree& tree, const CTreeColoringRule* rule = nullptr)
{
    return BuildPacketTree(number, bytes.data(), static_cast<int>(bytes.size()), tree, rule);
}
