#pragma once
// CFollowCommand: `pacterra-dump --follow tcp|udp,N [--direction ab|ba] FILE`, a stream's payload in order.
// Without a direction, the chunks of both sides as the ASCII view shows them, each introduced by a line
// "A: n bytes" or "B: n bytes" (a gap: the same line, then "[n bytes missing]"); with one, that side's
// reassembled bytes as they are, the gaps left out and each named on the error stream.
#include "streams/StreamAnalysis.h"

#include <iosfwd>
#include <optional>
#include <string>

class IFrameSource;

class CFollowCommand {
public:
    // The stream named by "tcp,N" or "udp,N", if the text is one.
    static std::optional<CStreamId> ParseStream(const std::string& text);
    // "ab" or "ba".
    static std::optional<int> ParseDirection(const std::string& text);

    CFollowCommand(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

    // Exit status: 0 when written (gaps or not), 2 for a stream the capture does not hold, 1 when the output
    // cannot be written.
    int Run(const IFrameSource& source, CStreamId id, std::optional<int> direction, const std::string& file);

private:
    std::ostream& m_out;
    std::ostream& m_err;
};
