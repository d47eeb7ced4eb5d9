// The explorer tree of IPv6 packets (extension headers, TCP, UDP and ICMPv6 over them) and of tagged frames,
// with every item's image and byte range.
#include "FrameBuilder.h"
#include "TreeListing.h"
#include "decode/FieldByteRange.h"
#include "decode/FrameFieldLengths.h"
#include "decode/PacketTreeBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// The packet number is fixed at 1, which is why the listings start with "Packet Number:1".
CPacketTree treeOf(const std::vector<BYTE>& frame)
{
    CPacketTree tree;
    BuildPacketTree(1, frame.data(), static_cast<int>(frame.size()), tree);
    return tree;
}

std::string listingOf(const std::vector<BYTE>& frame, bool images = true)
{
    // The lengths come from the same bytes as the tree, so the ranges in the listing belong to the
    // items beside them.
    const CFrameFieldLengths lengths(frame.data(), static_cast<int>(frame.size()));
    return treeListing(treeOf(frame), &lengths, images);
}

// The lines of the subtree under the first top-level header whose text starts with `node`.
std::string subtree(const std::string& listing, const std::string& node)
{
    // The line break and two blanks tie the match to a top-level header: the root has no indent,
    // and a field such as "Next header: 58 - ICMPv6" is indented by four blanks.
    const std::size_t at = listing.find("\n  " + node);
    if (at == std::string::npos)
        return "";
    // This pattern also matches the deeper lines, as their indent begins with two blanks too.
    std::size_t end = listing.find("\n  ", at + 1);
    // Four blanks mean a field of the same header, so the search goes on until a line with exactly
    // two, or the end of the listing.
    while (end != std::string::npos && listing.compare(end, 5, "\n    ") == 0)
        end = listing.find("\n  ", end + 1);
    // Starts after the leading line break and keeps the closing one: with at = 10 and end = 50 it
    // returns characters 11 to 50. For the last header it returns the rest of the listing.
    return listing.substr(at + 1, end == std::string::npos ? std::string::npos : end - at);
}

// One tree item in flat form, so that two trees can be compared line by line.
struct Line {
    int depth;
    std::string text;
    int first; // -1 without a range
    int last;
};

// Every item with its depth and range.
std::vector<Line> linesOf(const std::vector<BYTE>& frame)
{
    const CPacketTree tree = treeOf(frame);
    const CFrameFieldLengths lengths(frame.data(), static_cast<int>(frame.size()));
    std::vector<Line> lines;
    // Items are taken in index order, which the tests rely on when they address lines by number: 0
    // is the root, 1 the Ethernet header and 2-4 its fields.
    for (int i = 0; i < tree.GetCount(); ++i) {
        const CPacketTreeItem& item = tree.GetItem(i);
        Line line{tree.GetDepth(i), item.text.str(), -1, -1};
        // The root has no parent to look up and keeps its -1. After a failed lookup both ends go
        // back to -1, so a negative first always means no range.
        if (item.parent != CPacketTree::kNone
            && !GetFieldByteRange(lengths, tree.GetItem(tree.m_nRoot).text, tree.GetItem(item.parent).text,
                                  item.text, line.first, line.last))
            line.first = line.last = -1;
        lines.push_back(line);
    }
    return lines;
}
}

// Every node of the chain with its fields and length, then TCP with exactly its IPv4 items, then the data.
TEST(Ipv6VlanTreeTest, Ipv6TcpThroughAnExtensionChain)
{
    // The extension headers appear in the frame in the order of these calls. Those without a size
    // take 8 bytes, so the chain is 8 + 16 + 8 + 24 = 56 bytes long.
    const auto frame = FrameBuilder::Tcp()
                           .overIpv6()
                           .withTos(0xB8)
                           .withFlowLabel(0xABCDE)
                           .withTtl(255)
                           .withExtensionHeader(0)
                           .withExtensionHeader(60, 16)
                           .withExtensionHeader(44)
                           .withExtensionHeader(43, 24)
                           .withTcpOptions(4)
                           .withPayload(5)
                           .build();
    // 14 + 40 + 56 + 20 + 4 + 5 = 139: Ethernet, IPv6, chain, TCP, its options and data. The
    // payload length of 85 in the listing is this less the first 54 bytes.
    ASSERT_EQ(frame.size(), 139u);
    // Each line holds the indented text, the image and the byte range, separated by tabs, with "-"
    // for no range. Neighbouring ranges may share a byte: the traffic class lies across 14 and 15,
    // between the version and the flow label. The single TCP flags have no range of their own, but
    // their image tells a set flag (12) from a clear one (11).
    EXPECT_EQ(listingOf(frame),
              "Packet Number:1\t8\t-\n"
              "  Ethernet Header\t9\t0-13\n"
              "    Dst Mac Address:00.1A.2B.3C.4D.5E\t10\t0-5\n"
              "    Src Mac Address:00.A0.C9.14.C8.29\t10\t6-11\n"
              "    Type:34525\t10\t12-13\n"
              "  IPv6 Header\t7\t14-53\n"
              "    Version: 6\t6\t14-14\n"
              "    Traffic class: 184\t6\t14-15\n"
              "    Flow label: 703710\t6\t15-17\n"
              "    Payload length: 85 bytes\t6\t18-19\n"
              "    Next header: 0 - Hop-by-Hop Options\t6\t20-20\n"
              "    Hop limit: 255\t6\t21-21\n"
              "    Source address: [2001:db8::10]\t6\t22-37\n"
              "    Destination address: [2001:db8:0:1::1]\t6\t38-53\n"
              "  Extension Header 1: Hop-by-Hop Options\t7\t54-61\n"
              "    Next header: 60 - Destination Options\t6\t54-54\n"
              "    Header length: 8 bytes\t6\t55-55\n"
              "    Options: 6 bytes\t6\t56-61\n"
              "  Extension Header 2: Destination Options\t7\t62-77\n"
              "    Next header: 44 - Fragment\t6\t62-62\n"
              "    Header length: 16 bytes\t6\t63-63\n"
              "    Options: 14 bytes\t6\t64-77\n"
              "  Extension Header 3: Fragment\t7\t78-85\n"
              "    Next header: 43 - Routing\t6\t78-78\n"
              "    Offset: 0 bytes\t6\t80-81\n"
              "    More fragments: 1\t6\t81-81\n"
              "    Identification: 3405705229\t6\t82-85\n"
              "  Extension Header 4: Routing\t7\t86-109\n"
              "    Next header: 6 - TCP\t6\t86-86\n"
              "    Header length: 24 bytes\t6\t87-87\n"
              "    Routing type: 0\t6\t88-88\n"
              "    Segments left: 1\t6\t89-89\n"
              "    Type-specific data: 20 bytes\t6\t90-109\n"
              "  TCP Header\t14\t110-129\n"
              "    Source Port: 49152\t13\t110-111\n"
              "    Destination Port: 80\t13\t112-113\n"
              "    Sequence number: 16909060\t13\t114-117\n"
              "    Acknowledgement number: 168496141\t13\t118-121\n"
              "    Header Length: 24\t13\t122-122\n"
              "    Flags: 0x18\t13\t123-123\n"
              "      FIN: 0 -(No more data from sender)\t11\t-\n"
              "      SYN: 0 - (Synchronize sequence number)\t11\t-\n"
              "      RST: 0 - (Reset the connection)\t11\t-\n"
              "      PSH: 1 - (Push function)\t12\t-\n"
              "      ACK: 1 - (Acknowledgment field sign.)\t12\t-\n"
              "      URG: 0 - (Urgent pointer field sign.)\t11\t-\n"
              "    Window: 64240\t13\t124-125\n"
              "    Checksum: 48879\t13\t126-127\n"
              "    Urgent point: 0\t13\t128-129\n"
              "    Tcp Options: 4 bytes\t13\t130-133\n"
              "  Data\t4\t134-138\n"
              "    5 byte(s) of data\t5\t134-138\n");
    // The tree also keeps the indexes of its main nodes. The extension headers are neither network
    // nor transport node but are collected apart, four in this frame.
    const CPacketTree tree = treeOf(frame);
    EXPECT_EQ(tree.GetItem(tree.m_nNetwork).text, "IPv6 Header");
    EXPECT_EQ(tree.GetItem(tree.m_nTransport).text, "TCP Header");
    EXPECT_EQ(tree.m_arrOtherHeaders.size(), 4u);
}

// An 802.1ad tag over an 802.1Q tag over IPv6 and ICMPv6: a node per tag, the inner frame after them.
TEST(Ipv6VlanTreeTest, StackedTagsOverIcmpv6)
{
    // In 0xB007 the top three bits give priority 5, the next bit the drop eligible flag and the
    // low 12 bits VLAN ID 7. 0x0064 is simply VLAN ID 100.
    const auto frame =
        FrameBuilder::Icmp().overIpv6().withTag(0x88A8, 0xB007).withTag(0x8100, 0x0064).withPayload(4).build();
    // The Ethernet type names the outer tag, each tag's type names what follows it, and the last
    // one, 34525, is IPv6. The identifier and sequence number are the four payload bytes, so the
    // ICMPv6 message is 8 bytes long.
    EXPECT_EQ(listingOf(frame),
              "Packet Number:1\t8\t-\n"
              "  Ethernet Header\t9\t0-13\n"
              "    Dst Mac Address:00.1A.2B.3C.4D.5E\t10\t0-5\n"
              "    Src Mac Address:00.A0.C9.14.C8.29\t10\t6-11\n"
              "    Type:34984\t10\t12-13\n"
              "  VLAN Tag 1: 802.1ad\t9\t14-17\n"
              "    Priority: 5\t10\t14-14\n"
              "    Drop eligible: 1\t10\t14-14\n"
              "    VLAN ID: 7\t10\t14-15\n"
              "    Type: 33024\t10\t16-17\n"
              "  VLAN Tag 2: 802.1Q\t9\t18-21\n"
              "    Priority: 0\t10\t18-18\n"
              "    Drop eligible: 0\t10\t18-18\n"
              "    VLAN ID: 100\t10\t18-19\n"
              "    Type: 34525\t10\t20-21\n"
              "  IPv6 Header\t7\t22-61\n"
              "    Version: 6\t6\t22-22\n"
              "    Traffic class: 0\t6\t22-23\n"
              "    Flow label: 0\t6\t23-25\n"
              "    Payload length: 8 bytes\t6\t26-27\n"
              "    Next header: 58 - ICMPv6\t6\t28-28\n"
              "    Hop limit: 64\t6\t29-29\n"
              "    Source address: [2001:db8::10]\t6\t30-45\n"
              "    Destination address: [2001:db8:0:1::1]\t6\t46-61\n"
              "  ICMPv6\t14\t62-69\n"
              "    Type: 128 - Echo Request           \t13\t62-62\n"
              "    Code: 0\t13\t63-63\n"
              "    Check Sum: 63487\t13\t64-65\n"
              "    Identifier: 24930\t13\t66-67\n"
              "    Seq Number: 25444\t13\t68-69\n");
}

// The inner frame of a tagged frame is decoded as it would be untagged: the same items, every range after
// the Ethernet header moved by 4 bytes per tag.
TEST(Ipv6VlanTreeTest, TagsMoveTheInnerFrame)
{
    // Holds the builder and not the finished bytes, because the tags are added later.
    struct Kind {
        const char* name;
        FrameBuilder frame;
    };
    const Kind kinds[] = {
        {"tcp", FrameBuilder::Tcp().withIpOptions(8).withTcpOptions(12).withPayload(9)},
        {"udp", FrameBuilder::Udp().withPayload(3)},
        {"icmp", FrameBuilder::Icmp().withIcmp(3, 1).withPayload(8)},
        {"igmp", FrameBuilder::OtherIp(2).withPayload(8)},
        {"arp", FrameBuilder::Arp().withArpOperation(2)},
        {"ipv6 tcp", FrameBuilder::Tcp().overIpv6().withExtensionHeader(60, 16).withTcpOptions(8).withPayload(7)},
        {"ipv6 udp", FrameBuilder::Ipv6().withExtensionHeader(44).withPayload(11)},
        {"icmpv6", FrameBuilder::Icmp().overIpv6().withIcmp(2, 0).withPayload(8)},
    };
    // One, two and three tags, with different types and with one type repeated, so the decoder
    // must go on as long as another tag follows.
    const std::vector<std::pair<WORD, WORD>> tagSets[] = {
        {{0x8100, 0x2005}},
        {{0x88A8, 0x0010}, {0x8100, 0x0200}},
        {{0x8100, 1}, {0x8100, 2}, {0x8100, 3}},
    };
    for (const Kind& kind : kinds) {
        // The untagged frame is the reference: what is expected of the tagged ones is derived from
        // it and not written out by hand.
        const auto plain = linesOf(kind.frame.build());
        for (const auto& tags : tagSets) {
            SCOPED_TRACE(std::string(kind.name) + " with " + std::to_string(tags.size()) + " tags");
            // Works on a copy, or the tags of one set would still be there for the next.
            FrameBuilder tagged = kind.frame;
            for (const auto& [tpid, tci] : tags)
                tagged.withTag(tpid, tci);
            const auto lines = linesOf(tagged.build());
            // Two tags, for example, move each inner range by 8 bytes.
            const int shift = 4 * static_cast<int>(tags.size());
            // Root and Ethernet header (whose type now reads the first tag's), then 5 lines per tag.
            ASSERT_EQ(lines.size(), plain.size() + 5 * tags.size());
            // This is the one text before the tags that changes: the untagged frame shows its
            // network protocol here, the tagged one the type of its outer tag.
            EXPECT_EQ(lines[4].text, "Type:" + std::to_string(tags[0].first));
            for (std::size_t t = 0; t < tags.size(); ++t) {
                const Line& node = lines[5 + 5 * t];
                const int at = 14 + 4 * static_cast<int>(t);
                // Searching backwards from position 0 can match at the start alone, so this tests
                // a prefix; the end of the text depends on the tag's type.
                EXPECT_EQ(node.text.rfind("VLAN Tag " + std::to_string(t + 1) + ": 802.1", 0), 0u) << node.text;
                EXPECT_EQ(std::make_pair(node.first, node.last), std::make_pair(at, at + 3));
                // The last line of the block is the tag's type, which takes the third and fourth
                // byte of the tag.
                EXPECT_EQ(lines[9 + 5 * t].text.rfind("Type: ", 0), 0u);
                EXPECT_EQ(lines[9 + 5 * t].first, at + 2);
            }
            EXPECT_EQ(lines[8].text, "VLAN ID: " + std::to_string(tags[0].second & 0x0FFF));
            for (std::size_t i = 5; i < plain.size(); ++i) {
                const Line& expected = plain[i];
                const Line& line = lines[i + 5 * tags.size()];
                EXPECT_EQ(line.text, expected.text);
                EXPECT_EQ(line.depth, expected.depth) << line.text;
                // An item without a range must stay without one; adding the shift to -1 would ask
                // for byte 3 after one tag.
                if (expected.first < 0) {
                    EXPECT_EQ(line.first, -1) << line.text;
                } else {
                    EXPECT_EQ(line.first, expected.first + shift) << line.text;
                    EXPECT_EQ(line.last, expected.last + shift) << line.text;
                }
            }
        }
    }
}

// The walk ends with a clear item at a header that the frame cuts short, at a chain that runs past the
// captured bytes or goes on too long; a later fragment holds data, no header; headers it does not know end it.
TEST(Ipv6VlanTreeTest, ExtensionChainStops)
{
    const auto cut = [](std::vector<BYTE> frame, std::size_t n) {
        frame.resize(n);
        return frame;
    };
    // IPv6 ends at byte 53, the first extension header is 54-69, the second 70-77, and TCP
    // follows. The cuts below are chosen from these positions.
    const auto chain = FrameBuilder::Tcp().overIpv6().withExtensionHeader(0, 16).withExtensionHeader(60).build();
    FrameBuilder tooLong = FrameBuilder::Udp().overIpv6().withPayload(4);
    // One header more than the limit of 16, so the seventeenth and the UDP header behind it must
    // not appear.
    for (int i = 0; i < 17; ++i)
        tooLong.withExtensionHeader(60);

    // Each case names the node at which decoding ends and the final line under it, since this is
    // where the reason for stopping shows.
    struct Case {
        const char* name;
        std::vector<BYTE> frame;
        const char* lastNode; // the last header node
        const char* lastItem; // and its last item, with its range
    };
    // A cut inside a header reports captured and full size, as in 63 - 54 = 9 of 16. A cut at 55
    // loses the length byte, so no full size can be given, and a cut exactly between headers
    // reports the next one as not captured. The fragment word 0x00B9 holds an offset of 184 bytes,
    // so the 8 bytes of the UDP header count as data along with the 4 of payload: 12 bytes at
    // 62-73.
    const Case cases[] = {
        {"ipv6 header cut", cut(chain, 40), "IPv6 Header", "Header cut short: 26 of 40 bytes captured\t14-39"},
        {"ipv6 header without its next header", cut(chain, 20), "IPv6 Header",
         "Header cut short: 6 of 40 bytes captured\t14-19"},
        {"chain past the captured bytes", cut(chain, 54), "IPv6 Header", "Next header not captured\t-"},
        {"extension header cut", cut(chain, 63), "Extension Header 1: Hop-by-Hop Options",
         "Header cut short: 9 of 16 bytes captured\t54-62"},
        {"extension header without its length", cut(chain, 55), "Extension Header 1: Hop-by-Hop Options",
         "Header cut short: 1 byte(s) captured\t54-54"},
        {"second header past the captured bytes", cut(chain, 70), "Extension Header 1: Hop-by-Hop Options",
         "Next header not captured\t-"},
        {"fragment header cut", cut(FrameBuilder::Ipv6().withExtensionHeader(44).build(), 60),
         "Extension Header 1: Fragment", "Header cut short: 6 of 8 bytes captured\t54-59"},
        {"too long", tooLong.build(), "Extension Header 16: Destination Options",
         "Too many extension headers: decoding stops after 16\t-"},
        {"later fragment",
         FrameBuilder::Udp().overIpv6().withExtensionHeader(44).withIpv6FragmentWord(0x00B9).withPayload(4).build(),
         "Data", "12 byte(s) of data\t62-73"},
        {"no next header", FrameBuilder::OtherIp(59).overIpv6().withExtensionHeader(60).withPayload(6).build(),
         "Extension Header 1: Destination Options", "Options: 6 bytes\t56-61"},
        {"unknown upper layer", FrameBuilder::OtherIp(50).overIpv6().withPayload(6).build(), "IPv6 Header",
         "Destination address: [2001:db8:0:1::1]\t38-53"},
        // ICMP over IPv6 and ICMPv6 over IPv4 are no known protocols.
        {"icmp over ipv6", FrameBuilder::OtherIp(1).overIpv6().withPayload(8).build(), "IPv6 Header",
         "Destination address: [2001:db8:0:1::1]\t38-53"},
        {"icmpv6 over ipv4", FrameBuilder::OtherIp(58).withPayload(8).build(), "IP Header", "No Ip Options\t-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CPacketTree tree = treeOf(c.frame);
        // The root's children are the header nodes and the data node, without their fields, so the
        // last one is where the walk ended.
        const auto nodes = tree.GetChildren(tree.m_nRoot);
        ASSERT_FALSE(nodes.empty());
        EXPECT_EQ(tree.GetItem(nodes.back()).text, c.lastNode) << listingOf(c.frame, false);
        const std::string listing = subtree(listingOf(c.frame, false), c.lastNode);
        // The listing ends with a line break; starting the search one character before it finds
        // the break ahead of the last line.
        const std::size_t item = listing.rfind('\n', listing.size() - 2);
        EXPECT_EQ(listing.substr(item + 1), std::string("    ") + c.lastItem + "\n") << listing;
    }
}

TEST(Ipv6VlanTreeTest, Icmpv6Messages)
{
    struct Case {
        BYTE type;
        BYTE code;
        // The checksum line is the same in all cases, so the table holds a short mark for it that
        // is filled in below.
        const char* items; // after the node, with ranges; {ck} is the checksum item
    };
    // The rows cover each layout behind the checksum: nothing more, an MTU, a pointer, identifier
    // with sequence number, or a target address. A type without a known name shows "?", and a code
    // without one stands as a bare number.
    const Case cases[] = {
        {1, 4, "    Type: 1 - Destination unreachable\t54-54\n    Code: 4 - Port unreachable\t55-55\n{ck}"},
        {2, 0, "    Type: 2 - Packet too big         \t54-54\n    Code: 0\t55-55\n{ck}    MTU: 1633837924\t58-61\n"},
        {3, 1, "    Type: 3 - Time exceeded          \t54-54\n"
               "    Code: 1 - Fragment reassembly time exceeded\t55-55\n{ck}"},
        {4, 0, "    Type: 4 - Parameter problem      \t54-54\n    Code: 0\t55-55\n{ck}    Pointer: 1633837924\t58-61\n"},
        {129, 0, "    Type: 129 - Echo Reply             \t54-54\n    Code: 0\t55-55\n{ck}"
                 "    Identifier: 24930\t58-59\n    Seq Number: 25444\t60-61\n"},
        {133, 0, "    Type: 133 - Router Solicitation    \t54-54\n    Code: 0\t55-55\n{ck}"},
        {134, 0, "    Type: 134 - Router Advertisement   \t54-54\n    Code: 0\t55-55\n{ck}"},
        {135, 0, "    Type: 135 - Neighbor Solicitation  \t54-54\n    Code: 0\t55-55\n{ck}"
                 "    Target address: [6566:6768:696a:6b6c:6d6e:6f70:7172:7374]\t62-77\n"},
        {136, 0, "    Type: 136 - Neighbor Advertisement \t54-54\n    Code: 0\t55-55\n{ck}"
                 "    Target address: [6566:6768:696a:6b6c:6d6e:6f70:7172:7374]\t62-77\n"},
        {200, 9, "    Type: 200 - ?                      \t54-54\n    Code: 9\t55-55\n{ck}"},
    };
    for (const Case& c : cases) {
        // The 24 payload bytes follow the 4 bytes of type, code and checksum, so the message fills
        // 54-81. The fields after the checksum are read from that payload: the MTU from its first
        // four bytes, the target address from its fifth byte on, at 62-77.
        const auto frame = FrameBuilder::Icmp().overIpv6().withIcmp(c.type, c.code).withPayload(24).build();
        std::string expected = std::string("  ICMPv6\t54-81\n") + c.items;
        // Each row must contain the mark: without it find returns npos and replace throws.
        expected.replace(expected.find("{ck}"), 4, "    Check Sum: 63487\t56-57\n");
        // The type is cast for the failure message, as a byte would be printed as a character.
        EXPECT_EQ(subtree(listingOf(frame, false), "ICMPv6"), expected) << int(c.type);
    }
}
