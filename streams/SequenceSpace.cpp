/*
 * Records, for one direction of a stream, which positions were sent and which frame first supplied
 * each captured byte. Two lists hold this independently: MarkSent and WasSent work on the sent
 * ranges, AddBytes on the pieces, so positions whose bytes were not captured can still count as
 * sent. Both lists stay sorted and free of overlaps, which the binary searches rely on. WasSent
 * has to be asked before MarkSent records the same segment, or it finds that segment itself.
 */
#include "streams/SequenceSpace.h"

#include <algorithm>
#include <cstring>

bool CSequenceSpace::WasSent(std::int64_t start, std::int64_t end) const
{
    // The empty test must precede back(); a start at or past the last end needs no search.
    if (end <= start || m_sent.empty() || start >= m_sent.back().second)
        return false;
    // The first range that ends after start overlaps when it begins before end.
    const auto first = std::upper_bound(m_sent.begin(), m_sent.end(), start,
                                        [](std::int64_t value, const auto& range) { return value < range.second; });
    return first != m_sent.end() && first->first < end;
}

bool CSequenceSpace::MarkSent(std::int64_t start, std::int64_t end)
{
    if (end <= start)
        return false;
    // In order, the common case: extend or append the last range.
    if (m_sent.empty() || start >= m_sent.back().second) {
        if (!m_sent.empty() && start == m_sent.back().second)
            m_sent.back().second = end;
        else
            m_sent.emplace_back(start, end);
        return false;
    }
    // The first range that ends at or after start; every range from there that begins by end joins the new one.
    auto first = std::lower_bound(m_sent.begin(), m_sent.end(), start,
                                  [](const auto& range, std::int64_t value) { return range.second < value; });
    bool overlapped = false;
    // With [1, 101) and [201, 301) held, marking [101, 201) touches both and leaves the single
    // range [1, 301), yet returns false because no position was sent twice.
    std::int64_t joinedStart = start;
    std::int64_t joinedEnd = end;
    auto last = first;
    for (; last != m_sent.end() && last->first <= end; ++last) {
        if (last->first < end && last->second > start)
            overlapped = true;
        joinedStart = std::min(joinedStart, last->first);
        joinedEnd = std::max(joinedEnd, last->second);
    }
    if (first == last) {
        m_sent.insert(first, {start, end});
    } else {
        *first = {joinedStart, joinedEnd};
        m_sent.erase(first + 1, last);
    }
    return overlapped;
}

bool CSequenceSpace::AddBytes(std::int64_t start, std::span<const BYTE> bytes, int frame, int frameOffset,
                              std::int64_t floor, const IFrameSource& source, std::vector<BYTE>& scratch)
{
    if (start < floor) {
        // Capped at the size so that subspan stays in bounds when everything lies below the floor.
        // With floor 1, 5 bytes at start 0 and frameOffset 54 become 4 bytes at start 1 and
        // frameOffset 55.
        const std::int64_t cut = std::min<std::int64_t>(floor - start, static_cast<std::int64_t>(bytes.size()));
        bytes = bytes.subspan(static_cast<std::size_t>(cut));
        frameOffset += static_cast<int>(cut);
        start += cut;
    }
    if (bytes.empty())
        return false;
    const std::int64_t end = start + static_cast<std::int64_t>(bytes.size());
    const auto piece = [&](std::int64_t from, std::int64_t to) {
        return CPiece{from, static_cast<std::uint32_t>(to - from), frame, frameOffset + static_cast<int>(from - start)};
    };
    if (m_pieces.empty() || start >= m_pieces.back().End()) {
        if (m_pieces.empty())
            m_pieces.reserve(4); // most conversations are short: one allocation for their first segments
        m_pieces.push_back(piece(start, end));
        return false;
    }

    // Walk the earlier pieces that overlap, comparing the shared bytes and collecting the uncovered ranges.
    auto it = std::lower_bound(m_pieces.begin(), m_pieces.end(), start,
                               [](const CPiece& p, std::int64_t value) { return p.End() <= value; });
    // With pieces [1, 101) and [151, 201), adding [51, 251) compares 51 to 101 and 151 to 201, and
    // collects [101, 151) and [201, 251). They wait here because inserting during the walk would
    // invalidate `it`.
    std::vector<CPiece> fresh;
    bool differed = false;
    std::int64_t cursor = start;
    for (; it != m_pieces.end() && it->start < end; ++it) {
        if (it->start > cursor)
            fresh.push_back(piece(cursor, it->start));
        const std::int64_t from = std::max(cursor, it->start);
        const std::int64_t to = std::min(end, it->End());
        if (!differed && to > from) {
            // This may overwrite `scratch`, so `bytes` must not point into it.
            const auto earlier = source.GetBytes(it->frame, scratch);
            const std::int64_t at = it->frameOffset + (from - it->start);
            // An earlier frame too short to hold the shared range counts as differing, which also
            // keeps memcmp in bounds.
            if (at + (to - from) > static_cast<std::int64_t>(earlier.size())
                || std::memcmp(earlier.data() + at, bytes.data() + (from - start), static_cast<std::size_t>(to - from)) != 0)
                differed = true;
        }
        cursor = std::max(cursor, it->End());
    }
    if (cursor < end)
        fresh.push_back(piece(cursor, end));
    // Each goes in by its start, keeping the list sorted; the earlier copies stay untouched even
    // where bytes differed.
    for (const CPiece& p : fresh) {
        const auto at = std::upper_bound(m_pieces.begin(), m_pieces.end(), p.start,
                                         [](std::int64_t value, const CPiece& q) { return value < q.start; });
        m_pieces.insert(at, p);
    }
    return differed;
}
