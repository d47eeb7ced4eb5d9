/*
 * Turns the builder's settings into the bytes of one Ethernet frame, appending from the outermost
 * header inwards. build picks the layout by kind, and IPv4 kinds go through appendIpv4 and then
 * appendTransport. The IP length is written before the transport part exists, so transportLength
 * must agree with what appendTransport later appends. Building changes no setting, so one builder
 * can yield the same frame repeatedly.
 */
#include "FrameBuilder.h"

namespace {
// High byte first, as network headers need: 0x0800 becomes 08 00.
void put16(std::vector<BYTE>& out, WORD v)
{
    out.push_back(static_cast<BYTE>(v >> 8));
    out.push_back(static_cast<BYTE>(v));
}

void put32(std::vector<BYTE>& out, DWORD v)
{
    put16(out, static_cast<WORD>(v >> 16));
    put16(out, static_cast<WORD>(v));
}

template <typename A>
void putAll(std::vector<BYTE>& out, const A& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void putPayload(std::vector<BYTE>& out, int n)
{
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<BYTE>('a' + i % 26));
}

// One's complement checksum over bytes [first, first + length).
WORD checksum(const std::vector<BYTE>& data, std::size_t first, std::size_t length)
{
    DWORD sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2)
        sum += static_cast<DWORD>(data[first + i] << 8 | data[first + i + 1]);
    // An odd last byte counts as the high half of a word padded with zero.
    if (length & 1)
        sum += static_cast<DWORD>(data[first + length - 1] << 8);
    // Carries are added back until none is left; once may not do: 0x1FFFF gives 0x10000, then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<WORD>(~sum);
}
}

std::vector<BYTE> FrameBuilder::Runt(int n)
{
    std::vector<BYTE> frame;
    for (int i = 0; i < n; ++i)
        frame.push_back(static_cast<BYTE>(0xF0 + i % 16));
    return frame;
}

// Header plus payload as really appended: 12 option bytes and 6 of payload make 38 for TCP.
// Overridden header fields do not count here.
int FrameBuilder::transportLength() const
{
    switch (m_kind) {
    case Kind::Tcp: return 20 + m_tcpOptions + m_payload;
    case Kind::Udp:
    case Kind::Vlan: return 8 + m_payload;
    case Kind::Icmp: return 4 + m_payload;
    default: return m_payload;
    }
}

void FrameBuilder::appendIpv4(std::vector<BYTE>& out, BYTE protocol, int l4Length) const
{
    // The header does not start at a fixed place: offset 14 normally, 18 behind a VLAN tag.
    const std::size_t start = out.size();
    // Counted in 32-bit words: 8 option bytes give 28 / 4 = 7, hence a first byte of 0x47. An
    // override changes this field alone, not the bytes that follow.
    const int ihl = m_ihlOverride.value_or((20 + m_ipOptions) / 4);
    out.push_back(static_cast<BYTE>(0x40 | (ihl & 0x0F)));
    out.push_back(m_tos);
    put16(out, m_totalLengthOverride.value_or(static_cast<WORD>(20 + m_ipOptions + l4Length)));
    put16(out, m_ipId);
    put16(out, m_fragment);
    out.push_back(m_ttl);
    out.push_back(protocol);
    // The checksum field must be zero while the sum is taken; the result is patched in at bytes 10
    // and 11 below.
    put16(out, 0);
    putAll(out, m_srcIp);
    putAll(out, m_dstIp);
    for (int i = 0; i < m_ipOptions; ++i)
        out.push_back(i + 1 == m_ipOptions ? 0x00 : 0x01);
    // Covers the bytes really written, not the length the header claims, and includes any
    // overridden fields.
    const WORD sum = checksum(out, start, static_cast<std::size_t>(20 + m_ipOptions));
    out[start + 10] = static_cast<BYTE>(sum >> 8);
    out[start + 11] = static_cast<BYTE>(sum);
}

void FrameBuilder::appendTransport(std::vector<BYTE>& out) const
{
    switch (m_kind) {
    case Kind::Tcp: {
        put16(out, m_srcPort);
        put16(out, m_dstPort);
        put32(out, m_seq);
        put32(out, m_ack);
        const int offset = m_dataOffsetOverride.value_or((20 + m_tcpOptions) / 4);
        out.push_back(static_cast<BYTE>((offset & 0x0F) << 4));
        out.push_back(m_tcpFlags);
        put16(out, m_window);
        // A constant, unlike the IPv4 header checksum: it does not follow the contents.
        put16(out, 0xBEEF);
        put16(out, 0);
        // The shift is written only while the options are still 4 bytes long; a later
        // withTcpOptions(12) brings back plain filler. A shift of 7 gives 01 03 03 07.
        if (m_windowScale && m_tcpOptions == 4)
            putAll(out, std::array<BYTE, 4>{0x01, 0x03, 0x03, *m_windowScale});
        else
            for (int i = 0; i < m_tcpOptions; ++i)
                out.push_back(i + 1 == m_tcpOptions ? 0x00 : 0x01);
        break;
    }
    case Kind::Udp:
    case Kind::Vlan:
        put16(out, m_srcPort);
        put16(out, m_dstPort);
        put16(out, static_cast<WORD>(8 + m_payload));
        // Zero means "no checksum" for UDP over IPv4.
        put16(out, 0);
        break;
    case Kind::Icmp:
        out.push_back(m_icmpType);
        out.push_back(m_icmpCode);
        put16(out, 0xF7FF);
        break;
    default:
        break;
    }
    appendPayload(out);
}

void FrameBuilder::appendPayload(std::vector<BYTE>& out) const
{
    // Explicit bytes win over the pattern, even when they are empty.
    if (m_payloadBytes)
        putAll(out, *m_payloadBytes);
    else
        putPayload(out, m_payload);
}

std::vector<BYTE> FrameBuilder::build() const
{
    std::vector<BYTE> out;
    putAll(out, m_dstMac);
    putAll(out, m_srcMac);
    switch (m_kind) {
    case Kind::Tcp:
    case Kind::Udp:
    case Kind::Icmp:
    case Kind::OtherIp: {
        const BYTE protocol = m_kind == Kind::Tcp ? 6 : m_kind == Kind::Udp ? 17 : m_kind == Kind::Icmp ? 1 : m_ipProtocol;
        put16(out, 0x0800);
        // A non-zero withIpProtocol replaces the number in the header only; the transport bytes
        // still follow the kind. Zero means no override.
        appendIpv4(out, m_ipProtocol && m_kind != Kind::OtherIp ? m_ipProtocol : protocol, transportLength());
        appendTransport(out);
        break;
    }
    case Kind::Vlan:
        put16(out, 0x8100);
        put16(out, 0x0064); // priority 0, VLAN 100
        put16(out, 0x0800);
        appendIpv4(out, 17, transportLength());
        appendTransport(out);
        break;
    case Kind::Arp:
        put16(out, 0x0806);
        put16(out, 1);      // Ethernet
        put16(out, 0x0800); // IPv4
        out.push_back(6);
        out.push_back(4);
        put16(out, m_arpOp);
        putAll(out, m_srcMac);
        putAll(out, m_srcIp);
        // A request does not know the target's MAC yet, so that field is zero; other operations
        // carry the destination MAC.
        putAll(out, m_arpOp == 1 ? Mac{} : m_dstMac);
        putAll(out, m_dstIp);
        appendPayload(out);
        break;
    case Kind::Ipv6:
        put16(out, 0x86DD);
        put32(out, 0x60000000);
        put16(out, static_cast<WORD>(8 + m_payload));
        out.push_back(17);
        out.push_back(64);
        // Source and destination in one run of 32 bytes, both ::1, so withIps has no effect here.
        for (int i = 0; i < 32; ++i)
            out.push_back(static_cast<BYTE>(i == 15 || i == 31 ? 1 : 0));
        put16(out, m_srcPort);
        put16(out, m_dstPort);
        put16(out, static_cast<WORD>(8 + m_payload));
        put16(out, 0);
        appendPayload(out);
        break;
    case Kind::Raw:
        put16(out, m_etherType);
        appendPayload(out);
        break;
    }
    // Added last and counted in no length field: a bare 54-byte TCP frame needs 6 to reach 60.
    out.insert(out.end(), static_cast<std::size_t>(m_padding), BYTE{0});
    return out;
}
