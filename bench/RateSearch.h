#pragma once
// The search for the highest loss-free rate shared by the capture benchmarks: one trial per rate, starting at
// the generator's full rate, then halving the interval between the best loss-free and the lowest lossy rate.
#include <QtGlobal>

#include <cstdio>
#include <functional>

struct Trial {
    double rate = 0;       // asked of the generator; 0 = as fast as it can
    double offered = 0;    // frames/s that reached the captured device
    quint64 frames = 0;    // frames that reached it
    quint64 taken = 0;     // frames delivered, captured or written
    quint64 kernelDrops = 0;
    quint64 disorder = 0;  // frames out of sequence
    bool lossless() const { return taken == frames && kernelDrops == 0 && disorder == 0 && frames > 0; }
};

inline void PrintTrial(const char* who, const Trial& t)
{
    std::printf("  %-8s asked %9.0f/s  offered %9.0f/s  frames %9llu  taken %9llu  kernel drops %6llu%s  %s\n", who,
                t.rate, t.offered, static_cast<unsigned long long>(t.frames), static_cast<unsigned long long>(t.taken),
                static_cast<unsigned long long>(t.kernelDrops), t.disorder ? "  OUT OF ORDER" : "",
                t.lossless() ? "loss-free" : "LOSS");
    std::fflush(stdout);
}

// The highest loss-free offered rate found; `capped` when the generator's full rate was loss-free. A `fixedRate`
// above 0 runs one trial at that rate instead.
inline double SearchLossFreeRate(const char* who, double fixedRate, int steps, const std::function<Trial(double)>& run,
                                 bool& capped)
{
    if (fixedRate > 0) {
        const Trial t = run(fixedRate);
        PrintTrial(who, t);
        capped = false;
        return t.lossless() ? t.offered : 0;
    }
    const Trial top = run(0);
    PrintTrial(who, top);
    capped = top.lossless();
    if (capped)
        return top.offered;
    double low = 0, high = top.offered, best = 0;
    for (int i = 0; i < steps; ++i) {
        const double rate = low > 0 ? (low + high) / 2 : high / 2;
        const Trial t = run(rate);
        PrintTrial(who, t);
        if (t.lossless()) {
            best = t.offered;
            low = rate;
        } else {
            high = rate;
        }
    }
    return best;
}
