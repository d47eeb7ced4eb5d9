// The field rows as a whole: every filter name compiles, every row's tree label names items the decoder
// really writes and leads back to that row alone, and every item's bytes lie inside its frame, an address's
// bytes being the value the filter reads.
#include "Conversation.h"
#include "FrameBuilder.h"
#include "decode/FieldByteRange.h"
#include "decode/FrameFieldLengths.h"
#include "decode/PacketTreeBuilder.h"
#include "filter/DisplayFilter.h"
#include "panes/ExplorerFields.h"
#include "streams/StreamAnalysis.h"
#include "streams/StreamFieldRows.h"
#include "streams/StreamTree.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {
std::vector<const CFieldRow*> AllRows()
{
    std::vector<const CFieldRow*> rows;
    for (const auto table : {GetLinkRows(), GetNetworkRows(), GetTransportRows(), GetStreamFieldRows()})
        for (const CFieldRow& row : table)
            rows.push_back(&row);
    return rows;
}

std::string Key(const CFieldRow& row)
{
    return std::string(row.treeParent ? row.treeParent : "-") + " > " + (row.treeLabel ? row.treeLabel : "-");
}

// A label as an item would carry it: "VLAN Tag *" stands for "VLAN Tag 1".
std::string Concrete(const char* label)
{
    std::string text = label;
    if (!text.empty() && text.back() == '*')
        text.back() = '1';
    return text;
}
}

TEST(FieldRowsTest, EveryNameCompilesAndEveryLabelLeadsBackToItsRow)
{
    std::set<std::string> names;
    for (const CFieldRow* row : AllRows()) {
        if (row->name) {
            CDisplayFilter filter;
            CFilterError error;
            EXPECT_TRUE(filter.Compile(row->name, &error)) << row->name << ": " << error.message;
            EXPECT_TRUE(names.insert(row->name).second) << "two rows named " << row->name;
            EXPECT_EQ(filter.ReadsStreamAnalysis(), IsStreamField(*row)) << row->name;
        }
        if (!row->treeParent)
            continue;
        ASSERT_NE(row->treeLabel, nullptr) << (row->name ? row->name : "") << " has a parent but no label";
        const std::string parent = Concrete(row->treeParent);
        const std::string item = Concrete(row->treeLabel) + ": 1";
        if (row->name) {
            const CFilterField* field = ExplorerItemField(parent, item);
            ASSERT_NE(field, nullptr) << Key(*row);
            EXPECT_STREQ(field->name, row->name) << Key(*row);
        } else {
            // An item the filter does not read stands for no field, and its bytes come from its own row.
            EXPECT_EQ(ExplorerItemField(parent, item), nullptr) << Key(*row);
            EXPECT_EQ(FindByteRow(parent, Concrete(row->treeLabel)), row) << Key(*row);
        }
    }
}

TEST(FieldRowsTest, EveryItemOfARealTreeHasItsRowsBytesInsideTheFrame)
{
    using namespace conv;
    std::vector<std::vector<BYTE>> frames = {
        FrameBuilder::Tcp().withIpOptions(8).withTcpOptions(4).withPayload(3).build(),
        FrameBuilder::Udp().build(),
        FrameBuilder::Icmp().withIcmp(8, 0).withPayload(4).build(),
        FrameBuilder::Arp().build(),
        FrameBuilder::Tcp().overIpv6().withTag(0x88A8, 7).withTag(0x8100, 100).build(),
    };
    for (const BYTE type : {2, 4, 128, 135})
        frames.push_back(FrameBuilder::Icmp().overIpv6().withIcmp(type, 0).withPayload(20).build());
    CMemoryFrameSource conversation;
    AddTcp(conversation, FastRetransmission());
    conversation.Add(FrameBuilder::Udp().build());
    CStreamAnalysis analysis;
    analysis.Update(conversation);
    const int streamFrames = conversation.GetFrameCount();
    std::vector<BYTE> scratch;
    for (int i = 0; i < streamFrames; ++i) {
        const auto bytes = conversation.GetBytes(i, scratch);
        frames.emplace_back(bytes.begin(), bytes.end());
    }
    const int firstStreamFrame = static_cast<int>(frames.size()) - streamFrames;

    std::set<std::string> seen; // the rows met, by tree label
    for (int f = 0; f < static_cast<int>(frames.size()); ++f) {
        const std::vector<BYTE>& bytes = frames[static_cast<std::size_t>(f)];
        const int length = static_cast<int>(bytes.size());
        CPacketTree tree;
        ASSERT_TRUE(BuildPacketTree(1, bytes.data(), length, tree));
        CFilterFrame frame(bytes.data(), length, 1, length);
        if (f >= firstStreamFrame) {
            AppendStreamItems(tree, analysis, f - firstStreamFrame, [](int at) { return at + 1; });
            frame.SetStreamAnalysis(&analysis, f - firstStreamFrame);
        }
        const CFrameFieldLengths lengths(bytes.data(), length);
        for (int i = 0; i < tree.GetCount(); ++i) {
            const CPacketTreeItem& item = tree.GetItem(i);
            if (item.parent < 0)
                continue;
            const CString& parent = tree.GetItem(item.parent).text;
            const std::string_view parentLabel = TreeItemLabel(parent.GetString());
            const CFieldRow* row = ExplorerItemField(parent.GetString(), item.text.GetString());
            if (!row)
                row = FindByteRow(parentLabel, TreeItemLabel(item.text.GetString()));
            if (!row)
                continue;
            seen.insert(Key(*row));
            if (row->kind == FilterValueKind::Protocol)
                continue; // a header node: its bytes are its header's
            int first = 0, last = 0;
            const bool ranged = GetFieldByteRange(lengths, "Packet Number:1", parent, item.text, first, last);
            EXPECT_EQ(ranged, row->length > 0) << item.text.str();
            if (!ranged)
                continue;
            EXPECT_GE(first, 0) << item.text.str();
            EXPECT_LT(last, length) << item.text.str();
            EXPECT_EQ(last - first + 1, row->length) << item.text.str();
            // An address's bytes are the ones the filter compares.
            if (!row->name || (row->kind != FilterValueKind::Mac && row->kind != FilterValueKind::Ipv4
                               && row->kind != FilterValueKind::Ipv6))
                continue;
            const auto value = ReadFieldValue(*row, frame);
            ASSERT_TRUE(value) << item.text.str();
            if (row->kind == FilterValueKind::Ipv6) {
                EXPECT_EQ(static_cast<int>(*value), first) << item.text.str();
                continue;
            }
            std::uint64_t read = 0;
            for (int at = first; at <= last; ++at)
                read = read << 8 | bytes[static_cast<std::size_t>(at)];
            EXPECT_EQ(read, *value) << item.text.str();
        }
    }
    // Every row with a tree item met its item; the analysis flags' labels are the expert kinds' texts, which
    // the first test follows back.
    for (const CFieldRow* row : AllRows()) {
        if (!row->treeParent || row->kind == FilterValueKind::Flag)
            continue;
        EXPECT_TRUE(seen.count(Key(*row))) << Key(*row) << " names no item the decoder writes";
    }
}
