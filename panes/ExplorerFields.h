#pragma once
// Which display filter field an explorer tree item stands for, and the field's value on a frame. The field's
// row names its tree item: the tree's items only point at it, and a value is always the row's reading of the
// frame, never the item's text.
#include "filter/FilterFields.h"
#include "framework/String.h"

#include <optional>
#include <string>
#include <string_view>

// The field of the item labelled `itemText` under `parentText` (null parent text: a top-level item), or null
// when it stands for no field. Protocol nodes stand for their protocol word.
const CFilterField* ExplorerItemField(std::string_view parentText, std::string_view itemText);

// The field's value on the frame, read through the table; none when the frame does not carry it.
std::optional<std::uint64_t> ReadFieldValue(const CFilterField& field, const CFilterFrame& frame);
// The value written as the display filter reads it back: decimal, dotted IPv4, a MAC address with ':', or
// seconds with nine decimals. Empty for a protocol word, a flag, or a kind of value it cannot write.
CString FieldValueText(const CFilterField& field, std::uint64_t value);
// The field's value on the frame as FieldValueText writes it; an IPv6 address in RFC 5952 text. Empty when
// the frame does not carry it or it has no value to write.
CString ReadFieldText(const CFilterField& field, const CFilterFrame& frame);
// A text as a quoted display filter string.
std::string QuotedFilterString(std::string_view text);
// "field == value" for a field with a value on the frame, the word alone for a protocol or a flag the frame
// carries; empty otherwise.
CString FieldFilterExpression(const CFilterField& field, const CFilterFrame& frame);
