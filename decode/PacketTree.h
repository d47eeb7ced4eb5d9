#pragma once
// CPacketTree: the explorer tree of one packet as plain data. Items are kept in the order they were inserted;
// each names its parent (an earlier item) or none, so a tree control can insert them one by one, each after
// its last sibling. The six header items that the tree control expands are remembered by index.
#include "framework/String.h"

#include <utility>
#include <vector>

struct CPacketTreeItem {
    CString text;
    // Index into the explorer's image strip; the selected image is the same.
    int image = 0;
    // Index of the parent item, or kNone for a top-level item.
    int parent = -1;
};

class CPacketTree {
public:
    static constexpr int kNone = -1;

    // Image indexes: squares for header items, diamonds for their fields, one colour per layer.
    enum Image {
        kImageDataLine = 5, kImageData = 4,
        kImageNetworkField = 6, kImageNetwork = 7,
        kImageRoot = 8,
        kImageLink = 9, kImageLinkField = 10,
        kImageFlagClear = 11, kImageFlagSet = 12,
        kImageTransportField = 13, kImageTransport = 14,
    };

    // Appends an item after the last child of `parent`; returns its index, or kNone when `parent` is no item.
    int Insert(CString text, int image, int parent);
    // Forgets every item and the remembered ones.
    void Clear();

    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    const CPacketTreeItem& GetItem(int index) const { return m_items.at(static_cast<std::size_t>(index)); }
    const std::vector<CPacketTreeItem>& GetItems() const { return m_items; }
    // Replaces an item's text (names added beside its value).
    void SetText(int index, CString text) { m_items.at(static_cast<std::size_t>(index)).text = std::move(text); }
    // The children of `parent` (kNone for the top level), in order.
    std::vector<int> GetChildren(int parent) const;
    // 0 for a top-level item.
    int GetDepth(int index) const;

    // The remembered items, kNone when the packet has no such item.
    int m_nRoot = kNone;
    int m_nLink = kNone;
    int m_nNetwork = kNone;
    int m_nTransport = kNone;
    int m_nFlags = kNone;
    int m_nData = kNone;
    // The other header nodes (VLAN tags, IPv6 extension headers), opened like the remembered ones.
    std::vector<int> m_arrOtherHeaders;

private:
    std::vector<CPacketTreeItem> m_items;
};
