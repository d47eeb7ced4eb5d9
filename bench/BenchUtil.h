#pragma once
// Small helpers the benchmark programs share.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using BenchClock = std::chrono::steady_clock;

inline double SecondsSince(BenchClock::time_point since)
{
    return std::chrono::duration<double>(BenchClock::now() - since).count();
}

// Kilobytes from a line of /proc/self/status: "VmHWM" (the peak resident size) or "VmRSS".
inline long statusKb(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    long kb = 0;
    const std::size_t n = std::strlen(field);
    while (f && std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            kb = std::atol(line + n + 1);
    if (f)
        std::fclose(f);
    return kb;
}

// Frame lengths of a realistic mix: about half small (acks, DNS, ARP), a third full-sized, the rest between.
template <class Rng>
int RealisticFrameLength(Rng& rng)
{
    const int pick = static_cast<int>(rng() % 100);
    if (pick < 45)
        return 60 + static_cast<int>(rng() % 40);
    if (pick < 78)
        return 1514;
    return 100 + static_cast<int>(rng() % 1400);
}
