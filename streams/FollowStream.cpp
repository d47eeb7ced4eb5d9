#include "streams/FollowStream.h"

#include <algorithm>

CFollowStream::CFollowStream(const CStreamAnalysis& analysis, CStreamId id, const IFrameSource& source)
    : m_id(id), m_source(&source)
{
    // Each direction in stream order: its pieces, with a gap wherever no piece covers the range that carried
    // payload.
    std::vector<CFollowChunk> items[2];
    for (int d : {kAtoB, kBtoA}) {
        const CDirectionLayout layout = analysis.GetLayout(id, d);
        if (!layout.space)
            continue;
        m_pieces[d] = layout.space->Pieces();
        m_first[d] = layout.first;
        std::int64_t cursor = layout.first;
        const auto addGap = [&](std::int64_t to, int frame) {
            items[d].push_back({d, true, static_cast<std::uint64_t>(to - cursor), frame,
                                static_cast<std::uint64_t>(cursor - layout.first)});
            m_missingCount[d] += static_cast<std::uint64_t>(to - cursor);
        };
        for (const CPiece& piece : m_pieces[d]) {
            if (piece.start > cursor)
                addGap(piece.start, piece.frame);
            items[d].push_back({d, false, piece.length, piece.frame, static_cast<std::uint64_t>(piece.start - layout.first)});
            m_byteCount[d] += piece.length;
            cursor = piece.End();
        }
        if (layout.end > cursor)
            addGap(layout.end, layout.endFrame);
    }

    // The two directions interleaved by frame; a TCP side's bytes that follow on without the other side's in
    // between make one chunk. UDP keeps one chunk per datagram.
    const bool join = id.protocol == StreamProtocol::Tcp;
    std::size_t next[2] = {0, 0};
    while (next[0] < items[0].size() || next[1] < items[1].size()) {
        int d = kAtoB;
        if (next[0] == items[0].size()
            || (next[1] < items[1].size() && items[1][next[1]].frame < items[0][next[0]].frame))
            d = kBtoA;
        const CFollowChunk& item = items[d][next[d]++];
        if (join && !item.gap && !m_chunks.empty()) {
            CFollowChunk& last = m_chunks.back();
            if (last.direction == d && !last.gap && last.offset + last.length == item.offset) {
                last.length += item.length;
                continue;
            }
        }
        m_chunks.push_back(item);
    }
}

void CFollowStream::Read(std::size_t chunk, std::uint64_t offset, std::uint64_t count, std::vector<BYTE>& out) const
{
    if (chunk >= m_chunks.size() || !m_source)
        return;
    const CFollowChunk& c = m_chunks[chunk];
    if (c.gap || offset >= c.length)
        return;
    count = std::min(count, c.length - offset);
    const auto& pieces = m_pieces[c.direction];
    std::int64_t at = m_first[c.direction] + static_cast<std::int64_t>(c.offset + offset);
    const std::int64_t end = at + static_cast<std::int64_t>(count);
    // The piece that holds `at`, then the ones after it: a chunk's pieces touch one another.
    auto it = std::upper_bound(pieces.begin(), pieces.end(), at,
                               [](std::int64_t value, const CPiece& p) { return value < p.start; });
    if (it == pieces.begin())
        return;
    --it;
    std::vector<BYTE> scratch;
    for (; at < end && it != pieces.end() && it->start <= at; ++it) {
        const auto frame = m_source->GetBytes(it->frame, scratch);
        const std::int64_t from = at - it->start;
        const std::int64_t take = std::min<std::int64_t>(end, it->End()) - at;
        const std::size_t first = static_cast<std::size_t>(it->frameOffset + from);
        if (take <= 0 || first + static_cast<std::size_t>(take) > frame.size())
            break; // the source no longer holds what was analysed
        out.insert(out.end(), frame.begin() + static_cast<std::ptrdiff_t>(first),
                   frame.begin() + static_cast<std::ptrdiff_t>(first) + take);
        at += take;
    }
}
