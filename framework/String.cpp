/*
 * Formats, compares, slices, searches and trims the std::string that CString wraps. Format and
 * AppendFormat both go through FormatV, so the buffer handling lives in one place. Left, Mid and
 * Right clamp their int arguments to the text and return new strings, while Find answers -1 for a
 * start outside it. The case and trim methods edit in place.
 */
#include "framework/String.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <strings.h>

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const char* format, va_list args)
{
    // The old text goes before formatting, so a failed format leaves the string empty, and
    // arguments must not point into this string's own text.
    m_str.clear();
    char small[256];
    va_list copy;
    // vsnprintf uses up a va_list, so the first pass gets a copy and args stays usable for the
    // second.
    va_copy(copy, args);
    const int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0)
        return;
    if (static_cast<std::size_t>(needed) < sizeof small) {
        m_str.assign(small, static_cast<std::size_t>(needed));
        return;
    }
    // One extra char holds the terminating null that vsnprintf writes: 300 characters need a size
    // of 301, cut back to 300 below.
    m_str.resize(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(m_str.data(), m_str.size(), format, args);
    m_str.resize(static_cast<std::size_t>(needed));
}

void CString::AppendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Formatting into a separate string lets an argument point at this string's current text.
    CString tail;
    tail.FormatV(format, args);
    va_end(args);
    m_str += tail.m_str;
}

int CString::Compare(const char* other) const
{
    const int r = m_str.compare(other ? other : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char* other) const
{
    const int r = ::strcasecmp(m_str.c_str(), other ? other : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

CString CString::Left(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_str.substr(0, static_cast<std::size_t>(count)));
}

CString CString::Mid(int first, int count) const
{
    first = std::clamp(first, 0, GetLength());
    // With "abcdef", Mid(4, 5) would reach 9, past the length 6, so count becomes 2 and the result
    // is "ef".
    if (count < 0 || first + count > GetLength())
        count = GetLength() - first;
    return CString(m_str.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_str.substr(m_str.size() - static_cast<std::size_t>(count)));
}

int CString::Find(char ch, int start) const
{
    if (start < 0 || start > GetLength())
        return -1;
    const auto pos = m_str.find(ch, static_cast<std::size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const char* sub, int start) const
{
    if (start < 0 || start > GetLength())
        return -1;
    const auto pos = m_str.find(sub ? sub : "", static_cast<std::size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char ch) const
{
    const auto pos = m_str.rfind(ch);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

void CString::MakeUpper()
{
    for (char& c : m_str)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void CString::MakeLower()
{
    for (char& c : m_str)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void CString::TrimRight()
{
    while (!m_str.empty() && std::isspace(static_cast<unsigned char>(m_str.back())))
        m_str.pop_back();
}

void CString::TrimLeft()
{
    std::size_t n = 0;
    while (n < m_str.size() && std::isspace(static_cast<unsigned char>(m_str[n])))
        ++n;
    m_str.erase(0, n);
}
