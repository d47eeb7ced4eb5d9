#include "panes/ExplorerFields.h"

#include "streams/ExpertInfo.h"

#include <cstdio>

namespace {
// An item's label: its text up to the first ':' (the value follows), without the blanks around it.
std::string_view Label(std::string_view text)
{
    text = text.substr(0, text.find(':'));
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

struct ItemField {
    const char* parent; // the parent's label; "" for a node under the packet's top item
    const char* item;   // the item's label; a trailing '*' matches any rest ("VLAN Tag 2")
    const char* field;
};

// Items with no entry (checksums, option lengths, the version) stand for no field. Names of fields the table
// does not hold yet are looked up all the same and stay inert until it does.
const ItemField kItemFields[] = {
    {"", "Ethernet Header", "eth"},
    {"Ethernet Header", "Dst Mac Address", "eth.dst"},
    {"Ethernet Header", "Src Mac Address", "eth.src"},
    {"Ethernet Header", "Type", "eth.type"},
    {"", "VLAN Tag *", "vlan"},
    {"VLAN Tag *", "VLAN ID", "vlan.id"},
    {"", "ARP frame", "arp"},
    {"ARP frame", "Operation", "arp.opcode"},
    {"ARP frame", "Sender Hardware Address", "arp.src.mac"},
    {"ARP frame", "Sender Protocol Address", "arp.src.ip"},
    {"ARP frame", "Target Hardware Address", "arp.dst.mac"},
    {"ARP frame", "Target Protocol Address", "arp.dst.ip"},
    {"", "IP Header", "ip"},
    {"IP Header", "Header length", "ip.hdr_len"},
    {"IP Header", "Type of service", "ip.tos"},
    {"IP Header", "Total Len", "ip.len"},
    {"IP Header", "Identification", "ip.id"},
    {"IP Header", "Offset", "ip.frag_offset"},
    {"IP Header", "Time to live", "ip.ttl"},
    {"IP Header", "Protocol", "ip.proto"},
    {"IP Header", "Source address", "ip.src"},
    {"IP Header", "Destination address", "ip.dst"},
    {"", "IPv6 Header", "ipv6"},
    {"IPv6 Header", "Next header", "ipv6.nxt"},
    {"IPv6 Header", "Hop limit", "ipv6.hlim"},
    {"IPv6 Header", "Source address", "ipv6.src"},
    {"IPv6 Header", "Destination address", "ipv6.dst"},
    {"", "TCP Header", "tcp"},
    {"TCP Header", "Source Port", "tcp.srcport"},
    {"TCP Header", "Destination Port", "tcp.dstport"},
    {"TCP Header", "Sequence number", "tcp.seq"},
    {"TCP Header", "Acknowledgement number", "tcp.ack"},
    {"TCP Header", "Header Length", "tcp.hdr_len"},
    {"TCP Header", "Window", "tcp.window"},
    {"Flags", "FIN", "tcp.flags.fin"},
    {"Flags", "SYN", "tcp.flags.syn"},
    {"Flags", "RST", "tcp.flags.rst"},
    {"Flags", "PSH", "tcp.flags.psh"},
    {"Flags", "ACK", "tcp.flags.ack"},
    {"Flags", "URG", "tcp.flags.urg"},
    {"", "UDP Header", "udp"},
    {"UDP Header", "Source Port", "udp.srcport"},
    {"UDP Header", "Destination Port", "udp.dstport"},
    {"UDP Header", "Message length", "udp.length"},
    {"TCP Header", "Stream index", "tcp.stream"},
    {"SEQ/ACK analysis", "Relative sequence number", "tcp.seq_rel"},
    {"SEQ/ACK analysis", "Relative acknowledgement number", "tcp.ack_rel"},
    {"SEQ/ACK analysis", "Round-trip time of the ACK", "tcp.analysis.ack_rtt"},
    {"UDP Header", "Stream index", "udp.stream"},
    {"", "ICMP", "icmp"},
    {"ICMP", "Type", "icmp.type"},
    {"", "ICMPv6", "icmpv6"},
    {"ICMPv6", "Type", "icmpv6.type"},
};

bool LabelMatches(std::string_view pattern, std::string_view label)
{
    if (!pattern.empty() && pattern.back() == '*')
        return label.substr(0, pattern.size() - 1) == pattern.substr(0, pattern.size() - 1);
    return pattern == label;
}
}

const CFilterField* ExplorerItemField(std::string_view parentText, std::string_view itemText)
{
    // The protocol nodes hang under the packet's top item ("Packet Number:7"), whose own label says nothing.
    std::string_view parent = Label(parentText);
    if (parent == "Packet Number")
        parent = "";
    const std::string_view item = Label(itemText);
    for (const ItemField& entry : kItemFields)
        if (LabelMatches(entry.parent, parent) && LabelMatches(entry.item, item))
            return FindFilterField(entry.field);
    // The analysis' flag items are named by the expert kinds, some with more after the name ("Duplicate ACK
    // #2 of frame 5").
    if (parent == "SEQ/ACK analysis")
        for (const CExpertKind& kind : GetExpertKinds()) {
            const std::string_view name = kind.text;
            if (item == name || (item.starts_with(name) && item.substr(name.size()).starts_with(' ')))
                return FindFilterField(kind.field);
        }
    return nullptr;
}

std::optional<std::uint64_t> ReadFieldValue(const CFilterField& field, const CFilterFrame& frame)
{
    const auto base = frame.FindLayer(field.layer);
    return base ? field.read(frame, *base) : std::nullopt;
}

CString FieldValueText(const CFilterField& field, std::uint64_t value)
{
    CString text;
    switch (field.kind) {
    case FilterValueKind::Number:
        text.Format("%llu", static_cast<unsigned long long>(value));
        break;
    case FilterValueKind::Ipv4:
        text.Format("%u.%u.%u.%u", static_cast<unsigned>(value >> 24 & 0xFF), static_cast<unsigned>(value >> 16 & 0xFF),
                    static_cast<unsigned>(value >> 8 & 0xFF), static_cast<unsigned>(value & 0xFF));
        break;
    case FilterValueKind::Mac:
        for (int shift = 40; shift >= 0; shift -= 8)
            text.AppendFormat(shift == 40 ? "%02x" : ":%02x", static_cast<unsigned>(value >> shift & 0xFF));
        break;
    case FilterValueKind::Seconds: // held in nanoseconds
        text.Format("%llu.%09llu", static_cast<unsigned long long>(value / 1'000'000'000),
                    static_cast<unsigned long long>(value % 1'000'000'000));
        break;
    default:
        break;
    }
    return text;
}

CString FieldFilterExpression(const CFilterField& field, const CFilterFrame& frame)
{
    if (field.kind == FilterValueKind::Protocol)
        return frame.FindLayer(field.layer) ? CString(field.name) : CString();
    // A flag has no value: its name alone selects the frames that carry it.
    if (field.kind == FilterValueKind::Flag)
        return ReadFieldValue(field, frame) ? CString(field.name) : CString();
    const auto value = ReadFieldValue(field, frame);
    const CString text = value ? FieldValueText(field, *value) : CString();
    return text.IsEmpty() ? CString() : CString(field.name) + " == " + text;
}
