/*
 * Appends names in brackets to the packet tree's address and port items. The field tables give the
 * rows that can have names, indexed once by lower-case label. A tree item is matched by its own
 * label and its parent's, and the row found then reads the value from the packet's bytes, not from
 * the item's text. The row's kind decides which resolver method is asked. An item without a known
 * name keeps its text.
 */
#include "names/TreeNames.h"

#include "decode/FieldRows.h"
#include "decode/FilterFrame.h"
#include "names/NameResolver.h"

#include <bitset>
#include <cctype>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {
bool IsPortField(std::string_view name)
{
    return name == "tcp.srcport" || name == "tcp.dstport" || name == "udp.srcport" || name == "udp.dstport";
}

// An empty result covers a layer that isn't in the frame, a value that can't be read and a name
// that is unknown or switched off, so the caller needs only one test.
std::string NameOf(const CFieldRow& row, const CFilterFrame& frame, const CNameResolver& names)
{
    const auto base = frame.FindLayer(row.layer);
    const auto value = base ? row.read(frame, *base) : std::nullopt;
    if (!value)
        return {};
    switch (row.kind) {
    case FilterValueKind::Mac: {
        BYTE mac[6];
        for (int i = 0; i < 6; ++i)
            mac[i] = static_cast<BYTE>(*value >> (40 - 8 * i));
        return names.MacName(mac);
    }
    case FilterValueKind::Ipv4: {
        const BYTE address[4] = {static_cast<BYTE>(*value >> 24), static_cast<BYTE>(*value >> 16),
                                 static_cast<BYTE>(*value >> 8), static_cast<BYTE>(*value)};
        return names.HostName(address, 4);
    }
    case FilterValueKind::Ipv6: {
        // The value is where the 16 bytes lie; the reader has checked they are captured.
        const BYTE* address = frame.Reader().Bytes(static_cast<int>(*value), 16);
        return address ? names.HostName(address, 16) : std::string();
    }
    case FilterValueKind::Number:
        return IsPortField(row.name) ? names.PortName(static_cast<int>(*value), row.layer == FilterLayer::Tcp)
                                     : std::string();
    default:
        return {};
    }
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The rows whose values may have names, by their item's label (lower case), found once: the tree's other
// items are passed over with one look-up each.
const std::unordered_multimap<std::string, const CFieldRow*>& NamedRows()
{
    // Several rows can share a label under different parents, hence the multimap. It keeps
    // pointers, so the row tables must outlive it.
    static const std::unordered_multimap<std::string, const CFieldRow*> rows = [] {
        std::unordered_multimap<std::string, const CFieldRow*> found;
        for (const auto table : {GetLinkRows(), GetNetworkRows(), GetTransportRows()})
            for (const CFieldRow& row : table)
                if (row.name && row.treeParent && row.treeLabel
                    && (row.kind == FilterValueKind::Mac || row.kind == FilterValueKind::Ipv4
                        || row.kind == FilterValueKind::Ipv6 || IsPortField(row.name)))
                    found.emplace(Lower(row.treeLabel), &row);
        return found;
    }();
    return rows;
}

// Lets a caller test a label's length before the costlier lower-casing and hash lookup. Labels of
// 64 characters or more are left out, and AddNamesToTree passes them over as well.
const std::bitset<64>& NamedLengths()
{
    static const std::bitset<64> lengths = [] {
        std::bitset<64> found;
        for (const auto& [label, row] : NamedRows())
            if (label.size() < 64)
                found.set(label.size());
        return found;
    }();
    return lengths;
}
}

void AddNamesToTree(CPacketTree& tree, CByteView bytes, const CNameResolver& names)
{
    // With all three kinds off no name can come back, so the frame isn't built.
    const CNameSwitches switches = names.GetSwitches();
    if (!switches.physical && !switches.transport && !switches.network)
        return;
    const int length = static_cast<int>(bytes.size());
    const CFilterFrame frame(bytes.data(), length, 0, length);
    for (int i = 0; i < tree.GetCount(); ++i) {
        const CPacketTreeItem& item = tree.GetItem(i);
        // A top-level item has no parent label to match.
        if (item.parent < 0)
            continue;
        // Most items are no address nor port: their label's length already says so.
        const std::string_view label = TreeItemLabel(item.text.str());
        // The size test must come first, because test() throws for a position outside the 64 bits.
        if (label.size() >= 64 || !NamedLengths().test(label.size()))
            continue;
        const auto [first, last] = NamedRows().equal_range(Lower(label));
        const CFieldRow* row = nullptr;
        // The label alone may fit several rows; the first whose parent label matches as well is
        // taken.
        for (auto it = first; it != last && !row; ++it)
            if (TreeLabelMatches(it->second->treeParent, TreeItemLabel(tree.GetItem(item.parent).text.str())))
                row = it->second;
        if (!row)
            continue;
        const std::string name = NameOf(*row, frame, names);
        if (!name.empty())
            tree.SetText(i, item.text + CString(" (" + name + ")"));
    }
}
