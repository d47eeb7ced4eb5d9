#pragma once
// The readers the byte rows share: a byte, a big-endian word or double word, six bytes (a MAC address), each
// at a fixed offset from the layer's first byte with an optional mask, shift and scale; and the shorthands
// the row tables are written with.
#include "decode/FieldRows.h"

namespace fieldrows {
using Value = std::optional<std::uint64_t>;

template <int Offset, unsigned Mask = 0xFF, int Shift = 0>
Value u8(const CFilterFrame& f, int base)
{
    const auto v = f.Reader().U8(base + Offset);
    return v ? Value((static_cast<unsigned>(*v) & Mask) >> Shift) : std::nullopt;
}

template <int Offset, unsigned Mask = 0xFFFF, int Shift = 0, int Scale = 1>
Value u16(const CFilterFrame& f, int base)
{
    const auto v = f.Reader().U16(base + Offset);
    return v ? Value(((static_cast<unsigned>(*v) & Mask) >> Shift) * Scale) : std::nullopt;
}

template <int Offset>
Value u32(const CFilterFrame& f, int base)
{
    const auto v = f.Reader().U32(base + Offset);
    return v ? Value(*v) : std::nullopt;
}

template <int Offset>
Value mac(const CFilterFrame& f, int base)
{
    const BYTE* b = f.Reader().Bytes(base + Offset, frame::kMacLength);
    if (!b)
        return std::nullopt;
    std::uint64_t v = 0;
    for (int i = 0; i < frame::kMacLength; ++i)
        v = v << 8 | b[i];
    return v;
}

inline Value present(const CFilterFrame&, int)
{
    return 1;
}

inline constexpr std::uint64_t k8 = 0xFF, k16 = 0xFFFF, k32 = 0xFFFFFFFF, k48 = 0xFFFFFFFFFFFF, kBit = 1;
inline constexpr std::uint64_t kInt = 0x7FFFFFFF;
inline constexpr std::uint64_t kSeconds = 0x7FFFFFFFFFFFFFFF; // in nanoseconds

using L = FilterLayer;
using K = FilterValueKind;
inline constexpr FieldSource kBytes = FieldSource::Bytes;

// A tree item the filter does not read: only its label and its bytes.
constexpr CFieldRow ItemOnly(FilterLayer layer, const char* parent, const char* label, int first, int length)
{
    return {nullptr, layer, K::Number, 0, nullptr, nullptr, nullptr, parent, label, first, length, kBytes};
}
}
