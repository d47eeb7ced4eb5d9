/*
 * Holds a packet's tree as one flat list in which each item names its parent by index, so children
 * are found by scanning the list and depth by climbing it.
 */
#include "decode/PacketTree.h"

int CPacketTree::Insert(CString text, int image, int parent)
{
    if (parent < kNone || parent >= GetCount())
        return kNone; // a parent must be inserted before its children
    m_items.push_back(CPacketTreeItem{std::move(text), image, parent});
    return GetCount() - 1;
}

void CPacketTree::Clear()
{
    m_items.clear();
    m_nRoot = m_nLink = m_nNetwork = m_nTransport = m_nFlags = m_nData = kNone;
    m_arrOtherHeaders.clear();
}

std::vector<int> CPacketTree::GetChildren(int parent) const
{
    std::vector<int> children;
    for (int i = 0; i < GetCount(); ++i)
        if (m_items[static_cast<std::size_t>(i)].parent == parent)
            children.push_back(i);
    return children;
}

int CPacketTree::GetDepth(int index) const
{
    int depth = 0;
    // The climb ends because Insert takes only earlier items as parents.
    for (int parent = GetItem(index).parent; parent != kNone; parent = GetItem(parent).parent)
        ++depth;
    return depth;
}
