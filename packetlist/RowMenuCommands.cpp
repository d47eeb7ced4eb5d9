/*
 * Builds the packet list row's context menu and carries out its conversation filter and copy
 * commands. No row or record is remembered: every handler and enable test asks the host for the
 * selection again, so each works on the row selected when it runs. For a conversation, the
 * record's bytes are read as filter fields, the two ends are made into an expression, and that
 * expression is compiled as a test before it is offered. Follow and Colorize items are only routed
 * through the frame, to be served by other controllers.
 */
#include "packetlist/RowMenuCommands.h"

#include "app/PacketObj.h"
#include "decode/TextBuilder.h"
#include "filter/DisplayFilter.h"
#include "packetlist/PacketListHost.h"
#include "packetlist/PacketListModel.h"
#include "panes/CommandMenu.h"
#include "panes/ExplorerFields.h"
#include "panes/HexCtrl.h"
#include "res/analyser/resource.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>

#include <optional>
#include <utility>
#include <vector>

namespace {
// The conversation levels in the order of their command ids.
constexpr ConversationLevel kLevels[] = {ConversationLevel::Ethernet, ConversationLevel::Ipv4, ConversationLevel::Ipv6,
                                         ConversationLevel::Tcp, ConversationLevel::Udp};
// Runs parallel to kLevels, and both are indexed by the distance from ID_CONTEXT_CONVERSATION_ETH:
// an id two above it means IPv6 in each. The ids must stay consecutive and in this order.
constexpr const char* kLevelNames[] = {"Ethernet", "IPv4", "IPv6", "TCP", "UDP"};

// The bytes a hex dump of the row copies: as many per line as a conventional dump.
constexpr int kCopyBytesPerLine = 16;

// A field's value as the filter reads it on this frame, written back as text; empty when it is absent.
CString FieldText(const CFilterFrame& frame, const char* name)
{
    const CFilterField* field = FindFilterField(name);
    // A name the filter does not know gives the same empty text as a field absent from the frame,
    // so FrameEnds has one case to test.
    return field ? ReadFieldText(*field, frame) : CString();
}

// The frame's two ends at `level`, sender first; none when the frame does not carry that layer whole.
std::optional<std::pair<CConversationEnd, CConversationEnd>> FrameEnds(const CFilterFrame& frame, ConversationLevel level)
{
    CConversationEnd a, b;
    switch (level) {
    case ConversationLevel::Ethernet:
        a.address = FieldText(frame, "eth.src");
        b.address = FieldText(frame, "eth.dst");
        break;
    case ConversationLevel::Ipv4:
        a.address = FieldText(frame, "ip.src");
        b.address = FieldText(frame, "ip.dst");
        break;
    case ConversationLevel::Ipv6:
        a.address = FieldText(frame, "ipv6.src");
        b.address = FieldText(frame, "ipv6.dst");
        break;
    case ConversationLevel::Tcp:
    case ConversationLevel::Udp: {
        const bool tcp = level == ConversationLevel::Tcp;
        const CString srcPort = FieldText(frame, tcp ? "tcp.srcport" : "udp.srcport");
        const CString dstPort = FieldText(frame, tcp ? "tcp.dstport" : "udp.dstport");
        // This has to come before the conversions, because std::stoi throws on an empty string.
        if (srcPort.IsEmpty() || dstPort.IsEmpty())
            return std::nullopt;
        a.port = std::stoi(srcPort.str());
        b.port = std::stoi(dstPort.str());
        // The ports alone do not identify a conversation, so the addresses come from the network
        // layer beneath. Anything but IPv4 is tried as IPv6, and if those fields are absent too
        // the check below returns none.
        const bool v4 = frame.Layout().GetNetwork() == CFrameLayout::Network::Ipv4;
        a.address = v4 ? FieldText(frame, "ip.src") : FieldText(frame, "ipv6.src");
        b.address = v4 ? FieldText(frame, "ip.dst") : FieldText(frame, "ipv6.dst");
        break;
    }
    }
    // One missing end is enough to refuse, since an expression needs both.
    if (a.address.IsEmpty() || b.address.IsEmpty())
        return std::nullopt;
    return std::make_pair(a, b);
}
}

CRowMenuCommands::CRowMenuCommands(IRowMenuHost* host) : m_host(host)
{
    OnCommandRange(ID_CONTEXT_CONVERSATION_ETH, ID_CONTEXT_CONVERSATION_UDP, [this](UINT id) {
        // The expression is worked out at the click, not kept from when the menu was built.
        m_host->GetFrame().SetFilterText(GetRowConversationFilter(kLevels[id - ID_CONTEXT_CONVERSATION_ETH]), true);
    });
    OnUpdateCommandRange(ID_CONTEXT_CONVERSATION_ETH, ID_CONTEXT_CONVERSATION_UDP, [this](CCmdUI* ui) {
        // The test builds and compiles the same expression the command would use, so an item is
        // enabled only if there is something to apply.
        ui->Enable(!GetRowConversationFilter(kLevels[ui->m_nID - ID_CONTEXT_CONVERSATION_ETH]).IsEmpty());
    });
    // The lambda captures nothing, so the handlers can hold copies of it after the constructor
    // returns. The text is taken as being in the local 8-bit encoding.
    const auto copy = [](const CString& text) { QApplication::clipboard()->setText(QString::fromLocal8Bit(text.GetString())); };
    OnCommand(ID_CONTEXT_COPY_SUMMARY, [this, copy] { copy(GetRowSummaryText()); });
    OnUpdateCommand(ID_CONTEXT_COPY_SUMMARY, [this](CCmdUI* ui) { ui->Enable(m_host->GetSelectedRow() >= 0); });
    OnCommand(ID_CONTEXT_COPY_HEX_DUMP, [this, copy] { copy(GetRowHexDump()); });
    OnUpdateCommand(ID_CONTEXT_COPY_HEX_DUMP, [this](CCmdUI* ui) { ui->Enable(!GetRowHexDump().IsEmpty()); });
}

const CPacketObj* CRowMenuCommands::GetSelectedRecord() const
{
    const int row = m_host->GetSelectedRow();
    // Row -1 must not reach the model, so it becomes null here and callers test only the pointer.
    return row >= 0 ? m_host->GetRows().GetRecordAt(row) : nullptr;
}

CString CRowMenuCommands::GetRowConversationFilter(ConversationLevel level) const
{
    const CPacketObj* record = GetSelectedRecord();
    if (!record)
        return {};
    const CByteView bytes = record->GetBytes();
    const int length = static_cast<int>(bytes.size());
    const auto ends = FrameEnds(CFilterFrame(bytes.data(), length, record->GetId(), record->GetLength()), level);
    if (!ends)
        return {};
    const CString expression = ConversationFilter(level, ends->first, ends->second);
    // An expression over fields the filter does not know (yet) is never offered.
    CDisplayFilter filter;
    // The compiled filter is thrown away; only its success matters.
    return !expression.IsEmpty() && filter.Compile(expression.str()) ? expression : CString();
}

CString CRowMenuCommands::GetRowSummaryText() const
{
    const int row = m_host->GetSelectedRow();
    if (row < 0)
        return {};
    const CPacketListModel& rows = m_host->GetRows();
    CString text;
    for (int column = 0; column < rows.columnCount(); ++column) {
        // Tabs go between cells only: three cells a, b and c give two tabs and none at the end.
        if (column)
            text += '\t';
        text += rows.GetItemText(row, column);
    }
    return text;
}

CString CRowMenuCommands::GetRowHexDump() const
{
    const CPacketObj* record = GetSelectedRecord();
    if (!record || record->GetBytes().empty())
        return {};
    const CByteView bytes = record->GetBytes();
    return CString(CHexCtrl::FormatDump(bytes.data(), static_cast<int>(bytes.size()), kCopyBytesPerLine));
}

QMenu* CRowMenuCommands::CreateRowMenu(QWidget* parent)
{
    CPacketListHost& frame = m_host->GetFrame();
    // Both functions refer to the frame, and the send function is copied into each item, so the
    // frame must outlive the menu.
    const CCommandRouting routing{[&frame](UINT id) { return frame.IsCommandEnabled(id); },
                                  [&frame](UINT id) { frame.SendCommand(id); }};
    auto* menu = new QMenu(parent);

    // Follow goes to whoever serves the Analyze commands, for a packet of that transport only.
    std::optional<CFrameLayout::Transport> transport;
    // Without a selected record the transport stays empty. An empty optional equals neither Tcp
    // nor Udp, so both Follow items are then greyed.
    if (const CPacketObj* record = GetSelectedRecord()) {
        const CByteView bytes = record->GetBytes();
        transport = CFrameLayout(CFrameReader(bytes.data(), static_cast<int>(bytes.size()))).GetTransport();
    }
    QMenu* follow = menu->addMenu(QStringLiteral("Follow"));
    AddCommandItem(follow, QStringLiteral("TCP Stream"), ID_ANALYZE_FOLLOW_TCP, routing,
                   transport == CFrameLayout::Transport::Tcp);
    AddCommandItem(follow, QStringLiteral("UDP Stream"), ID_ANALYZE_FOLLOW_UDP, routing,
                   transport == CFrameLayout::Transport::Udp);
    // Run once the items are in, because it looks at their enabled states.
    EnableSubmenuByItems(follow);

    QMenu* conversation = menu->addMenu(QStringLiteral("Conversation Filter"));
    for (UINT id = ID_CONTEXT_CONVERSATION_ETH; id <= ID_CONTEXT_CONVERSATION_UDP; ++id)
        AddCommandItem(conversation, QString::fromLatin1(kLevelNames[id - ID_CONTEXT_CONVERSATION_ETH]), id, routing);
    EnableSubmenuByItems(conversation);

    // Served by the list's colouring.
    QMenu* colorize = menu->addMenu(QStringLiteral("Colorize Conversation"));
    // There is a single IP entry here against two in the conversation submenu, so kLevelNames
    // cannot serve these ids.
    constexpr const char* kColorizeNames[] = {"Ethernet", "IP", "TCP", "UDP"};
    for (UINT id = ID_CONTEXT_COLORIZE_ETH; id <= ID_CONTEXT_COLORIZE_UDP; ++id)
        AddCommandItem(colorize, QString::fromLatin1(kColorizeNames[id - ID_CONTEXT_COLORIZE_ETH]), id, routing);
    EnableSubmenuByItems(colorize);

    menu->addSeparator();
    QMenu* copy = menu->addMenu(QStringLiteral("Copy"));
    AddCommandItem(copy, QStringLiteral("Summary as Text"), ID_CONTEXT_COPY_SUMMARY, routing);
    AddCommandItem(copy, QStringLiteral("Bytes as Hex Dump"), ID_CONTEXT_COPY_HEX_DUMP, routing);
    EnableSubmenuByItems(copy);
    return menu;
}
