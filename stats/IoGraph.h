#pragma once
// The I/O graph's numbers: up to kIoGraphLines lines, each the frames of a display filter per time interval,
// counted in one pass over the records; and the reduction of a line to the points a plot of a given width
// can show. No widgets.
//
// Times are as in CStatsPass: each frame's capture time relative to the source's first frame, in whole
// microseconds, a frame on an interval's edge in the later interval.
#include "stats/StatsPass.h"

#include <array>
#include <span>
#include <string>

inline constexpr int kIoGraphLines = 5;

// What a line's Y shows: frames or bytes per interval, or bits per second.
enum class IoGraphUnit { Frames, Bytes, Bits };

struct CIoGraphOptions {
    // Only the frames it matches are in scope; none: every frame.
    std::shared_ptr<const CDisplayFilter> scope;
    // Each line's filter within the scope: none: the line is off; an empty filter: every frame in scope.
    std::array<std::shared_ptr<const CDisplayFilter>, kIoGraphLines> lines;
    std::int64_t intervalUs = 1'000'000;
};

class CIoGraphPass {
public:
    // Beyond this many intervals a line is not kept (five lines of them are some 500 MB).
    static constexpr std::int64_t kMaxIntervals = 4'000'000;

    explicit CIoGraphPass(CIoGraphOptions options);

    // As CStatsPass::Update: reads the frames from GetFrameCount() up to `count`; false when `cancel` stopped it.
    bool Update(const IFrameSource& source, int count, const std::atomic<bool>* cancel = nullptr,
                std::atomic<int>* done = nullptr);
    void Update(const IFrameSource& source) { Update(source, source.GetFrameCount()); }

    const CIoGraphOptions& GetOptions() const { return m_options; }
    int GetFrameCount() const { return m_frames; }
    bool IsLineOn(int line) const { return m_options.lines[static_cast<std::size_t>(line)] != nullptr; }
    // Intervals from the first frame to the last one read (whatever the filters), the same for every line.
    std::int64_t GetIntervalCount() const { return m_intervalCount; }
    // The line's counts per interval, and the position of each interval's first frame (-1: none); empty for a
    // line that is off.
    const std::vector<CStatsCounts>& GetCounts(int line) const { return m_counts[static_cast<std::size_t>(line)]; }
    const std::vector<int>& GetFirstFrames(int line) const { return m_first[static_cast<std::size_t>(line)]; }
    // Frames lay beyond kMaxIntervals intervals and were left out.
    bool IsOverflow() const { return m_overflow; }

private:
    CIoGraphOptions m_options;
    CPassAnalysis m_streams; // for filters that read stream fields
    int m_frames = 0;
    CFrameTime m_base;
    std::int64_t m_intervalCount = 0;
    std::array<std::vector<CStatsCounts>, kIoGraphLines> m_counts;
    std::array<std::vector<int>, kIoGraphLines> m_first;
    bool m_overflow = false;
    std::vector<BYTE> m_scratch;
};

// A count as the unit shows it.
double IoGraphValue(const CStatsCounts& counts, IoGraphUnit unit, std::int64_t intervalUs);
// The values of a line in the unit, one per interval.
std::vector<double> IoGraphValues(const CIoGraphPass& pass, int line, IoGraphUnit unit);

struct CIoGraphPoint {
    double index; // interval
    double value;
    friend bool operator==(const CIoGraphPoint&, const CIoGraphPoint&) = default;
};

// The points that draw `values` over `columns` pixel columns. Up to as many values as columns: one point per
// value. More: each column's minimum and maximum (in the order they come), at its first value's index, so
// that a line through them covers every value and its length does not grow with the values.
std::vector<CIoGraphPoint> IoGraphPoints(std::span<const double> values, std::int64_t firstIndex, int columns);

// The interval range [first, last) that pixel column `column` of `columns` covers when `count` intervals are
// drawn (at least one interval).
std::pair<std::int64_t, std::int64_t> IoGraphColumnRange(std::int64_t count, int columns, int column);

// The lines' values as CSV: "start" in seconds, then one column per line that is on, headed by `names`.
std::string IoGraphCsv(const CIoGraphPass& pass, IoGraphUnit unit, const std::array<std::string, kIoGraphLines>& names);
