#pragma once
// CFrameReader: the one bounds-checked way to read the bytes of a captured frame. The filters, the row texts,
// the explorer tree and the field byte ranges read every field through it, so nothing is ever read past the
// captured length, whatever the frame's length fields claim.
//
// How every reader treats a frame that is shorter than its headers say:
// - a field that is not wholly captured is not shown;
// - a header cut short shows its complete fields and decoding ends there (no later header, no data);
// - a header with at least one captured byte shows its node with the fields it has, even none;
// - a payload length that would be negative gives no data node and no byte range;
// - a row-text column whose bytes are missing stays empty;
// - a filter judges a frame too short for the bytes it reads as if those bytes were absent: no EtherType is
//   another EtherType, no protocol byte is another IPv4 protocol, and with a port switch on, no ports is
//   filtered.
// Header lengths below the minimum (IHL or TCP data offset under 5) are not truncation: they are used as
// computed (the options then count negative bytes), and every read stays bounded all the same.
#include "framework/Types.h"

#include <cstdint>
#include <optional>

class CFrameReader {
public:
    CFrameReader(const BYTE* bytes, int length) : m_bytes(bytes), m_length(bytes && length > 0 ? length : 0) {}

    // The captured length: the number of bytes that exist.
    int GetLength() const { return m_length; }

    // True when bytes [offset, offset + width) all lie within the captured bytes.
    bool Has(int offset, int width) const
    {
        return offset >= 0 && width >= 0
            && static_cast<std::int64_t>(offset) + width <= static_cast<std::int64_t>(m_length);
    }

    // The bytes [offset, offset + width), or null unless they are wholly captured.
    const BYTE* Bytes(int offset, int width) const { return Has(offset, width) ? m_bytes + offset : nullptr; }

    std::optional<BYTE> U8(int offset) const
    {
        if (!Has(offset, 1))
            return std::nullopt;
        return m_bytes[offset];
    }

    // Big-endian on the wire, returned in host order.
    std::optional<WORD> U16(int offset) const
    {
        if (!Has(offset, 2))
            return std::nullopt;
        return static_cast<WORD>(m_bytes[offset] << 8 | m_bytes[offset + 1]);
    }

    std::optional<DWORD> U32(int offset) const
    {
        if (!Has(offset, 4))
            return std::nullopt;
        return static_cast<DWORD>(m_bytes[offset]) << 24 | static_cast<DWORD>(m_bytes[offset + 1]) << 16
            | static_cast<DWORD>(m_bytes[offset + 2]) << 8 | static_cast<DWORD>(m_bytes[offset + 3]);
    }

private:
    const BYTE* m_bytes;
    int m_length;
};
