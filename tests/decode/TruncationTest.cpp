// Every frame kind cut at every length from 0 to its full length: nothing is read past the captured bytes
// (the sanitizers watch), and what is shown follows the rules for short frames in decode/FrameReader.h.
#include "FrameBuilder.h"
#include "TreeListing.h"
#include "decode/CaptureFilter.h"
#include "decode/FieldByteRange.h"
#include "decode/FrameFieldLengths.h"
#include "decode/PacketTreeBuilder.h"
#include "decode/RowTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// A whole frame and the name that failure messages show for it.
struct Kind {
    const char* name;
    std::vector<BYTE> frame;
};

std::vector<Kind> kinds()
{
    // Besides ordinary frames there are headers whose length fields disagree with the bytes behind
    // them. An IHL of 15 claims 60 bytes of IPv4 header with no options built in, and an IHL of 0
    // or 4 claims less than the 20-byte minimum.
    return {
        {"tcp", FrameBuilder::Tcp().withPayload(10).build()},
        {"tcp options at their maximum", FrameBuilder::Tcp().withIpOptions(40).withTcpOptions(40).withPayload(4).build()},
        {"tcp padded", FrameBuilder::Tcp().withTcpFlags(0x10).withPadding(6).build()},
        {"udp", FrameBuilder::Udp().withIpOptions(8).withPayload(12).build()},
        {"icmp", FrameBuilder::Icmp().withIcmp(3, 3).withPayload(8).build()},
        {"igmp", FrameBuilder::OtherIp(2).withPayload(8).build()},
        {"arp", FrameBuilder::Arp().withArpOperation(2).withPayload(18).build()},
        {"ipv6", FrameBuilder::Ipv6().withPayload(4).build()},
        {"ipv6 tcp chain", FrameBuilder::Tcp().overIpv6().withExtensionHeader(0).withExtensionHeader(43, 16)
                               .withExtensionHeader(44).withTcpOptions(8).withPayload(3).build()},
        {"icmpv6", FrameBuilder::Icmp().overIpv6().withIcmp(135, 0).withPayload(20).build()},
        {"ipv6 later fragment", FrameBuilder::Ipv6().withExtensionHeader(44).withIpv6FragmentWord(0x0100).build()},
        {"vlan", FrameBuilder::Vlan().withPayload(4).build()},
        {"vlan tcp options", FrameBuilder::Tcp().withIpOptions(4).withTcpOptions(4).withPayload(2).withTag(0x8100, 9).build()},
        {"stacked arp", FrameBuilder::Arp().withTag(0x88A8, 1).withTag(0x8100, 2).build()},
        {"stacked ipv6", FrameBuilder::Ipv6().withExtensionHeader(60).withPayload(2).withTag(0x88A8, 1)
                             .withTag(0x8100, 2).build()},
        {"rarp", FrameBuilder::Raw(0x8035).withPayload(28).build()},
        {"ihl 4", FrameBuilder::Udp().withIhl(4).withPayload(6).build()},
        {"ihl 0", FrameBuilder::Tcp().withIhl(0).withPayload(6).build()},
        {"ihl 15 without options", FrameBuilder::Tcp().withIhl(15).withPayload(30).build()},
        {"data offset 3", FrameBuilder::Tcp().withDataOffset(3).withPayload(6).build()},
        {"data offset 15 without options", FrameBuilder::Tcp().withDataOffset(15).withPayload(30).build()},
    };
}

// What is compared of a tree item. Indexes are left out, since the same item may have another
// index in the tree of a cut frame.
struct Line {
    std::string text;
    int depth;
    int image;
};

// The item that ends a cut IPv6 header says how much of it there is: it is no item of the whole frame.
bool isStopItem(const std::string& text)
{
    return text.rfind("Header cut short: ", 0) == 0 || text == "Next header not captured";
}

// The items in the order shown, with the lines under "Data" and the stop items left out: they follow the cut.
std::vector<Line> lines(const CPacketTree& tree)
{
    std::vector<Line> out;
    std::vector<int> stack;
    const auto top = tree.GetChildren(CPacketTree::kNone);
    // Items go on the stack in reverse so that the first child is popped first, which gives the
    // order shown on screen without recursion.
    stack.assign(top.rbegin(), top.rend());
    while (!stack.empty()) {
        const int index = stack.back();
        stack.pop_back();
        const auto& item = tree.GetItem(index);
        // Without a data node m_nData is kNone, which is also the parent of a top-level item. The
        // first test keeps such items from being taken for data lines.
        if ((item.parent == CPacketTree::kNone || item.parent != tree.m_nData) && !isStopItem(item.text.str()))
            out.push_back({item.text.str(), tree.GetDepth(index), item.image});
        const auto children = tree.GetChildren(index);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return out;
}

// True if the lines of part all occur in whole in the same order, with others allowed between
// them. Text, depth and image must all agree. An empty part is always a subsequence.
bool isSubsequence(const std::vector<Line>& part, const std::vector<Line>& whole)
{
    std::size_t j = 0;
    for (const Line& line : part) {
        while (j < whole.size()
               && (whole[j].text != line.text || whole[j].depth != line.depth || whole[j].image != line.image))
            ++j;
        if (j == whole.size())
            return false;
        // Step past the matched line, so that two equal lines in part need two in whole.
        ++j;
    }
    return true;
}
}

TEST(TruncationTest, TreeShowsOnlyCapturedFieldsAndStopsAtACutHeader)
{
    for (const Kind& kind : kinds()) {
        const int full = static_cast<int>(kind.frame.size());
        CPacketTree whole;
        ASSERT_TRUE(BuildPacketTree(1, kind.frame.data(), full, whole)) << kind.name;
        const auto wholeLines = lines(whole);
        // Both ends count: 0 is a frame with no bytes at all, and the full length must pass the
        // same checks as the cuts.
        for (int n = 0; n <= full; ++n) {
            SCOPED_TRACE(std::string(kind.name) + " cut at " + std::to_string(n));
            const std::vector<BYTE> cut(kind.frame.begin(), kind.frame.begin() + n);
            CPacketTree tree;
            const bool built = BuildPacketTree(1, cut.data(), n, tree);
            // Only the empty frame is refused. A single byte already gives a tree.
            ASSERT_EQ(built, n > 0);
            if (!built) {
                EXPECT_TRUE(tree.IsEmpty());
                continue;
            }
            // A cut may take items away, but those left must keep their text, depth, image and
            // order. A value computed from bytes that are not there would show up as a line the
            // whole tree lacks.
            EXPECT_TRUE(isSubsequence(lines(tree), wholeLines)) << treeListing(tree);

            // Every field item lies wholly within the captured bytes.
            const CFrameFieldLengths lengths(cut.data(), n);
            const CString& top = tree.GetItem(tree.m_nRoot).text;
            for (int i = 0; i < tree.GetCount(); ++i) {
                const auto& item = tree.GetItem(i);
                if (item.parent == CPacketTree::kNone)
                    continue;
                int first = 0;
                int last = 0;
                if (GetFieldByteRange(lengths, top, tree.GetItem(item.parent).text, item.text, first, last)) {
                    EXPECT_LE(first, last) << item.text.str();
                    // The items right under the top one are whole headers, whose range may run
                    // past the cut. Only the fields below them must end before byte n, as last is
                    // the offset of the final byte and not one past it.
                    if (tree.GetDepth(i) >= 2) {
                        EXPECT_LT(last, n) << item.text.str();
                    }
                }
            }

            // Only the last header may be cut short: every header before it has all its items.
            const auto nodes = tree.GetChildren(tree.m_nRoot);
            const auto wholeNodes = whole.GetChildren(whole.m_nRoot);
            // An assertion that stops the test, because the loop below uses positions in nodes to
            // index wholeNodes.
            ASSERT_LE(nodes.size(), wholeNodes.size());
            // Writing k + 1 < size leaves out the last header, and it also holds for an empty
            // list, where size - 1 would wrap round to a huge unsigned number.
            for (std::size_t k = 0; k + 1 < nodes.size(); ++k) {
                EXPECT_EQ(tree.GetChildren(nodes[k]).size(), whole.GetChildren(wholeNodes[k]).size())
                    << tree.GetItem(nodes[k]).text.str() << "\n" << treeListing(tree);
            }
            // A cut IPv6 or extension header ends with the item that says so, and only that one does.
            for (int node : nodes) {
                const std::string text = tree.GetItem(node).text.str();
                const auto items = tree.GetChildren(node);
                int stops = 0;
                // Each comparison adds 0 or 1, so stops ends up as the number of stop items under
                // this header.
                for (int item : items)
                    stops += tree.GetItem(item).text.str().rfind("Header cut short: ", 0) == 0;
                int first = 0;
                int last = 0;
                const bool ipv6 = text == "IPv6 Header" || text.rfind("Extension Header ", 0) == 0;
                // Other headers, and those without a byte range, must have no stop item. The node
                // is itself a child of the top item, hence top is passed both as root and as
                // parent.
                if (!ipv6 || !GetFieldByteRange(lengths, top, top, tree.GetItem(node).text, first, last)) {
                    EXPECT_EQ(stops, 0) << text;
                    continue;
                }
                // The header reaches past the captured bytes. With a range of 14 to 53, a cut at
                // 53 bytes lacks the final one, as 53 >= 53, while a cut at 54 has it all.
                if (last >= n) {
                    ASSERT_FALSE(items.empty()) << text;
                    // rfind with position 0 looks only at the start of the text, so a result of 0
                    // means that it begins with this prefix.
                    EXPECT_EQ(tree.GetItem(items.back()).text.str().rfind("Header cut short: ", 0), 0u) << text;
                    EXPECT_EQ(stops, 1) << text;
                }
            }
            // A data node only after complete headers, and never for a negative length.
            if (tree.m_nData != CPacketTree::kNone) {
                // at() throws if the data node has no child, so a bare node fails the test instead
                // of being read out of range.
                const int dataLine = tree.GetChildren(tree.m_nData).at(0);
                EXPECT_NE(tree.GetItem(dataLine).text.str().rfind("-", 0), 0u) << tree.GetItem(dataLine).text.str();
                EXPECT_NE(tree.GetItem(dataLine).text, "0 byte(s) of data");
            }
        }
    }
}

// Row texts are compared with those of the whole frame, and the filters are run at every cut, also
// where their result is not checked, so that the sanitizers see each read.
TEST(TruncationTest, RowTextsAndFiltersReadOnlyCapturedBytes)
{
    CCaptureFilter filter;
    filter.m_bPortHttp = true;
    for (const Kind& kind : kinds()) {
        const int full = static_cast<int>(kind.frame.size());
        const CRowTexts whole = CRowTexts::FromBytes(kind.frame.data(), full);
        for (int n = 0; n <= full; ++n) {
            SCOPED_TRACE(std::string(kind.name) + " cut at " + std::to_string(n));
            // A heap copy of exactly n bytes, so that a read past them is caught.
            const std::vector<BYTE> cut(kind.frame.begin(), kind.frame.begin() + n);
            const CRowTexts row = CRowTexts::FromBytes(cut.data(), n);
            // These columns are all or nothing: a cut frame shows either the text of the whole
            // frame or none, never a part or another value.
            for (int column : {3, 4, 6, 7})
                EXPECT_TRUE(row.GetColumn(column).IsEmpty() || row.GetColumn(column) == whole.GetColumn(column))
                    << column << ": " << row.GetColumn(column).str();
            // This column may grow with the length, so it only has to be a beginning of the whole
            // text. An empty text passes too.
            EXPECT_EQ(whole.GetColumn(5).str().rfind(row.GetColumn(5).str(), 0), 0u) << row.GetColumn(5).str();
            const bool protocol = filter.IsProtocolFiltered(cut.data(), n);
            const bool port = filter.IsPortFiltered(cut.data(), n);
            // Below 14 bytes the Ethernet header is incomplete, so its type field at offset 12
            // cannot be read in full.
            if (n < 14) {
                EXPECT_TRUE(protocol);
            }
            // 38 is 14 bytes of Ethernet, the 20 of an IPv4 header without options and 4 for the
            // two ports. A shorter frame cannot hold both ports, so the result must be true for
            // every kind.
            if (n < 38) {
                EXPECT_TRUE(port);
            }
        }
    }
}
