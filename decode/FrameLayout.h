#pragma once
// CFrameLayout: where each header of an Ethernet II frame lies, and the lengths derived from its fields
// (HL, T, THL and the payload), worked out once through the bounds-checked reader. The explorer tree and the
// field byte ranges share it, so a data node is shown exactly when a payload range exists.
//
// 802.1Q/802.1ad tags between the Ethernet header and the network header are stepped over: the inner frame
// is laid out as it would be untagged, every offset moved by 4 bytes per tag. IPv6 is followed through its
// extension headers to the upper-layer header.
#include "decode/FrameReader.h"

#include <array>
#include <optional>

// Absolute offsets and values of the fields read at fixed places. The list texts and the filters take the IPv4
// header to be 20 bytes long, so for them the ports always lie at 34-35 and 36-37.
namespace frame {
inline constexpr int kDstMac = 0;
inline constexpr int kSrcMac = 6;
inline constexpr int kMacLength = 6;
inline constexpr int kEtherType = 12;
inline constexpr int kEthernetLength = 14;

inline constexpr int kIpVersionIhl = 14;
inline constexpr int kIpTos = 15;
inline constexpr int kIpTotalLength = 16;
inline constexpr int kIpId = 18;
inline constexpr int kIpFragment = 20;
inline constexpr int kIpTtl = 22;
inline constexpr int kIpProtocol = 23;
inline constexpr int kIpChecksum = 24;
inline constexpr int kIpSource = 26;
inline constexpr int kIpDest = 30;
inline constexpr int kIpOptions = 34;
inline constexpr int kIpFixedLength = 20;
inline constexpr int kFixedSrcPort = 34;
inline constexpr int kFixedDstPort = 36;

inline constexpr int kArpFirst = 14;
inline constexpr int kArpLast = 41;

inline constexpr int kTcpFixedLength = 20;
inline constexpr int kUdpLength = 8;
inline constexpr int kIcmpLength = 8;

inline constexpr WORD kEtherTypeIpv4 = 0x0800;
inline constexpr WORD kEtherTypeArp = 0x0806;
inline constexpr WORD kEtherTypeRarp = 0x8035;
inline constexpr WORD kEtherTypeIpv6 = 0x86DD;
inline constexpr WORD kEtherTypeVlan = 0x8100;  // 802.1Q
inline constexpr WORD kEtherTypeQinQ = 0x88A8;  // 802.1ad

// A tag after bytes 12-13 (or after the tag before it): 2 bytes of priority, drop eligible and VLAN id, then
// the EtherType that follows it.
inline constexpr int kVlanTagLength = 4;
// Tags beyond this many are not stepped over: the frame counts as one of the tag's EtherType.
inline constexpr int kMaxVlanTags = 8;

// IPv6 header fields, from the start of the header.
inline constexpr int kIpv6Length = 40;
inline constexpr int kIpv6PayloadLength = 4;
inline constexpr int kIpv6NextHeader = 6;
inline constexpr int kIpv6HopLimit = 7;
inline constexpr int kIpv6Source = 8;
inline constexpr int kIpv6Dest = 24;
inline constexpr int kIpv6AddressLength = 16;

// IPv6 next-header values of the extension headers that are walked, and of the end of the chain.
inline constexpr BYTE kIpv6HopByHop = 0;
inline constexpr BYTE kIpv6Routing = 43;
inline constexpr BYTE kIpv6Fragment = 44;
inline constexpr BYTE kIpv6NoNextHeader = 59;
inline constexpr BYTE kIpv6DestOptions = 60;
// A fragment header's length; no extension header is shorter.
inline constexpr int kIpv6FragmentLength = 8;
// The chain is followed through at most this many extension headers.
inline constexpr int kMaxIpv6ExtensionHeaders = 16;

inline constexpr BYTE kProtocolIcmp = 1;
inline constexpr BYTE kProtocolTcp = 6;
inline constexpr BYTE kProtocolUdp = 17;
inline constexpr BYTE kProtocolIcmpv6 = 58;

// True for the IPv6 extension headers that the chain walk steps over.
constexpr bool IsIpv6ExtensionHeader(BYTE next)
{
    return next == kIpv6HopByHop || next == kIpv6Routing || next == kIpv6Fragment || next == kIpv6DestOptions;
}
}

class CFrameLayout {
public:
    enum class Network { None, Ipv4, Arp, Ipv6 };
    enum class Transport { None, Icmp, Tcp, Udp, Icmpv6 };

    // One IPv6 extension header of the chain, with at least its first byte captured.
    struct CExtensionHeader {
        BYTE type = 0;   // the next-header value that named it
        int offset = 0;  // its first byte
        int length = 0;  // from its length byte (8 for a fragment header, and while that byte is missing)
        bool complete = false; // all `length` bytes are captured
    };
    // Why the IPv6 chain walk stopped.
    enum class Ipv6Stop {
        UpperLayer,   // it reached a header that is no extension header (maybe not captured, maybe none)
        CutShort,     // the last header (the IPv6 header or an extension header) is not wholly captured
        NotCaptured,  // the next extension header has no byte captured
        TooLong,      // more than kMaxIpv6ExtensionHeaders extension headers
        LaterFragment // a fragment other than the first: what follows is fragment data, no header
    };

    explicit CFrameLayout(const CFrameReader& frame);

    // Bytes 12-13, when captured.
    std::optional<WORD> EtherType() const { return m_etherType; }
    // The number of tags with at least one byte captured, and the EtherType after the last of them (bytes
    // 12-13 when there is none), when captured.
    int VlanTagCount() const { return m_tags; }
    std::optional<WORD> InnerEtherType() const { return m_innerEtherType; }
    // Where the tag numbered `index` (0 for the first) begins: 14 + 4 x index.
    static int VlanTagOffset(int index) { return frame::kEthernetLength + frame::kVlanTagLength * index; }
    // Where the network header begins: 14, plus 4 per tag.
    int NetworkOffset() const { return m_networkOffset; }
    int GetCapturedLength() const { return m_length; }
    // The header after Ethernet that the EtherType selects and of which at least one byte is captured.
    Network GetNetwork() const { return m_network; }
    // IPv4: HL = 4 x IHL, when byte 14 is captured (0 otherwise), and T = 14 + HL (after the tags).
    // IPv6: T is where the upper-layer header begins, after the extension headers.
    bool HasIpHeaderLength() const { return m_hasHl; }
    int IpHeaderLength() const { return m_hl; }
    int TransportOffset() const { return m_transportOffset; }
    // The fixed IPv4 fields and the options are all captured, so a transport header may follow.
    bool IsIpComplete() const { return m_ipComplete; }
    // The IPv4 protocol byte (byte 23 when untagged), when captured.
    std::optional<BYTE> IpProtocol() const { return m_protocol; }

    // IPv6: the extension headers in chain order, why the walk stopped, and the next-header value that ends
    // the chain (when the walk reached it: the upper layer, or 59 for none).
    int ExtensionHeaderCount() const { return m_extensionCount; }
    const CExtensionHeader& GetExtensionHeader(int index) const
    {
        return m_extensions[static_cast<std::size_t>(index)];
    }
    Ipv6Stop GetIpv6Stop() const { return m_ipv6Stop; }
    std::optional<BYTE> Ipv6UpperLayer() const { return m_upperLayer; }

    // The transport header that the protocol selects, after a complete IPv4 header or IPv6 chain, with at
    // least one byte captured.
    Transport GetTransport() const { return m_transport; }
    // TCP: THL = 4 x data offset, when byte T + 12 is captured.
    bool HasTcpHeaderLength() const { return m_hasThl; }
    int TcpHeaderLength() const { return m_thl; }
    // Every field of the transport header (TCP: the fixed part and the options) is captured.
    bool IsTransportComplete() const { return m_transportComplete; }

    // The TCP or UDP payload after complete headers (or the data of a later IPv6 fragment): first byte and
    // length, the length counted from the captured bytes (so Ethernet padding is payload). 0 when there is
    // none or it would be negative.
    int PayloadOffset() const { return m_payloadFirst; }
    int PayloadLength() const { return m_payloadLength; }

private:
    void WalkTags(const CFrameReader& frame);
    void LayOutIpv4(const CFrameReader& frame);
    void LayOutIpv6(const CFrameReader& frame);
    // TCP, UDP, ICMP or ICMPv6 from m_transportOffset, and the payload after it.
    void LayOutTransport(const CFrameReader& frame, BYTE protocol);

    int m_length = 0;
    std::optional<WORD> m_etherType;
    int m_tags = 0;
    std::optional<WORD> m_innerEtherType;
    int m_networkOffset = frame::kEthernetLength;
    Network m_network = Network::None;
    bool m_hasHl = false;
    int m_hl = 0;
    bool m_ipComplete = false;
    std::optional<BYTE> m_protocol;
    std::array<CExtensionHeader, frame::kMaxIpv6ExtensionHeaders> m_extensions{};
    int m_extensionCount = 0;
    Ipv6Stop m_ipv6Stop = Ipv6Stop::UpperLayer;
    std::optional<BYTE> m_upperLayer;
    int m_transportOffset = frame::kEthernetLength;
    Transport m_transport = Transport::None;
    bool m_hasThl = false;
    int m_thl = 0;
    bool m_transportComplete = false;
    int m_payloadFirst = 0;
    int m_payloadLength = 0;
};
