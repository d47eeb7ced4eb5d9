#pragma once
// The display filter's fields: the named rows of the field table (decode/FieldRows.h), those read from the
// bytes and those the stream analysis adds, in the order the manual lists them. The parser, the manual's
// field table, the explorer's items and the tests are driven from it.
#include "decode/FieldRows.h"

#include <span>
#include <string_view>

// Every field, protocol words first within each protocol, in the order the manual lists them.
std::span<const CFilterField> GetFilterFields();
// The field of that exact name, or null.
const CFilterField* FindFilterField(std::string_view name);
