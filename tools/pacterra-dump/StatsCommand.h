#pragma once
// CStatsCommand: `pacterra-dump --stats KIND [--filter EXPR] [--csv] FILE`, the statistics windows' tables
// as aligned text or CSV (see StatsReport.h for the kinds and their columns).
#include "stats/StatsReport.h"

#include <iosfwd>
#include <memory>

class IFrameSource;

class CStatsCommand {
public:
    CStatsCommand(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

    // Exit status: 0 when written, 1 when the output cannot be written or the intervals would be too many.
    int Run(const IFrameSource& source, const CStatsRequest& request, std::shared_ptr<const CDisplayFilter> filter,
            bool csv);

private:
    std::ostream& m_out;
    std::ostream& m_err;
};
