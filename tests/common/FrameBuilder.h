#pragma once
// Builds test frames of every kind the analyser meets: Ethernet II carrying IPv4 with TCP, UDP or ICMP
// (with options and payload), ARP, IPv6, 802.1Q, other EtherTypes, and runts.
//
//   auto frame = FrameBuilder::Tcp().withIpOptions(8).withTcpOptions(12).withPayload(6).build();
#include "framework/Types.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

class FrameBuilder {
public:
    enum class Kind { Tcp, Udp, Icmp, OtherIp, Arp, Ipv6, Vlan, Raw };

    static FrameBuilder Tcp() { return FrameBuilder(Kind::Tcp); }
    static FrameBuilder Udp() { return FrameBuilder(Kind::Udp); }
    static FrameBuilder Icmp() { return FrameBuilder(Kind::Icmp); }
    // IPv4 carrying another protocol (e.g. 47, GRE) with an opaque payload.
    static FrameBuilder OtherIp(BYTE protocol) { FrameBuilder f(Kind::OtherIp); f.m_ipProtocol = protocol; return f; }
    static FrameBuilder Arp() { return FrameBuilder(Kind::Arp); }
    static FrameBuilder Ipv6() { return FrameBuilder(Kind::Ipv6); }
    // 802.1Q tag (0x8100) in front of an IPv4/UDP packet.
    static FrameBuilder Vlan() { return FrameBuilder(Kind::Vlan); }
    // Any EtherType followed by the payload.
    static FrameBuilder Raw(WORD etherType) { FrameBuilder f(Kind::Raw); f.m_etherType = etherType; return f; }
    // A frame of n bytes that is too short for an Ethernet header when n < 14.
    static std::vector<BYTE> Runt(int n);

    using Mac = std::array<BYTE, 6>;
    using Ip = std::array<BYTE, 4>;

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
    int ipHeaderLength() const { return 20 + m_ipOptions; }
    int tcpHeaderLength() const { return 20 + m_tcpOptions; }

private:
    explicit FrameBuilder(Kind kind) : m_kind(kind) {}
    void appendIpv4(std::vector<BYTE>& out, BYTE protocol, int l4Length) const;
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
    BYTE m_icmpType = 8;
    BYTE m_icmpCode = 0;
    WORD m_arpOp = 1;
    WORD m_etherType = 0;
    int m_payload = 0;
    std::optional<std::vector<BYTE>> m_payloadBytes;
    int m_padding = 0;
};
