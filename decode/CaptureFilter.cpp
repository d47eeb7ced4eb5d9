/*
 * Judges an arriving frame from a few fixed byte positions, with no walk through tags or header
 * options. The protocol test and the port test are independent: each returns true to discard, and
 * neither calls the other. Both read only the switches, so they change nothing. The switch table
 * at the end exposes the same members through member pointers.
 */
#include "decode/CaptureFilter.h"

#include "decode/FrameLayout.h"
#include "decode/FrameReader.h"

using namespace frame;

bool CCaptureFilter::IsPortFilterOn() const
{
    return m_bPortHttp || m_bPortSmtp || m_bPortPop3 || m_bPortFtp || m_bPortTelnet;
}

bool CCaptureFilter::IsProtocolFiltered(const BYTE* bytes, int length) const
{
    const CFrameReader frame(bytes, length);
    const auto etherType = frame.U16(kEtherType);
    if (etherType == kEtherTypeArp)
        return m_bFilterArp;
    // A VLAN-tagged frame shows its tag type here, so it counts as "others" even when it carries
    // IPv4.
    if (etherType != kEtherTypeIpv4)
        return m_bFilterOthers; // also a frame too short to hold an EtherType
    switch (frame.U8(kIpProtocol).value_or(0)) {
    case kProtocolIcmp: return m_bFilterIcmp;
    case kProtocolTcp: return m_bFilterTcp;
    case kProtocolUdp: return m_bFilterUdp;
    default: return false; // IGMP and every other IPv4 protocol, or none captured
    }
}

bool CCaptureFilter::IsPortFiltered(const BYTE* bytes, int length) const
{
    // Without this exit, keep would be false for every frame and all would be discarded.
    if (!IsPortFilterOn())
        return false;
    const CFrameReader frame(bytes, length);
    if (frame.U16(kEtherType) != kEtherTypeIpv4)
        return true;
    const auto protocol = frame.U8(kIpProtocol);
    // An uncaptured protocol byte is an empty optional, which differs from both values, so that
    // frame is discarded too.
    if (protocol != kProtocolTcp && protocol != kProtocolUdp)
        return true;
    const auto src = frame.U16(kFixedSrcPort);
    const auto dst = frame.U16(kFixedDstPort);
    if (!src || !dst)
        return true;
    // Either end may match, so both directions of a conversation stay: to port 80 and from port
    // 80.
    const auto either = [&](WORD port) { return *src == port || *dst == port; };
    const bool keep = (m_bPortHttp && either(80)) || (m_bPortPop3 && either(110)) || (m_bPortSmtp && either(25))
        || (m_bPortFtp && either(21)) || (m_bPortTelnet && either(23));
    return !keep;
}

std::span<const CCaptureSwitch> GetCaptureSwitches()
{
    using F = CCaptureFilter;
    // Static storage keeps the returned span valid after the call.
    static const CCaptureSwitch kSwitches[] = {
        {&F::m_bFilterArp, false, "--drop-arp", true},       {&F::m_bFilterIcmp, false, "--drop-icmp", true},
        {&F::m_bFilterTcp, false, "--drop-tcp", true},       {&F::m_bFilterUdp, false, "--drop-udp", true},
        {&F::m_bFilterOthers, false, "--keep-others", false}, {&F::m_bPortHttp, true, "--only-http", true},
        {&F::m_bPortSmtp, true, "--only-smtp", true},        {&F::m_bPortPop3, true, "--only-pop3", true},
        {&F::m_bPortFtp, true, "--only-ftp", true},          {&F::m_bPortTelnet, true, "--only-telnet", true},
    };
    return kSwitches;
}
