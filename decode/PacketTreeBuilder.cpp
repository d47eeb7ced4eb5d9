#include "decode/PacketTreeBuilder.h"

#include "decode/FrameLayout.h"
#include "decode/FrameReader.h"
#include "decode/ProtocolNames.h"
#include "decode/TextBuilder.h"
#include "framework/WordArray.h"

#include <vector>

using namespace frame;

namespace {
using Layout = CFrameLayout;

// Inserts the items of one header under its node; every field is added only when its bytes are captured.
class CHeaderItems {
public:
    CHeaderItems(CPacketTree& tree, int node, int image) : m_tree(tree), m_node(node), m_image(image) {}

    void Add(CString text) { m_tree.Insert(std::move(text), m_image, m_node); }

private:
    CPacketTree& m_tree;
    int m_node;
    int m_image;
};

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

void addIpv4(const CFrameReader& frame, const Layout& layout, CPacketTree& tree)
{
    tree.m_nNetwork = tree.Insert("IP Header", CPacketTree::kImageNetwork, tree.m_nRoot);
    CHeaderItems items(tree, tree.m_nNetwork, CPacketTree::kImageNetworkField);
    if (const auto versionIhl = frame.U8(kIpVersionIhl)) {
        items.Add(CTextBuilder().Add("Version: ").Decimal(*versionIhl >> 4).Take());
        items.Add(CTextBuilder().Add("Header length: ").Decimal(layout.IpHeaderLength()).Add(" bytes").Take());
    }
    if (const auto tos = frame.U8(kIpTos))
        items.Add(CTextBuilder().Add("Type of service: ").Decimal(*tos).Take());
    if (const auto total = frame.U16(kIpTotalLength))
        items.Add(CTextBuilder().Add("Total Len: ").Decimal(*total).Add(" bytes").Take());
    if (const auto id = frame.U16(kIpId))
        items.Add(CTextBuilder().Add("Identification: ").Decimal(*id).Take());
    if (const auto fragment = frame.U16(kIpFragment)) {
        items.Add(CTextBuilder().Add("Flags: ").Hex(*fragment >> 13).Add("h").Take());
        items.Add(CTextBuilder().Add("Offset: ").Decimal((*fragment & 0x1FFF) * 8).Add(" bytes").Take());
    }
    if (const auto ttl = frame.U8(kIpTtl))
        items.Add(CTextBuilder().Add("Time to live: ").Decimal(*ttl).Add(" seconds/hops").Take());
    if (const auto protocol = frame.U8(kIpProtocol))
        items.Add(CTextBuilder().Add("Protocol: ").Decimal(*protocol).Add(" - ").Add(IpProtocolName(*protocol)).Take());
    if (const auto checksum = frame.U16(kIpChecksum))
        items.Add(CTextBuilder().Add("Header checksum: ").Decimal(*checksum).Take());
    if (const BYTE* address = frame.Bytes(kIpSource, 4))
        items.Add(CTextBuilder().Add("Source address: [").DottedQuad(address).Add("]").Take());
    if (const BYTE* address = frame.Bytes(kIpDest, 4))
        items.Add(CTextBuilder().Add("Destination address: [").DottedQuad(address).Add("]").Take());
    // The options are counted, not parsed; they are shown once the whole header is there.
    if (layout.IsIpComplete()) {
        const int options = layout.IpHeaderLength() - kIpFixedLength;
        if (options == 0)
            items.Add("No Ip Options");
        else
            items.Add(CTextBuilder().Add("Ip Options: ").Decimal(options).Add(" bytes").Take());
    }
}

void addIcmp(const CFrameReader& frame, int t, CPacketTree& tree)
{
    tree.m_nTransport = tree.Insert("ICMP", CPacketTree::kImageTransport, tree.m_nRoot);
    CHeaderItems items(tree, tree.m_nTransport, CPacketTree::kImageTransportField);
    const auto type = frame.U8(t);
    const auto code = frame.U8(t + 1);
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
    if (layout.HasTcpHeaderLength())
        items.Add(CTextBuilder().Add("Header Length: ").Decimal(layout.TcpHeaderLength()).Take());
    if (const auto flags = frame.U8(t + 13)) {
        CTextBuilder text;
        text.Add("Flags: 0x").Hex2(*flags);
        tree.m_nFlags = tree.Insert(text.Take(), CPacketTree::kImageTransportField, tree.m_nTransport);
        static const char* const kFlagTexts[][2] = {
            {"FIN: ", " -(No more data from sender)"},
            {"SYN: ", " - (Synchronize sequence number)"},
            {"RST: ", " - (Reset the connection)"},
            {"PSH: ", " - (Push function)"},
            {"ACK: ", " - (Acknowledgment field sign.)"},
            {"URG: ", " - (Urgent pointer field sign.)"},
        };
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
    if (const auto length = frame.U16(t + 4))
        items.Add(CTextBuilder().Add("Message length: ").Decimal(*length).Take());
    if (const auto checksum = frame.U16(t + 6))
        items.Add(CTextBuilder().Add("Checksum: ").Decimal(*checksum).Take());
}

void addData(const Layout& layout, CPacketTree& tree)
{
    if (layout.PayloadLength() <= 0)
        return;
    tree.m_nData = tree.Insert("Data", CPacketTree::kImageData, tree.m_nRoot);
    tree.Insert(CTextBuilder().Decimal(layout.PayloadLength()).Add(" byte(s) of data").Take(),
                CPacketTree::kImageDataLine, tree.m_nData);
}

void addArp(const CFrameReader& frame, CPacketTree& tree)
{
    tree.m_nNetwork = tree.Insert("ARP frame", CPacketTree::kImageNetwork, tree.m_nRoot);
    CHeaderItems items(tree, tree.m_nNetwork, CPacketTree::kImageNetworkField);
    if (const auto type = frame.U16(14))
        items.Add(CTextBuilder().Add("Hardware Type: ").Decimal(*type).Add("-").Add(HardwareTypeName(*type)).Take());
    if (const auto type = frame.U16(16))
        items.Add(CTextBuilder().Add("Protocol Type: ").Decimal(*type).Add("-").Add(ArpProtocolTypeName(*type)).Take());
    if (const auto length = frame.U8(18))
        items.Add(CTextBuilder().Add("Hardware address length: ").Decimal(*length).Take());
    if (const auto length = frame.U8(19))
        items.Add(CTextBuilder().Add("Protocol address length: ").Decimal(*length).Take());
    if (const auto operation = frame.U16(20))
        items.Add(CTextBuilder().Add("Operation: ").Decimal(*operation).Add("-").Add(ArpOperationName(*operation)).Take());
    // The addresses lie at the fixed places of Ethernet and IPv4 addresses, whatever the length fields say.
    if (const BYTE* mac = frame.Bytes(22, kMacLength))
        items.Add(CTextBuilder().Add("Sender Hardware Address:").Mac(mac).Take());
    if (const BYTE* address = frame.Bytes(28, 4))
        items.Add(CTextBuilder().Add("Sender Protocol Address: ").DottedQuad(address).Take());
    if (const BYTE* mac = frame.Bytes(32, kMacLength))
        items.Add(CTextBuilder().Add("Target Hardware Address:").Mac(mac).Take());
    if (const BYTE* address = frame.Bytes(38, 4))
        items.Add(CTextBuilder().Add("Target Protocol Address: ").DottedQuad(address).Take());
}
}

bool BuildPacketTree(int number, const BYTE* bytes, int length, CPacketTree& tree)
{
    const CFrameReader frame(bytes, length);
    if (frame.GetLength() == 0)
        return false;
    const Layout layout(frame);
    tree.Clear();
    tree.m_nRoot = tree.Insert(CTextBuilder().Add("Packet Number:").Decimal(number).Take(), CPacketTree::kImageRoot,
                               CPacketTree::kNone);
    addEthernet(frame, tree);
    switch (layout.GetNetwork()) {
    case Layout::Network::Arp:
        addArp(frame, tree);
        return true;
    case Layout::Network::Ipv4:
        addIpv4(frame, layout, tree);
        break;
    case Layout::Network::None:
        return true;
    }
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
    case Layout::Transport::None:
        break;
    }
    addData(layout, tree);
    return true;
}

bool BuildPacketTree(int number, const CWordArray& data, CPacketTree& tree)
{
    const std::vector<BYTE> bytes = data.ToBytes();
    return BuildPacketTree(number, bytes.data(), data.GetSize(), tree);
}
