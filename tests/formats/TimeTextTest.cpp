// The time text of a record and the way back from it to a full time on a given day.
#include "formats/TimeText.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// Local time in a zone with daylight saving, for the length of a test.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone)
    {
        if (const char* tz = std::getenv("TZ"))
            m_old = tz;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard()
    {
        if (m_old.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_old.c_str(), 1);
        tzset();
    }

private:
    std::string m_old;
};
}

TEST(TimeText, TextAndFullTimeMeetAgain)
{
    ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // 2023-11-14 23:13:20 CET.
    EXPECT_EQ(FormatTimeText(1700000000, 42).str(), "23:13:20,042 ");
    EXPECT_EQ(FormatTimeText(1700000000, 123456).str(), "23:13:20,123456 ");
    EXPECT_EQ(FormatTimeText(1700000001, 0).str(), "23:13:21,000 ") << "the clock part follows the second";

    // A day given by any moment in it (here 2023-11-14 00:30 CET).
    const std::time_t day = 1699918200;
    struct Case {
        const char* text;
        CTimeStamp stamp;
    };
    const Case cases[] = {
        {"23:13:20,042 ", {1700000000, 42000}},
        {"23:13:20,123456 ", {1700000000, 123456000}},
        {"00:00:00,000 ", {1699916400, 0}},
        {"garbage", {1699916400, 0}},          // not a time text: midnight
        {"25:00:00,000 ", {1699916400, 0}},
        {"12:00:00,99999999 ", {1699959600, 999999000}}, // more than a second of microseconds: the last one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TimeFromText(CString(c.text), day), c.stamp);
    }
    // A summer day: the same clock text is an hour earlier in UTC.
    EXPECT_EQ(TimeFromText(CString("12:00:00,000 "), 1689328800).seconds, 1689328800);
}
