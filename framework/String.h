/*
 * Wraps one std::string behind an int-indexed interface that takes a null C string as empty text
 * in its one-argument constructor, += and comparisons. The implicit constructors let literals,
 * std::string and string_view stand in where a CString is expected, and the operators build on +=
 * and the wrapped string's own comparisons. Pointers and views handed out refer to the wrapped
 * string, so they last only until it changes or is destroyed.
 */
#pragma once
// CString: 8-bit text held by value, with printf-style formatting.
#include <cstdarg>
#include <string>
#include <string_view>

class CString {
public:
    CString() = default;
    CString(const char* text) : m_str(text ? text : "") {}
    // Copies exactly length chars, embedded nulls included, so text must have that many readable;
    // zero or less gives an empty string.
    CString(const char* text, int length) : m_str(text, static_cast<std::size_t>(length > 0 ? length : 0)) {}
    CString(std::string text) : m_str(std::move(text)) {}
    CString(std::string_view text) : m_str(text) {}
    CString(char ch, int repeat = 1) : m_str(static_cast<std::size_t>(repeat > 0 ? repeat : 0), ch) {}

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    const char* GetString() const { return m_str.c_str(); }
    const std::string& str() const { return m_str; }
    std::string& str() { return m_str; }
    operator std::string_view() const { return m_str; }

    // A negative index turns into a huge size_t, so at() throws std::out_of_range for it as for an
    // index at or past the length.
    char GetAt(int index) const { return m_str.at(static_cast<std::size_t>(index)); }
    char operator[](int index) const { return GetAt(index); }
    void SetAt(int index, char ch) { m_str.at(static_cast<std::size_t>(index)) = ch; }

    // Replaces the contents with the printf-style result.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);
    // Appends the printf-style result.
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    CString& operator+=(const CString& other) { m_str += other.m_str; return *this; }
    CString& operator+=(const char* text) { m_str += text ? text : ""; return *this; }
    CString& operator+=(char ch) { m_str += ch; return *this; }
    friend CString operator+(CString a, const CString& b) { a += b; return a; }
    friend CString operator+(CString a, const char* b) { a += b; return a; }
    friend CString operator+(const char* a, const CString& b) { return CString(a) += b; }
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const char* b) { return a.m_str == (b ? b : ""); }
    friend auto operator<=>(const CString& a, const CString& b) { return a.m_str <=> b.m_str; }

    int Compare(const char* other) const;
    int CompareNoCase(const char* other) const;

    CString Left(int count) const;
    CString Mid(int first, int count = -1) const;
    CString Right(int count) const;
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    void MakeUpper();
    void MakeLower();
    void TrimRight();
    void TrimLeft();

private:
    std::string m_str;
};
