#pragma once
// CDumpCommand: the work of pacterra-dump, apart from main so that it can be run in-process.
//
//   pacterra-dump FILE                          the packet list: one line per record, eight TAB-separated texts
//   pacterra-dump --tree N [--ranges] FILE      the explorer tree of packet number N, one item a line
//   pacterra-dump --copy OUT [--format F] FILE  load and save again, in the format of OUT's extension or F
//   pacterra-dump --follow tcp|udp,N [--direction ab|ba] FILE
//                                               a stream's payload in order (CFollowCommand)
//   pacterra-dump --stats KIND [--csv] FILE     statistics: hierarchy, conversations, endpoints, I/O intervals
//                                               (CStatsCommand)
//   pacterra-dump --capture DEVICE -w OUT [--format F] [--count N] [--seconds S] [--buffer MB] [switches]
//                                               capture without a window (CHeadlessCapture), through the
//                                               capture program pacterra-capture: saved at the end as ".cap",
//                                               streamed as pcap or pcapng (OUT "-": pcap on standard output),
//                                               or with -b into a ring of files (CRingOutput). DEVICE may be
//                                               "-" or a FIFO (a pcap or pcapng stream, CPipeSource) or
//                                               ssh://[USER@]HOST[:PORT]/IF (a capture over SSH, CSshSource)
// FILE is a ".cap", pcap or pcapng file, recognised by its content.
//   pacterra-dump --help
//
// Every failure is one line on the error stream and exit status 1; an expression given to --filter or --bpf
// that does not compile, a stream that --follow does not find and a kind --stats does not know exit with 2.
#include "framework/String.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class CDumpCommand {
public:
    CDumpCommand(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

    // `args` without the program name; returns the exit status.
    int Run(const std::vector<std::string>& args);

    static const char* const kUsage;

    // Where --capture looks for the capture program; unless set, where the window looks.
    void SetCaptureProgram(std::vector<CString> places) { m_programPlaces = std::move(places); }

private:
    std::ostream& m_out;
    std::ostream& m_err;
    std::optional<std::vector<CString>> m_programPlaces;
};
