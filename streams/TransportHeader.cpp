#include "streams/TransportHeader.h"

#include "decode/FrameLayout.h"
#include "decode/TransportLength.h"

#include <algorithm>

using namespace frame;

namespace {
// Where the network layer put the transport header, and how long the transport packet is by its lengths.
struct CNetwork {
    int transportOffset = 0;
    int transportLength = 0;
    BYTE protocol = 0;
};

// IPv4: a later fragment carries no transport header, and a first fragment only part of the payload (the rest
// then counts as missing, since fragments are not put together).
std::optional<CNetwork> LocateIpv4(const CFrameReader& frame, const CFrameLayout& layout, CTransportHeader& out)
{
    const int n = layout.NetworkOffset();
    const auto versionIhl = frame.U8(n);
    const auto fragment = frame.U16(n + kIpFragment - kEthernetLength);
    const auto protocol = layout.IpProtocol();
    const BYTE* src = frame.Bytes(n + kIpSource - kEthernetLength, 4);
    const BYTE* dst = frame.Bytes(n + kIpDest - kEthernetLength, 4);
    if (!versionIhl || !fragment || !protocol || !src || !dst)
        return std::nullopt;
    const int hl = layout.IpHeaderLength();
    if (*versionIhl >> 4 != 4 || hl < kIpFixedLength || (*fragment & 0x1FFF) != 0)
        return std::nullopt;
    out.addressLength = 4;
    std::copy(src, src + 4, out.src.begin());
    std::copy(dst, dst + 4, out.dst.begin());
    CNetwork network;
    network.transportOffset = layout.TransportOffset();
    network.protocol = *protocol;
    const auto length = TransportPacketLength(frame, layout, frame.GetLength());
    if (!length)
        return std::nullopt;
    network.transportLength = *length;
    return network;
}

// IPv6: the transport header is where the extension headers lead. A later fragment carries none; a first
// fragment is taken as IPv4's is.
std::optional<CNetwork> LocateIpv6(const CFrameReader& frame, const CFrameLayout& layout, CTransportHeader& out)
{
    const int n = layout.NetworkOffset();
    const auto version = frame.U8(n);
    const auto protocol = layout.Ipv6UpperLayer();
    const BYTE* src = frame.Bytes(n + kIpv6Source, kIpv6AddressLength);
    const BYTE* dst = frame.Bytes(n + kIpv6Dest, kIpv6AddressLength);
    if (!version || !protocol || !src || !dst || *version >> 4 != 6)
        return std::nullopt;
    out.addressLength = kIpv6AddressLength;
    std::copy(src, src + kIpv6AddressLength, out.src.begin());
    std::copy(dst, dst + kIpv6AddressLength, out.dst.begin());
    CNetwork network;
    network.transportOffset = layout.TransportOffset();
    network.protocol = *protocol;
    const auto length = TransportPacketLength(frame, layout, frame.GetLength());
    if (!length)
        return std::nullopt;
    network.transportLength = *length;
    return network;
}

// The network header after the tags, found as the explorer tree finds it.
std::optional<CNetwork> LocateNetwork(const CFrameReader& frame, const CFrameLayout& layout, CTransportHeader& out)
{
    switch (layout.GetNetwork()) {
    case CFrameLayout::Network::Ipv4: return LocateIpv4(frame, layout, out);
    case CFrameLayout::Network::Ipv6: return LocateIpv6(frame, layout, out);
    default: return std::nullopt;
    }
}

// The window scale option (kind 3) in the TCP options [first, end).
std::optional<BYTE> FindWindowScale(const CFrameReader& frame, int first, int end)
{
    for (int at = first; at < end;) {
        const auto kind = frame.U8(at);
        if (!kind || *kind == 0)
            break;
        if (*kind == 1) {
            ++at;
            continue;
        }
        const auto length = frame.U8(at + 1);
        if (!length || *length < 2 || at + *length > end)
            break;
        if (*kind == 3 && *length == 3)
            return std::min<BYTE>(*frame.U8(at + 2), 14);
        at += *length;
    }
    return std::nullopt;
}
}

std::optional<CTransportHeader> LocateTransport(const CFrameReader& frame)
{
    CTransportHeader out;
    const CFrameLayout layout(frame);
    const auto network = LocateNetwork(frame, layout, out);
    if (!network || (network->protocol != kProtocolTcp && network->protocol != kProtocolUdp))
        return std::nullopt;
    const int t = network->transportOffset;
    const auto srcPort = frame.U16(t);
    const auto dstPort = frame.U16(t + 2);
    if (!srcPort || !dstPort)
        return std::nullopt;
    out.protocol = network->protocol;
    out.srcPort = *srcPort;
    out.dstPort = *dstPort;

    int headerLength = kUdpLength;
    if (out.protocol == kProtocolTcp) {
        if (frame.Has(t, kTcpFixedLength)) {
            headerLength = 4 * (*frame.U8(t + 12) >> 4);
            if (headerLength < kTcpFixedLength)
                return std::nullopt; // a lying data offset: no segment to place
            out.hasTcpFields = true;
            out.seq = *frame.U32(t + 4);
            out.ack = *frame.U32(t + 8);
            out.flags = *frame.U8(t + 13);
            out.window = *frame.U16(t + 14);
            if (out.flags & tcpflag::kSyn)
                out.windowScale = FindWindowScale(frame, t + kTcpFixedLength, t + headerLength);
        } else {
            headerLength = kTcpFixedLength;
        }
        // The payload as tcp.len counts it; a header cut before its length byte counts as the fixed part.
        out.payloadLength = out.hasTcpFields ? TcpPayloadLength(frame, layout, frame.GetLength()).value_or(0)
                                             : std::max(network->transportLength - headerLength, 0);
    } else {
        // UDP's own length, when it is sane, bounds the payload inside the IP packet.
        const auto udpLength = frame.U16(t + 4);
        int length = network->transportLength;
        if (udpLength && *udpLength >= kUdpLength && *udpLength <= length)
            length = *udpLength;
        out.payloadLength = std::max(length - kUdpLength, 0);
    }
    out.payloadOffset = t + headerLength;
    out.capturedPayload = std::clamp(frame.GetLength() - out.payloadOffset, 0, out.payloadLength);
    return out;
}
