/*
 * Turns a time into the clock text of a record and such a text back into a time. FormatTimeText
 * writes "HH:MM:SS," and a plain count of microseconds, not a decimal fraction: 5 becomes "005"
 * and is read back as 5. TimeFromText gets the time of day from TimeOfDayFromText and sets it on a
 * given local day.
 */
#include "formats/TimeText.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>

CString FormatTimeText(std::int64_t seconds, long microseconds)
{
    // Frames come in runs within one second: the clock part is built once per second.
    thread_local std::int64_t lastSecond = -1;
    thread_local char clock[16] = {};
    // A negative second is formatted on every call, so the starting value -1 never passes for a
    // finished clock text.
    if (seconds != lastSecond || lastSecond < 0) {
        const auto t = static_cast<std::time_t>(seconds);
        std::tm local{};
        localtime_r(&t, &local);
        std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
        lastSecond = seconds;
    }
    CString text;
    text.Format("%s,%.3ld ", clock, microseconds);
    return text;
}

std::int64_t TimeOfDayFromText(const CString& text)
{
    int hours = 0, minutes = 0, secs = 0, used = 0;
    long micro = 0;
    const char* s = text.GetString();
    char* end = nullptr;
    // sscanf does not count %n, so only a nonzero `used` proves that the comma was there.
    const bool clock = std::sscanf(s, "%2d:%2d:%2d,%n", &hours, &minutes, &secs, &used) == 3 && used > 0;
    if (clock)
        micro = std::strtol(s + used, &end, 10); // saturates on overflow
    if (!clock || end == s + used || hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || secs < 0
        || secs > 60 || micro < 0)
        return 0;
    return ((hours * 60LL + minutes) * 60 + secs) * 1'000'000 + std::min(micro, 999999L);
}

CTimeStamp TimeFromText(const CString& text, std::time_t day)
{
    const std::int64_t micros = TimeOfDayFromText(text);
    const std::int64_t secondsOfDay = micros / 1'000'000;
    const int hours = static_cast<int>(secondsOfDay / 3600);
    const int minutes = static_cast<int>(secondsOfDay / 60 % 60);
    const int secs = static_cast<int>(secondsOfDay % 60);
    std::tm local{};
    localtime_r(&day, &local);
    local.tm_hour = hours;
    local.tm_min = minutes;
    local.tm_sec = secs;
    // With -1 mktime works out itself whether summer time holds at the new hour, which may differ
    // from that of `day`.
    local.tm_isdst = -1;
    CTimeStamp stamp;
    stamp.seconds = static_cast<std::int64_t>(std::mktime(&local));
    stamp.nanoseconds = static_cast<std::uint32_t>(micros % 1'000'000 * 1000);
    return stamp;
}
