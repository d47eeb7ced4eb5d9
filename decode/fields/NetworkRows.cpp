// ARP, IPv4 and IPv6, read from the network header's first byte (after the tags).
#include "decode/fields/FieldReaders.h"

using namespace fieldrows;
using namespace frame;

namespace {
// The IPv4 header length in bytes (4 x IHL), as the tree shows it.
Value ipHeaderLength(const CFilterFrame& f, int base)
{
    // The low four bits of the first byte count 32-bit words, so a first byte of 0x45 gives 5 and
    // a header length of 20. The largest count, 15, gives 60, the maximum the ip.hdr_len row
    // states, and the parser refuses a larger number in an expression by that maximum.
    const auto ihl = u8<0, 0x0F>(f, base);
    // Value is spelled out because a plain number and nullopt have no common type in a
    // conditional. An uncaptured byte passes on as no value, which makes any comparison false. The
    // count is not checked against the 5 words an IPv4 header needs at least: a first byte of 0x41
    // gives 4.
    return ihl ? Value(4 * *ihl) : std::nullopt;
}

// Where an IPv6 address's 16 bytes lie, when they are captured.
template <int Offset>
Value ipv6Address(const CFilterFrame& f, int base)
{
    // An IPv6 address is wider than the 64 bits of a value, so the row hands out the place of the
    // address in the frame, and CDisplayFilter::CompareIpv6 fetches the bytes from there. With the
    // IPv6 header at byte 14 the source address, 8 bytes into it, gives 22. All 16 bytes must be
    // captured, because CompareIpv6 reads them without asking again; an address cut short counts
    // as absent.
    return f.Reader().Has(base + Offset, kIpv6AddressLength) ? Value(base + Offset) : std::nullopt;
}

// The ARP addresses lie at the fixed places of Ethernet and IPv4 addresses, whatever the length fields say.
const CFieldRow kRows[] = {
    {"arp", L::Arp, K::Protocol, 0, present, nullptr, "an ARP packet", "", "ARP frame", 0, 0, kBytes},
    {"arp.opcode", L::Arp, K::Number, k16, u16<6>, nullptr, "the operation (1 request, 2 reply)", "ARP frame",
     "Operation", 6, 2, kBytes},
    {"arp.src.mac", L::Arp, K::Mac, k48, mac<8>, nullptr, "the sender's MAC address", "ARP frame",
     "Sender Hardware Address", 8, kMacLength, kBytes},
    {"arp.src.ip", L::Arp, K::Ipv4, k32, u32<14>, nullptr, "the sender's IPv4 address", "ARP frame",
     "Sender Protocol Address", 14, 4, kBytes},
    {"arp.dst.mac", L::Arp, K::Mac, k48, mac<18>, nullptr, "the target's MAC address", "ARP frame",
     "Target Hardware Address", 18, kMacLength, kBytes},
    {"arp.dst.ip", L::Arp, K::Ipv4, k32, u32<24>, nullptr, "the target's IPv4 address", "ARP frame",
     "Target Protocol Address", 24, 4, kBytes},
    ItemOnly(L::Arp, "ARP frame", "Hardware Type", 0, 2),
    ItemOnly(L::Arp, "ARP frame", "Protocol Type", 2, 2),
    ItemOnly(L::Arp, "ARP frame", "Hardware address length", 4, 1),
    ItemOnly(L::Arp, "ARP frame", "Protocol address length", 5, 1),

    {"ip", L::Ip, K::Protocol, 0, present, nullptr, "an IPv4 packet", "", "IP Header", 0, 0, kBytes},
    {"ip.src", L::Ip, K::Ipv4, k32, u32<12>, nullptr, "the source address", "IP Header", "Source address", 12, 4,
     kBytes},
    {"ip.dst", L::Ip, K::Ipv4, k32, u32<16>, nullptr, "the destination address", "IP Header",
     "Destination address", 16, 4, kBytes},
    {"ip.addr", L::Ip, K::Ipv4, k32, u32<12>, u32<16>, "the source or the destination address", nullptr, nullptr, 0,
     0, kBytes},
    {"ip.proto", L::Ip, K::Number, k8, u8<9>, nullptr, "the protocol (1 ICMP, 6 TCP, 17 UDP)", "IP Header",
     "Protocol", 9, 1, kBytes},
    {"ip.ttl", L::Ip, K::Number, k8, u8<8>, nullptr, "the time to live", "IP Header", "Time to live", 8, 1, kBytes},
    {"ip.id", L::Ip, K::Number, k16, u16<4>, nullptr, "the identification", "IP Header", "Identification", 4, 2,
     kBytes},
    {"ip.len", L::Ip, K::Number, k16, u16<2>, nullptr, "the total length", "IP Header", "Total Len", 2, 2, kBytes},
    {"ip.hdr_len", L::Ip, K::Number, 60, ipHeaderLength, nullptr, "the header length in bytes", "IP Header",
     "Header length", 0, 1, kBytes},
    {"ip.flags.df", L::Ip, K::Number, kBit, u16<6, 0x4000, 14>, nullptr, "the Don't Fragment flag (0 or 1)",
     nullptr, nullptr, 0, 0, kBytes},
    {"ip.flags.mf", L::Ip, K::Number, kBit, u16<6, 0x2000, 13>, nullptr, "the More Fragments flag (0 or 1)",
     nullptr, nullptr, 0, 0, kBytes},
    {"ip.frag_offset", L::Ip, K::Number, 0x1FFF * 8, u16<6, 0x1FFF, 0, 8>, nullptr, "the fragment offset in bytes",
     "IP Header", "Offset", 6, 2, kBytes},
    {"ip.tos", L::Ip, K::Number, k8, u8<1>, nullptr, "the type of service byte", "IP Header", "Type of service", 1,
     1, kBytes},
    ItemOnly(L::Ip, "IP Header", "Version", 0, 1),
    ItemOnly(L::Ip, "IP Header", "Flags", 6, 2),
    ItemOnly(L::Ip, "IP Header", "Header checksum", 10, 2),

    {"ipv6", L::Ipv6, K::Protocol, 0, present, nullptr, "an IPv6 packet", "", "IPv6 Header", 0, 0, kBytes},
    {"ipv6.src", L::Ipv6, K::Ipv6, 0, ipv6Address<kIpv6Source>, nullptr, "the source address", "IPv6 Header",
     "Source address", kIpv6Source, kIpv6AddressLength, kBytes},
    {"ipv6.dst", L::Ipv6, K::Ipv6, 0, ipv6Address<kIpv6Dest>, nullptr, "the destination address", "IPv6 Header",
     "Destination address", kIpv6Dest, kIpv6AddressLength, kBytes},
    {"ipv6.addr", L::Ipv6, K::Ipv6, 0, ipv6Address<kIpv6Source>, ipv6Address<kIpv6Dest>,
     "the source or the destination address", nullptr, nullptr, 0, 0, kBytes},
    {"ipv6.nxt", L::Ipv6, K::Number, k8, u8<kIpv6NextHeader>, nullptr,
     "the IPv6 header's next header (6 TCP, 17 UDP, 58 ICMPv6, 0 hop-by-hop...)", "IPv6 Header", "Next header",
     kIpv6NextHeader, 1, kBytes},
    {"ipv6.hlim", L::Ipv6, K::Number, k8, u8<kIpv6HopLimit>, nullptr, "the hop limit", "IPv6 Header", "Hop limit",
     kIpv6HopLimit, 1, kBytes},
    ItemOnly(L::Ipv6, "IPv6 Header", "Version", 0, 1),
    ItemOnly(L::Ipv6, "IPv6 Header", "Traffic class", 0, 2),
    ItemOnly(L::Ipv6, "IPv6 Header", "Flow label", 1, 3),
    ItemOnly(L::Ipv6, "IPv6 Header", "Payload length", kIpv6PayloadLength, 2),
};
}

// The order of the rows shows outside this table: NamedRows keeps it for the list of fields, and
// the parser's hint for a protocol compared with a value names the first row of that layer that is
// not a protocol. So "ip == 1" suggests ip.src and "arp == 1" suggests arp.opcode.
std::span<const CFieldRow> GetNetworkRows()
{
    // The span takes its length from the array, so a new row needs no count to be changed. It
    // points at the table itself, which lives as long as the program.
    return kRows;
}
