#pragma once
// CTextBuilder: appends the few printf conversions that the decoder's labels use, without going through
// vsnprintf, which would cost more than all the rest of a row or a tree. Each method names the conversion it
// stands for; the tests hold every one of them against snprintf.
#include "framework/String.h"
#include "framework/Types.h"

#include <string>

class CTextBuilder {
public:
    CTextBuilder& Add(const char* text) { m_text += text; return *this; }
    CTextBuilder& Add(const CString& text) { m_text += text.str(); return *this; }
    // "%d" (and "%u" for unsigned values)
    CTextBuilder& Decimal(long long value);
    // "%2d": right-aligned in a field of two characters
    CTextBuilder& Decimal2(int value);
    // "%x"
    CTextBuilder& Hex(unsigned value);
    // "%.2X" and "%02X" of a byte
    CTextBuilder& Hex2(BYTE value)
    {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        m_text += kDigits[value >> 4];
        m_text += kDigits[value & 0x0F];
        return *this;
    }
    // "%.2X.%.2X.%.2X.%.2X.%.2X.%.2X" of six bytes
    CTextBuilder& Mac(const BYTE* bytes);
    // "%d.%d.%d.%d" of four bytes
    CTextBuilder& DottedQuad(const BYTE* bytes);
    // The RFC 5952 text of a 16-byte IPv6 address: lower-case groups without leading zeros, the longest run
    // of two or more zero groups (the first of equal runs) as "::", and an IPv4-mapped address ending in
    // its dotted quad.
    CTextBuilder& Ipv6(const BYTE* bytes);

    CString Take() { return CString(std::move(m_text)); }

private:
    std::string m_text;
};
