// The stream items of the explorer tree: "Stream index: N" closing the TCP and UDP nodes, the "SEQ/ACK
// analysis" node of a TCP segment with its numbers and flags (frames named by packet number), and no byte
// range on any of them. The items before them stay as they were.
#include "Conversation.h"

#include "FrameBuilder.h"
#include "TreeListing.h"
#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "decode/FrameFieldLengths.h"
#include "decode/PacketTreeBuilder.h"
#include "streams/StreamTree.h"

#include <gtest/gtest.h>

using namespace conv;

namespace {
// The children of the tree's transport node, as a listing, and the listing before the stream items.
struct Trees {
    std::string plain;
    std::string withStreams;
};

Trees Build(const CPacterraDoc& doc, int position)
{
    const auto* record = static_cast<const CPacketObj*>(doc.GetPacketList()->GetAtIndex(position));
    CPacketTree tree;
    BuildPacketTree(record->GetId(), record->GetBytes(), tree);
    Trees trees;
    std::vector<BYTE> bytes(record->GetBytes().begin(), record->GetBytes().end());
    const CFrameFieldLengths lengths(bytes.data(), static_cast<int>(bytes.size()));
    trees.plain = treeListing(tree, &lengths);
    doc.AppendStreamItems(tree, position);
    trees.withStreams = treeListing(tree, &lengths);
    return trees;
}

// A document of the "fast retransmission" conversation numbered from 101, then two UDP datagrams and a cut
// TCP segment.
void Fill(CPacterraDoc& doc)
{
    CMemoryFrameSource source;
    AddTcp(source, FastRetransmission());
    source.Add(FrameBuilder::Udp().withPorts(5000, 53).build());
    source.Add(FrameBuilder::Udp().withPorts(5001, 53).build());
    // A TCP header cut after its ports: a stream of its own, and nothing to analyse.
    auto cut = FrameBuilder::Tcp().withPorts(40000, 443).build();
    cut.resize(14 + 20 + 10);
    source.Add(cut);
    std::vector<BYTE> scratch;
    for (int i = 0; i < source.GetFrameCount(); ++i) {
        const auto bytes = source.GetBytes(i, scratch);
        ASSERT_TRUE(doc.AddPacket(101 + i, bytes.data(), static_cast<int>(bytes.size()), "12:00:00,000 "));
    }
}
}

TEST(StreamTreeTest, TransportNodesEndWithTheStreamItems)
{
    CPacterraDoc doc;
    Fill(doc);
    struct Case {
        int position;
        std::string added; // the lines after the plain tree's TCP or UDP node
    };
    // Records carry no capture time yet, so every round trip reads 0.
    const Case cases[] = {
        {0, "    Stream index: 0\t-\n"
            "    SEQ/ACK analysis\t-\n"
            "      Relative sequence number: 0\t-\n"
            "      Next sequence number: 1\t-\n"},
        {2, "    Stream index: 0\t-\n"
            "    SEQ/ACK analysis\t-\n"
            "      Relative sequence number: 1\t-\n"
            "      Relative acknowledgement number: 1\t-\n"
            "      This is an ACK to the segment in frame 102\t-\n"
            "      Round-trip time of the ACK: 0.000000000 seconds\t-\n"},
        {4, "    Stream index: 0\t-\n"
            "    SEQ/ACK analysis\t-\n"
            "      Relative sequence number: 9\t-\n"
            "      Relative acknowledgement number: 1\t-\n"
            "      Next sequence number: 13\t-\n"
            "      Previous segment not captured\t-\n"},
        {7, "    Stream index: 0\t-\n"
            "    SEQ/ACK analysis\t-\n"
            "      Relative sequence number: 1\t-\n"
            "      Relative acknowledgement number: 5\t-\n"
            "      Duplicate ACK #2 of frame 106\t-\n"},
        {8, "    Stream index: 0\t-\n"
            "    SEQ/ACK analysis\t-\n"
            "      Relative sequence number: 5\t-\n"
            "      Relative acknowledgement number: 1\t-\n"
            "      Next sequence number: 9\t-\n"
            "      Retransmission\t-\n"
            "      Fast retransmission\t-\n"},
        {10, "    Stream index: 0\t-\n"},
        {11, "    Stream index: 1\t-\n"},
        {12, "    Stream index: 1\t-\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("position " + std::to_string(c.position));
        const Trees trees = Build(doc, c.position);
        // The stream items come right after the transport node's own items, before the Data node.
        const std::string node = c.position == 10 || c.position == 11 ? "  UDP Header" : "  TCP Header";
        const auto at = trees.plain.find(node);
        ASSERT_NE(at, std::string::npos);
        // The next line at the node's depth (two blanks and no more), if any.
        auto next = trees.plain.find('\n', at);
        while (next != std::string::npos && trees.plain.compare(next, 4, "\n   ") == 0)
            next = trees.plain.find('\n', next + 1);
        if (next != std::string::npos && next + 1 == trees.plain.size())
            next = std::string::npos;
        const std::string before = trees.plain.substr(0, next == std::string::npos ? trees.plain.size() : next + 1);
        const std::string after = next == std::string::npos ? "" : trees.plain.substr(next + 1);
        EXPECT_EQ(trees.withStreams, before + c.added + after);
    }
}

TEST(StreamTreeTest, FramesOutsideAStreamKeepTheirTree)
{
    CPacterraDoc doc;
    const auto arp = FrameBuilder::Arp().build();
    ASSERT_TRUE(doc.AddPacket(1, arp.data(), static_cast<int>(arp.size()), "12:00:00,000 "));
    const Trees trees = Build(doc, 0);
    EXPECT_EQ(trees.withStreams, trees.plain);
    // Positions the document does not hold add nothing.
    for (const int position : {-1, 1}) {
        CPacketTree tree;
        tree.m_nTransport = tree.Insert("UDP Header", CPacketTree::kImageTransport, CPacketTree::kNone);
        doc.AppendStreamItems(tree, position);
        EXPECT_EQ(tree.GetCount(), 1) << position;
    }
}
