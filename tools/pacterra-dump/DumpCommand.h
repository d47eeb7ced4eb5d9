#pragma once
// CDumpCommand: the work of pacterra-dump, apart from main so that it can be run in-process.
//
//   pacterra-dump FILE.cap                      the packet list: one line per record, eight TAB-separated texts
//   pacterra-dump --tree N [--ranges] FILE.cap  the explorer tree of packet number N, one item a line
//   pacterra-dump --copy OUT.cap FILE.cap       load and save again
//   pacterra-dump --follow tcp|udp,N [--direction ab|ba] FILE.cap
//                                               a stream's payload in order (CFollowCommand)
//   pacterra-dump --stats KIND [--csv] FILE.cap statistics: hierarchy, conversations, endpoints, I/O intervals
//                                               (CStatsCommand)
//   pacterra-dump --capture DEVICE -w OUT.cap [--count N] [--seconds S] [--buffer MB] [switches]
//                                               capture without a window (CHeadlessCapture), then save
//   pacterra-dump --stream DEVICE               every frame as a pcap stream on standard output (CaptureStream.h)
//   pacterra-dump --help
//
// Every failure is one line on the error stream and exit status 1; an expression given to --filter or --bpf
// that does not compile, a stream that --follow does not find and a kind --stats does not know exit with 2.
#include <iosfwd>
#include <string>
#include <vector>

class CDumpCommand {
public:
    CDumpCommand(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

    // `args` without the program name; returns the exit status.
    int Run(const std::vector<std::string>& args);

    static const char* const kUsage;

private:
    std::ostream& m_out;
    std::ostream& m_err;
};
