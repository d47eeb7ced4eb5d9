#pragma once
// What the find bar looks for, as a display filter: an expression as it stands, hex bytes, or text, both
// anywhere in the captured frame.
#include "filter/DisplayFilter.h"

#include <string_view>

enum class FindMode { Expression, HexBytes, Text };

// Fills `filter`; false with the error when the query is empty or wrong. Hex bytes may be written with
// blanks, ':', '-' or '.' between them, or none ("474554", "47 45 54", "47:45:54").
bool CompileFindQuery(FindMode mode, std::string_view query, CDisplayFilter& filter, CFilterError& error);
