/*
 * Serves the frames of an indexed capture by position, taking times and lengths from the index and
 * bytes from the reader.
 */
#include "tools/pacterra-dump/CaptureFileSource.h"

#include <algorithm>
#include <climits>

std::span<const BYTE> CCaptureFileSource::GetBytes(int position, std::vector<BYTE>& scratch) const
{
    CString error;
    const CByteView bytes = m_reader.Read(position, error);
    if (!error.IsEmpty()) {
        if (m_error.IsEmpty())
            m_error = error;
        return {};
    }
    scratch.assign(bytes.begin(), bytes.end());
    return scratch;
}

CFrameTime CCaptureFileSource::GetTime(int position) const
{
    const CFrameIndexEntry& entry = m_file.GetEntry(position);
    return {entry.seconds, static_cast<std::int32_t>(entry.nanoseconds)};
}

int CCaptureFileSource::GetWireLength(int position) const
{
    // A length above INT_MAX is capped: 3000000000 becomes 2147483647 instead of a negative
    // number.
    return static_cast<int>(std::min<std::uint32_t>(m_file.GetEntry(position).length, INT_MAX));
}
