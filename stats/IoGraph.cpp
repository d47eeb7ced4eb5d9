/*
 * Counts captured frames per time interval for several graph lines and turns the counts into plot
 * points or CSV. CIoGraphPass::Update does the counting and can be called again: it resumes at
 * m_frames, adding to the counts it already has. IoGraphValue converts one interval's counts to
 * the chosen unit, for both IoGraphValues and IoGraphCsv. IoGraphPoints then thins a long series
 * to the available columns.
 */
#include "stats/IoGraph.h"

#include "stats/StatsReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

CIoGraphPass::CIoGraphPass(CIoGraphOptions options) : m_options(std::move(options))
{
    // Reads m_options, not the parameter, which has been moved from by now.
    m_streams.Require(m_options.scope.get());
    for (const auto& line : m_options.lines)
        m_streams.Require(line.get());
}

bool CIoGraphPass::Update(const IFrameSource& source, int count, const std::atomic<bool>* cancel,
                          std::atomic<int>* done)
{
    // count is a total, not an increment: frames from m_frames up to count are processed, and a
    // count already reached adds none.
    count = std::min(count, source.GetFrameCount());
    // The first frame's time is the zero point of the graph and is kept for later calls.
    if (m_frames == 0 && count > 0)
        m_base = source.GetTime(0);
    const std::int64_t baseNs = m_base.Nanoseconds();
    const std::int64_t intervalUs = std::max<std::int64_t>(1, m_options.intervalUs);
    const CDisplayFilter* scope = m_options.scope && !m_options.scope->IsEmpty() ? m_options.scope.get() : nullptr;
    // The lines that are on, and whether any frame must be decoded at all: without filters only its time and
    // length count.
    const CDisplayFilter* filters[kIoGraphLines] = {};
    int lines[kIoGraphLines] = {};
    int lineCount = 0;
    bool decode = scope != nullptr;
    for (int line = 0; line < kIoGraphLines; ++line) {
        const auto& filter = m_options.lines[static_cast<std::size_t>(line)];
        if (!filter)
            continue;
        filters[lineCount] = filter->IsEmpty() ? nullptr : filter.get();
        decode = decode || filters[lineCount];
        lines[lineCount++] = line;
    }
    for (; m_frames < count; ++m_frames) {
        // Cancel and progress are looked at once per 4096 frames. A cancelled call leaves m_frames
        // at the next frame to count, so a later call neither skips nor repeats one.
        if ((m_frames & 0xFFF) == 0) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return false;
            if (done)
                done->store(m_frames, std::memory_order_relaxed);
        }
        const int position = m_frames;
        const std::int64_t relUs = FloorDiv(source.GetTime(position).Nanoseconds() - baseNs, 1000);
        const std::int64_t index = IntervalIndex(relUs, intervalUs);
        // Frames too late for the last permitted interval are left out but still passed over, with
        // m_overflow recording that it happened.
        if (index >= kMaxIntervals) {
            m_overflow = true;
            continue;
        }
        // Done before the scope filter, so frames it rejects still lengthen the time axis.
        m_intervalCount = std::max(m_intervalCount, index + 1);
        const int wireLength = source.GetWireLength(position);
        std::optional<CFilterFrame> frame;
        if (decode) {
            const auto bytes = source.GetBytes(position, m_scratch);
            frame.emplace(bytes.data(), static_cast<int>(bytes.size()), source.GetNumber(position), wireLength);
            m_streams.Attach(*frame, source, position, count);
            if (scope && !scope->Matches(*frame))
                continue;
        }
        const auto i = static_cast<std::size_t>(index);
        for (int k = 0; k < lineCount; ++k) {
            // A set filter implies decode, so frame holds a value whenever it is dereferenced
            // here.
            if (filters[k] && !filters[k]->Matches(*frame))
                continue;
            auto& counts = m_counts[static_cast<std::size_t>(lines[k])];
            auto& first = m_first[static_cast<std::size_t>(lines[k])];
            if (i >= counts.size()) {
                counts.resize(i + 1);
                first.resize(i + 1, -1);
            }
            counts[i].Add(wireLength);
            // Positions only rise, so the first one stored is the interval's earliest match; -1
            // marks an interval without any.
            if (first[i] < 0)
                first[i] = position;
        }
    }
    // Every line that is on spans the same intervals, empty ones included.
    for (int k = 0; k < lineCount; ++k) {
        const auto size = static_cast<std::size_t>(m_intervalCount);
        m_counts[static_cast<std::size_t>(lines[k])].resize(size);
        m_first[static_cast<std::size_t>(lines[k])].resize(size, -1);
    }
    if (done)
        done->store(m_frames, std::memory_order_relaxed);
    return true;
}

double IoGraphValue(const CStatsCounts& counts, IoGraphUnit unit, std::int64_t intervalUs)
{
    switch (unit) {
    case IoGraphUnit::Frames: return static_cast<double>(counts.frames);
    case IoGraphUnit::Bytes: return static_cast<double>(counts.bytes);
    case IoGraphUnit::Bits:
        // Bits are a rate per second, unlike the other units, which are totals per interval: 1250
        // bytes in 100000 us give 1250 * 8 * 1e6 / 100000 = 100000.
        return static_cast<double>(counts.bytes) * 8.0 * 1e6
            / static_cast<double>(std::max<std::int64_t>(1, intervalUs));
    }
    return 0;
}

std::vector<double> IoGraphValues(const CIoGraphPass& pass, int line, IoGraphUnit unit)
{
    const auto& counts = pass.GetCounts(line);
    std::vector<double> values(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i)
        values[i] = IoGraphValue(counts[i], unit, pass.GetOptions().intervalUs);
    return values;
}

std::pair<std::int64_t, std::int64_t> IoGraphColumnRange(std::int64_t count, int columns, int column)
{
    // With no more intervals than columns, each column stands for the interval of its own number,
    // which may lie past the end of the data. Otherwise 10 intervals in 4 columns get the edges 0,
    // 2, 5, 7 and 10.
    if (columns <= 0 || count <= columns)
        return {column, column + 1};
    // Integer edges: every interval in exactly one column, the columns' widths differing by at most one.
    return {count * column / columns, count * (column + 1) / columns};
}

// Keeps peaks and dips visible when there are more values than columns: each column gives its
// lowest and highest value, in the order they occur, at the x of its first interval. With 5, 1, 9,
// 4 in two columns and firstIndex 0, the points are (0, 5), (0, 1), (2, 9), (2, 4).
std::vector<CIoGraphPoint> IoGraphPoints(std::span<const double> values, std::int64_t firstIndex, int columns)
{
    const auto count = static_cast<std::int64_t>(values.size());
    std::vector<CIoGraphPoint> points;
    if (count <= columns || columns <= 0) {
        points.reserve(values.size());
        for (std::int64_t i = 0; i < count; ++i)
            points.push_back({static_cast<double>(firstIndex + i), values[static_cast<std::size_t>(i)]});
        return points;
    }
    points.reserve(2 * static_cast<std::size_t>(columns));
    for (int column = 0; column < columns; ++column) {
        const auto [first, last] = IoGraphColumnRange(count, columns, column);
        // Here count exceeds columns, so the range holds at least one value and first is a valid
        // start.
        std::int64_t low = first;
        std::int64_t high = first;
        for (std::int64_t i = first + 1; i < last; ++i) {
            const double v = values[static_cast<std::size_t>(i)];
            if (v < values[static_cast<std::size_t>(low)])
                low = i;
            if (v > values[static_cast<std::size_t>(high)])
                high = i;
        }
        const double x = static_cast<double>(firstIndex + first);
        const double lowValue = values[static_cast<std::size_t>(low)];
        const double highValue = values[static_cast<std::size_t>(high)];
        // The strict comparisons keep the earliest of equal values, so a flat column ends with low
        // == high and needs one point only.
        if (low == high) {
            points.push_back({x, lowValue});
        } else if (low < high) {
            points.push_back({x, lowValue});
            points.push_back({x, highValue});
        } else {
            points.push_back({x, highValue});
            points.push_back({x, lowValue});
        }
    }
    return points;
}

namespace {
// Whole values as integers, others with three decimals.
std::string ValueText(double value)
{
    char text[64];
    // 3.0 becomes "3" and 12.5 becomes "12.500"; whole values from 1e18 up take the three decimals
    // as well.
    if (value == std::floor(value) && std::fabs(value) < 1e18)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}
}

// Writes one row per interval, with its start time and a value for each line that is on. It relies
// on Update having run to its end, where the lines are padded to the same number of intervals.
std::string IoGraphCsv(const CIoGraphPass& pass, IoGraphUnit unit, const std::array<std::string, kIoGraphLines>& names)
{
    CStatsTable table;
    table.headers.push_back("start");
    std::vector<int> lines;
    for (int line = 0; line < kIoGraphLines; ++line)
        if (pass.IsLineOn(line)) {
            lines.push_back(line);
            table.headers.push_back(names[static_cast<std::size_t>(line)]);
        }
    const std::int64_t intervalUs = pass.GetOptions().intervalUs;
    for (std::int64_t i = 0; i < pass.GetIntervalCount(); ++i) {
        std::vector<std::string> row{SecondsText(i * intervalUs)};
        for (int line : lines)
            row.push_back(ValueText(IoGraphValue(pass.GetCounts(line)[static_cast<std::size_t>(i)], unit, intervalUs)));
        table.rows.push_back(std::move(row));
    }
    return CsvText(table);
}
