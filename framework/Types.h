#pragma once
// Integer types under the names the rest of the code uses for frame bytes and wire fields.
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
