#pragma once
// CWordArray: a growable array of 16-bit values. Frame bytes travel in it, one element per byte.
#include "framework/Types.h"

#include <memory_resource>
#include <vector>

class CArchive;

class CWordArray {
public:
    // Elements live in `memory`, the default heap unless a holder passes an arena of its own.
    explicit CWordArray(std::pmr::memory_resource* memory = std::pmr::get_default_resource()) : m_items(memory) {}
    CWordArray(const CWordArray&) = default;
    CWordArray& operator=(const CWordArray&) = default;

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
    // The low byte of every element: frame bytes back in the form the decoders read.
    std::vector<BYTE> ToBytes() const;
    void RemoveAll() { m_items.clear(); }
    // Discards the elements and keeps later ones in `memory`.
    void SetMemory(std::pmr::memory_resource* memory);
    const WORD* GetData() const { return m_items.data(); }
    WORD* GetData() { return m_items.data(); }

    // Archive form: the element count, then every element as 2 little-endian bytes.
    void Serialize(CArchive& ar);

    friend bool operator==(const CWordArray&, const CWordArray&) = default;

private:
    std::pmr::vector<WORD> m_items;
};
