#pragma once
// One row per field: its display filter name, how its value is read, the explorer tree item that shows it and
// the bytes that item outlines, and whether it comes from the frame's bytes or from the stream analysis. The
// filter's field table, the tree item -> field mapping ("Apply as Filter", Copy), the byte ranges of the hex
// outline and the stream-field test all derive from the rows: adding a field is adding a row.
//
// The rows read from the bytes live here (decode/fields/), one file per layer; the stream analysis adds its
// own rows (streams/StreamFieldRows.h), and the filter joins the two.
#include "decode/FilterFrame.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// What a field's value is, and so how a value written after it is read.
enum class FilterValueKind {
    Protocol, // the word alone: present or not
    Number,   // decimal or 0x..., up to the field's width
    Ipv4,     // dotted quad with an optional /prefix
    Mac,      // six bytes with ':', '-' or '.' between them
    Flag,     // present only on the frames that carry it; the word alone tests for it
    Seconds,  // a decimal number of seconds, compared in nanoseconds
    Ipv6,     // RFC 4291 text with an optional /prefix; the reader gives where the 16 bytes lie
    RuleName, // a quoted name, compared with == and !=; the reader gives the colouring rule's index
};

enum class FieldSource { Bytes, StreamAnalysis };

// Reads the value at an offset from the layer's first byte. An IPv6 address does not fit the value: its
// reader gives the offset of its 16 captured bytes, which the comparison then reads.
using FieldRead = std::optional<std::uint64_t> (*)(const CFilterFrame& frame, int layerOffset);

struct CFieldRow {
    // The display filter's name; null for an item the filter does not read (a checksum, the version).
    const char* name;
    FilterLayer layer;
    FilterValueKind kind;
    // Largest value the field can hold; a bigger value in an expression is an error.
    std::uint64_t maximum;
    FieldRead read;
    // The second place of a two-place field (ip.addr: source or destination); null otherwise.
    FieldRead readOther;
    // One line for the manual.
    const char* description;
    // The tree item: the label of the node it hangs under ("" for a node under the packet's top item) and its
    // own label, the text before its ':'. A label ending in '*' matches any rest ("VLAN Tag 2"). Null parent:
    // the tree shows no item for it.
    const char* treeParent;
    const char* treeLabel;
    // The bytes its item outlines, from the layer's first byte (for a VLAN tag's items, from that tag's);
    // a length of 0: none of its own.
    int first;
    int length;
    FieldSource source;
};

using CFilterField = CFieldRow;

inline bool IsStreamField(const CFieldRow& row)
{
    return row.source == FieldSource::StreamAnalysis;
}

// Whether an item's label is the one a row names: equal ignoring case, or, for a pattern ending in '*', with
// the same beginning. A label followed by a blank and more text (an analysis item's "#2 of frame 5") counts
// when `more` is set.
bool TreeLabelMatches(std::string_view pattern, std::string_view label, bool more = false);
// An item's label: its text up to the first ':', without the blanks around it.
std::string_view TreeItemLabel(std::string_view text);

// The rows read from the frame's bytes, in the order the manual lists them: protocol words first within
// each protocol. Rows without a name follow the named ones of their layer's file.
std::span<const CFieldRow> GetLinkRows();
std::span<const CFieldRow> GetNetworkRows();
std::span<const CFieldRow> GetTransportRows();
// The rows the packet list's colouring adds to the frame: the rule that coloured it.
std::span<const CFieldRow> GetColoringRows();

// The row of the tree item labelled `item` under `parent` among the rows read from bytes, or null.
const CFieldRow* FindByteRow(std::string_view parent, std::string_view item);
