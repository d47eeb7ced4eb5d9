#pragma once
// The display filter's fields: the one table from which the parser, the manual's field table and the tests
// are driven. A field reads its value through the frame reader at an offset from its layer's first byte; a
// field that matches two places (ip.addr: source or destination) has a second reader. An IPv6 address does
// not fit the value: its reader gives the offset of its 16 captured bytes, which the comparison then reads.
#include "filter/FilterFrame.h"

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
};

using FilterFieldRead = std::optional<std::uint64_t> (*)(const CFilterFrame& frame, int layerOffset);

struct CFilterField {
    const char* name;
    FilterLayer layer;
    FilterValueKind kind;
    // Largest value the field can hold; a bigger value in an expression is an error.
    std::uint64_t maximum;
    FilterFieldRead read;
    // The second place of a two-place field; null otherwise.
    FilterFieldRead readOther;
    // One line for the manual.
    const char* description;
};

// Every field, protocol words first within each protocol, in the order the manual lists them.
std::span<const CFilterField> GetFilterFields();
// The field of that exact name, or null.
const CFilterField* FindFilterField(std::string_view name);
// Whether the field reads the stream analysis kept beside the records rather than the frame's bytes.
bool ReadsStreamAnalysis(const CFilterField& field);
