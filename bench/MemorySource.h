#pragma once
// Frames made by the shared generator as a frame source for the passes, `stepUs` apart from time 0.
#include "MixedFrames.h"
#include "streams/FrameSource.h"

namespace bench {
inline CMemoryFrameSource memorySource(const Frames& frames, int count, long long stepUs)
{
    CMemoryFrameSource source;
    for (int i = 0; i < count; ++i) {
        const long long us = stepUs * i;
        source.Add({frames.data(i), static_cast<std::size_t>(frames.length(i))},
                   {us / 1'000'000, static_cast<std::int32_t>(us % 1'000'000 * 1000)});
    }
    return source;
}
} // namespace bench
