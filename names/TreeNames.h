#pragma once
// Names beside the raw values of the explorer tree: a MAC address's vendor, an address's host name, a port's
// service, each in parentheses after the value its item shows, as far as the resolver's switches allow.
// The items keep their labels and values, so "Apply as Filter" and Copy still read the raw value.
#include "decode/PacketTree.h"
#include "framework/ByteView.h"

class CNameResolver;

void AddNamesToTree(CPacketTree& tree, CByteView bytes, const CNameResolver& names);
