/*
 * Holds CString copies in a vector with int indexes, where Add appends and returns the new
 * element's index and SetAtGrow may write past the end.
 */
#pragma once
// CStringArray: a growable array of CString held by value.
#include "framework/String.h"

#include <vector>

class CStringArray {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    int Add(const CString& text) { m_items.push_back(text); return GetSize() - 1; }
    const CString& GetAt(int index) const { return m_items.at(static_cast<std::size_t>(index)); }
    void SetAt(int index, const CString& text) { m_items.at(static_cast<std::size_t>(index)) = text; }
    void SetAtGrow(int index, const CString& text);
    const CString& operator[](int index) const { return GetAt(index); }
    // Checked like GetAt: a bad index, negative ones included, throws std::out_of_range. The
    // reference lasts only until the array reallocates or the element is removed.
    CString& operator[](int index) { return m_items.at(static_cast<std::size_t>(index)); }
    void RemoveAt(int index, int count = 1);
    void RemoveAll() { m_items.clear(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<CString> m_items;
};
