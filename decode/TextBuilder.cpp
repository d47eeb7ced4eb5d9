/*
 * Formats numbers and addresses by appending characters to one growing string, which Take then
 * moves out. The address methods build on the number methods and read a fixed count of bytes
 * without a check, so the caller must supply them all.
 */
#include "decode/TextBuilder.h"

#include <charconv>

CTextBuilder& CTextBuilder::Decimal(long long value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    // to_chars writes no terminator, so the end it returns bounds the text.
    m_text.append(digits, result.ptr);
    return *this;
}

CTextBuilder& CTextBuilder::Decimal2(int value)
{
    // Only 0 to 9 need the blank: -5 already fills two characters, and 123 is written whole.
    if (value >= 0 && value < 10)
        m_text += ' ';
    return Decimal(value);
}

CTextBuilder& CTextBuilder::Hex(unsigned value)
{
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, 16);
    m_text.append(digits, result.ptr);
    return *this;
}

CTextBuilder& CTextBuilder::Mac(const BYTE* bytes)
{
    for (int i = 0; i < 6; ++i) {
        if (i)
            m_text += '.';
        Hex2(bytes[i]);
    }
    return *this;
}

CTextBuilder& CTextBuilder::DottedQuad(const BYTE* bytes)
{
    for (int i = 0; i < 4; ++i) {
        if (i)
            m_text += '.';
        Decimal(bytes[i]);
    }
    return *this;
}

CTextBuilder& CTextBuilder::Ipv6(const BYTE* bytes)
{
    WORD groups[8];
    for (int i = 0; i < 8; ++i)
        groups[i] = static_cast<WORD>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    // ::ffff:a.b.c.d
    if (groups[0] == 0 && groups[1] == 0 && groups[2] == 0 && groups[3] == 0 && groups[4] == 0
        && groups[5] == 0xFFFF) {
        m_text += "::ffff:";
        return DottedQuad(bytes + 12);
    }
    int bestStart = -1;
    int bestLength = 1; // a single zero group is never shortened
    for (int i = 0; i < 8;) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && groups[j] == 0)
            ++j;
        // Strictly longer, so the first of equal runs wins: 2001:db8:0:0:1:0:0:1 keeps start 2 and
        // length 2, giving "2001:db8::1:0:0:1".
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        if (i == bestStart) {
            m_text += "::";
            // One less than the run, because the loop's own increment follows.
            i += bestLength - 1;
            continue;
        }
        // The group after "::" needs no colon of its own. Without a run the sum is 0, so no colon
        // is lost.
        if (i > 0 && i != bestStart + bestLength)
            m_text += ':';
        const WORD g = groups[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int digit = g >> shift & 0xF;
            // The last digit is always written, so a zero group outside the run shows as "0".
            if (digit || started || shift == 0) {
                m_text += kDigits[digit];
                started = true;
            }
        }
    }
    return *this;
}
