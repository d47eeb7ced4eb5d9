/*
 * Removes, walks and archives the pointers of a list; a stored list is its count followed by its
 * objects, and loading appends to what is there.
 */
#include "framework/ObList.h"

#include "framework/Archive.h"
#include "framework/Object.h"

#include <memory>

CObject* CObList::RemoveHead()
{
    // The list must not be empty.
    CObject* head = m_items.front();
    m_items.pop_front();
    return head;
}

CObject* CObList::RemoveTail()
{
    CObject* tail = m_items.back();
    m_items.pop_back();
    return tail;
}

CObject* CObList::GetNext(POSITION& pos) const
{
    CObject* object = m_items.at(pos - 1);
    // A position is the index plus one: of three elements, 2 moves to 3, and 3 to 0.
    pos = pos < m_items.size() ? pos + 1 : 0;
    return object;
}

void CObList::Serialize(CArchive& ar, const CRuntimeClass* expected)
{
    if (ar.IsStoring()) {
        ar.WriteCount(m_items.size());
        for (CObject* object : m_items)
            ar.WriteObject(object);
        return;
    }
    for (std::uint64_t n = ar.ReadCount(); n > 0; --n)
        AddTail(ar.ReadObject(expected));
}
