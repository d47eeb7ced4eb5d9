#pragma once
// CPassAnalysis: the stream analysis that a pass over the frames (a Statistics table, the I/O graph, the command
// line's --stats) attaches to every frame it filters, so that an expression reading a stream field (`tcp.stream`,
// `tcp.analysis.*`, `udp.stream`...) selects there exactly the frames the packet list selects. It is built only
// when one of the pass's filters reads such a field, and runs ahead of the frames the pass reads, in slices, so
// that the pass stays cancellable and may go on later over more frames of the same records.
//
// Copies share the analysis: a pass that goes on from a copy of an earlier one reads the same records, and the
// analysis of those only ever grows.
#include "filter/DisplayFilter.h"
#include "streams/StreamAnalysis.h"

#include <algorithm>
#include <memory>

class CPassAnalysis {
public:
    // Needed once any of the filters (null: none) reads a stream field.
    void Require(const CDisplayFilter* filter)
    {
        if (filter && filter->ReadsStreamAnalysis() && !m_analysis)
            m_analysis = std::make_shared<CStreamAnalysis>();
    }
    bool IsNeeded() const { return m_analysis != nullptr; }

    // Gives `frame`, the frame at `position` of `source`, its stream analysis, when needed: the frames up to it
    // are analysed first (a slice further, but never beyond `count`).
    void Attach(CFilterFrame& frame, const IFrameSource& source, int position, int count)
    {
        if (!m_analysis)
            return;
        if (position >= m_analysis->GetFrameCount())
            m_analysis->Update(source, std::min(count, position + kSlice));
        frame.SetStreamAnalysis(m_analysis.get(), position);
    }

private:
    static constexpr int kSlice = 4096;
    std::shared_ptr<CStreamAnalysis> m_analysis;
};
