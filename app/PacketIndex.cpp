#include "app/PacketIndex.h"

#include "app/PacketObj.h"

void CPacketIndex::Add(const CPacketObj* packet)
{
    const int number = packet->GetId();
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
    if (number >= 1 && static_cast<std::size_t>(number) <= m_dense.size())
        return m_dense[static_cast<std::size_t>(number - 1)];
    const auto it = m_sparse.find(number);
    return it == m_sparse.end() ? nullptr : it->second;
}

void CPacketIndex::Clear()
{
    m_dense.clear();
    m_dense.shrink_to_fit();
    m_sparse.clear();
}
