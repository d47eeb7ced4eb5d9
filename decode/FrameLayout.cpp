/*
 * Works out in one pass where a frame's headers and payload lie. The constructor walks the VLAN
 * tags, then lays out the network header, which in turn hands its protocol number to the transport
 * step. Each step relies on offsets set by the one before, so the order matters. When bytes run
 * out, the walk stops and keeps what was found so far.
 */
#include "decode/FrameLayout.h"

#include <algorithm>

using namespace frame;

CFrameLayout::CFrameLayout(const CFrameReader& frame) : m_length(frame.GetLength())
{
    m_etherType = frame.U16(kEtherType);
    if (!m_etherType)
        return;
    WalkTags(frame);
    // A frame with no IPv4 or IPv6 header keeps both offsets equal.
    m_transportOffset = m_networkOffset;
    if (!m_innerEtherType || m_length <= m_networkOffset)
        return;
    switch (*m_innerEtherType) {
    case kEtherTypeArp:
        m_network = Network::Arp;
        return;
    case kEtherTypeIpv4:
        LayOutIpv4(frame);
        return;
    case kEtherTypeIpv6:
        LayOutIpv6(frame);
        return;
    default:
        return;
    }
}

void CFrameLayout::WalkTags(const CFrameReader& frame)
{
    m_innerEtherType = m_etherType;
    // If the tag limit is reached with another tag following, the inner EtherType is still a tag
    // type and no network layer is set.
    while ((m_innerEtherType == kEtherTypeVlan || m_innerEtherType == kEtherTypeQinQ) && m_tags < kMaxVlanTags) {
        const int tag = VlanTagOffset(m_tags);
        if (m_length <= tag)
            break;
        ++m_tags;
        // A tag cut short leaves no inner EtherType, so decoding ends with it.
        m_innerEtherType = frame.U16(tag + 2);
        if (!m_innerEtherType)
            return;
        m_networkOffset = tag + kVlanTagLength;
    }
}

void CFrameLayout::LayOutIpv4(const CFrameReader& frame)
{
    const int n = m_networkOffset;
    const int shift = n - kEthernetLength;
    m_network = Network::Ipv4;
    m_hasHl = true; // the first byte of the header is captured
    // The low four bits count 32-bit words: 5 gives 20 bytes. The dereference holds because the
    // constructor checked that a byte exists at the network offset.
    m_hl = 4 * (*frame.U8(n) & 0x0F);
    m_protocol = frame.U8(kIpProtocol + shift);
    m_transportOffset = n + m_hl;
    // An IHL under 5 is taken as it is; the 20 fixed bytes must still be there.
    m_ipComplete = frame.Has(n, std::max(m_hl, kIpFixedLength));
    // The protocol byte lies within the 20 fixed bytes just checked, so it is present here.
    if (m_ipComplete)
        LayOutTransport(frame, *m_protocol);
}

void CFrameLayout::LayOutIpv6(const CFrameReader& frame)
{
    m_network = Network::Ipv6;
    const int n = m_networkOffset;
    std::optional<BYTE> next = frame.U8(n + kIpv6NextHeader);
    int offset = n + kIpv6Length;
    // This must precede the loop, which dereferences next: a full fixed header guarantees that
    // byte.
    if (!frame.Has(n, kIpv6Length)) {
        m_ipv6Stop = Ipv6Stop::CutShort;
        m_transportOffset = offset;
        return;
    }
    // Every extension header is at least 8 bytes long, so the walk always moves on. It stops at the first
    // header that is cut short or missing, or after kMaxIpv6ExtensionHeaders of them.
    while (IsIpv6ExtensionHeader(*next)) {
        if (m_length <= offset) {
            m_ipv6Stop = Ipv6Stop::NotCaptured;
            break;
        }
        // Tested before the array is indexed, so the count never passes the array's limit.
        if (m_extensionCount == kMaxIpv6ExtensionHeaders) {
            m_ipv6Stop = Ipv6Stop::TooLong;
            break;
        }
        CExtensionHeader& header = m_extensions[static_cast<std::size_t>(m_extensionCount++)];
        header.type = *next;
        header.offset = offset;
        header.length = kIpv6FragmentLength;
        if (*next != kIpv6Fragment) {
            // The byte counts 8-byte units beyond the first: 1 gives 16 bytes. If it is not
            // captured, the default length stays and the completeness test below fails.
            if (const auto length = frame.U8(offset + 1))
                header.length = 8 * (*length + 1);
        }
        header.complete = frame.Has(offset, header.length);
        if (!header.complete) {
            m_ipv6Stop = Ipv6Stop::CutShort;
            break;
        }
        next = frame.U8(offset);
        offset += header.length;
        // The mask drops the low three bits and leaves the fragment offset. 0x0001 is a first
        // fragment with more to come, so the walk goes on; 0x00B9 lies further in, where no upper
        // header begins.
        if (header.type == kIpv6Fragment && (*frame.U16(header.offset + 2) & 0xFFF8) != 0) {
            m_ipv6Stop = Ipv6Stop::LaterFragment;
            break;
        }
    }
    m_transportOffset = offset;
    switch (m_ipv6Stop) {
    // The walk never assigns this value; it remains only when no stop was recorded, and then next
    // holds a captured byte.
    case Ipv6Stop::UpperLayer:
        m_upperLayer = next;
        LayOutTransport(frame, *next);
        return;
    case Ipv6Stop::LaterFragment:
        if (m_length > offset) {
            // With no transport header to skip, everything after the extension headers counts as
            // payload.
            m_payloadFirst = offset;
            m_payloadLength = m_length - offset;
        }
        return;
    default:
        return;
    }
}

void CFrameLayout::LayOutTransport(const CFrameReader& frame, BYTE protocol)
{
    const int t = m_transportOffset;
    if (m_length <= t)
        return;
    const bool ipv6 = m_network == Network::Ipv6;
    switch (protocol) {
    case kProtocolIcmp:
        // ICMP is accepted only over IPv4, and ICMPv6 below only over IPv6.
        if (ipv6)
            return;
        m_transport = Transport::Icmp;
        m_transportComplete = frame.Has(t, kIcmpLength);
        return; // no payload is counted for ICMP
    case kProtocolIcmpv6:
        if (!ipv6)
            return;
        m_transport = Transport::Icmpv6;
        m_transportComplete = frame.Has(t, kIcmpLength);
        return; // the message runs to the end of the frame; no payload is counted
    case kProtocolUdp:
        m_transport = Transport::Udp;
        m_transportComplete = frame.Has(t, kUdpLength);
        m_payloadFirst = t + kUdpLength;
        break;
    case kProtocolTcp:
        m_transport = Transport::Tcp;
        if (const auto offset = frame.U8(t + 12)) {
            m_hasThl = true;
            // The high four bits count 32-bit words: 0x80 gives 32 bytes. If this byte is missing,
            // the header stays incomplete and the payload start is cleared below.
            m_thl = 4 * (*offset >> 4);
            m_transportComplete = frame.Has(t, std::max(m_thl, kTcpFixedLength));
        }
        m_payloadFirst = t + m_thl;
        break;
    default:
        return;
    }
    // The payload runs to the last captured byte. UDP at 34 in a 60-byte frame gives a start of 42
    // and a length of 18.
    if (m_transportComplete && m_length > m_payloadFirst)
        m_payloadLength = m_length - m_payloadFirst;
    else
        m_payloadFirst = 0;
}
