/*
 * Pins the exact texts that protocol, type and address numbers turn into. The tables mix known
 * values with unknown ones, because the fallback differs between functions: a question mark,
 * spaces, a dash, the plain number or a null pointer. Several names must also keep a fixed width,
 * so trailing spaces in the expected texts matter. The last test covers the rotating buffers
 * behind AddressToText, whose results are overwritten by later calls.
 */
#include "decode/ProtocolNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(ProtocolNamesTest, IpProtocolNames)
{
    const std::pair<int, const char*> cases[] = {
        {1, "ICMP"}, {2, "IGMP"}, {6, "TCP"}, {17, "UDP"}, {27, "RDP"}, {41, "IPv6"}, {37, "?"}, {0, "?"}, {255, "?"},
    };
    for (const auto& [number, text] : cases)
        EXPECT_EQ(IpProtocolName(static_cast<BYTE>(number)), text) << number;
}

TEST(ProtocolNamesTest, ArpNamesKeepTheirWidth)
{
    EXPECT_EQ(HardwareTypeName(1), "(10Mb Ethernet)");
    // An unknown hardware type gives 15 spaces, the same width as "(10Mb Ethernet)".
    EXPECT_EQ(HardwareTypeName(6), std::string(15, ' ').c_str());

    EXPECT_EQ(ArpProtocolTypeName(0x0800), "(IPv4)   ");
    EXPECT_EQ(ArpProtocolTypeName(0x0806), "(ARP)    ");
    EXPECT_EQ(ArpProtocolTypeName(0x8035), "(RARP)   ");
    // The known names are padded to 9 characters, but the fallback is a single dash without
    // padding.
    EXPECT_EQ(ArpProtocolTypeName(0x86DD), "-");

    // The index is the operation code. Codes 1 to 9 have names; 0 and 10 lie just outside and
    // share the fallback, which is padded to 18 like the names.
    const char* const operations[] = {
        "(?)               ", "(ARP Request)     ", "(ARP Response)    ", "(RARP Request)    ",
        "(RARP Response)   ", "(Dyn RARP request)", "(Dyn RARP reply)  ", "(Dyn RARP error)  ",
        "(InARP request)   ", "(InARP reply)     ", "(?)               ",
    };
    for (int op = 0; op <= 10; ++op) {
        EXPECT_EQ(ArpOperationName(static_cast<WORD>(op)), operations[op]) << op;
        EXPECT_EQ(ArpOperationName(static_cast<WORD>(op)).GetLength(), 18) << op;
    }
    EXPECT_EQ(ArpOperationName(0xFFFF), "(?)               ");
}

TEST(ProtocolNamesTest, IcmpNamesLookAtTheCodeOfType3Only)
{
    struct Case { int type; int code; const char* text; };
    // For type 3, codes 0 to 5 pick a name, and 6 and 13 fall back to the general one. Other types
    // ignore the code, so 0 with code 9 is still an echo reply. The fallback is padded too, to the
    // 23 characters of "Destination unreachable".
    const Case cases[] = {
        {0, 0, "Echo Reply             "}, {0, 9, "Echo Reply             "},
        {3, 0, "Net unreachable        "}, {3, 1, "Host unreachable       "},
        {3, 2, "Protocol unreachable   "}, {3, 3, "Port unreachable       "},
        {3, 4, "Fragmentation needed   "}, {3, 5, "Source route failed    "},
        {3, 6, "Destination unreachable"}, {3, 13, "Destination unreachable"},
        {4, 0, "Source quench          "}, {5, 1, "Redirect               "},
        {8, 5, "Echo                   "}, {11, 0, "Time exceeded          "},
        {12, 0, "Parameter problem      "}, {13, 0, "Timestamp              "},
        {14, 0, "Timestamp reply        "}, {15, 0, "Information request    "},
        {16, 0, "Information reply      "}, {1, 0, "?                      "},
        {17, 3, "?                      "}, {255, 255, "?                      "},
    };
    for (const Case& c : cases) {
        const CString name = IcmpTypeName(static_cast<BYTE>(c.type), static_cast<BYTE>(c.code));
        EXPECT_EQ(name, c.text) << c.type << "/" << c.code;
        EXPECT_EQ(name.GetLength(), 23) << c.type << "/" << c.code;
    }
}

TEST(ProtocolNamesTest, Ipv6Names)
{
    // Number 1 is unknown here although IpProtocolName calls it ICMP; IPv6 has 58 for its own
    // ICMP.
    const std::pair<int, const char*> next[] = {
        {0, "Hop-by-Hop Options"}, {6, "TCP"}, {17, "UDP"}, {43, "Routing"}, {44, "Fragment"}, {58, "ICMPv6"},
        {59, "No Next Header"}, {60, "Destination Options"}, {1, "?"}, {255, "?"},
    };
    for (const auto& [number, text] : next)
        EXPECT_EQ(Ipv6NextHeaderName(static_cast<BYTE>(number)), text) << number;

    const std::pair<int, const char*> types[] = {
        {1, "Destination unreachable"}, {2, "Packet too big"}, {3, "Time exceeded"}, {4, "Parameter problem"},
        {128, "Echo Request"}, {129, "Echo Reply"}, {133, "Router Solicitation"}, {134, "Router Advertisement"},
        {135, "Neighbor Solicitation"}, {136, "Neighbor Advertisement"}, {0, "?"}, {200, "?"},
    };
    for (const auto& [type, name] : types) {
        const CString text = Icmpv6TypeName(static_cast<BYTE>(type));
        EXPECT_EQ(text.GetLength(), 23) << type;
        std::string trimmed = text.str();
        // For a text of spaces only, npos + 1 wraps to 0 and the whole string is erased.
        trimmed.erase(trimmed.find_last_not_of(' ') + 1);
        EXPECT_EQ(trimmed, name) << type;
    }

    // Codes have names for destination unreachable and time exceeded only.
    EXPECT_STREQ(Icmpv6CodeName(1, 4), "Port unreachable");
    EXPECT_STREQ(Icmpv6CodeName(1, 0), "No route to destination");
    EXPECT_STREQ(Icmpv6CodeName(3, 1), "Fragment reassembly time exceeded");
    // A code without a name gives a null pointer, not a question mark, so callers must test the
    // result before printing it.
    EXPECT_EQ(Icmpv6CodeName(1, 7), nullptr);
    EXPECT_EQ(Icmpv6CodeName(128, 0), nullptr);
    EXPECT_EQ(Icmpv6CodeName(4, 1), nullptr);
}

TEST(ProtocolNamesTest, EtherTypeTexts)
{
    EXPECT_EQ(EtherTypeText(0x0800), "IPv4");
    EXPECT_EQ(EtherTypeText(0x0806), "ARP");
    EXPECT_EQ(EtherTypeText(0x8035), "RARP");
    // Types without a name appear as unsigned decimal numbers: 0x86DD is 34525.
    EXPECT_EQ(EtherTypeText(0x86DD), "34525");
    EXPECT_EQ(EtherTypeText(0x8100), "33024");
    EXPECT_EQ(EtherTypeText(0xFFFF), "65535");
    EXPECT_EQ(EtherTypeText(0), "0");
}

TEST(ProtocolNamesTest, DottedQuads)
{
    const BYTE address[] = {192, 168, 255, 0};
    EXPECT_EQ(FormatDottedQuad(address), "192.168.255.0");
    EXPECT_EQ(FormatDottedQuad(nullptr), "");
}

TEST(ProtocolNamesTest, AddressToTextRotatesTwelveBuffers)
{
    // Copies the bytes in memory order, so the DWORD holds the address as it stands in a packet,
    // whatever the byte order of the machine.
    const auto address = [](BYTE last) {
        const BYTE bytes[] = {10, 0, 0, last};
        DWORD value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    };
    // Earlier calls may have moved the rotation, so the test assumes no starting buffer and checks
    // only the period.
    const char* first = AddressToText(address(1));
    EXPECT_STREQ(first, "10.0.0.1");
    const char* texts[12];
    texts[0] = first;
    for (int i = 1; i < 12; ++i)
        texts[i] = AddressToText(address(static_cast<BYTE>(i + 1)));
    // Twelve calls use twelve different buffers, each still holding its text.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(std::string(texts[i]), "10.0.0." + std::to_string(i + 1));
        for (int j = 0; j < i; ++j)
            EXPECT_NE(texts[i], texts[j]);
    }
    // The thirteenth reuses the buffer of the first.
    const char* thirteenth = AddressToText(address(13));
    // Compares pointers, not text. A result thus holds through the next eleven calls and is
    // overwritten by the twelfth.
    EXPECT_EQ(thirteenth, first);
    EXPECT_STREQ(first, "10.0.0.13");
}
