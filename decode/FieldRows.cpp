/*
 * Matches explorer tree labels against the labels named in the field rows, to find the row behind
 * a tree item. Callers cut both texts to bare labels first, since the lookup compares them as
 * given.
 */
#include "decode/FieldRows.h"

#include <cctype>

std::string_view TreeItemLabel(std::string_view text)
{
    // Without a ':' find gives npos and the whole text stays. The result points into the caller's
    // text.
    text = text.substr(0, text.find(':'));
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

bool TreeLabelMatches(std::string_view pattern, std::string_view label, bool more)
{
    const auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    if (!pattern.empty() && pattern.back() == '*') {
        pattern.remove_suffix(1);
        return label.size() >= pattern.size() && same(pattern, label.substr(0, pattern.size()));
    }
    // With more set, pattern "Ab" accepts "Ab cd" but not "Abc".
    if (more && label.size() > pattern.size() && label[pattern.size()] == ' ')
        label = label.substr(0, pattern.size());
    return same(pattern, label);
}

const CFieldRow* FindByteRow(std::string_view parent, std::string_view item)
{
    for (const auto rows : {GetLinkRows(), GetNetworkRows(), GetTransportRows()})
        for (const CFieldRow& row : rows)
            if (row.treeParent && TreeLabelMatches(row.treeParent, parent) && TreeLabelMatches(row.treeLabel, item))
                return &row;
    return nullptr;
}
