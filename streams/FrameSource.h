#pragma once
// IFrameSource: the frames a stream pass reads, by position in file order. The records of a document, a
// capture still growing, or frames built in memory all look alike to the passes through it.
#include "framework/Types.h"

#include <cstdint>
#include <span>
#include <vector>

// A frame's capture time. Records read from a ".cap" file know no date; their time is what the source says.
struct CFrameTime {
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;

    std::int64_t Nanoseconds() const { return seconds * 1'000'000'000 + nanoseconds; }
    friend bool operator==(const CFrameTime&, const CFrameTime&) = default;
};

class IFrameSource {
public:
    virtual ~IFrameSource() = default;

    virtual int GetFrameCount() const = 0;
    // The captured bytes of the frame at `position`. A source that does not hold them as plain bytes copies them
    // into `scratch`; the span stays valid until `scratch` changes or the source changes.
    virtual std::span<const BYTE> GetBytes(int position, std::vector<BYTE>& scratch) const = 0;
    virtual CFrameTime GetTime(int position) const = 0;
    // What went over the wire (`frame.len`), which the capture may have cut; the captured length unless the
    // source knows better.
    virtual int GetWireLength(int position) const
    {
        std::vector<BYTE> scratch;
        return static_cast<int>(GetBytes(position, scratch).size());
    }
    // The packet number (`frame.number`): the position counted from 1 unless the source keeps numbers.
    virtual int GetNumber(int position) const { return position + 1; }
};

// Frames held in memory, one after another: for tests, benchmarks and tools that build frames themselves.
class CMemoryFrameSource : public IFrameSource {
public:
    // `wireLength` below 0: as many bytes as were captured.
    void Add(std::span<const BYTE> bytes, CFrameTime time = {}, int wireLength = -1)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        m_ends.push_back(m_bytes.size());
        m_times.push_back(time);
        m_wireLengths.push_back(wireLength < 0 ? static_cast<int>(bytes.size()) : wireLength);
    }

    int GetFrameCount() const override { return static_cast<int>(m_ends.size()); }
    std::span<const BYTE> GetBytes(int position, std::vector<BYTE>&) const override
    {
        const std::size_t i = static_cast<std::size_t>(position);
        const std::size_t first = i == 0 ? 0 : m_ends[i - 1];
        return {m_bytes.data() + first, m_ends[i] - first};
    }
    CFrameTime GetTime(int position) const override { return m_times[static_cast<std::size_t>(position)]; }
    int GetWireLength(int position) const override { return m_wireLengths[static_cast<std::size_t>(position)]; }

private:
    std::vector<BYTE> m_bytes;
    std::vector<std::size_t> m_ends;
    std::vector<CFrameTime> m_times;
    std::vector<int> m_wireLengths;
};
