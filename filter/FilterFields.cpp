#include "filter/FilterFields.h"

#include "filter/StreamFields.h"
#include "streams/TcpFrameAnalysis.h"

#include <algorithm>

using namespace frame;

namespace {
using Value = std::optional<std::uint64_t>;

// Readers at a fixed offset from the layer's first byte: a byte, a big-endian word or double word, six
// bytes (a MAC address), with an optional mask, shift and scale.
template <int Offset, unsigned Mask = 0xFF, int Shift = 0>
Value u8(const CFilterFrame& f, int base)
{
    const auto v = f.Reader().U8(base + Offset);
    return v ? Value((static_cast<unsigned>(*v) & Mask) >> Shift) : std::nullopt;
}

template <int Offset, unsigned Mask = 0xFFFF, int Shift = 0, int Scale = 1>
Value u16(const CFilterFrame& f, int base)
{
    const auto v = f.Reader().U16(base + Offset);
    return v ? Value(((static_cast<unsigned>(*v) & Mask) >> Shift) * Scale) : std::nullopt;
}

template <int Offset>
Value u32(const CFilterFrame& f, int base)
{
    const auto v = f.Reader().U32(base + Offset);
    return v ? Value(*v) : std::nullopt;
}

template <int Offset>
Value mac(const CFilterFrame& f, int base)
{
    const BYTE* b = f.Reader().Bytes(base + Offset, kMacLength);
    if (!b)
        return std::nullopt;
    std::uint64_t v = 0;
    for (int i = 0; i < kMacLength; ++i)
        v = v << 8 | b[i];
    return v;
}

Value present(const CFilterFrame&, int) { return 1; }
Value frameNumber(const CFilterFrame& f, int) { return static_cast<std::uint64_t>(std::max(f.GetNumber(), 0)); }
Value wireLength(const CFilterFrame& f, int) { return static_cast<std::uint64_t>(std::max(f.GetWireLength(), 0)); }
Value capturedLength(const CFilterFrame& f, int) { return static_cast<std::uint64_t>(f.GetCapturedLength()); }

// The IPv4 header length in bytes (4 x IHL), as the tree shows it.
Value ipHeaderLength(const CFilterFrame& f, int base)
{
    const auto ihl = u8<0, 0x0F>(f, base);
    return ihl ? Value(4 * *ihl) : std::nullopt;
}

Value tcpHeaderLength(const CFilterFrame& f, int base)
{
    const auto offset = u8<12, 0xF0, 4>(f, base);
    return offset ? Value(4 * *offset) : std::nullopt;
}

// The TCP payload as the network header counts it, so Ethernet padding and bytes cut off by the snapshot
// change nothing: IPv4 total length - HL - THL, or IPv6 payload length - extension headers - THL. Absent when
// those lengths contradict each other (an IPv6 jumbogram's payload length of 0 among them).
Value tcpPayloadLength(const CFilterFrame& f, int base)
{
    const CFrameLayout& layout = f.Layout();
    const int n = layout.NetworkOffset();
    const bool ipv6 = layout.GetNetwork() == CFrameLayout::Network::Ipv6;
    const auto total = ipv6 ? u16<kIpv6PayloadLength>(f, n) : u16<2>(f, n);
    const auto headers = ipv6 ? Value(base - n - kIpv6Length) : ipHeaderLength(f, n);
    const auto thl = tcpHeaderLength(f, base);
    if (!total || !headers || !thl || *total < *headers + *thl)
        return std::nullopt;
    return *total - *headers - *thl;
}

// Where an IPv6 address's 16 bytes lie, when they are captured.
template <int Offset>
Value ipv6Address(const CFilterFrame& f, int base)
{
    return f.Reader().Has(base + Offset, kIpv6AddressLength) ? Value(base + Offset) : std::nullopt;
}

// The tag control word's bits of the second tag, when the frame has two or more.
template <unsigned Mask, int Shift>
Value secondTagBits(const CFilterFrame& f, int base)
{
    return f.Layout().VlanTagCount() > 1 ? u16<kVlanTagLength, Mask, Shift>(f, base) : std::nullopt;
}

constexpr std::uint64_t k8 = 0xFF, k16 = 0xFFFF, k32 = 0xFFFFFFFF, k48 = 0xFFFFFFFFFFFF, kBit = 1;
constexpr std::uint64_t kInt = 0x7FFFFFFF;
constexpr std::uint64_t kSeconds = 0x7FFFFFFFFFFFFFFF; // in nanoseconds

using L = FilterLayer;
using K = FilterValueKind;

// Offsets: Ethernet from byte 0, tags from byte 14, ARP, IPv4 and IPv6 from the network header (after the
// tags), TCP/UDP/ICMP/ICMPv6 from the transport header (after the IPv6 extension headers).
const CFilterField kFields[] = {
    {"frame", L::Frame, K::Protocol, 0, present, nullptr, "every frame"},
    {"frame.number", L::Frame, K::Number, kInt, frameNumber, nullptr, "the packet number (the ID column)"},
    {"frame.len", L::Frame, K::Number, kInt, wireLength, nullptr, "the length on the wire"},
    {"frame.cap_len", L::Frame, K::Number, kInt, capturedLength, nullptr, "the number of bytes captured"},

    {"eth", L::Eth, K::Protocol, 0, present, nullptr, "an Ethernet frame (every frame with a byte)"},
    {"eth.src", L::Eth, K::Mac, k48, mac<kSrcMac>, nullptr, "the source MAC address"},
    {"eth.dst", L::Eth, K::Mac, k48, mac<kDstMac>, nullptr, "the destination MAC address"},
    {"eth.addr", L::Eth, K::Mac, k48, mac<kSrcMac>, mac<kDstMac>, "the source or the destination MAC address"},
    {"eth.type", L::Eth, K::Number, k16, u16<kEtherType>, nullptr, "the EtherType"},

    {"vlan", L::Vlan, K::Protocol, 0, present, nullptr, "an 802.1Q or 802.1ad tag"},
    {"vlan.id", L::Vlan, K::Number, 0x0FFF, u16<0, 0x0FFF>, secondTagBits<0x0FFF, 0>,
     "the VLAN id of the first tag or of the second (stacked tags)"},
    {"vlan.priority", L::Vlan, K::Number, 7, u16<0, 0xE000, 13>, secondTagBits<0xE000, 13>,
     "the priority of the first tag or of the second (stacked tags)"},

    {"arp", L::Arp, K::Protocol, 0, present, nullptr, "an ARP packet"},
    {"arp.opcode", L::Arp, K::Number, k16, u16<6>, nullptr, "the operation (1 request, 2 reply)"},
    {"arp.src.mac", L::Arp, K::Mac, k48, mac<8>, nullptr, "the sender's MAC address"},
    {"arp.src.ip", L::Arp, K::Ipv4, k32, u32<14>, nullptr, "the sender's IPv4 address"},
    {"arp.dst.mac", L::Arp, K::Mac, k48, mac<18>, nullptr, "the target's MAC address"},
    {"arp.dst.ip", L::Arp, K::Ipv4, k32, u32<24>, nullptr, "the target's IPv4 address"},

    {"ip", L::Ip, K::Protocol, 0, present, nullptr, "an IPv4 packet"},
    {"ip.src", L::Ip, K::Ipv4, k32, u32<12>, nullptr, "the source address"},
    {"ip.dst", L::Ip, K::Ipv4, k32, u32<16>, nullptr, "the destination address"},
    {"ip.addr", L::Ip, K::Ipv4, k32, u32<12>, u32<16>, "the source or the destination address"},
    {"ip.proto", L::Ip, K::Number, k8, u8<9>, nullptr, "the protocol (1 ICMP, 6 TCP, 17 UDP)"},
    {"ip.ttl", L::Ip, K::Number, k8, u8<8>, nullptr, "the time to live"},
    {"ip.id", L::Ip, K::Number, k16, u16<4>, nullptr, "the identification"},
    {"ip.len", L::Ip, K::Number, k16, u16<2>, nullptr, "the total length"},
    {"ip.hdr_len", L::Ip, K::Number, 60, ipHeaderLength, nullptr, "the header length in bytes"},
    {"ip.flags.df", L::Ip, K::Number, kBit, u16<6, 0x4000, 14>, nullptr, "the Don't Fragment flag (0 or 1)"},
    {"ip.flags.mf", L::Ip, K::Number, kBit, u16<6, 0x2000, 13>, nullptr, "the More Fragments flag (0 or 1)"},
    {"ip.frag_offset", L::Ip, K::Number, 0x1FFF * 8, u16<6, 0x1FFF, 0, 8>, nullptr,
     "the fragment offset in bytes"},
    {"ip.tos", L::Ip, K::Number, k8, u8<1>, nullptr, "the type of service byte"},

    {"ipv6", L::Ipv6, K::Protocol, 0, present, nullptr, "an IPv6 packet"},
    {"ipv6.src", L::Ipv6, K::Ipv6, 0, ipv6Address<kIpv6Source>, nullptr, "the source address"},
    {"ipv6.dst", L::Ipv6, K::Ipv6, 0, ipv6Address<kIpv6Dest>, nullptr, "the destination address"},
    {"ipv6.addr", L::Ipv6, K::Ipv6, 0, ipv6Address<kIpv6Source>, ipv6Address<kIpv6Dest>,
     "the source or the destination address"},
    {"ipv6.nxt", L::Ipv6, K::Number, k8, u8<kIpv6NextHeader>, nullptr,
     "the IPv6 header's next header (6 TCP, 17 UDP, 58 ICMPv6, 0 hop-by-hop...)"},
    {"ipv6.hlim", L::Ipv6, K::Number, k8, u8<kIpv6HopLimit>, nullptr, "the hop limit"},

    {"tcp", L::Tcp, K::Protocol, 0, present, nullptr, "a TCP segment"},
    {"tcp.srcport", L::Tcp, K::Number, k16, u16<0>, nullptr, "the source port"},
    {"tcp.dstport", L::Tcp, K::Number, k16, u16<2>, nullptr, "the destination port"},
    {"tcp.port", L::Tcp, K::Number, k16, u16<0>, u16<2>, "the source or the destination port"},
    {"tcp.seq", L::Tcp, K::Number, k32, u32<4>, nullptr, "the sequence number"},
    {"tcp.ack", L::Tcp, K::Number, k32, u32<8>, nullptr, "the acknowledgement number"},
    {"tcp.hdr_len", L::Tcp, K::Number, 60, tcpHeaderLength, nullptr, "the header length in bytes"},
    {"tcp.window", L::Tcp, K::Number, k16, u16<14>, nullptr, "the window size"},
    {"tcp.flags.fin", L::Tcp, K::Number, kBit, u8<13, 0x01, 0>, nullptr, "the FIN flag (0 or 1)"},
    {"tcp.flags.syn", L::Tcp, K::Number, kBit, u8<13, 0x02, 1>, nullptr, "the SYN flag (0 or 1)"},
    {"tcp.flags.rst", L::Tcp, K::Number, kBit, u8<13, 0x04, 2>, nullptr, "the RST flag (0 or 1)"},
    {"tcp.flags.psh", L::Tcp, K::Number, kBit, u8<13, 0x08, 3>, nullptr, "the PSH flag (0 or 1)"},
    {"tcp.flags.ack", L::Tcp, K::Number, kBit, u8<13, 0x10, 4>, nullptr, "the ACK flag (0 or 1)"},
    {"tcp.flags.urg", L::Tcp, K::Number, kBit, u8<13, 0x20, 5>, nullptr, "the URG flag (0 or 1)"},
    {"tcp.len", L::Tcp, K::Number, k16, tcpPayloadLength, nullptr,
     "the payload bytes, as the IPv4 total length or the IPv6 payload length counts them"},

    {"udp", L::Udp, K::Protocol, 0, present, nullptr, "a UDP datagram"},
    {"udp.srcport", L::Udp, K::Number, k16, u16<0>, nullptr, "the source port"},
    {"udp.dstport", L::Udp, K::Number, k16, u16<2>, nullptr, "the destination port"},
    {"udp.port", L::Udp, K::Number, k16, u16<0>, u16<2>, "the source or the destination port"},
    {"udp.length", L::Udp, K::Number, k16, u16<4>, nullptr, "the length field (header and data)"},

    {"icmp", L::Icmp, K::Protocol, 0, present, nullptr, "an ICMP message"},
    {"icmp.type", L::Icmp, K::Number, k8, u8<0>, nullptr, "the type (8 echo request, 0 echo reply)"},
    {"icmp.code", L::Icmp, K::Number, k8, u8<1>, nullptr, "the code"},

    {"icmpv6", L::Icmpv6, K::Protocol, 0, present, nullptr, "an ICMPv6 message"},
    {"icmpv6.type", L::Icmpv6, K::Number, k8, u8<0>, nullptr,
     "the type (128 echo request, 129 echo reply, 135 neighbour solicitation)"},
    {"icmpv6.code", L::Icmpv6, K::Number, k8, u8<1>, nullptr, "the code"},

    // From the stream analysis kept beside the records.
    {"tcp.stream", L::Tcp, K::Number, kInt, streamfield::TcpStream, nullptr,
     "the TCP conversation's number, 0, 1, 2... in the order of its first frame"},
    {"tcp.seq_rel", L::Tcp, K::Number, k32, streamfield::SeqRel, nullptr,
     "the sequence number counted from the sender's first"},
    {"tcp.ack_rel", L::Tcp, K::Number, k32, streamfield::AckRel, nullptr,
     "the acknowledgement number counted from the peer's first sequence number"},
    {"tcp.analysis.flags", L::Tcp, K::Flag, 0, streamfield::Flag<tcpanalysis::kAllFlags>, nullptr,
     "a segment with any of the flags below"},
    {"tcp.analysis.retransmission", L::Tcp, K::Flag, 0, streamfield::Flag<tcpanalysis::kRetransmission>, nullptr,
     "a segment that repeats bytes already sent"},
    {"tcp.analysis.fast_retransmission", L::Tcp, K::Flag, 0, streamfield::Flag<tcpanalysis::kFastRetransmission>,
     nullptr, "a retransmission that follows duplicate ACKs at once"},
    {"tcp.analysis.out_of_order", L::Tcp, K::Flag, 0, streamfield::Flag<tcpanalysis::kOutOfOrder>, nullptr,
     "a segment that arrived after one sent later"},
    {"tcp.analysis.duplicate_ack", L::Tcp, K::Flag, 0, streamfield::Flag<tcpanalysis::kDuplicateAck>, nullptr,
     "an ACK that repeats the previous one"},
    {"tcp.analysis.zero_window", L::Tcp, K::Flag, 0, streamfield::Flag<tcpanalysis::kZeroWindow>, nullptr,
     "the sender's receive window is zero"},
    {"tcp.analysis.window_full", L::Tcp, K::Flag, 0, streamfield::Flag<tcpanalysis::kWindowFull>, nullptr,
     "the segment fills the peer's window"},
    {"tcp.analysis.keep_alive", L::Tcp, K::Flag, 0, streamfield::Flag<tcpanalysis::kKeepAlive>, nullptr,
     "a keep-alive segment"},
    {"tcp.analysis.lost_segment", L::Tcp, K::Flag, 0, streamfield::Flag<tcpanalysis::kLostSegment>, nullptr,
     "the previous segment was not captured"},
    {"tcp.analysis.ack_lost_segment", L::Tcp, K::Flag, 0, streamfield::Flag<tcpanalysis::kAckLostSegment>,
     nullptr, "an ACK of a segment that was not captured"},
    {"tcp.analysis.ack_rtt", L::Tcp, K::Seconds, kSeconds, streamfield::AckRtt, nullptr,
     "the seconds from the acknowledged segment to this ACK"},
    {"udp.stream", L::Udp, K::Number, kInt, streamfield::UdpStream, nullptr,
     "the UDP conversation's number, 0, 1, 2... in the order of its first datagram"},
};
}

bool ReadsStreamAnalysis(const CFilterField& field)
{
    // They are the table's last block, from "tcp.stream" on.
    static const CFilterField* const first = FindFilterField("tcp.stream");
    return &field >= first && &field < std::end(kFields);
}

std::span<const CFilterField> GetFilterFields()
{
    return kFields;
}

const CFilterField* FindFilterField(std::string_view name)
{
    for (const CFilterField& field : kFields)
        if (name == field.name)
            return &field;
    return nullptr;
}
