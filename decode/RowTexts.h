#pragma once
// CRowTexts: the texts of columns 3 to 7 of a packet list row, read from the frame at fixed offsets (the IPv4
// header taken to be 20 bytes; an IPv6 packet's ports where its extension headers end). A tagged frame shows
// its inner frame. Live rows and rows rebuilt from the document both come from here, so they never differ. A
// column whose bytes were not captured stays empty.
#include "framework/ByteView.h"
#include "framework/String.h"
#include "framework/Types.h"

class CFrameLayout;
class CFrameReader;

class CRowTexts {
public:
    // Column 3 ("MAC Source"): bytes 6 to 11.
    CString m_strMacSource;
    // Column 4 ("MAC Dest"): bytes 0 to 5.
    CString m_strMacDest;
    // Column 5 ("Type"): the EtherType text, with "-ICMP", "-TCP" or "-UDP" after "IPv4" and "-TCP", "-UDP"
    // or "-ICMPv6" after "IPv6"; "VLAN-" and the inner frame's type for a tagged frame.
    CString m_strType;
    // Columns 6 and 7 ("IP Source/Port", "IP Dest/Port"): address/port, IPv4 and IPv6 only; port 0 unless TCP
    // or UDP.
    CString m_strIpSource;
    CString m_strIpDest;

    // The text of list column 3 to 7; empty for any other column.
    const CString& GetColumn(int column) const;

    static CRowTexts FromBytes(const BYTE* bytes, int length);
    static CRowTexts FromBytes(CByteView bytes) { return FromBytes(bytes.data(), static_cast<int>(bytes.size())); }

    // The longer texts a frame's row may show: a Type after "VLAN-" (kTaggedType), IPv6 addresses in the
    // address columns (kIpv6Addresses). Read from the EtherTypes alone, so that a list of any length can size
    // its columns without building a text.
    enum LongTexts : unsigned { kTaggedType = 1, kIpv6Addresses = 2 };
    static unsigned LongTextsOf(const BYTE* bytes, int length);
    static unsigned LongTextsOf(CByteView bytes) { return LongTextsOf(bytes.data(), static_cast<int>(bytes.size())); }

private:
    void FillInner(const CFrameReader& frame);
    void FillIpv4(const CFrameReader& frame, int n, const char* prefix);
    void FillIpv6(const CFrameReader& frame, const CFrameLayout& layout, const char* prefix);
};
