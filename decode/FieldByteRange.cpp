#include "decode/FieldByteRange.h"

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

constexpr CKeyRange kEthernet[] = {
    {"Dst Mac Address", 0, 5}, {"Src Mac Address", 6, 11}, {"Type", 12, 13},
};
constexpr CKeyRange kIp[] = {
    {"Version", 14, 14}, {"Header length", 14, 14}, {"Type of service", 15, 15}, {"Total Len", 16, 17},
    {"Identification", 18, 19}, {"Flags", 20, 21}, {"Offset", 20, 21}, {"Time to live", 22, 22},
    {"Protocol", 23, 23}, {"Header checksum", 24, 25}, {"Source address", 26, 29},
    {"Destination address", 30, 33},
};
// From T.
constexpr CKeyRange kTcp[] = {
    {"Source port", 0, 1}, {"Destination port", 2, 3}, {"Sequence number", 4, 7},
    {"Acknowledgement number", 8, 11}, {"Header Length", 12, 12}, {"Flags", 13, 13}, {"Window", 14, 15},
    {"Checksum", 16, 17}, {"Urgent point", 18, 19},
};
constexpr CKeyRange kUdp[] = {
    {"Source port", 0, 1}, {"Destination port", 2, 3}, {"Message length", 4, 5}, {"Checksum", 6, 7},
};
constexpr CKeyRange kArp[] = {
    {"Hardware type", 14, 15}, {"Protocol type", 16, 17}, {"Hardware address length", 18, 18},
    {"Protocol address length", 19, 19}, {"Operation", 20, 21}, {"Sender hardware address", 22, 27},
    {"Sender protocol address", 28, 31}, {"Target hardware address", 32, 37},
    {"Target protocol address", 38, 41},
};

// `n` is the number the lengths are asked for.
bool find(const CFieldLengths& lengths, int n, const CString& parent, const CString& item, int& first, int& last)
{
    const int hl = lengths.GetIpHeaderLength(n);
    const int t = frame::kEthernetLength + hl;

    // Header items cover their header.
    const auto range = [&](int a, int b) { first = a; last = b; return true; };
    if (item.CompareNoCase("Ethernet Header") == 0)
        return range(0, 13);
    if (item.CompareNoCase("IP Header") == 0)
        return range(14, 13 + hl);
    if (item.CompareNoCase("TCP Header") == 0)
        return range(t, t + 19); // the fixed part; the options have their own item
    if (item.CompareNoCase("UDP Header") == 0)
        return range(t, t + 7);
    if (item.CompareNoCase("ARP frame") == 0)
        return range(frame::kArpFirst, frame::kArpLast);
    if (item.CompareNoCase("Data") == 0 && lengths.GetDataByteRange(n, first, last) != 0)
        return true;

    // Field items: the parent names the table, the text before the first ':' the field. The line under
    // "Data" has no ':' and stands for the whole payload.
    if (parent.CompareNoCase("Data") == 0)
        return lengths.GetDataByteRange(n, first, last) != 0;
    const int colon = item.Find(':');
    if (colon <= 0)
        return false;
    const CString key = item.Left(colon);
    if (parent.CompareNoCase("Ethernet Header") == 0)
        return lookUp(kEthernet, key, 0, first, last);
    if (parent.CompareNoCase("IP Header") == 0) {
        if (key.CompareNoCase("Ip Options") == 0) {
            const int options = lengths.GetIpOptionsLength(n);
            return options != 0 && range(frame::kIpOptions, frame::kIpOptions - 1 + options);
        }
        return lookUp(kIp, key, 0, first, last);
    }
    if (parent.CompareNoCase("TCP Header") == 0) {
        if (key.CompareNoCase("Tcp Options") == 0) {
            const int options = lengths.GetTcpOptionsLength(n);
            return options != 0 && range(t + 20, t + 19 + options);
        }
        return lookUp(kTcp, key, t, first, last);
    }
    if (parent.CompareNoCase("UDP Header") == 0)
        return lookUp(kUdp, key, t, first, last);
    if (parent.CompareNoCase("ARP frame") == 0)
        return lookUp(kArp, key, 0, first, last);
    return false;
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

bool GetFieldByteRange(const CWordArray& frame, const CString& top, const CString& parent, const CString& item,
                       int& first, int& last)
{
    first = last = 0;
    if (top.Find("Packet Number:") < 0)
        return false;
    // The frame's own lengths answer whatever number is asked.
    return checked(find(CStoredFrameLengths(frame), 1, parent, item, first, last), first, last);
}
