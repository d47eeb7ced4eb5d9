#include "app/PacketIndex.h"

#include "app/PacketObj.h"
#include "framework/ObList.h"

void CPacketIndex::Add(const CPacketObj* packet)
{
    const int number = packet->GetId();
    if (m_bInOrder) {
        if (number == m_inOrder + 1) {
            ++m_inOrder;
            return;
        }
        // The first record out of order: the numbers so far go into the table.
        m_dense.reserve(static_cast<std::size_t>(m_inOrder) + 1);
        for (int i = 0; i < m_inOrder; ++i)
            m_dense.push_back(static_cast<const CPacketObj*>(m_records.GetAtIndex(i)));
        m_bInOrder = false;
    }
    const std::size_t dense = m_dense.size();
    if (number >= 1 && static_cast<std::size_t>(number) <= dense)
        return; // an earlier record has it
    if (number >= 1 && static_cast<std::size_t>(number) == dense + 1) {
        // The table grows at its end only, and takes over a record of this number met earlier. So the map
        // never holds a number the table covers.
        const auto it = m_sparse.empty() ? m_sparse.end() : m_sparse.find(number);
        m_dense.push_back(it == m_sparse.end() ? packet : it->second);
        if (it != m_sparse.end())
            m_sparse.erase(it);
        return;
    }
    m_sparse.emplace(number, packet);
}

const CPacketObj* CPacketIndex::Find(int number) const
{
    if (m_bInOrder)
        return number >= 1 && number <= m_inOrder ? static_cast<const CPacketObj*>(m_records.GetAtIndex(number - 1))
                                                   : nullptr;
    if (number >= 1 && static_cast<std::size_t>(number) <= m_dense.size())
        return m_dense[static_cast<std::size_t>(number - 1)];
    const auto it = m_sparse.find(number);
    return it == m_sparse.end() ? nullptr : it->second;
}

void CPacketIndex::Clear()
{
    m_bInOrder = true;
    m_inOrder = 0;
    m_dense.clear();
    m_dense.shrink_to_fit();
    m_sparse.clear();
}
