// Feeds arbitrary frames to every reader of frame bytes: the explorer tree, the list row texts, the capture
// filters and the field byte ranges (for every tree item, and for a label made of fuzzed bytes). Tagged
// frames and IPv6 extension chains are held to the same rules: a tagged frame's row names its tags, each
// header node has a captured first byte, at most one header says it is cut short, and the IPv6 address text
// agrees with the C library's.
//
// Input: two bytes of filter switches, one byte k, k bytes of label text, then the frame.
#include "app/PacterraDoc.h"
#include "decode/CaptureFilter.h"
#include "decode/FieldByteRange.h"
#include "decode/FrameFieldLengths.h"
#include "decode/PacketTreeBuilder.h"
#include "decode/RowTexts.h"
#include "decode/TextBuilder.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const unsigned switches = data[0] | data[1] << 8;
    const std::size_t labelLength = std::min<std::size_t>(data[2], size - 3);
    const CString label(reinterpret_cast<const char*>(data + 3), static_cast<int>(labelLength));
    // A heap copy of exactly the frame's bytes, so that any read past them is caught.
    const std::vector<BYTE> frame(data + 3 + labelLength, data + size);
    const int n = static_cast<int>(frame.size());

    CCaptureFilter filter;
    int bit = 0;
    for (const CCaptureSwitch& sw : GetCaptureSwitches())
        filter.*sw.member = (switches >> bit++ & 1) != 0;
    filter.IsProtocolFiltered(frame.data(), n);
    if (filter.IsPortFiltered(frame.data(), n) == false && filter.IsPortFilterOn())
        check(n >= 38);

    const CRowTexts row = CRowTexts::FromBytes(frame.data(), n);

    // The tag EtherTypes make a tagged row, whatever follows them.
    if (n >= 14 && ((frame[12] == 0x81 && frame[13] == 0x00) || (frame[12] == 0x88 && frame[13] == 0xA8)))
        check(row.GetColumn(5).str().rfind("VLAN", 0) == 0);
    // The list sizes its columns by the long texts a row may show: it must foresee every one it shows.
    const unsigned longTexts = CRowTexts::LongTextsOf(frame.data(), n);
    check(((longTexts & CRowTexts::kTaggedType) != 0) == (row.GetColumn(5).str().rfind("VLAN", 0) == 0));
    if (row.GetColumn(6).str().find(':') != std::string::npos || row.GetColumn(7).str().find(':') != std::string::npos)
        check((longTexts & CRowTexts::kIpv6Addresses) != 0);
    // RFC 5952 text, as the C library writes it apart from its embedded IPv4 forms.
    if (n >= 16 && !std::all_of(frame.begin(), frame.begin() + 10, [](BYTE b) { return b == 0; })) {
        char expected[INET6_ADDRSTRLEN];
        check(inet_ntop(AF_INET6, frame.data(), expected, sizeof expected) != nullptr);
        check(CTextBuilder().Ipv6(frame.data()).Take().str() == expected);
    }

    CPacketTree tree;
    check(BuildPacketTree(1, CByteView(frame), tree) == (n > 0));
    if (n == 0)
        return 0;

    CPacterraDoc doc;
    doc.AddPacket(1, frame.data(), n, "00:00:00,000 ");
    const CFrameFieldLengths lengths(frame.data(), n);
    const CString& top = tree.GetItem(tree.m_nRoot).text;
    int cutShort = 0;
    for (int i = 0; i < tree.GetCount(); ++i) {
        if (std::strncmp(tree.GetItem(i).text.GetString(), "Header cut short: ", 18) == 0)
            ++cutShort;
        // Every header node starts within the captured bytes.
        if (tree.GetItem(i).parent == tree.m_nRoot) {
            int first = 0;
            int last = 0;
            if (GetFieldByteRange(lengths, top, top, tree.GetItem(i).text, first, last))
                check(first < n);
        }
    }
    check(cutShort <= 1);
    for (int i = 0; i < tree.GetCount(); ++i) {
        const CPacketTreeItem& item = tree.GetItem(i);
        check(item.parent < i);
        if (item.parent == CPacketTree::kNone)
            continue;
        const CString& parent = tree.GetItem(item.parent).text;
        int first = 0;
        int last = 0;
        const bool found = doc.GetFieldByteRange(top, parent, item.text, first, last);
        int first2 = 0;
        int last2 = 0;
        check(GetFieldByteRange(lengths, top, parent, item.text, first2, last2) == found);
        check(first == first2 && last == last2);
        check(found ? 0 <= first && first <= last : first == 0 && last == 0);
        // A field item is shown only when its bytes are all captured.
        if (found && tree.GetDepth(i) >= 2)
            check(last < n);
        // Any label under any parent: a range, if one, is in order.
        if (GetFieldByteRange(lengths, top, parent, label, first, last))
            check(0 <= first && first <= last);
        if (GetFieldByteRange(lengths, label, parent, item.text, first, last))
            check(0 <= first && first <= last);
    }
    return 0;
}
