#include "decode/TextBuilder.h"

#include <charconv>

CTextBuilder& CTextBuilder::Decimal(long long value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    m_text.append(digits, result.ptr);
    return *this;
}

CTextBuilder& CTextBuilder::Decimal2(int value)
{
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
