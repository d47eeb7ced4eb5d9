#pragma once
// Builds test frames of every kind the analyser meets: Ethernet II carrying IPv4 with TCP, UDP or ICMP
// (with options and payload), IPv6 with extension headers and TCP, UDP or ICMPv6, ARP, any of them behind
// 802.1Q/802.1ad tags, other EtherTypes, and runts.
//
//   auto frame = FrameBuilder::Tcp().withIpOptions(8).withTcpOptions(12).withPayload(6).build();
//   auto tagged = FrameBuilder::Tcp().overIpv6().withExtensionHeader(0).withTag(0x88A8, 7).withTag(0x8100, 100).build();
#include "framework/Types.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class FrameBuilder {
public:
    enum class Kind { Tcp, Udp, Icmp, OtherIp, Arp, Raw };

    static FrameBuilder Tcp() { return FrameBuilder(Kind::Tcp); }
    static FrameBuilder Udp() { return FrameBuilder(Kind::Udp); }
    static FrameBuilder Icmp() { return FrameBuilder(Kind::Icmp); }
    // IPv4 carrying another protocol (e.g. 47, GRE) with an opaque payload.
    static FrameBuilder OtherIp(BYTE protocol) { FrameBuilder f(Kind::OtherIp); f.m_ipProtocol = protocol; return f; }
    static FrameBuilder Arp() { return FrameBuilder(Kind::Arp); }
    // UDP over IPv6.
    static FrameBuilder Ipv6() { return Udp().overIpv6(); }
    // 802.1Q tag (0x8100) of VLAN 100 in front of an IPv4/UDP packet.
    static FrameBuilder Vlan() { return Udp().withTag(0x8100, 0x0064); }
    // Any EtherType followed by the payload.
    static FrameBuilder Raw(WORD etherType) { FrameBuilder f(Kind::Raw); f.m_etherType = etherType; return f; }
    // A frame of n bytes that is too short for an Ethernet header when n < 14.
    static std::vector<BYTE> Runt(int n);

    using Mac = std::array<BYTE, 6>;
    using Ip = std::array<BYTE, 4>;
    using Ip6 = std::array<BYTE, 16>;

    // TCP, UDP, ICMP (as ICMPv6) or another protocol over IPv6 instead of IPv4. The hop limit is the TTL,
    // the traffic class the type of service.
    FrameBuilder& overIpv6() { m_ipv6 = true; return *this; }
    FrameBuilder& withIpv6s(Ip6 src, Ip6 dst) { m_srcIp6 = src; m_dstIp6 = dst; return *this; }
    FrameBuilder& withFlowLabel(DWORD label) { m_flowLabel = label; return *this; }
    // An IPv6 extension header (0 hop-by-hop, 43 routing, 44 fragment, 60 destination options, or any other
    // value) of `length` bytes (a multiple of 8; a fragment header is always 8), after those added before.
    FrameBuilder& withExtensionHeader(BYTE type, int length = 8) { m_extensions.push_back({type, length}); return *this; }
    // Bytes 2-3 of every fragment header: offset in 8-byte units (high 13 bits) and the more-fragments bit.
    FrameBuilder& withIpv6FragmentWord(WORD word) { m_ipv6FragmentWord = word; return *this; }
    // A VLAN tag (TPID 0x8100 or 0x88A8, then priority, drop eligible and VLAN id) after those added before;
    // the first follows the MAC addresses.
    FrameBuilder& withTag(WORD tpid, WORD tci) { m_tags.push_back({tpid, tci}); return *this; }

    FrameBuilder& withMacs(Mac dst, Mac src) { m_dstMac = dst; m_srcMac = src; return *this; }
    FrameBuilder& withIps(Ip src, Ip dst) { m_srcIp = src; m_dstIp = dst; return *this; }
    FrameBuilder& withPorts(WORD src, WORD dst) { m_srcPort = src; m_dstPort = dst; return *this; }
    FrameBuilder& withTtl(BYTE ttl) { m_ttl = ttl; return *this; }
    FrameBuilder& withTos(BYTE tos) { m_tos = tos; return *this; }
    FrameBuilder& withIpId(WORD id) { m_ipId = id; return *this; }
    FrameBuilder& withFragment(WORD flagsAndOffset) { m_fragment = flagsAndOffset; return *this; }
    // IPv4 options of n bytes (a multiple of 4, at most 40); they are filled with NOPs ending in EOL.
    FrameBuilder& withIpOptions(int n) { m_ipOptions = n; return *this; }
    // Header length field written as given (in 32-bit words), whatever the options: for lying frames.
    FrameBuilder& withIhl(int words) { m_ihlOverride = words; return *this; }
    // IPv4 total length written as given instead of the computed one.
    FrameBuilder& withTotalLength(WORD length) { m_totalLengthOverride = length; return *this; }
    FrameBuilder& withIpProtocol(BYTE protocol) { m_ipProtocol = protocol; return *this; }
    // TCP options of n bytes (a multiple of 4, at most 40).
    FrameBuilder& withTcpOptions(int n) { m_tcpOptions = n; return *this; }
    // TCP options of 4 bytes: a NOP and the window scale option with this shift.
    FrameBuilder& withWindowScale(BYTE shift) { m_tcpOptions = 4; m_windowScale = shift; return *this; }
    // TCP data offset written as given (in 32-bit words), whatever the options.
    FrameBuilder& withDataOffset(int words) { m_dataOffsetOverride = words; return *this; }
    FrameBuilder& withTcpFlags(BYTE flags) { m_tcpFlags = flags; return *this; }
    FrameBuilder& withSeqAck(DWORD seq, DWORD ack) { m_seq = seq; m_ack = ack; return *this; }
    FrameBuilder& withWindow(WORD window) { m_window = window; return *this; }
    FrameBuilder& withIcmp(BYTE type, BYTE code) { m_icmpType = type; m_icmpCode = code; return *this; }
    FrameBuilder& withArpOperation(WORD op) { m_arpOp = op; return *this; }
    // Payload of n bytes after the last header: bytes 'a', 'b', ... repeating.
    FrameBuilder& withPayload(int n) { m_payload = n; m_payloadBytes.reset(); return *this; }
    // Payload of exactly these bytes (the text without its terminating zero).
    FrameBuilder& withPayload(std::vector<BYTE> bytes)
    {
        m_payload = static_cast<int>(bytes.size());
        m_payloadBytes = std::move(bytes);
        return *this;
    }
    FrameBuilder& withPayload(std::string_view text) { return withPayload(std::vector<BYTE>(text.begin(), text.end())); }
    FrameBuilder& withPayload(const char* text) { return withPayload(std::string_view(text)); }
    // Zero bytes after the IPv4 packet, as a short frame is padded on the wire to 60 bytes.
    FrameBuilder& withPadding(int n) { m_padding = n; return *this; }

    std::vector<BYTE> build() const;

    // Offsets in the built frame, for tests that check ranges.
    static constexpr int kEthernetLength = 14;
    // Where the network header begins: after the Ethernet header and the tags.
    int networkOffset() const { return kEthernetLength + 4 * static_cast<int>(m_tags.size()); }
    int ipHeaderLength() const { return 20 + m_ipOptions; }
    // The IPv6 header and its extension headers.
    int ipv6HeadersLength() const;
    int tcpHeaderLength() const { return 20 + m_tcpOptions; }

private:
    explicit FrameBuilder(Kind kind) : m_kind(kind) {}
    void appendIpv4(std::vector<BYTE>& out, BYTE protocol, int l4Length) const;
    void appendIpv6(std::vector<BYTE>& out, BYTE protocol, int l4Length) const;
    void appendTransport(std::vector<BYTE>& out) const;
    void appendPayload(std::vector<BYTE>& out) const;
    int transportLength() const;

    Kind m_kind;
    Mac m_dstMac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    Mac m_srcMac{0x00, 0xA0, 0xC9, 0x14, 0xC8, 0x29};
    Ip m_srcIp{192, 168, 1, 10};
    Ip m_dstIp{10, 0, 0, 1};
    WORD m_srcPort = 49152;
    WORD m_dstPort = 80;
    BYTE m_ttl = 64;
    BYTE m_tos = 0;
    WORD m_ipId = 0x1234;
    WORD m_fragment = 0x4000;
    int m_ipOptions = 0;
    std::optional<int> m_ihlOverride;
    std::optional<WORD> m_totalLengthOverride;
    BYTE m_ipProtocol = 0;
    int m_tcpOptions = 0;
    std::optional<BYTE> m_windowScale;
    std::optional<int> m_dataOffsetOverride;
    BYTE m_tcpFlags = 0x18;
    DWORD m_seq = 0x01020304;
    DWORD m_ack = 0x0A0B0C0D;
    WORD m_window = 0xFAF0;
    std::optional<BYTE> m_icmpType; // 8 (echo) over IPv4, 128 (echo request) over IPv6
    BYTE m_icmpCode = 0;
    WORD m_arpOp = 1;
    WORD m_etherType = 0;
    int m_payload = 0;
    std::optional<std::vector<BYTE>> m_payloadBytes;
    int m_padding = 0;
    bool m_ipv6 = false;
    Ip6 m_srcIp6{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10};
    Ip6 m_dstIp6{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x01};
    DWORD m_flowLabel = 0;
    std::vector<std::pair<BYTE, int>> m_extensions;
    WORD m_ipv6FragmentWord = 0x0001; // first fragment, more to come
    std::vector<std::pair<WORD, WORD>> m_tags;
};
