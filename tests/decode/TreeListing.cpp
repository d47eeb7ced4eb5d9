/*
 * Walks the tree recursively from the parent above all top-level items, adding each item's line to
 * one shared string before those of its children, so the output comes out depth first.
 */
#include "TreeListing.h"

#include "decode/FieldByteRange.h"

namespace {
void list(const CPacketTree& tree, int parent, const CFieldLengths* lengths, bool images, std::string& out)
{
    for (int index : tree.GetChildren(parent)) {
        const CPacketTreeItem& item = tree.GetItem(index);
        out += std::string(static_cast<std::size_t>(2 * tree.GetDepth(index)), ' ') + item.text.str();
        if (images)
            out += "\t" + std::to_string(item.image);
        if (lengths) {
            // The range lookup wants the text of the top-level item, so climb the parents until
            // there is none above.
            int root = index;
            while (tree.GetItem(root).parent != CPacketTree::kNone)
                root = tree.GetItem(root).parent;
            int first = -1;
            int last = -1;
            // The parent test must come first: a top-level item has no parent whose text could be
            // fetched.
            const bool found = item.parent != CPacketTree::kNone
                && GetFieldByteRange(*lengths, tree.GetItem(root).text, tree.GetItem(item.parent).text, item.text,
                                     first, last);
            out += found ? "\t" + std::to_string(first) + "-" + std::to_string(last) : "\t-";
        }
        out += "\n";
        list(tree, index, lengths, images, out);
    }
}
}

std::string treeListing(const CPacketTree& tree, const CFieldLengths* lengths, bool images)
{
    std::string out;
    list(tree, CPacketTree::kNone, lengths, images, out);
    return out;
}
