#include "decode/TextBuilder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {
template <typename... A>
std::string printf_(const char* format, A... args)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}
}

// The builder stands in for printf in every label, so it must agree with it on every value it meets.
TEST(CTextBuilderTest, AgreesWithPrintf)
{
    for (long long v : {0LL, 7LL, 10LL, 255LL, 32767LL, 32768LL, 65535LL, -4LL, -40LL, 4294967295LL,
                        static_cast<long long>(INT_MIN)})
        EXPECT_EQ(CTextBuilder().Decimal(v).Take().str(), printf_("%lld", v)) << v;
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
