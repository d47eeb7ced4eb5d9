// The explorer items and the display filter fields they stand for: every item that names a field gives an
// expression that selects its own packet, and a table of items says which field that is.
#include "panes/ExplorerFields.h"

#include "Conversation.h"
#include "FrameBuilder.h"
#include "decode/PacketTreeBuilder.h"
#include "filter/DisplayFilter.h"
#include "streams/StreamTree.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {
// Each item with a field, as "parent label > item text = expression".
std::map<std::string, std::string> ItemExpressions(const std::vector<BYTE>& bytes)
{
    CPacketTree tree;
    const int length = static_cast<int>(bytes.size());
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(BuildPacketTree(1, bytes.data(), length, tree));
    const CFilterFrame frame(bytes.data(), length, 1, length);
    std::map<std::string, std::string> items;
    for (int i = 0; i < tree.GetCount(); ++i) {
        const CPacketTreeItem& item = tree.GetItem(i);
        // The lookup needs the parent's label as well, since texts such as "Source address" occur
        // under both the IP and the IPv6 header. A top item has a negative parent and gets an
        // empty label.
        const CString parent = item.parent >= 0 ? tree.GetItem(item.parent).text : CString();
        // Items without a field are left out, but a field that the frame does not carry stays in
        // the map with an empty expression.
        if (const CFilterField* field = ExplorerItemField(parent, item.text))
            items[parent.str() + " > " + item.text.str()] = FieldFilterExpression(*field, frame).str();
    }
    return items;
}

// The expression of the one item whose key starts with `prefix`.
std::string At(const std::map<std::string, std::string>& items, const std::string& prefix)
{
    // In sorted order the keys that start with the prefix come first among those not less than it,
    // so if this one does not match, none does. The fallback text equals no expression and names
    // the missing prefix in the failure.
    const auto it = items.lower_bound(prefix);
    return it != items.end() && it->first.starts_with(prefix) ? it->second : "(no item " + prefix + ")";
}
}

TEST(ExplorerFieldsTest, EveryItemWithAFieldSelectsItsOwnPacket)
{
    // The variants reach fields that a plain frame lacks or leaves at zero. 0x2000 | 3 sets the
    // more-fragments bit and an offset of 3 units of 8 bytes, that is 24 bytes.
    const std::vector<std::vector<BYTE>> frames = {
        FrameBuilder::Tcp().withIpOptions(8).withTcpFlags(0x12).withPayload(3).build(),
        FrameBuilder::Udp().withFragment(0x2000 | 3).build(),
        FrameBuilder::Icmp().withIcmp(3, 1).build(),
        FrameBuilder::Arp().withArpOperation(2).build(),
        FrameBuilder::Tcp().overIpv6().build(),
        FrameBuilder::Vlan().build(),
        FrameBuilder::Icmp().overIpv6().build(),
    };
    for (const auto& bytes : frames) {
        const auto items = ItemExpressions(bytes);
        EXPECT_GE(items.size(), 2u); // the Ethernet node and its fields at least
        for (const auto& [item, expression] : items) {
            if (expression.empty())
                continue; // a field the frame does not carry
            CDisplayFilter filter;
            CFilterError error;
            ASSERT_TRUE(filter.Compile(expression, &error)) << item << ": " << error.message;
            const int length = static_cast<int>(bytes.size());
            EXPECT_TRUE(filter.Matches(bytes.data(), length, 1, length)) << item << ": " << expression;
        }
    }
}

TEST(ExplorerFieldsTest, ItemsNameTheirFieldsAndTakeTheValueFromTheFrame)
{
    // 0x12 is SYN (0x02) plus ACK (0x10), so those two flag items read 1 and the other four 0.
    const auto tcp = ItemExpressions(FrameBuilder::Tcp().withPorts(1025, 80).withTcpFlags(0x12).build());
    // The whole map is compared, so an item that gains or loses a field fails the test too. The
    // total length of 40 is 20 bytes of IP header and 20 of TCP header, without payload.
    const std::map<std::string, std::string> expected = {
        {"Packet Number:1 > Ethernet Header", "eth"},
        {"Ethernet Header > Dst Mac Address:00.1A.2B.3C.4D.5E", "eth.dst == 00:1a:2b:3c:4d:5e"},
        {"Ethernet Header > Src Mac Address:00.A0.C9.14.C8.29", "eth.src == 00:a0:c9:14:c8:29"},
        {"Ethernet Header > Type:2048", "eth.type == 2048"},
        {"Packet Number:1 > IP Header", "ip"},
        {"IP Header > Header length: 20 bytes", "ip.hdr_len == 20"},
        {"IP Header > Type of service: 0", "ip.tos == 0"},
        {"IP Header > Total Len: 40 bytes", "ip.len == 40"},
        {"IP Header > Identification: 4660", "ip.id == 4660"},
        {"IP Header > Offset: 0 bytes", "ip.frag_offset == 0"},
        {"IP Header > Time to live: 64 seconds/hops", "ip.ttl == 64"},
        {"IP Header > Protocol: 6 - TCP", "ip.proto == 6"},
        {"IP Header > Source address: [192.168.1.10]", "ip.src == 192.168.1.10"},
        {"IP Header > Destination address: [10.0.0.1]", "ip.dst == 10.0.0.1"},
        {"Packet Number:1 > TCP Header", "tcp"},
        {"TCP Header > Source Port: 1025", "tcp.srcport == 1025"},
        {"TCP Header > Destination Port: 80", "tcp.dstport == 80"},
        {"TCP Header > Sequence number: 16909060", "tcp.seq == 16909060"},
        {"TCP Header > Acknowledgement number: 168496141", "tcp.ack == 168496141"},
        {"TCP Header > Header Length: 20", "tcp.hdr_len == 20"},
        {"Flags: 0x12 > FIN: 0 -(No more data from sender)", "tcp.flags.fin == 0"},
        {"Flags: 0x12 > SYN: 1 - (Synchronize sequence number)", "tcp.flags.syn == 1"},
        {"Flags: 0x12 > RST: 0 - (Reset the connection)", "tcp.flags.rst == 0"},
        {"Flags: 0x12 > PSH: 0 - (Push function)", "tcp.flags.psh == 0"},
        {"Flags: 0x12 > ACK: 1 - (Acknowledgment field sign.)", "tcp.flags.ack == 1"},
        {"Flags: 0x12 > URG: 0 - (Urgent pointer field sign.)", "tcp.flags.urg == 0"},
        {"TCP Header > Window: 64240", "tcp.window == 64240"},
    };
    EXPECT_EQ(tcp, expected);

    const auto arp = ItemExpressions(FrameBuilder::Arp().withArpOperation(2).build());
    // Prefixes are enough from here on: the expression carries the value, so the rest of the label
    // need not be fixed.
    EXPECT_EQ(At(arp, "ARP frame > Operation: 2"), "arp.opcode == 2");
    EXPECT_EQ(At(arp, "ARP frame > Sender Protocol Address"), "arp.src.ip == 192.168.1.10");
    EXPECT_EQ(At(arp, "ARP frame > Target Hardware Address"), "arp.dst.mac == 00:1a:2b:3c:4d:5e");
    const auto udp = ItemExpressions(FrameBuilder::Udp().withPorts(53, 5353).build());
    EXPECT_EQ(At(udp, "UDP Header > Destination Port"), "udp.dstport == 5353");
    // 8 is the UDP header alone, as the frame has no payload.
    EXPECT_EQ(At(udp, "UDP Header > Message length"), "udp.length == 8");
    const auto icmp = ItemExpressions(FrameBuilder::Icmp().withIcmp(3, 1).build());
    // The " > " after the parent keeps this prefix from matching keys under "ICMPv6".
    EXPECT_EQ(At(icmp, "ICMP > Type"), "icmp.type == 3");
    const auto v6 = ItemExpressions(FrameBuilder::Icmp().overIpv6().withIcmp(1, 4).build());
    EXPECT_EQ(At(v6, "IPv6 Header > Source address"), "ipv6.src == 2001:db8::10");
    EXPECT_EQ(At(v6, "IPv6 Header > Destination address"), "ipv6.dst == 2001:db8:0:1::1");
    EXPECT_EQ(At(v6, "ICMPv6 > Code"), "icmpv6.code == 4");
}

// The items under "SEQ/ACK analysis" with the analysis beside the frames: every flag item and the round trip
// give an expression that selects exactly the frames that show the same item, and those are the right ones.
TEST(ExplorerFieldsTest, AnalysisItemsSelectExactlyTheFramesThatCarryThem)
{
    using namespace conv;
    // Positions run on across both conversations, and the sets expected below depend on the first
    // one having exactly ten frames.
    CMemoryFrameSource source;
    AddTcp(source, FastRetransmission()); // frames 0-9
    // Frames 10-17 on other ports: a full window, a zero window and a keep-alive answered by a duplicate ACK.
    AddTcp(source, {{0, S, 0, 0, "", 0},
                    {1, SA, 0, 1, "", 1000, 10},
                    {0, A, 1, 1, "", 2000},
                    {0, PA, 1, 1, "0123456789", 3000},
                    {1, A, 1, 11, "", 4000, 0},
                    {1, A, 1, 11, "", 5000, 100},
                    {0, A, 10, 1, "", 70000000},
                    {1, A, 1, 11, "", 70001000, 100}},
           1000, 5000, 49153);
    // The analysis must see all frames before it is asked about any position.
    CStreamAnalysis analysis;
    analysis.Update(source);
    // Lives outside the lambda, so bytes placed in it are still there after frameAt has returned
    // its frame. Later calls use the same buffer, so a frame should be used up before the next one
    // is fetched.
    std::vector<BYTE> scratch;
    const auto frameAt = [&](int position) {
        const auto bytes = source.GetBytes(position, scratch);
        // Positions count from 0 and frame numbers from 1; the analysis below takes the position.
        CFilterFrame frame(bytes.data(), static_cast<int>(bytes.size()), position + 1, static_cast<int>(bytes.size()));
        frame.SetStreamAnalysis(&analysis, position);
        return frame;
    };

    // Each analysis item's expression, and the frames whose tree shows an item with it.
    std::map<std::string, std::set<int>> shown;
    for (int position = 0; position < source.GetFrameCount(); ++position) {
        const auto bytes = source.GetBytes(position, scratch);
        CPacketTree tree;
        ASSERT_TRUE(BuildPacketTree(position + 1, bytes.data(), static_cast<int>(bytes.size()), tree));
        AppendStreamItems(tree, analysis, position, [](int at) { return at + 1; });
        for (int i = 0; i < tree.GetCount(); ++i) {
            const CPacketTreeItem& item = tree.GetItem(i);
            // The test for a negative parent has to come first, since the parent is then used as
            // an index.
            if (item.parent < 0 || tree.GetItem(item.parent).text != "SEQ/ACK analysis")
                continue;
            const CFilterField* field = ExplorerItemField("SEQ/ACK analysis", item.text);
            const std::string text = item.text.str();
            // Items are excluded by how their text starts, so any new kind of item under this node
            // counts as a flag and must have a field.
            const bool flagOrRtt = !text.starts_with("Relative") && !text.starts_with("Next")
                                   && !text.starts_with("This is an ACK");
            if (!flagOrRtt)
                continue;
            // ASSERT ends the test here, before a null field is dereferenced.
            ASSERT_NE(field, nullptr) << text;
            const std::string expression = FieldFilterExpression(*field, frameAt(position)).str();
            ASSERT_FALSE(expression.empty()) << text;
            shown[expression].insert(position);
        }
    }

    // In the second conversation the receiver offers a window of 10, which the 10 bytes of frame
    // 13 fill; frame 14 closes it. Frame 15 repeats acknowledgement 11 but is no duplicate, as its
    // window goes from 0 to 100. Frame 16 starts at 10, one below the next sequence number 11,
    // which makes it a keep-alive, and frame 17 repeats frame 15 unchanged.
    const std::map<std::string, std::set<int>> expected = {
        {"tcp.analysis.lost_segment", {4}},
        {"tcp.analysis.duplicate_ack", {6, 7, 17}},
        {"tcp.analysis.retransmission", {8}},
        {"tcp.analysis.fast_retransmission", {8}},
        {"tcp.analysis.window_full", {13}},
        {"tcp.analysis.zero_window", {14}},
        {"tcp.analysis.keep_alive", {16}},
        // The handshakes' ACKs, and frame 14 acknowledging frame 13 a millisecond later.
        {"tcp.analysis.ack_rtt == 0.001000000", {1, 2, 11, 12, 14}},
        {"tcp.analysis.ack_rtt == 0.000200000", {5}},
        {"tcp.analysis.ack_rtt == 0.000500000", {9}},
    };
    // Fixes which frames show each item; the loop after it checks that the filter agrees with the
    // tree.
    EXPECT_EQ(shown, expected);
    for (const auto& [expression, frames] : shown) {
        CDisplayFilter filter;
        CFilterError error;
        ASSERT_TRUE(filter.Compile(expression, &error)) << expression << ": " << error.message;
        // All frames are tried, also those that show no such item, so an expression that matches
        // too much fails as well.
        std::set<int> selected;
        for (int position = 0; position < source.GetFrameCount(); ++position)
            if (filter.Matches(frameAt(position)))
                selected.insert(position);
        EXPECT_EQ(selected, frames) << expression;
    }
}
