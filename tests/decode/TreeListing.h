#pragma once
// Renders an explorer tree as text for the tests: one item a line, depth first, two blanks per level, then the
// text; with `images` a TAB and the image index; with `lengths` a TAB and the item's byte range ("-" for none),
// asked as the explorer asks it (never for the top-level item).
#include "decode/FieldLengths.h"
#include "decode/PacketTree.h"

#include <string>

std::string treeListing(const CPacketTree& tree, const CFieldLengths* lengths = nullptr, bool images = false);
