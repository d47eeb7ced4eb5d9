#pragma once
// A capture time: seconds since the epoch and nanoseconds within that second.
#include <cstdint>

struct CTimeStamp {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;

    friend bool operator==(const CTimeStamp&, const CTimeStamp&) = default;
};
