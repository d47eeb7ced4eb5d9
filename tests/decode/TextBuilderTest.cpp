/*
 * Holds the text builder to outside references: the C library's printf for numbers, fixed strings
 * for MAC and IPv4 addresses, and for IPv6 both a table of expected texts and inet_ntop over
 * random addresses. Each check starts a new builder, chains its calls and ends with Take, so
 * nothing carries over from one value to the next. The table has the mapped IPv4 form, which the
 * random comparison leaves out.
 */
#include "decode/TextBuilder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <random>
#include <string>

namespace {
template <typename... A>
std::string printf_(const char* format, A... args)
{
    // snprintf cuts longer text at 127 characters, which is far more than the single numbers
    // formatted here need.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}
}

// The builder stands in for printf in every label, so it must agree with it on every value it meets.
TEST(CTextBuilderTest, AgreesWithPrintf)
{
    // The values sit at the edges of narrower types: 32767 and 32768, 65535, and 4294967295, which
    // a 32-bit int cannot hold. INT_MIN is there because its negation does not fit in an int.
    for (long long v : {0LL, 7LL, 10LL, 255LL, 32767LL, 32768LL, 65535LL, -4LL, -40LL, 4294967295LL,
                        static_cast<long long>(INT_MIN)})
        EXPECT_EQ(CTextBuilder().Decimal(v).Take().str(), printf_("%lld", v)) << v;
    // A width of 2 is a minimum: 3 gets a leading blank, while 100 keeps all three digits.
    for (int v : {0, 3, 9, 10, 99, 100, 255})
        EXPECT_EQ(CTextBuilder().Decimal2(v).Take().str(), printf_("%2d", v)) << v;
    for (unsigned v : {0u, 2u, 7u, 10u, 255u})
        EXPECT_EQ(CTextBuilder().Hex(v).Take().str(), printf_("%x", v)) << v;
    for (int v : {0x00, 0x0A, 0x95, 0xFF})
        EXPECT_EQ(CTextBuilder().Hex2(static_cast<BYTE>(v)).Take().str(), printf_("%.2X", v)) << v;

    const BYTE mac[] = {0x00, 0x0a, 0x95, 0x9d, 0x68, 0x16};
    EXPECT_EQ(CTextBuilder().Mac(mac).Take(), "00.0A.95.9D.68.16");
    const BYTE ip[] = {255, 0, 10, 192};
    EXPECT_EQ(CTextBuilder().Add("[").DottedQuad(ip).Add("]").Take(), "[255.0.10.192]");
}

TEST(CTextBuilderTest, Ipv6AddressesInTheirShortestForm)
{
    struct Case {
        std::array<WORD, 8> groups;
        const char* text;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, "::"},
        {{0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
        {{1, 0, 0, 0, 0, 0, 0, 0}, "1::"},
        {{0x2001, 0x0db8, 0, 0, 0, 0, 0, 1}, "2001:db8::1"},
        {{0x2001, 0x0db8, 0, 1, 1, 1, 1, 1}, "2001:db8:0:1:1:1:1:1"}, // one zero group stays
        {{0x2001, 0, 0, 1, 0, 0, 0, 1}, "2001:0:0:1::1"},           // the longest run
        {{0x2001, 0x0db8, 0, 0, 1, 0, 0, 1}, "2001:db8::1:0:0:1"},   // the first of equal runs
        {{0xFE80, 0, 0, 0, 0xABCD, 0xEF01, 0x2345, 0x6789}, "fe80::abcd:ef01:2345:6789"},
        {{1, 0x20, 0x300, 0x4000, 0xFFFF, 6, 7, 8}, "1:20:300:4000:ffff:6:7:8"},
        {{0, 0, 0, 0, 0, 0xFFFF, 0xC000, 0x0201}, "::ffff:192.0.2.1"},
        {{0, 0, 0, 0, 0, 0xFFFE, 0xC000, 0x0201}, "::fffe:c000:201"},
    };
    for (const Case& c : cases) {
        BYTE bytes[16];
        for (int i = 0; i < 8; ++i) {
            // High byte first, as in a packet: the group 0x2001 becomes the bytes 0x20, 0x01.
            bytes[2 * i] = static_cast<BYTE>(c.groups[static_cast<std::size_t>(i)] >> 8);
            bytes[2 * i + 1] = static_cast<BYTE>(c.groups[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(CTextBuilder().Ipv6(bytes).Take().str(), c.text);
    }

    // The C library writes the same text, apart from the embedded IPv4 forms it has of its own.
    std::mt19937 random(5952);
    for (int round = 0; round < 5000; ++round) {
        BYTE bytes[16];
        for (int i = 0; i < 8; ++i) {
            const unsigned kind = random() % 4;
            // Half the groups are zero and a quarter are below 16, so zero runs, equal runs and
            // one-digit groups come up often. Evenly random groups would hardly ever be zero.
            const WORD g = kind < 2 ? 0 : kind == 2 ? static_cast<WORD>(random() % 16) : static_cast<WORD>(random());
            bytes[2 * i] = static_cast<BYTE>(g >> 8);
            bytes[2 * i + 1] = static_cast<BYTE>(g);
        }
        if (std::all_of(bytes, bytes + 10, [](BYTE b) { return b == 0; }))
            continue;
        char expected[INET6_ADDRSTRLEN];
        ASSERT_NE(inet_ntop(AF_INET6, bytes, expected, sizeof expected), nullptr);
        EXPECT_EQ(CTextBuilder().Ipv6(bytes).Take().str(), expected);
    }
}
