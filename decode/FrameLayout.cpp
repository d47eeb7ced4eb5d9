#include "decode/FrameLayout.h"

#include <algorithm>

using namespace frame;

CFrameLayout::CFrameLayout(const CFrameReader& frame)
{
    const int length = frame.GetLength();
    m_etherType = frame.U16(kEtherType);
    if (!m_etherType || length <= kEthernetLength)
        return;
    if (*m_etherType == kEtherTypeArp) {
        m_network = Network::Arp;
        return;
    }
    if (*m_etherType != kEtherTypeIpv4)
        return;

    m_network = Network::Ipv4;
    m_hasHl = true; // byte 14 is captured
    m_hl = 4 * (*frame.U8(kIpVersionIhl) & 0x0F);
    m_protocol = frame.U8(kIpProtocol);
    // An IHL under 5 is taken as it is; the 20 fixed bytes must still be there.
    m_ipComplete = frame.Has(kEthernetLength, std::max(m_hl, kIpFixedLength));
    if (!m_ipComplete)
        return;

    const int t = TransportOffset();
    if (length <= t)
        return;
    switch (*m_protocol) {
    case kProtocolIcmp:
        m_transport = Transport::Icmp;
        m_transportComplete = frame.Has(t, kIcmpLength);
        return; // no payload is counted for ICMP
    case kProtocolUdp:
        m_transport = Transport::Udp;
        m_transportComplete = frame.Has(t, kUdpLength);
        m_payloadFirst = t + kUdpLength;
        break;
    case kProtocolTcp:
        m_transport = Transport::Tcp;
        if (const auto offset = frame.U8(t + 12)) {
            m_hasThl = true;
            m_thl = 4 * (*offset >> 4);
            m_transportComplete = frame.Has(t, std::max(m_thl, kTcpFixedLength));
        }
        m_payloadFirst = t + m_thl;
        break;
    default:
        return;
    }
    if (m_transportComplete && length > m_payloadFirst)
        m_payloadLength = length - m_payloadFirst;
    else
        m_payloadFirst = 0;
}
