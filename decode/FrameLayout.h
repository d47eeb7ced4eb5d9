#pragma once
// CFrameLayout: where each header of an Ethernet II frame lies, and the lengths derived from its fields
// (HL, T, THL and the payload), worked out once through the bounds-checked reader. The explorer tree and the
// field byte ranges share it, so a data node is shown exactly when a payload range exists.
#include "decode/FrameReader.h"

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

inline constexpr BYTE kProtocolIcmp = 1;
inline constexpr BYTE kProtocolTcp = 6;
inline constexpr BYTE kProtocolUdp = 17;
}

class CFrameLayout {
public:
    enum class Network { None, Ipv4, Arp };
    enum class Transport { None, Icmp, Tcp, Udp };

    explicit CFrameLayout(const CFrameReader& frame);

    // Bytes 12-13, when captured.
    std::optional<WORD> EtherType() const { return m_etherType; }
    // The header after Ethernet that the EtherType selects and of which at least one byte is captured.
    Network GetNetwork() const { return m_network; }
    // IPv4: HL = 4 x IHL, when byte 14 is captured (0 otherwise), and T = 14 + HL.
    bool HasIpHeaderLength() const { return m_hasHl; }
    int IpHeaderLength() const { return m_hl; }
    int TransportOffset() const { return frame::kEthernetLength + m_hl; }
    // The fixed IPv4 fields and the options are all captured, so a transport header may follow.
    bool IsIpComplete() const { return m_ipComplete; }
    // Byte 23, when captured.
    std::optional<BYTE> IpProtocol() const { return m_protocol; }

    // The transport header that the protocol selects, after a complete IPv4 header, with at least one
    // byte captured.
    Transport GetTransport() const { return m_transport; }
    // TCP: THL = 4 x data offset, when byte T + 12 is captured.
    bool HasTcpHeaderLength() const { return m_hasThl; }
    int TcpHeaderLength() const { return m_thl; }
    // Every field of the transport header (TCP: the fixed part and the options) is captured.
    bool IsTransportComplete() const { return m_transportComplete; }

    // The TCP or UDP payload after complete headers: first byte and length, the length counted from the
    // captured bytes (so Ethernet padding is payload). 0 when there is none or it would be negative.
    int PayloadOffset() const { return m_payloadFirst; }
    int PayloadLength() const { return m_payloadLength; }

private:
    std::optional<WORD> m_etherType;
    Network m_network = Network::None;
    bool m_hasHl = false;
    int m_hl = 0;
    bool m_ipComplete = false;
    std::optional<BYTE> m_protocol;
    Transport m_transport = Transport::None;
    bool m_hasThl = false;
    int m_thl = 0;
    bool m_transportComplete = false;
    int m_payloadFirst = 0;
    int m_payloadLength = 0;
};
