// TCP, UDP, ICMP and ICMPv6, read from the transport header's first byte (after any IPv6 extension headers).
#include "decode/TransportLength.h"
#include "decode/fields/FieldReaders.h"

using namespace fieldrows;

namespace {
// The top four bits of byte 12 count 32-bit words: 0x50 gives 5 and a header of 20 bytes, 0xF0
// gives 15 and 60, the maximum in the tcp.hdr_len row.
Value tcpHeaderLength(const CFilterFrame& f, int base)
{
    // Mask first, then shift: the low four bits of the byte are no part of the length and must not
    // reach the product.
    const auto offset = u8<12, 0xF0, 4>(f, base);
    // A count below 5 is passed on as it stands, so a filter can find such headers: 0x10 gives 4.
    return offset ? Value(4 * *offset) : std::nullopt;
}

// The base is left unnamed because this value does not come from a field of the TCP header: it is
// worked out from the lengths of the layers around it, which the frame's layout locates.
Value tcpPayloadLength(const CFilterFrame& f, int)
{
    // The captured length goes along for the case where the length in the IP header is 0 and gives
    // no count.
    const auto length = TcpPayloadLength(f.Reader(), f.Layout(), f.GetCapturedLength());
    // The test asks whether there is a result, not whether it is above zero. A bare
    // acknowledgement has a length of 0, and "tcp.len == 0" must match it, while a frame with no
    // result matches neither that nor "tcp.len != 0".
    return length ? Value(static_cast<std::uint64_t>(*length)) : std::nullopt;
}

// The flag items outline no byte of their own: the "Flags" node above them does.
const CFieldRow kRows[] = {
    {"tcp", L::Tcp, K::Protocol, 0, present, nullptr, "a TCP segment", "", "TCP Header", 0, 0, kBytes},
    {"tcp.srcport", L::Tcp, K::Number, k16, u16<0>, nullptr, "the source port", "TCP Header", "Source Port", 0, 2,
     kBytes},
    {"tcp.dstport", L::Tcp, K::Number, k16, u16<2>, nullptr, "the destination port", "TCP Header",
     "Destination Port", 2, 2, kBytes},
    {"tcp.port", L::Tcp, K::Number, k16, u16<0>, u16<2>, "the source or the destination port", nullptr, nullptr, 0,
     0, kBytes},
    {"tcp.seq", L::Tcp, K::Number, k32, u32<4>, nullptr, "the sequence number", "TCP Header", "Sequence number", 4,
     4, kBytes},
    {"tcp.ack", L::Tcp, K::Number, k32, u32<8>, nullptr, "the acknowledgement number", "TCP Header",
     "Acknowledgement number", 8, 4, kBytes},
    {"tcp.hdr_len", L::Tcp, K::Number, 60, tcpHeaderLength, nullptr, "the header length in bytes", "TCP Header",
     "Header Length", 12, 1, kBytes},
    {"tcp.window", L::Tcp, K::Number, k16, u16<14>, nullptr, "the window size", "TCP Header", "Window", 14, 2,
     kBytes},
    {"tcp.flags.fin", L::Tcp, K::Number, kBit, u8<13, 0x01, 0>, nullptr, "the FIN flag (0 or 1)", "Flags", "FIN", 0,
     0, kBytes},
    {"tcp.flags.syn", L::Tcp, K::Number, kBit, u8<13, 0x02, 1>, nullptr, "the SYN flag (0 or 1)", "Flags", "SYN", 0,
     0, kBytes},
    {"tcp.flags.rst", L::Tcp, K::Number, kBit, u8<13, 0x04, 2>, nullptr, "the RST flag (0 or 1)", "Flags", "RST", 0,
     0, kBytes},
    {"tcp.flags.psh", L::Tcp, K::Number, kBit, u8<13, 0x08, 3>, nullptr, "the PSH flag (0 or 1)", "Flags", "PSH", 0,
     0, kBytes},
    {"tcp.flags.ack", L::Tcp, K::Number, kBit, u8<13, 0x10, 4>, nullptr, "the ACK flag (0 or 1)", "Flags", "ACK", 0,
     0, kBytes},
    {"tcp.flags.urg", L::Tcp, K::Number, kBit, u8<13, 0x20, 5>, nullptr, "the URG flag (0 or 1)", "Flags", "URG", 0,
     0, kBytes},
    {"tcp.len", L::Tcp, K::Number, k16, tcpPayloadLength, nullptr,
     "the payload bytes, as the IPv4 total length or the IPv6 payload length counts them (the captured bytes when "
     "that length is 0)",
     nullptr, nullptr, 0, 0, kBytes},
    ItemOnly(L::Tcp, "TCP Header", "Flags", 13, 1),
    ItemOnly(L::Tcp, "TCP Header", "Checksum", 16, 2),
    ItemOnly(L::Tcp, "TCP Header", "Urgent point", 18, 2),

    {"udp", L::Udp, K::Protocol, 0, present, nullptr, "a UDP datagram", "", "UDP Header", 0, 0, kBytes},
    {"udp.srcport", L::Udp, K::Number, k16, u16<0>, nullptr, "the source port", "UDP Header", "Source Port", 0, 2,
     kBytes},
    {"udp.dstport", L::Udp, K::Number, k16, u16<2>, nullptr, "the destination port", "UDP Header",
     "Destination Port", 2, 2, kBytes},
    {"udp.port", L::Udp, K::Number, k16, u16<0>, u16<2>, "the source or the destination port", nullptr, nullptr, 0,
     0, kBytes},
    {"udp.length", L::Udp, K::Number, k16, u16<4>, nullptr, "the length field (header and data)", "UDP Header",
     "Message length", 4, 2, kBytes},
    ItemOnly(L::Udp, "UDP Header", "Checksum", 6, 2),

    {"icmp", L::Icmp, K::Protocol, 0, present, nullptr, "an ICMP message", "", "ICMP", 0, 0, kBytes},
    // The ICMP items outline no bytes.
    {"icmp.type", L::Icmp, K::Number, k8, u8<0>, nullptr, "the type (8 echo request, 0 echo reply)", "ICMP", "Type",
     0, 0, kBytes},
    {"icmp.code", L::Icmp, K::Number, k8, u8<1>, nullptr, "the code", nullptr, nullptr, 0, 0, kBytes},

    {"icmpv6", L::Icmpv6, K::Protocol, 0, present, nullptr, "an ICMPv6 message", "", "ICMPv6", 0, 0, kBytes},
    {"icmpv6.type", L::Icmpv6, K::Number, k8, u8<0>, nullptr,
     "the type (128 echo request, 129 echo reply, 135 neighbour solicitation)", "ICMPv6", "Type", 0, 1, kBytes},
    {"icmpv6.code", L::Icmpv6, K::Number, k8, u8<1>, nullptr, "the code", "ICMPv6", "Code", 1, 1, kBytes},
    ItemOnly(L::Icmpv6, "ICMPv6", "Check Sum", 2, 2),
    ItemOnly(L::Icmpv6, "ICMPv6", "MTU", 4, 4),
    ItemOnly(L::Icmpv6, "ICMPv6", "Pointer", 4, 4),
    ItemOnly(L::Icmpv6, "ICMPv6", "Identifier", 4, 2),
    ItemOnly(L::Icmpv6, "ICMPv6", "Seq Number", 6, 2),
    ItemOnly(L::Icmpv6, "ICMPv6", "Target address", 8, frame::kIpv6AddressLength),
};
}

// As with the other tables, the row order decides the order of the fields in the list and the
// parser's hints: "tcp == 6" suggests tcp.srcport because that is the first TCP row that is not a
// protocol. FindFilterField takes the first row of a name, so a second row with the same name
// would not be found.
std::span<const CFieldRow> GetTransportRows()
{
    // The table is constant and lives as long as the program, so the span may be kept.
    return kRows;
}
