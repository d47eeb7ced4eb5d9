/*
 * Checks the tree of text items that BuildPacketTree makes from one captured frame. FrameBuilder
 * supplies the bytes, treeOf decodes them into a fresh CPacketTree, and the result is compared
 * either as a whole listing from treeListing or by single items through hasItem. When
 * CFrameFieldLengths is passed to the listing, the lines also carry byte ranges, so decoding and
 * range lookup are tested on the same frame. The last test uses one tree several times to see what
 * a refused or a new frame does to it.
 */
#include "FrameBuilder.h"
#include "TreeListing.h"
#include "decode/FrameFieldLengths.h"
#include "decode/PacketTreeBuilder.h"

#include <gtest/gtest.h>

namespace {
// Decodes into a new tree each time, so no items of an earlier frame can take part in a
// comparison. The result of BuildPacketTree is dropped here; the test of refused frames calls it
// directly.
CPacketTree treeOf(const std::vector<BYTE>& frame, int number = 1)
{
    CPacketTree tree;
    BuildPacketTree(number, frame.data(), static_cast<int>(frame.size()), tree);
    return tree;
}

// The listing with images and ranges; "{ck}" in `expected` stands for the frame's IP header checksum.
void expectListing(const std::vector<BYTE>& frame, std::string expected, bool images, int number = 1)
{
    // The IPv4 checksum lies at offset 10 of a header that starts at byte 14, high byte first, so
    // 0x12 and 0x34 give 4660. The bytes are read for ARP frames too, where no placeholder uses
    // them, so a frame passed here needs at least 26 bytes.
    const std::string ck = std::to_string(frame[24] << 8 | frame[25]);
    // Ends because the replacement holds digits only and cannot bring the placeholder back.
    for (std::size_t at; (at = expected.find("{ck}")) != std::string::npos;)
        expected.replace(at, 4, ck);
    const CFrameFieldLengths lengths(frame.data(), static_cast<int>(frame.size()));
    EXPECT_EQ(treeListing(treeOf(frame, number), &lengths, images), expected);
}

// Compares the whole text, trailing padding spaces included, and ignores depth and position. A
// label used by two headers is told apart by its value: "Flags: 2h" is the IP item, "Flags: 0x02"
// the TCP one.
bool hasItem(const CPacketTree& tree, const char* text)
{
    for (const auto& item : tree.GetItems())
        if (item.text == text)
            return true;
    return false;
}
}

// A TCP SYN with a 40-byte header: every item, its image and its byte range.
TEST(BuildPacketTreeTest, TcpSynWithOptions)
{
    const auto frame = FrameBuilder::Tcp().withTcpFlags(0x02).withTcpOptions(20).build();
    ASSERT_EQ(frame.size(), 74u);
    // Total length is 20 + 40 = 60, and a TCP header of 40 bytes leaves 20 for options after its
    // fixed part, bytes 54 to 73. These end the frame, so no data node follows. Fields that share
    // bytes have equal ranges, such as version and header length in byte 14. A dash marks an item
    // without a range.
    expectListing(frame,
                  "Packet Number:7\t8\t-\n"
                  "  Ethernet Header\t9\t0-13\n"
                  "    Dst Mac Address:00.1A.2B.3C.4D.5E\t10\t0-5\n"
                  "    Src Mac Address:00.A0.C9.14.C8.29\t10\t6-11\n"
                  "    Type:2048\t10\t12-13\n"
                  "  IP Header\t7\t14-33\n"
                  "    Version: 4\t6\t14-14\n"
                  "    Header length: 20 bytes\t6\t14-14\n"
                  "    Type of service: 0\t6\t15-15\n"
                  "    Total Len: 60 bytes\t6\t16-17\n"
                  "    Identification: 4660\t6\t18-19\n"
                  "    Flags: 2h\t6\t20-21\n"
                  "    Offset: 0 bytes\t6\t20-21\n"
                  "    Time to live: 64 seconds/hops\t6\t22-22\n"
                  "    Protocol: 6 - TCP\t6\t23-23\n"
                  "    Header checksum: {ck}\t6\t24-25\n"
                  "    Source address: [192.168.1.10]\t6\t26-29\n"
                  "    Destination address: [10.0.0.1]\t6\t30-33\n"
                  "    No Ip Options\t6\t-\n"
                  "  TCP Header\t14\t34-53\n"
                  "    Source Port: 49152\t13\t34-35\n"
                  "    Destination Port: 80\t13\t36-37\n"
                  "    Sequence number: 16909060\t13\t38-41\n"
                  "    Acknowledgement number: 168496141\t13\t42-45\n"
                  "    Header Length: 40\t13\t46-46\n"
                  "    Flags: 0x02\t13\t47-47\n"
                  "      FIN: 0 -(No more data from sender)\t11\t-\n"
                  "      SYN: 1 - (Synchronize sequence number)\t12\t-\n"
                  "      RST: 0 - (Reset the connection)\t11\t-\n"
                  "      PSH: 0 - (Push function)\t11\t-\n"
                  "      ACK: 0 - (Acknowledgment field sign.)\t11\t-\n"
                  "      URG: 0 - (Urgent pointer field sign.)\t11\t-\n"
                  "    Window: 64240\t13\t48-49\n"
                  "    Checksum: 48879\t13\t50-51\n"
                  "    Urgent point: 0\t13\t52-53\n"
                  "    Tcp Options: 20 bytes\t13\t54-73\n",
                  true, 7);
    const CPacketTree tree = treeOf(frame);
    // The tree keeps the indexes of its main nodes, and these must lead to the same items as the
    // listing. kNone marks a node that the frame did not produce.
    EXPECT_EQ(tree.GetItem(tree.m_nRoot).text, "Packet Number:1");
    EXPECT_EQ(tree.GetItem(tree.m_nLink).text, "Ethernet Header");
    EXPECT_EQ(tree.GetItem(tree.m_nNetwork).text, "IP Header");
    EXPECT_EQ(tree.GetItem(tree.m_nTransport).text, "TCP Header");
    EXPECT_EQ(tree.GetItem(tree.m_nFlags).text, "Flags: 0x02");
    EXPECT_EQ(tree.m_nData, CPacketTree::kNone);
}

// UDP behind 8 bytes of IP options, with a payload: the transport header and the data move with HL.
TEST(BuildPacketTreeTest, UdpWithIpOptionsAndData)
{
    // The IP header takes 28 bytes, so UDP starts at 14 + 28 = 42 instead of 34 and the data at
    // 50. Total length is 28 + 8 + 10 = 46, while the UDP length counts only 8 + 10 = 18.
    const auto frame = FrameBuilder::Udp().withIpOptions(8).withPorts(5353, 65535).withPayload(10).build();
    expectListing(frame,
                  "Packet Number:1\t-\n"
                  "  Ethernet Header\t0-13\n"
                  "    Dst Mac Address:00.1A.2B.3C.4D.5E\t0-5\n"
                  "    Src Mac Address:00.A0.C9.14.C8.29\t6-11\n"
                  "    Type:2048\t12-13\n"
                  "  IP Header\t14-41\n"
                  "    Version: 4\t14-14\n"
                  "    Header length: 28 bytes\t14-14\n"
                  "    Type of service: 0\t15-15\n"
                  "    Total Len: 46 bytes\t16-17\n"
                  "    Identification: 4660\t18-19\n"
                  "    Flags: 2h\t20-21\n"
                  "    Offset: 0 bytes\t20-21\n"
                  "    Time to live: 64 seconds/hops\t22-22\n"
                  "    Protocol: 17 - UDP\t23-23\n"
                  "    Header checksum: {ck}\t24-25\n"
                  "    Source address: [192.168.1.10]\t26-29\n"
                  "    Destination address: [10.0.0.1]\t30-33\n"
                  "    Ip Options: 8 bytes\t34-41\n"
                  "  UDP Header\t42-49\n"
                  "    Source Port: 5353\t42-43\n"
                  "    Destination Port: 65535\t44-45\n"
                  "    Message length: 18\t46-47\n"
                  "    Checksum: 0\t48-49\n"
                  "  Data\t50-59\n"
                  "    10 byte(s) of data\t50-59\n",
                  false);
}

TEST(BuildPacketTreeTest, IcmpEchoReplyHasNoData)
{
    // The payload starts where the identifier and sequence number are read, so its letters show up
    // as numbers: 'a' 'b' is 0x6162, or 24930.
    const auto frame = FrameBuilder::Icmp().withIcmp(0, 0).withPayload(36).build();
    const std::string listing = treeListing(treeOf(frame));
    EXPECT_NE(listing.find("  ICMP\n"
                           "    Type:  0 - Echo Reply             \n"
                           "    Identifier: 24930\n"   // 'a' 'b'
                           "    Seq Number: 25444\n"   // 'c' 'd'
                           "    Check Sum: 63487\n"),
              std::string::npos)
        << listing;
    // The 32 payload bytes beyond those two fields get no data node, unlike the payload of TCP and
    // UDP.
    EXPECT_EQ(listing.find("Data"), std::string::npos);
    EXPECT_EQ(listing.find("    Protocol: 1 - ICMP\n") != std::string::npos, true);
    // None of the ICMP items has a range.
    const CFrameFieldLengths lengths(frame.data(), static_cast<int>(frame.size()));
    const std::string ranges = treeListing(treeOf(frame), &lengths);
    EXPECT_NE(ranges.find("  ICMP\t-\n    Type:  0 - Echo Reply             \t-\n    Identifier: 24930\t-\n"
                          "    Seq Number: 25444\t-\n    Check Sum: 63487\t-\n"),
              std::string::npos)
        << ranges;
    // Type numbers are right-aligned to two places, so 3 follows two spaces and 200 only one. Code
    // 13 has no name of its own and takes the general one of type 3.
    EXPECT_TRUE(hasItem(treeOf(FrameBuilder::Icmp().withIcmp(3, 13).withPayload(4).build()),
                        "Type:  3 - Destination unreachable"));
    EXPECT_TRUE(hasItem(treeOf(FrameBuilder::Icmp().withIcmp(200, 0).withPayload(4).build()),
                        "Type: 200 - ?                      "));
}

TEST(BuildPacketTreeTest, ArpRequest)
{
    // The ARP message fills bytes 14 to 41, and the 18 padding bytes behind it must not become a
    // data node.
    auto frame = FrameBuilder::Arp().withPayload(18).build(); // padded to 60 bytes
    expectListing(frame,
                  "Packet Number:1\t-\n"
                  "  Ethernet Header\t0-13\n"
                  "    Dst Mac Address:00.1A.2B.3C.4D.5E\t0-5\n"
                  "    Src Mac Address:00.A0.C9.14.C8.29\t6-11\n"
                  "    Type:2054\t12-13\n"
                  "  ARP frame\t14-41\n"
                  "    Hardware Type: 1-(10Mb Ethernet)\t14-15\n"
                  "    Protocol Type: 2048-(IPv4)   \t16-17\n"
                  "    Hardware address length: 6\t18-18\n"
                  "    Protocol address length: 4\t19-19\n"
                  "    Operation: 1-(ARP Request)     \t20-21\n"
                  "    Sender Hardware Address:00.A0.C9.14.C8.29\t22-27\n"
                  "    Sender Protocol Address: 192.168.1.10\t28-31\n"
                  "    Target Hardware Address:00.00.00.00.00.00\t32-37\n"
                  "    Target Protocol Address: 10.0.0.1\t38-41\n",
                  false);
    // Address lengths other than 6 and 4 change nothing but their own items; an unknown protocol type is "-".
    frame[16] = 0x12;
    // With the byte before, this makes the protocol type 0x1234, or 4660. Its name "-" follows the
    // separator dash, hence two dashes in the expected text.
    frame[17] = 0x34;
    // The addresses are still read at fixed places. If lengths 8 and 16 were followed, the target
    // protocol address would start at 22 + 8 + 16 + 8 = 54 instead of 38.
    frame[18] = 8;
    frame[19] = 16;
    const CPacketTree tree = treeOf(frame);
    EXPECT_TRUE(hasItem(tree, "Protocol Type: 4660--"));
    EXPECT_TRUE(hasItem(tree, "Hardware address length: 8"));
    EXPECT_TRUE(hasItem(tree, "Target Protocol Address: 10.0.0.1"));
}

TEST(BuildPacketTreeTest, FramesLeftUndecoded)
{
    // An EtherType that is not decoded stops the tree after the Ethernet branch. The type is shown
    // in decimal: 0x88CC is 35020.
    EXPECT_EQ(treeListing(treeOf(FrameBuilder::Raw(0x88CC).withPayload(10).build(), 3)),
              "Packet Number:3\n"
              "  Ethernet Header\n"
              "    Dst Mac Address:00.1A.2B.3C.4D.5E\n"
              "    Src Mac Address:00.A0.C9.14.C8.29\n"
              "    Type:35020\n");
    // RARP is left undecoded as well; the five items are the root, the Ethernet node and its three
    // fields.
    EXPECT_EQ(treeOf(FrameBuilder::Raw(0x8035).withPayload(28).build()).GetCount(), 5);

    // IGMP: the whole IP branch, no transport node.
    const CPacketTree igmp = treeOf(FrameBuilder::OtherIp(2).withPayload(8).build());
    EXPECT_TRUE(hasItem(igmp, "Protocol: 2 - IGMP"));
    EXPECT_TRUE(hasItem(igmp, "No Ip Options"));
    EXPECT_EQ(igmp.m_nTransport, CPacketTree::kNone);
    EXPECT_EQ(igmp.m_nData, CPacketTree::kNone);
    // With the options line as the last item, nothing can have been added after the IP branch.
    EXPECT_EQ(igmp.GetItem(igmp.GetCount() - 1).text, "No Ip Options");
}

TEST(BuildPacketTreeTest, FieldValues)
{
    struct Case { const char* name; std::vector<BYTE> frame; const char* item; };
    // The fragment word holds three flag bits above a 13-bit offset in units of 8 bytes: 0x2000 |
    // 185 gives flags 1 and offset 185 * 8 = 1480, and 0xFFFF gives 7 and 8191 * 8 = 65528.
    // Sequence numbers and ports with the top bit set must stay unsigned. Header lengths are the
    // field times 4, and options are that minus 20, so 15 gives 60 and 40, and IHL 4 gives 16 and
    // -4.
    const Case cases[] = {
        {"DF", FrameBuilder::Tcp().withFragment(0x4000).build(), "Flags: 2h"},
        {"DF offset", FrameBuilder::Tcp().withFragment(0x4000).build(), "Offset: 0 bytes"},
        {"fragment", FrameBuilder::Udp().withFragment(0x2000 | 185).build(), "Offset: 1480 bytes"},
        {"fragment flags", FrameBuilder::Udp().withFragment(0x2000 | 185).build(), "Flags: 1h"},
        {"all flags", FrameBuilder::Udp().withFragment(0xFFFF).build(), "Flags: 7h"},
        {"max offset", FrameBuilder::Udp().withFragment(0xFFFF).build(), "Offset: 65528 bytes"},
        {"version", FrameBuilder::Udp().build(), "Version: 4"},
        {"tos", FrameBuilder::Udp().withTos(0xB8).build(), "Type of service: 184"},
        {"ttl", FrameBuilder::Udp().withTtl(255).build(), "Time to live: 255 seconds/hops"},
        {"rdp", FrameBuilder::OtherIp(27).build(), "Protocol: 27 - RDP"},
        {"unknown protocol", FrameBuilder::OtherIp(37).build(), "Protocol: 37 - ?"},
        {"high seq", FrameBuilder::Tcp().withSeqAck(0xFFFFFFFF, 0x80000000).build(), "Sequence number: 4294967295"},
        {"high ack", FrameBuilder::Tcp().withSeqAck(0xFFFFFFFF, 0x80000000).build(),
         "Acknowledgement number: 2147483648"},
        {"all tcp flags", FrameBuilder::Tcp().withTcpFlags(0xFF).build(), "Flags: 0xFF"},
        {"urg", FrameBuilder::Tcp().withTcpFlags(0xFF).build(), "URG: 1 - (Urgent pointer field sign.)"},
        {"fin", FrameBuilder::Tcp().withTcpFlags(0x01).build(), "FIN: 1 -(No more data from sender)"},
        {"ports above 32767", FrameBuilder::Tcp().withPorts(40000, 65535).build(), "Destination Port: 65535"},
        {"ihl 15", FrameBuilder::Tcp().withIpOptions(40).build(), "Ip Options: 40 bytes"},
        {"ihl 15 length", FrameBuilder::Tcp().withIpOptions(40).build(), "Header length: 60 bytes"},
        {"data offset 15", FrameBuilder::Tcp().withTcpOptions(40).build(), "Tcp Options: 40 bytes"},
        {"data offset 15 length", FrameBuilder::Tcp().withTcpOptions(40).build(), "Header Length: 60"},
        // Ethernet padding after a 40-byte packet counts as payload.
        {"padding", FrameBuilder::Tcp().withTcpFlags(0x10).withPadding(6).build(), "6 byte(s) of data"},
        // Header lengths under the minimum are shown as computed.
        {"ihl 4", FrameBuilder::Udp().withIhl(4).build(), "Ip Options: -4 bytes"},
        {"ihl 4 length", FrameBuilder::Udp().withIhl(4).build(), "Header length: 16 bytes"},
        {"data offset 0", FrameBuilder::Tcp().withDataOffset(0).build(), "Tcp Options: -20 bytes"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(hasItem(treeOf(c.frame), c.item)) << c.name << "\n" << treeListing(treeOf(c.frame));
}

TEST(BuildPacketTreeTest, DataNodeFollowsTheCapturedLength)
{
    // A UDP frame that ends with its header has no data node; one more byte gives one.
    auto udp = FrameBuilder::Udp().build();
    ASSERT_EQ(udp.size(), 42u);
    EXPECT_EQ(treeOf(udp).m_nData, CPacketTree::kNone);
    // Only the vector grows; the length fields in the headers stay as built, so the new node can
    // come only from the captured size.
    udp.push_back(0);
    const CPacketTree one = treeOf(udp);
    ASSERT_NE(one.m_nData, CPacketTree::kNone);
    EXPECT_EQ(one.GetItem(one.GetCount() - 1).text, "1 byte(s) of data");
    EXPECT_EQ(one.GetItem(one.GetCount() - 1).image, CPacketTree::kImageDataLine);
    EXPECT_EQ(one.GetItem(one.m_nData).image, CPacketTree::kImageData);

    // The UDP length field does not enter the count; the padding of a short frame does.
    const auto padded = FrameBuilder::Udp().withPayload(2).withPadding(8).build();
    // Both numbers are 10 for different reasons: 2 payload and 8 padding bytes in the data item, 8
    // header and 2 payload bytes in the UDP length.
    EXPECT_TRUE(hasItem(treeOf(padded), "10 byte(s) of data"));
    EXPECT_TRUE(hasItem(treeOf(padded), "Message length: 10"));

    // Data offset 15 with 40 bytes of options and 6 bytes after them; IHL 15 moves everything by 40.
    const auto big = FrameBuilder::Tcp().withIpOptions(40).withTcpOptions(40).withPayload(6).build();
    const CFrameFieldLengths lengths(big.data(), static_cast<int>(big.size()));
    const std::string listing = treeListing(treeOf(big), &lengths);
    EXPECT_NE(listing.find("  TCP Header\t74-93\n    Source Port: 49152\t74-75\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("    Tcp Options: 40 bytes\t94-133\n  Data\t134-139\n    6 byte(s) of data\t134-139\n"),
              std::string::npos)
        << listing;
}

TEST(BuildPacketTreeTest, EmptyFrameKeepsTheTreeAndANewFrameReplacesIt)
{
    CPacketTree tree;
    const auto tcp = FrameBuilder::Tcp().withPayload(5).build();
    // Fills the tree first, so that the refused calls below have something they could destroy.
    ASSERT_TRUE(BuildPacketTree(1, tcp.data(), static_cast<int>(tcp.size()), tree));
    const std::string before = treeListing(tree);
    EXPECT_FALSE(BuildPacketTree(2, CByteView(), tree));
    // A null pointer is refused even with a positive length, and the refusal must leave the old
    // items in place.
    EXPECT_FALSE(BuildPacketTree(2, nullptr, 10, tree));
    EXPECT_EQ(treeListing(tree), before);

    const auto arp = FrameBuilder::Arp().build();
    ASSERT_TRUE(BuildPacketTree(2, CByteView(arp), tree));
    EXPECT_EQ(treeListing(tree), treeListing(treeOf(arp, 2)));
    EXPECT_FALSE(hasItem(tree, "TCP Header"));
    // Indexes of nodes that the new frame lacks must go back to kNone; one kept from the TCP frame
    // would lead to an unrelated item or past the end.
    EXPECT_EQ(tree.m_nTransport, CPacketTree::kNone);
    EXPECT_EQ(tree.m_nFlags, CPacketTree::kNone);
    EXPECT_EQ(tree.m_nData, CPacketTree::kNone);
}
