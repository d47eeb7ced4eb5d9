/*
 * Turns protocol numbers and address bytes into the texts that labels and rows show. The name
 * functions are independent switches over constant texts, each with a default for unlisted values.
 * They expect numbers already in host order, while the address functions take the bytes as they
 * lie in the frame. The only state kept between calls is the ring of buffers inside AddressToText.
 */
#include "decode/ProtocolNames.h"

#include "decode/FrameLayout.h"
#include "decode/TextBuilder.h"

#include <cstdio>
#include <cstring>

CString IpProtocolName(BYTE protocol)
{
    switch (protocol) {
    case 1: return "ICMP";
    case 2: return "IGMP";
    case 6: return "TCP";
    case 17: return "UDP";
    case 27: return "RDP";
    case 41: return "IPv6";
    default: return "?";
    }
}

CString HardwareTypeName(WORD type)
{
    return type == 1 ? "(10Mb Ethernet)" : "               ";
}

CString ArpProtocolTypeName(WORD type)
{
    switch (type) {
    case frame::kEtherTypeIpv4: return "(IPv4)   ";
    case frame::kEtherTypeArp: return "(ARP)    ";
    case frame::kEtherTypeRarp: return "(RARP)   ";
    default: return "-";
    }
}

// The longest name, "(Dyn RARP request)", sets the width of 18 that the other texts are padded to.
CString ArpOperationName(WORD operation)
{
    switch (operation) {
    case 1: return "(ARP Request)     ";
    case 2: return "(ARP Response)    ";
    case 3: return "(RARP Request)    ";
    case 4: return "(RARP Response)   ";
    case 5: return "(Dyn RARP request)";
    case 6: return "(Dyn RARP reply)  ";
    case 7: return "(Dyn RARP error)  ";
    case 8: return "(InARP request)   ";
    case 9: return "(InARP reply)     ";
    default: return "(?)               ";
    }
}

CString IcmpTypeName(BYTE type, BYTE code)
{
    switch (type) {
    case 0: return "Echo Reply             ";
    case 3:
        // Every path of this switch returns, so type 3 cannot run on into type 4. A code without
        // its own name, such as 13, gets the general text.
        switch (code) {
        case 0: return "Net unreachable        ";
        case 1: return "Host unreachable       ";
        case 2: return "Protocol unreachable   ";
        case 3: return "Port unreachable       ";
        case 4: return "Fragmentation needed   ";
        case 5: return "Source route failed    ";
        default: return "Destination unreachable";
        }
    case 4: return "Source quench          ";
    case 5: return "Redirect               ";
    case 8: return "Echo                   ";
    case 11: return "Time exceeded          ";
    case 12: return "Parameter problem      ";
    case 13: return "Timestamp              ";
    case 14: return "Timestamp reply        ";
    case 15: return "Information request    ";
    case 16: return "Information reply      ";
    default: return "?                      ";
    }
}

// Not interchangeable with IpProtocolName: 0 and 58 have names only here, 2 and 27 only there.
CString Ipv6NextHeaderName(BYTE next)
{
    switch (next) {
    case 0: return "Hop-by-Hop Options";
    case 6: return "TCP";
    case 17: return "UDP";
    case 41: return "IPv6";
    case 43: return "Routing";
    case 44: return "Fragment";
    case 50: return "ESP";
    case 51: return "AH";
    case 58: return "ICMPv6";
    case 59: return "No Next Header";
    case 60: return "Destination Options";
    default: return "?";
    }
}

// ICMPv6 numbers its types separately from ICMP: 3 is time exceeded here but destination
// unreachable in IcmpTypeName.
CString Icmpv6TypeName(BYTE type)
{
    switch (type) {
    case 1: return "Destination unreachable";
    case 2: return "Packet too big         ";
    case 3: return "Time exceeded          ";
    case 4: return "Parameter problem      ";
    case 128: return "Echo Request           ";
    case 129: return "Echo Reply             ";
    case 133: return "Router Solicitation    ";
    case 134: return "Router Advertisement   ";
    case 135: return "Neighbor Solicitation  ";
    case 136: return "Neighbor Advertisement ";
    case 137: return "Redirect               ";
    default: return "?                      ";
    }
}

// Gives null rather than "?" for an unnamed code, so a caller must test the result before adding
// it to a text.
const char* Icmpv6CodeName(BYTE type, BYTE code)
{
    if (type == 1) {
        switch (code) {
        case 0: return "No route to destination";
        case 1: return "Administratively prohibited";
        case 2: return "Beyond scope of source address";
        case 3: return "Address unreachable";
        case 4: return "Port unreachable";
        case 5: return "Source address failed policy";
        case 6: return "Reject route to destination";
        default: return nullptr;
        }
    }
    if (type == 3) {
        switch (code) {
        case 0: return "Hop limit exceeded";
        case 1: return "Fragment reassembly time exceeded";
        default: return nullptr;
        }
    }
    return nullptr;
}

CString EtherTypeText(WORD etherType)
{
    switch (etherType) {
    case frame::kEtherTypeIpv4: return "IPv4";
    case frame::kEtherTypeArp: return "ARP";
    case frame::kEtherTypeRarp: return "RARP";
    // An EtherType without a name here shows as its number: 0x86DD gives "34525".
    default: return CTextBuilder().Decimal(etherType).Take();
    }
}

CString FormatDottedQuad(const BYTE* bytes)
{
    if (!bytes)
        return CString();
    return CTextBuilder().DottedQuad(bytes).Take();
}

const char* AddressToText(DWORD address)
{
    static char buffers[12][16];
    static WORD index = 0;
    // Moves on before writing and wraps from 11 to 0, so the twelfth call after this one
    // overwrites this result. The index and the buffers are shared without a lock.
    index = static_cast<WORD>(index + 1 == 12 ? 0 : index + 1);
    BYTE bytes[4];
    // Copying the bytes keeps their memory order, so the first octet is printed first whatever the
    // host's byte order.
    std::memcpy(bytes, &address, sizeof bytes);
    std::snprintf(buffers[index], sizeof buffers[index], "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    return buffers[index];
}
