/*
 * Turns the bytes of one captured frame into the text items of an explorer tree. BuildPacketTree
 * wraps the bytes in a CFrameReader, derives a CFrameLayout from it once, and hands them to one
 * helper per header, called in wire order from Ethernet to the data. The layout decides which
 * headers exist and where they begin; the reader decides field by field what can be shown, so a
 * truncated frame gives a shorter tree, not a failure. Header nodes hang directly under the root,
 * and their indexes are stored in the caller's tree as they are inserted.
 */
#include "decode/PacketTreeBuilder.h"

#include "decode/FrameLayout.h"
#include "decode/FrameReader.h"
#include "decode/ProtocolNames.h"
#include "decode/TextBuilder.h"

#include <optional>
#include <vector>

using namespace frame;

namespace {
using Layout = CFrameLayout;

// Inserts the items of one header under its node; every field is added only when its bytes are captured.
class CHeaderItems {
public:
    // Holds the node's index and not a pointer to its item, so it stays usable when an insertion
    // makes the item vector reallocate. The tree must outlive this object.
    CHeaderItems(CPacketTree& tree, int node, int image) : m_tree(tree), m_node(node), m_image(image) {}

    // Drops the index that Insert returns, so an item that needs children of its own, such as the
    // TCP flags, has to be inserted through the tree directly.
    void Add(CString text) { m_tree.Insert(std::move(text), m_image, m_node); }

private:
    CPacketTree& m_tree;
    int m_node;
    int m_image;
};

// Reads bytes 0-13 without any shift for tags. In a tagged frame the type shown here is therefore
// that of the first tag (0x8100 appears as 33024), and the type of the network header appears
// under the last tag.
void addEthernet(const CFrameReader& frame, CPacketTree& tree)
{
    tree.m_nLink = tree.Insert("Ethernet Header", CPacketTree::kImageLink, tree.m_nRoot);
    CHeaderItems items(tree, tree.m_nLink, CPacketTree::kImageLinkField);
    if (const BYTE* mac = frame.Bytes(kDstMac, kMacLength))
        items.Add(CTextBuilder().Add("Dst Mac Address:").Mac(mac).Take());
    if (const BYTE* mac = frame.Bytes(kSrcMac, kMacLength))
        items.Add(CTextBuilder().Add("Src Mac Address:").Mac(mac).Take());
    if (const auto type = frame.U16(kEtherType))
        items.Add(CTextBuilder().Add("Type:").Decimal(*type).Take());
}

// The IPv4 header and the ARP message are read at their fixed offsets moved by `s`, the bytes of the tags in
// front of them (0 for an untagged frame).
void addIpv4(const CFrameReader& frame, const Layout& layout, CPacketTree& tree)
{
    // With one tag the network header begins at 18, so s is 4 and the time to live is read at 22 +
    // 4 = 26.
    const int s = layout.NetworkOffset() - kEthernetLength;
    tree.m_nNetwork = tree.Insert("IP Header", CPacketTree::kImageNetwork, tree.m_nRoot);
    CHeaderItems items(tree, tree.m_nNetwork, CPacketTree::kImageNetworkField);
    // Version and IHL share this byte: 0x45 gives version 4 from the high half and 4 x 5 = 20
    // bytes from the low half. The layout has a header length just when this byte is captured, so
    // one test covers both items.
    if (const auto versionIhl = frame.U8(kIpVersionIhl + s)) {
        items.Add(CTextBuilder().Add("Version: ").Decimal(*versionIhl >> 4).Take());
        items.Add(CTextBuilder().Add("Header length: ").Decimal(layout.IpHeaderLength()).Add(" bytes").Take());
    }
    if (const auto tos = frame.U8(kIpTos + s))
        items.Add(CTextBuilder().Add("Type of service: ").Decimal(*tos).Take());
    if (const auto total = frame.U16(kIpTotalLength + s))
        items.Add(CTextBuilder().Add("Total Len: ").Decimal(*total).Add(" bytes").Take());
    if (const auto id = frame.U16(kIpId + s))
        items.Add(CTextBuilder().Add("Identification: ").Decimal(*id).Take());
    // The top 3 bits are the flags and the low 13 bits the offset in units of 8 bytes: 0x20B9
    // gives flags 1h and 185 x 8 = 1480 bytes.
    if (const auto fragment = frame.U16(kIpFragment + s)) {
        items.Add(CTextBuilder().Add("Flags: ").Hex(*fragment >> 13).Add("h").Take());
        items.Add(CTextBuilder().Add("Offset: ").Decimal((*fragment & 0x1FFF) * 8).Add(" bytes").Take());
    }
    if (const auto ttl = frame.U8(kIpTtl + s))
        items.Add(CTextBuilder().Add("Time to live: ").Decimal(*ttl).Add(" seconds/hops").Take());
    if (const auto protocol = frame.U8(kIpProtocol + s))
        items.Add(CTextBuilder().Add("Protocol: ").Decimal(*protocol).Add(" - ").Add(IpProtocolName(*protocol)).Take());
    if (const auto checksum = frame.U16(kIpChecksum + s))
        items.Add(CTextBuilder().Add("Header checksum: ").Decimal(*checksum).Take());
    // An address needs all four of its bytes; a frame that ends inside it loses the item instead
    // of showing part of an address.
    if (const BYTE* address = frame.Bytes(kIpSource + s, 4))
        items.Add(CTextBuilder().Add("Source address: [").DottedQuad(address).Add("]").Take());
    if (const BYTE* address = frame.Bytes(kIpDest + s, 4))
        items.Add(CTextBuilder().Add("Destination address: [").DottedQuad(address).Add("]").Take());
    // The options are counted, not parsed; they are shown once the whole header is there.
    if (layout.IsIpComplete()) {
        // An IHL of 6 gives 24 - 20 = 4 bytes of options.
        const int options = layout.IpHeaderLength() - kIpFixedLength;
        if (options == 0)
            items.Add("No Ip Options");
        else
            items.Add(CTextBuilder().Add("Ip Options: ").Decimal(options).Add(" bytes").Take());
    }
}

// Takes `t`, the first byte of the ICMP header, and needs no layout because the fields it reads
// lie at fixed distances from there. Items appear in the order they are added, so the checksum is
// listed last although it precedes the identifier in the frame.
void addIcmp(const CFrameReader& frame, int t, CPacketTree& tree)
{
    tree.m_nTransport = tree.Insert("ICMP", CPacketTree::kImageTransport, tree.m_nRoot);
    CHeaderItems items(tree, tree.m_nTransport, CPacketTree::kImageTransportField);
    const auto type = frame.U8(t);
    const auto code = frame.U8(t + 1);
    // The name is looked up from type and code together, so the item waits for both bytes; a
    // header cut after its first byte gives an ICMP node without items.
    if (type && code)
        items.Add(CTextBuilder().Add("Type: ").Decimal2(*type).Add(" - ").Add(IcmpTypeName(*type, *code)).Take());
    if (const auto identifier = frame.U16(t + 4))
        items.Add(CTextBuilder().Add("Identifier: ").Decimal(*identifier).Take());
    if (const auto sequence = frame.U16(t + 6))
        items.Add(CTextBuilder().Add("Seq Number: ").Decimal(*sequence).Take());
    if (const auto checksum = frame.U16(t + 2))
        items.Add(CTextBuilder().Add("Check Sum: ").Decimal(*checksum).Take());
}

void addTcp(const CFrameReader& frame, const Layout& layout, int t, CPacketTree& tree)
{
    tree.m_nTransport = tree.Insert("TCP Header", CPacketTree::kImageTransport, tree.m_nRoot);
    CHeaderItems items(tree, tree.m_nTransport, CPacketTree::kImageTransportField);
    if (const auto port = frame.U16(t))
        items.Add(CTextBuilder().Add("Source Port: ").Decimal(*port).Take());
    if (const auto port = frame.U16(t + 2))
        items.Add(CTextBuilder().Add("Destination Port: ").Decimal(*port).Take());
    if (const auto sequence = frame.U32(t + 4))
        items.Add(CTextBuilder().Add("Sequence number: ").Decimal(*sequence).Take());
    if (const auto ack = frame.U32(t + 8))
        items.Add(CTextBuilder().Add("Acknowledgement number: ").Decimal(*ack).Take());
    // The layout has already turned the data offset in byte t + 12 into bytes, so a field value of
    // 5 is shown as 20.
    if (layout.HasTcpHeaderLength())
        items.Add(CTextBuilder().Add("Header Length: ").Decimal(layout.TcpHeaderLength()).Take());
    if (const auto flags = frame.U8(t + 13)) {
        CTextBuilder text;
        text.Add("Flags: 0x").Hex2(*flags);
        // Inserted through the tree and not through `items`, because the index is needed as the
        // parent of the bit items below.
        tree.m_nFlags = tree.Insert(text.Take(), CPacketTree::kImageTransportField, tree.m_nTransport);
        // Ordered from bit 0 upwards: the row number is the bit number, so moving a row would put
        // the wrong name on a flag.
        static const char* const kFlagTexts[][2] = {
            {"FIN: ", " -(No more data from sender)"},
            {"SYN: ", " - (Synchronize sequence number)"},
            {"RST: ", " - (Reset the connection)"},
            {"PSH: ", " - (Push function)"},
            {"ACK: ", " - (Acknowledgment field sign.)"},
            {"URG: ", " - (Urgent pointer field sign.)"},
        };
        // For 0x12, bits 1 and 4 are set, so SYN and ACK show 1 with the set image and the other
        // four show 0 with the clear one. Bits 6 and 7 get no item and are visible only in the hex
        // value of the parent.
        for (int bit = 0; bit < 6; ++bit) {
            const int set = *flags >> bit & 1;
            tree.Insert(CTextBuilder().Add(kFlagTexts[bit][0]).Decimal(set).Add(kFlagTexts[bit][1]).Take(),
                        set ? CPacketTree::kImageFlagSet : CPacketTree::kImageFlagClear, tree.m_nFlags);
        }
    }
    if (const auto window = frame.U16(t + 14))
        items.Add(CTextBuilder().Add("Window: ").Decimal(*window).Take());
    if (const auto checksum = frame.U16(t + 16))
        items.Add(CTextBuilder().Add("Checksum: ").Decimal(*checksum).Take());
    if (const auto urgent = frame.U16(t + 18))
        items.Add(CTextBuilder().Add("Urgent point: ").Decimal(*urgent).Take());
    // The header length can be shown as soon as byte t + 12 is captured, but the options wait
    // until all of them are there. A data offset of 8 gives 32 - 20 = 12 bytes.
    if (layout.IsTransportComplete()) {
        const int options = layout.TcpHeaderLength() - kTcpFixedLength;
        if (options == 0)
            items.Add("No Tcp Options");
        else
            items.Add(CTextBuilder().Add("Tcp Options: ").Decimal(options).Add(" bytes").Take());
    }
}

void addUdp(const CFrameReader& frame, int t, CPacketTree& tree)
{
    tree.m_nTransport = tree.Insert("UDP Header", CPacketTree::kImageTransport, tree.m_nRoot);
    CHeaderItems items(tree, tree.m_nTransport, CPacketTree::kImageTransportField);
    if (const auto port = frame.U16(t))
        items.Add(CTextBuilder().Add("Source Port: ").Decimal(*port).Take());
    if (const auto port = frame.U16(t + 2))
        items.Add(CTextBuilder().Add("Destination Port: ").Decimal(*port).Take());
    // This is the length written in the header, which counts the 8 header bytes too. The data node
    // counts captured bytes instead, so the two need not agree, for example when Ethernet padding
    // follows a short datagram.
    if (const auto length = frame.U16(t + 4))
        items.Add(CTextBuilder().Add("Message length: ").Decimal(*length).Take());
    if (const auto checksum = frame.U16(t + 6))
        items.Add(CTextBuilder().Add("Checksum: ").Decimal(*checksum).Take());
}

// Needs no test of the protocol, because the layout reports a length of 0 when there is no payload
// to show. A later IPv6 fragment gets a data node here without having a transport node.
void addData(const Layout& layout, CPacketTree& tree)
{
    if (layout.PayloadLength() <= 0)
        return;
    tree.m_nData = tree.Insert("Data", CPacketTree::kImageData, tree.m_nRoot);
    tree.Insert(CTextBuilder().Decimal(layout.PayloadLength()).Add(" byte(s) of data").Take(),
                CPacketTree::kImageDataLine, tree.m_nData);
}

void addArp(const CFrameReader& frame, const Layout& layout, CPacketTree& tree)
{
    const int s = layout.NetworkOffset() - kEthernetLength;
    // ARP takes the place of the network header in the tree, so it is remembered and expanded just
    // as an IP header is.
    tree.m_nNetwork = tree.Insert("ARP frame", CPacketTree::kImageNetwork, tree.m_nRoot);
    CHeaderItems items(tree, tree.m_nNetwork, CPacketTree::kImageNetworkField);
    if (const auto type = frame.U16(14 + s))
        items.Add(CTextBuilder().Add("Hardware Type: ").Decimal(*type).Add("-").Add(HardwareTypeName(*type)).Take());
    if (const auto type = frame.U16(16 + s))
        items.Add(CTextBuilder().Add("Protocol Type: ").Decimal(*type).Add("-").Add(ArpProtocolTypeName(*type)).Take());
    if (const auto length = frame.U8(18 + s))
        items.Add(CTextBuilder().Add("Hardware address length: ").Decimal(*length).Take());
    if (const auto length = frame.U8(19 + s))
        items.Add(CTextBuilder().Add("Protocol address length: ").Decimal(*length).Take());
    if (const auto operation = frame.U16(20 + s))
        items.Add(CTextBuilder().Add("Operation: ").Decimal(*operation).Add("-").Add(ArpOperationName(*operation)).Take());
    // The addresses lie at the fixed places of Ethernet and IPv4 addresses, whatever the length fields say.
    if (const BYTE* mac = frame.Bytes(22 + s, kMacLength))
        items.Add(CTextBuilder().Add("Sender Hardware Address:").Mac(mac).Take());
    // Each address is tested by itself: an untagged frame of 30 bytes still shows the sender's
    // hardware address (bytes 22-27) but not its protocol address (28-31).
    if (const BYTE* address = frame.Bytes(28 + s, 4))
        items.Add(CTextBuilder().Add("Sender Protocol Address: ").DottedQuad(address).Take());
    if (const BYTE* mac = frame.Bytes(32 + s, kMacLength))
        items.Add(CTextBuilder().Add("Target Hardware Address:").Mac(mac).Take());
    if (const BYTE* address = frame.Bytes(38 + s, 4))
        items.Add(CTextBuilder().Add("Target Protocol Address: ").DottedQuad(address).Take());
}
// One node per tag: the 2 bytes after the tag's EtherType and the EtherType that follows them.
void addVlanTags(const CFrameReader& frame, const Layout& layout, CPacketTree& tree)
{
    for (int index = 0; index < layout.VlanTagCount(); ++index) {
        // The first byte after the EtherType that announced the tag: 14 for the first tag, 18 for
        // the second.
        const int o = Layout::VlanTagOffset(index);
        CTextBuilder name;
        // The two bytes before the tag tell its kind. For the first tag they are bytes 12-13, for
        // the second 16-17, which are the end of the first tag.
        name.Add("VLAN Tag ").Decimal(index + 1).Add(": ").Add(frame.U16(o - 2) == kEtherTypeQinQ ? "802.1ad" : "802.1Q");
        const int node = tree.Insert(name.Take(), CPacketTree::kImageLink, tree.m_nRoot);
        tree.m_arrOtherHeaders.push_back(node);
        CHeaderItems items(tree, node, CPacketTree::kImageLinkField);
        // Priority and drop eligible lie in the first byte, so they can be shown even when the
        // VLAN id, which runs into the second, is cut off. The bytes A0 64 give priority 5, drop
        // eligible 0 and VLAN 100.
        if (const auto high = frame.U8(o)) {
            items.Add(CTextBuilder().Add("Priority: ").Decimal(*high >> 5).Take());
            items.Add(CTextBuilder().Add("Drop eligible: ").Decimal(*high >> 4 & 1).Take());
        }
        if (const auto tci = frame.U16(o))
            items.Add(CTextBuilder().Add("VLAN ID: ").Decimal(*tci & 0x0FFF).Take());
        // Names what follows the tag: another tag or, after the last one, the network header.
        if (const auto type = frame.U16(o + 2))
            items.Add(CTextBuilder().Add("Type: ").Decimal(*type).Take());
    }
}

// The item that says why a cut IPv6 header ends the decoding: how much of it is there.
void addCutShort(const Layout& layout, int offset, std::optional<int> length, CHeaderItems& items)
{
    CTextBuilder text;
    // Counts from the header's first byte to the end of the capture: an IPv6 header at 14 in a
    // frame of 44 bytes gives 30 of 40.
    text.Add("Header cut short: ").Decimal(layout.GetCapturedLength() - offset);
    // The length is absent when the byte that holds it was not captured; then only the captured
    // count can be told.
    if (length)
        text.Add(" of ").Decimal(*length).Add(" bytes captured");
    else
        text.Add(" byte(s) captured");
    items.Add(text.Take());
}

// Shared by the IPv6 header and the extension headers, which name the header after them with the
// same set of numbers.
void addNextHeader(BYTE next, CHeaderItems& items)
{
    items.Add(CTextBuilder().Add("Next header: ").Decimal(next).Add(" - ").Add(Ipv6NextHeaderName(next)).Take());
}

// The items that end the chain after its last header, when it ends before the upper layer.
void addChainEnd(const Layout& layout, CHeaderItems& items)
{
    // The other stops add nothing here: a cut header is reported by addCutShort, an upper layer is
    // named by the last next-header item, and a later fragment shows in the offset of its fragment
    // header.
    if (layout.GetIpv6Stop() == Layout::Ipv6Stop::NotCaptured)
        items.Add("Next header not captured");
    else if (layout.GetIpv6Stop() == Layout::Ipv6Stop::TooLong)
        items.Add(CTextBuilder().Add("Too many extension headers: decoding stops after ")
                      .Decimal(kMaxIpv6ExtensionHeaders).Take());
}

void addIpv6(const CFrameReader& frame, const Layout& layout, CPacketTree& tree)
{
    // The IPv6 field constants count from the start of the header, unlike the IPv4 ones, so the
    // whole offset is added and not just the shift: untagged, the hop limit is at 14 + 7 = 21.
    const int n = layout.NetworkOffset();
    tree.m_nNetwork = tree.Insert("IPv6 Header", CPacketTree::kImageNetwork, tree.m_nRoot);
    CHeaderItems items(tree, tree.m_nNetwork, CPacketTree::kImageNetworkField);
    // Version, traffic class and flow label take 4, 8 and 20 bits of the first four bytes. Each is
    // read with the narrowest width that covers it, so a cut header keeps those that are complete.
    // The bytes 6B 81 23 45 give version 6, class 0xB8 = 184 and label 0x12345 = 74565.
    if (const auto first = frame.U8(n))
        items.Add(CTextBuilder().Add("Version: ").Decimal(*first >> 4).Take());
    if (const auto word = frame.U16(n))
        items.Add(CTextBuilder().Add("Traffic class: ").Decimal(*word >> 4 & 0xFF).Take());
    if (const auto word = frame.U32(n))
        items.Add(CTextBuilder().Add("Flow label: ").Decimal(*word & 0xFFFFF).Take());
    if (const auto length = frame.U16(n + kIpv6PayloadLength))
        items.Add(CTextBuilder().Add("Payload length: ").Decimal(*length).Add(" bytes").Take());
    if (const auto next = frame.U8(n + kIpv6NextHeader))
        addNextHeader(*next, items);
    if (const auto hops = frame.U8(n + kIpv6HopLimit))
        items.Add(CTextBuilder().Add("Hop limit: ").Decimal(*hops).Take());
    if (const BYTE* address = frame.Bytes(n + kIpv6Source, kIpv6AddressLength))
        items.Add(CTextBuilder().Add("Source address: [").Ipv6(address).Add("]").Take());
    if (const BYTE* address = frame.Bytes(n + kIpv6Dest, kIpv6AddressLength))
        items.Add(CTextBuilder().Add("Destination address: [").Ipv6(address).Add("]").Take());
    // At most one closing note is added. When extension headers follow, the end of the chain is
    // told under the last of them and not here.
    if (!frame.Has(n, kIpv6Length))
        addCutShort(layout, n, kIpv6Length, items);
    else if (layout.ExtensionHeaderCount() == 0)
        addChainEnd(layout, items);
}

// The default stands for type 60, the one remaining type that the chain walk steps over. A type
// added to IsIpv6ExtensionHeader needs its own case here, or it would be labelled as destination
// options.
const char* extensionHeaderName(BYTE type)
{
    switch (type) {
    case kIpv6HopByHop: return "Hop-by-Hop Options";
    case kIpv6Routing: return "Routing";
    case kIpv6Fragment: return "Fragment";
    default: return "Destination Options";
    }
}

void addExtensionHeaders(const CFrameReader& frame, const Layout& layout, CPacketTree& tree)
{
    const int count = layout.ExtensionHeaderCount();
    for (int index = 0; index < count; ++index) {
        const Layout::CExtensionHeader& header = layout.GetExtensionHeader(index);
        const int o = header.offset;
        CTextBuilder name;
        // The title uses the type by which the preceding header named this one; the "Next header"
        // item below comes from this header's own first byte and names the one after it.
        name.Add("Extension Header ").Decimal(index + 1).Add(": ").Add(extensionHeaderName(header.type));
        const int node = tree.Insert(name.Take(), CPacketTree::kImageNetwork, tree.m_nRoot);
        tree.m_arrOtherHeaders.push_back(node);
        CHeaderItems items(tree, node, CPacketTree::kImageNetworkField);
        if (const auto next = frame.U8(o))
            addNextHeader(*next, items);
        // A fragment header has no length byte: it is always 8 bytes long.
        const bool hasLength = header.type != kIpv6Fragment && frame.Has(o + 1, 1);
        // While the length byte is missing, header.length holds a filler of 8, which must not be
        // shown as a value read from the frame.
        if (hasLength)
            items.Add(CTextBuilder().Add("Header length: ").Decimal(header.length).Add(" bytes").Take());
        switch (header.type) {
        case kIpv6Fragment:
            // The offset fills the top 13 bits in units of 8 bytes, so clearing the low 3 bits
            // leaves it in bytes already, without the multiplication that IPv4 needs. 0x05A9 gives
            // 1448 bytes and more fragments 1.
            if (const auto word = frame.U16(o + 2)) {
                items.Add(CTextBuilder().Add("Offset: ").Decimal(*word & 0xFFF8).Add(" bytes").Take());
                items.Add(CTextBuilder().Add("More fragments: ").Decimal(*word & 1).Take());
            }
            if (const auto id = frame.U32(o + 4))
                items.Add(CTextBuilder().Add("Identification: ").Decimal(*id).Take());
            break;
        case kIpv6Routing:
            if (const auto type = frame.U8(o + 2))
                items.Add(CTextBuilder().Add("Routing type: ").Decimal(*type).Take());
            if (const auto left = frame.U8(o + 3))
                items.Add(CTextBuilder().Add("Segments left: ").Decimal(*left).Take());
            // The four bytes before the type-specific data are next header, length, routing type
            // and segments left, so a header of 24 bytes has 20.
            if (header.complete)
                items.Add(CTextBuilder().Add("Type-specific data: ").Decimal(header.length - 4).Add(" bytes").Take());
            break;
        // Hop-by-hop and destination options share one form: a next-header byte, a length byte,
        // then the options. A header of 8 bytes has 6 bytes of them.
        default:
            // The options are counted, not parsed, as IPv4 options are.
            if (header.complete)
                items.Add(CTextBuilder().Add("Options: ").Decimal(header.length - 2).Add(" bytes").Take());
            break;
        }
        // The full length is passed on only when it is known: from the length byte, or as the
        // fixed 8 of a fragment header. A header that is not complete ends the walk, so it gets
        // this note in place of a chain-end note.
        if (!header.complete)
            addCutShort(layout, o, hasLength || header.type == kIpv6Fragment ? std::optional<int>(header.length)
                                                                             : std::nullopt, items);
        else if (index + 1 == count)
            addChainEnd(layout, items);
    }
}

void addIcmpv6(const CFrameReader& frame, int t, CPacketTree& tree)
{
    tree.m_nTransport = tree.Insert("ICMPv6", CPacketTree::kImageTransport, tree.m_nRoot);
    CHeaderItems items(tree, tree.m_nTransport, CPacketTree::kImageTransportField);
    const auto type = frame.U8(t);
    // The type decides how the bytes from t + 4 on are read, so nothing can be added without it.
    // The layout reports ICMPv6 only when at least this byte is captured.
    if (!type)
        return;
    items.Add(CTextBuilder().Add("Type: ").Decimal(*type).Add(" - ").Add(Icmpv6TypeName(*type)).Take());
    if (const auto code = frame.U8(t + 1)) {
        CTextBuilder text;
        text.Add("Code: ").Decimal(*code);
        // A null name leaves the code as a bare number.
        if (const char* name = Icmpv6CodeName(*type, *code))
            text.Add(" - ").Add(name);
        items.Add(text.Take());
    }
    if (const auto checksum = frame.U16(t + 2))
        items.Add(CTextBuilder().Add("Check Sum: ").Decimal(*checksum).Take());
    // What follows the checksum depends on the type. Types without a case show just type, code and
    // checksum.
    switch (*type) {
    case 2: // packet too big
        if (const auto mtu = frame.U32(t + 4))
            items.Add(CTextBuilder().Add("MTU: ").Decimal(*mtu).Take());
        break;
    case 4: // parameter problem
        if (const auto pointer = frame.U32(t + 4))
            items.Add(CTextBuilder().Add("Pointer: ").Decimal(*pointer).Take());
        break;
    case 128: // echo request and reply
    case 129:
        if (const auto identifier = frame.U16(t + 4))
            items.Add(CTextBuilder().Add("Identifier: ").Decimal(*identifier).Take());
        if (const auto sequence = frame.U16(t + 6))
            items.Add(CTextBuilder().Add("Seq Number: ").Decimal(*sequence).Take());
        break;
    case 135: // neighbour solicitation and advertisement
    case 136:
        // Four bytes of flags or reserved space lie between the checksum and the target, so the
        // address begins at t + 8.
        if (const BYTE* target = frame.Bytes(t + 8, kIpv6AddressLength))
            items.Add(CTextBuilder().Add("Target address: [").Ipv6(target).Add("]").Take());
        break;
    default:
        break;
    }
}

}

// Returns false only when there are no bytes to decode, and then leaves `tree` as it was. Any
// captured byte gives true, even if little more than the Ethernet node results. `rule` may be
// null, which omits the two coloring items.
bool BuildPacketTree(int number, const BYTE* bytes, int length, CPacketTree& tree, const CTreeColoringRule* rule)
{
    const CFrameReader frame(bytes, length);
    if (frame.GetLength() == 0)
        return false;
    const Layout layout(frame);
    // Also resets the remembered indexes. The helpers set only those their headers need, so
    // without this a UDP packet would keep the flags index of a TCP packet shown before it.
    tree.Clear();
    // Must be the first insertion: the header nodes name it as their parent, and Insert refuses a
    // parent that does not exist yet.
    tree.m_nRoot = tree.Insert(CTextBuilder().Add("Packet Number:").Decimal(number).Take(), CPacketTree::kImageRoot,
                               CPacketTree::kNone);
    if (rule) {
        tree.Insert(CTextBuilder().Add("Coloring Rule Name: ").Add(rule->name.c_str()).Take(), CPacketTree::kImageLinkField,
                    tree.m_nRoot);
        tree.Insert(CTextBuilder().Add("Coloring Rule String: ").Add(rule->filter.c_str()).Take(),
                    CPacketTree::kImageLinkField, tree.m_nRoot);
    }
    addEthernet(frame, tree);
    addVlanTags(frame, layout, tree);
    // ARP and unknown network types return from inside the switch, so they get neither a transport
    // nor a data node. IPv4 and IPv6 break out and go on to the transport header.
    switch (layout.GetNetwork()) {
    case Layout::Network::Arp:
        addArp(frame, layout, tree);
        return true;
    case Layout::Network::Ipv4:
        addIpv4(frame, layout, tree);
        break;
    case Layout::Network::Ipv6:
        addIpv6(frame, layout, tree);
        addExtensionHeaders(frame, layout, tree);
        break;
    case Layout::Network::None:
        return true;
    }
    // With one tag and an IPv4 header of 20 bytes this is 18 + 20 = 38; for IPv6 it lies behind
    // the extension headers.
    const int t = layout.TransportOffset();
    switch (layout.GetTransport()) {
    case Layout::Transport::Icmp:
        addIcmp(frame, t, tree);
        break;
    case Layout::Transport::Tcp:
        addTcp(frame, layout, t, tree);
        break;
    case Layout::Transport::Udp:
        addUdp(frame, t, tree);
        break;
    case Layout::Transport::Icmpv6:
        addIcmpv6(frame, t, tree);
        break;
    // Breaks instead of returning, because the data of a later IPv6 fragment has no transport
    // header and must still reach addData.
    case Layout::Transport::None:
        break;
    }
    addData(layout, tree);
    return true;
}
