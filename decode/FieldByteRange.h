#pragma once
// GetFieldByteRange: maps an explorer tree item back to the frame bytes it describes, from texts alone: the
// top-level text ("Packet Number:%d"), the parent's text and the item's text, as the tree builder writes them.
// Lengths that depend on the packet are asked of `lengths` by the number read back from the top-level text.
#include "decode/FieldLengths.h"
#include "framework/ByteView.h"
#include "framework/String.h"

// Sets first and last (inclusive frame offsets) and returns true when the item has a range. A range may run
// past the captured bytes of a cut frame; whoever outlines it clamps it to the bytes it holds. first and
// last are 0 when there is no range.
bool GetFieldByteRange(const CFieldLengths& lengths, const CString& top, const CString& parent, const CString& item,
                       int& first, int& last);
// The same for the frame on show: its own lengths answer, whatever number (or none) the top-level text holds.
bool GetFieldByteRange(CByteView frame, const CString& top, const CString& parent, const CString& item,
                       int& first, int& last);
