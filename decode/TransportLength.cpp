/*
 * Derives transport lengths from the network header's own length field, less the headers that
 * field counts. TcpPayloadLength starts from TransportPacketLength and takes off the TCP header.
 */
#include "decode/TransportLength.h"

using namespace frame;

std::optional<int> TransportPacketLength(const CFrameReader& frame, const CFrameLayout& layout, int capturedLength)
{
    const int n = layout.NetworkOffset();
    const int t = layout.TransportOffset();
    std::optional<WORD> length;
    int headers = 0; // what the length field counts before the transport header
    switch (layout.GetNetwork()) {
    case CFrameLayout::Network::Ipv4:
        if (!layout.HasIpHeaderLength())
            return std::nullopt;
        length = frame.U16(n + kIpTotalLength - kEthernetLength);
        headers = layout.IpHeaderLength();
        break;
    case CFrameLayout::Network::Ipv6:
        length = frame.U16(n + kIpv6PayloadLength);
        // The payload length excludes the fixed IPv6 header, so only the extension headers before
        // the transport are subtracted.
        headers = t - n - kIpv6Length;
        break;
    default:
        return std::nullopt;
    }
    if (!length)
        return std::nullopt;
    // An IPv4 total of 60 with a 20-byte header gives 40. With a field of 0, 1514 captured bytes
    // and the transport at 34 give 1480.
    const int packet = *length == 0 ? capturedLength - t : *length - headers;
    return packet >= 0 ? std::optional<int>(packet) : std::nullopt;
}

std::optional<int> TcpPayloadLength(const CFrameReader& frame, const CFrameLayout& layout, int capturedLength)
{
    if (layout.GetTransport() != CFrameLayout::Transport::Tcp || !layout.HasTcpHeaderLength())
        return std::nullopt;
    const auto packet = TransportPacketLength(frame, layout, capturedLength);
    // Keeps the difference from going negative; equal lengths are a valid empty payload, 0.
    if (!packet || *packet < layout.TcpHeaderLength())
        return std::nullopt;
    return *packet - layout.TcpHeaderLength();
}
