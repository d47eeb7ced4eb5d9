#include "decode/RowTexts.h"

#include "decode/FrameLayout.h"
#include "decode/FrameReader.h"
#include "decode/ProtocolNames.h"
#include "decode/TextBuilder.h"
#include "framework/WordArray.h"

#include <optional>
#include <vector>

using namespace frame;

namespace {
CString macText(const CFrameReader& frame, int offset)
{
    const BYTE* mac = frame.Bytes(offset, kMacLength);
    return mac ? CTextBuilder().Mac(mac).Take() : CString();
}

// "%s/%d" of the address and the port; empty when the bytes of either are missing.
CString addressPortText(const CFrameReader& frame, int addressOffset, std::optional<WORD> port)
{
    const BYTE* address = frame.Bytes(addressOffset, 4);
    if (!address || !port)
        return CString();
    return CTextBuilder().DottedQuad(address).Add("/").Decimal(*port).Take();
}
}

const CString& CRowTexts::GetColumn(int column) const
{
    static const CString kEmpty;
    switch (column) {
    case 3: return m_strMacSource;
    case 4: return m_strMacDest;
    case 5: return m_strType;
    case 6: return m_strIpSource;
    case 7: return m_strIpDest;
    default: return kEmpty;
    }
}

CRowTexts CRowTexts::FromBytes(const BYTE* bytes, int length)
{
    const CFrameReader frame(bytes, length);
    CRowTexts row;
    row.m_strMacSource = macText(frame, kSrcMac);
    row.m_strMacDest = macText(frame, kDstMac);
    const auto etherType = frame.U16(kEtherType);
    if (!etherType)
        return row;
    row.m_strType = EtherTypeText(*etherType);
    if (*etherType != kEtherTypeIpv4)
        return row;

    // No protocol byte is another IPv4 protocol: no transport name and ports 0.
    const char* transport = nullptr;
    std::optional<WORD> srcPort = 0;
    std::optional<WORD> dstPort = 0;
    switch (frame.U8(kIpProtocol).value_or(0)) {
    case kProtocolIcmp:
        transport = "ICMP";
        break;
    case kProtocolTcp:
        transport = "TCP";
        srcPort = frame.U16(kFixedSrcPort);
        dstPort = frame.U16(kFixedDstPort);
        break;
    case kProtocolUdp:
        transport = "UDP";
        srcPort = frame.U16(kFixedSrcPort);
        dstPort = frame.U16(kFixedDstPort);
        break;
    default:
        break;
    }
    row.m_strIpSource = addressPortText(frame, kIpSource, srcPort);
    row.m_strIpDest = addressPortText(frame, kIpDest, dstPort);
    if (transport)
        row.m_strType = CTextBuilder().Add(row.m_strType).Add("-").Add(transport).Take();
    return row;
}

CRowTexts CRowTexts::FromWords(const CWordArray& data)
{
    const std::vector<BYTE> bytes = data.ToBytes();
    return FromBytes(bytes.data(), data.GetSize());
}
