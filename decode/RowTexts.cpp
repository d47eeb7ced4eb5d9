#include "decode/RowTexts.h"

#include "decode/FrameLayout.h"
#include "decode/FrameReader.h"
#include "decode/ProtocolNames.h"
#include "decode/TextBuilder.h"

#include <algorithm>
#include <optional>
#include <vector>

using namespace frame;

namespace {
CString macText(const CFrameReader& frame, int offset)
{
    const BYTE* mac = frame.Bytes(offset, kMacLength);
    return mac ? CTextBuilder().Mac(mac).Take() : CString();
}

// "%s/%d" of the address and the port; empty when the bytes of either are missing.
CString addressPortText(const CFrameReader& frame, int addressOffset, std::optional<WORD> port)
{
    const BYTE* address = frame.Bytes(addressOffset, 4);
    if (!address || !port)
        return CString();
    return CTextBuilder().DottedQuad(address).Add("/").Decimal(*port).Take();
}

CString ipv6PortText(const CFrameReader& frame, int addressOffset, std::optional<WORD> port)
{
    const BYTE* address = frame.Bytes(addressOffset, kIpv6AddressLength);
    if (!address || !port)
        return CString();
    return CTextBuilder().Ipv6(address).Add("/").Decimal(*port).Take();
}

// A row's transport name and ports: ICMP (or ICMPv6) without ports (0), TCP and UDP with the ports at `at`
// and `at` + 2, any other protocol without a name.
struct CTransport {
    const char* name = nullptr;
    std::optional<WORD> src = 0;
    std::optional<WORD> dst = 0;
};

CTransport transportOf(const CFrameReader& frame, BYTE protocol, BYTE icmp, const char* icmpName, int at)
{
    CTransport transport;
    if (protocol == icmp) {
        transport.name = icmpName;
    } else if (protocol == kProtocolTcp || protocol == kProtocolUdp) {
        transport.name = protocol == kProtocolTcp ? "TCP" : "UDP";
        transport.src = frame.U16(at);
        transport.dst = frame.U16(at + 2);
    }
    return transport;
}

// "VLAN-" before a tagged frame's type, "-" and the transport after it.
CString typeText(const char* prefix, const char* network, const char* transport)
{
    CTextBuilder text;
    if (prefix)
        text.Add(prefix);
    text.Add(network);
    if (transport)
        text.Add("-").Add(transport);
    return text.Take();
}
}

const CString& CRowTexts::GetColumn(int column) const
{
    static const CString kEmpty;
    switch (column) {
    case 3: return m_strMacSource;
    case 4: return m_strMacDest;
    case 5: return m_strType;
    case 6: return m_strIpSource;
    case 7: return m_strIpDest;
    default: return kEmpty;
    }
}

CRowTexts CRowTexts::FromBytes(const BYTE* bytes, int length)
{
    const CFrameReader frame(bytes, length);
    CRowTexts row;
    row.m_strMacSource = macText(frame, kSrcMac);
    row.m_strMacDest = macText(frame, kDstMac);
    const auto etherType = frame.U16(kEtherType);
    if (!etherType)
        return row;
    switch (*etherType) {
    case kEtherTypeIpv4:
        row.FillIpv4(frame, kEthernetLength, nullptr);
        return row;
    case kEtherTypeIpv6:
    case kEtherTypeVlan:
    case kEtherTypeQinQ:
        row.FillInner(frame);
        return row;
    default:
        row.m_strType = EtherTypeText(*etherType);
        return row;
    }
}

// A tagged frame shows its inner frame after "VLAN-" (however many tags it has); "VLAN" alone when the inner
// EtherType is missing.
void CRowTexts::FillInner(const CFrameReader& frame)
{
    const CFrameLayout layout(frame);
    const bool tagged = layout.EtherType() != kEtherTypeIpv6;
    const auto inner = layout.InnerEtherType();
    // A tag whose bytes ran out leaves the inner frame unknown.
    const bool cutTag = inner && (*inner == kEtherTypeVlan || *inner == kEtherTypeQinQ)
        && layout.VlanTagCount() < kMaxVlanTags;
    if (tagged && (layout.VlanTagCount() == 0 || !inner || cutTag)) {
        m_strType = "VLAN";
        return;
    }
    const char* prefix = tagged ? "VLAN-" : nullptr;
    switch (*inner) {
    case kEtherTypeIpv4:
        FillIpv4(frame, layout.NetworkOffset(), prefix);
        return;
    case kEtherTypeIpv6:
        FillIpv6(frame, layout, prefix);
        return;
    default:
        m_strType = CTextBuilder().Add(prefix ? prefix : "").Add(EtherTypeText(*inner)).Take();
        return;
    }
}

// The IPv4 header at `n` is taken to be 20 bytes long, so the ports lie at n + 20 and n + 22.
void CRowTexts::FillIpv4(const CFrameReader& frame, int n, const char* prefix)
{
    const int s = n - kEthernetLength;
    // No protocol byte is another IPv4 protocol: no transport name and ports 0.
    const CTransport transport =
        transportOf(frame, frame.U8(kIpProtocol + s).value_or(0), kProtocolIcmp, "ICMP", kFixedSrcPort + s);
    m_strIpSource = addressPortText(frame, kIpSource + s, transport.src);
    m_strIpDest = addressPortText(frame, kIpDest + s, transport.dst);
    m_strType = typeText(prefix, "IPv4", transport.name);
}

// The upper layer is the one the extension headers lead to; the ports are read where it begins.
void CRowTexts::FillIpv6(const CFrameReader& frame, const CFrameLayout& layout, const char* prefix)
{
    const int n = layout.NetworkOffset();
    CTransport transport = transportOf(frame, layout.Ipv6UpperLayer().value_or(kIpv6NoNextHeader), kProtocolIcmpv6,
                                       "ICMPv6", layout.TransportOffset());
    // A chain cut short hides the upper layer: its ports are missing bytes, not port 0.
    const auto stop = layout.GetIpv6Stop();
    if (stop == CFrameLayout::Ipv6Stop::CutShort || stop == CFrameLayout::Ipv6Stop::NotCaptured)
        transport.src = transport.dst = std::nullopt;
    m_strIpSource = ipv6PortText(frame, n + kIpv6Source, transport.src);
    m_strIpDest = ipv6PortText(frame, n + kIpv6Dest, transport.dst);
    m_strType = typeText(prefix, "IPv6", transport.name);
}

unsigned CRowTexts::LongTextsOf(const BYTE* bytes, int length)
{
    const CFrameReader frame(bytes, length);
    const auto etherType = frame.U16(kEtherType);
    if (etherType == kEtherTypeIpv6)
        return kIpv6Addresses;
    if (etherType != kEtherTypeVlan && etherType != kEtherTypeQinQ)
        return 0;
    const bool ipv6 = CFrameLayout(frame).InnerEtherType() == kEtherTypeIpv6;
    return ipv6 ? kTaggedType | kIpv6Addresses : kTaggedType;
}
