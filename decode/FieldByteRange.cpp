#include "decode/FieldByteRange.h"

#include "decode/FieldRows.h"
#include "decode/FrameFieldLengths.h"
#include "decode/FrameLayout.h"

#include <cctype>
#include <climits>

namespace {
struct CKeyRange {
    const char* key;
    int first; // offset from the table's base
    int last;
};

// The number after the first ':' of the top-level text: its leading digits, as atoi reads them. A number too
// large for an int is no packet number.
int packetNumber(const CString& top)
{
    const int colon = top.Find(':');
    if (colon < 0)
        return 0;
    const char* p = top.GetString() + colon + 1;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + (*p - '0');
        if (value > INT_MAX)
            return 0;
    }
    return negative ? 0 : static_cast<int>(value);
}

bool lookUp(const CKeyRange* table, int count, const CString& key, int base, int& first, int& last)
{
    for (int i = 0; i < count; ++i) {
        if (key.CompareNoCase(table[i].key) == 0) {
            first = base + table[i].first;
            last = base + table[i].last;
            return true;
        }
    }
    return false;
}

template <int N>
bool lookUp(const CKeyRange (&table)[N], const CString& key, int base, int& first, int& last)
{
    return lookUp(table, N, key, base, first, last);
}

// From the start of an extension header; the variable parts are looked up apart.
constexpr CKeyRange kExtension[] = {{"Next header", 0, 0}, {"Header length", 1, 1}};
constexpr CKeyRange kRouting[] = {{"Routing type", 2, 2}, {"Segments left", 3, 3}};
constexpr CKeyRange kFragment[] = {{"Offset", 2, 3}, {"More fragments", 3, 3}, {"Identification", 4, 7}};
// The number after `prefix` at the start of `text` (ignoring case), followed by ": "; 0 when there is none.
int ordinal(const CString& text, const char* prefix)
{
    const CString head(prefix);
    if (text.GetLength() <= head.GetLength() || text.Left(head.GetLength()).CompareNoCase(prefix) != 0)
        return 0;
    int value = 0;
    const char* p = text.GetString() + head.GetLength();
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + (*p - '0');
        if (value > 1000)
            return 0;
    }
    return *p == ':' ? value : 0;
}

// The header node named by `text` that moves with the packet's layout: a VLAN tag or an IPv6 extension
// header (given in `extension`, when asked for), as the first and last byte of the header. The kind says
// which table its items use.
enum class Moving { None, Tag, Extension };
Moving movingHeader(const CFrameLayout& layout, const CString& text, int& first, int& last,
                    const CFrameLayout::CExtensionHeader** extension = nullptr)
{
    if (const int tag = ordinal(text, "VLAN Tag "); tag > 0 && tag <= layout.VlanTagCount()) {
        first = CFrameLayout::VlanTagOffset(tag - 1);
        last = first + frame::kVlanTagLength - 1;
        return Moving::Tag;
    }
    if (const int index = ordinal(text, "Extension Header "); index > 0 && index <= layout.ExtensionHeaderCount()) {
        const CFrameLayout::CExtensionHeader& header = layout.GetExtensionHeader(index - 1);
        if (extension)
            *extension = &header;
        first = header.offset;
        last = first + header.length - 1;
        return Moving::Extension;
    }
    return Moving::None;
}

// The fields of an IPv6 extension header, from its first byte `o`.
bool extensionField(const CFrameLayout::CExtensionHeader& header, const CString& key, int& first, int& last)
{
    const int o = header.offset;
    const auto range = [&](int a, int b) { first = a; last = b; return true; };
    switch (header.type) {
    case frame::kIpv6Fragment:
        // No length byte: byte 1 is reserved.
        return key.CompareNoCase("Next header") == 0 ? range(o, o) : lookUp(kFragment, key, o, first, last);
    case frame::kIpv6Routing:
        if (key.CompareNoCase("Type-specific data") == 0)
            return range(o + 4, o + header.length - 1);
        return lookUp(kExtension, key, o, first, last) || lookUp(kRouting, key, o, first, last);
    default:
        if (key.CompareNoCase("Options") == 0)
            return range(o + 2, o + header.length - 1);
        return lookUp(kExtension, key, o, first, last);
    }
}

// `n` is the number the lengths are asked for.
bool find(const CFieldLengths& lengths, int n, const CString& parent, const CString& item, int& first, int& last)
{
    // The tags in front of the network header move it and everything after it by `s` bytes; an IPv6
    // packet's upper layer lies where its extension headers end.
    const CFrameLayout layout = lengths.GetFrameLayout(n);
    const int s = layout.NetworkOffset() - frame::kEthernetLength;
    const int hl = lengths.GetIpHeaderLength(n);
    const bool ipv6 = layout.GetNetwork() == CFrameLayout::Network::Ipv6;
    const int t = ipv6 ? layout.TransportOffset() : frame::kEthernetLength + s + hl;

    // Header items cover their header.
    const auto range = [&](int a, int b) { first = a; last = b; return true; };
    if (item.CompareNoCase("Ethernet Header") == 0)
        return range(0, 13);
    if (item.CompareNoCase("IP Header") == 0)
        return range(14 + s, 13 + s + hl);
    if (item.CompareNoCase("TCP Header") == 0)
        return range(t, t + 19); // the fixed part; the options have their own item
    if (item.CompareNoCase("UDP Header") == 0)
        return range(t, t + 7);
    if (item.CompareNoCase("ARP frame") == 0)
        return range(frame::kArpFirst + s, frame::kArpLast + s);
    if (item.CompareNoCase("Data") == 0 && lengths.GetDataByteRange(n, first, last) != 0)
        return true;
    if (ipv6 && item.CompareNoCase("IPv6 Header") == 0)
        return range(layout.NetworkOffset(), layout.NetworkOffset() + frame::kIpv6Length - 1);
    // The message runs to the end of the captured bytes.
    if (item.CompareNoCase("ICMPv6") == 0)
        return layout.GetTransport() == CFrameLayout::Transport::Icmpv6 && range(t, layout.GetCapturedLength() - 1);
    if (movingHeader(layout, item, first, last) != Moving::None)
        return true;
    first = last = 0;

    // Field items: the parent and the text before the first ':' name the field. The line under
    // "Data" has no ':' and stands for the whole payload.
    if (parent.CompareNoCase("Data") == 0)
        return lengths.GetDataByteRange(n, first, last) != 0;
    const int colon = item.Find(':');
    if (colon <= 0)
        return false;
    const CString key = item.Left(colon);
    if (parent.CompareNoCase("IP Header") == 0 && key.CompareNoCase("Ip Options") == 0) {
        const int options = lengths.GetIpOptionsLength(n);
        return options != 0 && range(frame::kIpOptions + s, frame::kIpOptions + s - 1 + options);
    }
    if (parent.CompareNoCase("TCP Header") == 0 && key.CompareNoCase("Tcp Options") == 0) {
        const int options = lengths.GetTcpOptionsLength(n);
        return options != 0 && range(t + 20, t + 19 + options);
    }
    // What a cut header holds: from its first byte to the last captured one.
    const bool cutShort = key.CompareNoCase("Header cut short") == 0;
    if (ipv6 && cutShort && parent.CompareNoCase("IPv6 Header") == 0)
        return range(layout.NetworkOffset(), layout.GetCapturedLength() - 1);
    int headerFirst = 0;
    int headerLast = 0;
    const CFrameLayout::CExtensionHeader* extension = nullptr;
    const Moving moving = movingHeader(layout, parent, headerFirst, headerLast, &extension);
    if (moving == Moving::Extension)
        return cutShort ? range(headerFirst, layout.GetCapturedLength() - 1) : extensionField(*extension, key, first, last);

    // Every other field is a row: its bytes lie at a fixed place in its layer.
    const CFieldRow* row = FindByteRow(TreeItemLabel(parent.GetString()), TreeItemLabel(key.GetString()));
    if (!row || row->length == 0)
        return false;
    int base = 0;
    switch (row->layer) {
    case FilterLayer::Frame:
    case FilterLayer::Eth: base = 0; break;
    case FilterLayer::Vlan:
        if (moving != Moving::Tag)
            return false;
        base = headerFirst;
        break;
    case FilterLayer::Arp:
    case FilterLayer::Ip: base = frame::kEthernetLength + s; break;
    case FilterLayer::Ipv6:
        if (!ipv6)
            return false;
        base = layout.NetworkOffset();
        break;
    case FilterLayer::Icmpv6:
        if (!ipv6)
            return false;
        base = t;
        break;
    case FilterLayer::Tcp:
    case FilterLayer::Udp:
    case FilterLayer::Icmp: base = t; break;
    }
    return range(base + row->first, base + row->first + row->length - 1);
}

bool checked(bool found, int& first, int& last)
{
    // A header length or option count under the minimum gives an end before the start: that is no range.
    if (!found || last < first) {
        first = last = 0;
        return false;
    }
    return true;
}
}

bool GetFieldByteRange(const CFieldLengths& lengths, const CString& top, const CString& parent, const CString& item,
                       int& first, int& last)
{
    first = last = 0;
    if (top.Find("Packet Number:") < 0)
        return false;
    const int n = packetNumber(top);
    return checked(n > 0 && find(lengths, n, parent, item, first, last), first, last);
}

bool GetFieldByteRange(CByteView frame, const CString& top, const CString& parent, const CString& item,
                       int& first, int& last)
{
    first = last = 0;
    if (top.Find("Packet Number:") < 0)
        return false;
    // The frame's own lengths answer whatever number is asked.
    return checked(find(CFrameFieldLengths(frame), 1, parent, item, first, last), first, last);
}
