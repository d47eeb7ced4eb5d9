/*
 * Grows the array on a write past its end and removes a checked run of elements.
 */
#include "framework/StringArray.h"

#include <stdexcept>

void CStringArray::SetAtGrow(int index, const CString& text)
{
    if (index < 0)
        throw std::out_of_range("CStringArray::SetAtGrow");
    // Writing index 5 into 2 elements makes the size 6; elements 2 to 4 become empty strings.
    if (static_cast<std::size_t>(index) >= m_items.size())
        m_items.resize(static_cast<std::size_t>(index) + 1);
    m_items[static_cast<std::size_t>(index)] = text;
}

void CStringArray::RemoveAt(int index, int count)
{
    if (index < 0 || count < 0 || index + count > GetSize())
        throw std::out_of_range("CStringArray::RemoveAt");
    m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
}
