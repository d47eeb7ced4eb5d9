/*
 * Makes one statistics pass over a frame source, turns it into a table and prints that as CSV or
 * aligned text, with errors going to the other stream.
 */
#include "tools/pacterra-dump/StatsCommand.h"

#include "streams/FrameSource.h"

#include <ostream>

int CStatsCommand::Run(const IFrameSource& source, const CStatsRequest& request,
                       std::shared_ptr<const CDisplayFilter> filter, bool csv)
{
    CStatsPass pass({std::move(filter), request.kind == StatsKind::Io ? request.intervalUs : 0});
    pass.Update(source);
    if (pass.IsIntervalOverflow()) {
        m_err << "pacterra-dump: --stats io: the capture spans more than " << CStatsPass::kMaxIntervals
              << " intervals; choose a longer interval\n";
        m_err.flush();
        return 1;
    }
    const CStatsTable table = MakeStatsTable(pass, request);
    m_out << (csv ? CsvText(table) : AlignedText(table));
    m_out.flush();
    // Tested after the flush, because a failed write may show only when buffered text goes out.
    if (!m_out) {
        m_err << "pacterra-dump: cannot write the output\n";
        m_err.flush();
        return 1;
    }
    return 0;
}
