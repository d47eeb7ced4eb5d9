#pragma once
// CWordArray: a growable array of 16-bit values. Frame bytes travel in it, one element per byte.
#include "framework/Types.h"

#include <vector>

class CArchive;

class CWordArray {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    void SetSize(int size);
    void Reserve(int size) { m_items.reserve(static_cast<std::size_t>(size > 0 ? size : 0)); }
    int Add(WORD value) { m_items.push_back(value); return GetSize() - 1; }
    void SetAtGrow(int index, WORD value);
    WORD GetAt(int index) const { return m_items.at(static_cast<std::size_t>(index)); }
    void SetAt(int index, WORD value) { m_items.at(static_cast<std::size_t>(index)) = value; }
    WORD operator[](int index) const { return GetAt(index); }
    void Append(const CWordArray& other) { m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end()); }
    // Appends each byte zero-extended to one element.
    void AppendBytes(const BYTE* bytes, int count);
    void RemoveAll() { m_items.clear(); }
    const WORD* GetData() const { return m_items.data(); }
    WORD* GetData() { return m_items.data(); }

    // Archive form: the element count, then every element as 2 little-endian bytes.
    void Serialize(CArchive& ar);

    friend bool operator==(const CWordArray&, const CWordArray&) = default;

private:
    std::vector<WORD> m_items;
};
