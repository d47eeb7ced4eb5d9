#pragma once
// CObList: an ordered list of CObject pointers. It does not own them: the holder deletes its elements.
#include <cstddef>
#include <deque>

class CArchive;
class CObject;
struct CRuntimeClass;

// Opaque position in a list: 0 is "no position".
using POSITION = std::size_t;

class CObList {
public:
    explicit CObList(int blockSize = 10) { (void)blockSize; }

    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    POSITION AddTail(CObject* object) { m_items.push_back(object); return m_items.size(); }
    CObject* RemoveHead();
    CObject* RemoveTail();
    void RemoveAll() { m_items.clear(); }
    CObject* GetHead() const { return m_items.front(); }
    CObject* GetTail() const { return m_items.back(); }

    POSITION GetHeadPosition() const { return m_items.empty() ? 0 : 1; }
    // Returns the element at pos and moves pos to the next one (0 after the tail).
    CObject* GetNext(POSITION& pos) const;
    CObject* GetAt(POSITION pos) const { return m_items.at(pos - 1); }
    CObject* GetAtIndex(int index) const { return m_items.at(static_cast<std::size_t>(index)); }

    // Stores the count and every object with its class tag, or reads them back and appends them.
    // When loading, every object must be of kind `expected` (any CObject when null).
    void Serialize(CArchive& ar, const CRuntimeClass* expected = nullptr);

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::deque<CObject*> m_items;
};
