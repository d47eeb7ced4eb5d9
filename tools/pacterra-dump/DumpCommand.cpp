/*
 * Reads the command line of the tool and carries out the mode it asks for. CDumpCommand::Run
 * gathers the arguments in a COptions, refuses combinations that do not go together, and only then
 * turns to a capture. --capture is handed to CHeadlessCapture; a pcap or pcapng file goes to
 * CCaptureFileCommand, which works frame by frame; a .cap file, --tree or a copy into .cap loads a
 * CPacterraDoc. When CCaptureFileCommand gives no exit status, Run goes on to the document with
 * the same file. Both ways share one compiled display filter and write the same row layout.
 */
#include "tools/pacterra-dump/DumpCommand.h"

#include "app/PacketListSource.h"
#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "decode/FilterFrame.h"
#include "decode/PacketTreeBuilder.h"
#include "decode/RowTexts.h"
#include "filter/DisplayFilter.h"
#include "filter/PassAnalysis.h"
#include "formats/CaptureFormat.h"
#include "formats/CaptureWriter.h"
#include "formats/IndexedCaptureFile.h"
#include "formats/TimeText.h"
#include "framework/AtomicFile.h"
#include "tools/pacterra-dump/CaptureFileSource.h"
#include "tools/pacterra-dump/FollowCommand.h"
#include "tools/pacterra-dump/HeadlessCapture.h"
#include "tools/pacterra-dump/LineSink.h"
#include "tools/pacterra-dump/StatsCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>

// --help prints this text as it stands and the parser in Run does not consult it, so a changed
// option, limit or exit status has to be changed in both places, for example the 1 to 100 MB of
// --buffer.
const char* const CDumpCommand::kUsage =
    "Usage: pacterra-dump [--filter EXPR] FILE\n"
    "       pacterra-dump [--filter EXPR] --tree N [--ranges] FILE\n"
    "       pacterra-dump [--filter EXPR] --copy OUT [--format cap|pcap|pcapng] FILE\n"
    "       pacterra-dump --follow tcp|udp,N [--direction ab|ba] FILE\n"
    "       pacterra-dump [--filter EXPR] --stats KIND [--csv] FILE\n"
    "       pacterra-dump --capture DEVICE -w OUT [--format cap|pcap|pcapng] [--count N] [--seconds S]\n"
    "                     [--buffer MB] [--bpf EXPR] [-b RING]... [SWITCHES]\n"
    "       pacterra-dump --capture -|FIFO|ssh://[USER@]HOST[:PORT]/IF -w OUT [the options above]\n"
    "                     [--ssh-identity FILE] [--ssh-option KEY=VALUE]... [--remote-command CMD]\n"
    "                     [--keep-ssh-traffic]\n"
    "       pacterra-dump --help\n"
    "\n"
    "FILE is a capture file: Pacterra's own (.cap), pcap or pcapng, recognised by its content. Only Ethernet\n"
    "frames are understood. Of a file damaged part-way, the frames before the fault are read, with a warning.\n"
    "\n"
    "Without options, prints the packet list of FILE: one line per record with the texts of the eight\n"
    "columns (ID, Time Stamp, Len, MAC Source, MAC Dest, Type, IP Source/Port, IP Dest/Port) separated by TABs.\n"
    "\n"
    "  --tree N     print the explorer tree of packet number N: one item a line, indented by two blanks per level\n"
    "               (a packet stored without bytes prints nothing)\n"
    "  --ranges     with --tree: after a TAB, the bytes of the frame that the item describes, as FIRST-LAST\n"
    "               (counted from 0), or - when it has none\n"
    "  --copy OUT   load FILE and save it as OUT, in the format OUT's extension names (.cap, .pcap, .pcapng;\n"
    "               any other: .cap) unless --format names one\n"
    "  --format F   the format to write: cap, pcap or pcapng\n"
    "  --filter EXPR\n"
    "               a display filter, as in the analyser's filter bar (for example 'tcp.port == 80'): the list\n"
    "               prints only the matching packets, --tree takes only a matching packet (numbers stay the\n"
    "               file's), and --copy writes only the matching packets (as .cap)\n"
    "  --follow tcp,N | udp,N\n"
    "               write the payload of TCP or UDP stream N (numbered from 0 per protocol in the order of\n"
    "               their first frames) in order: the chunks of both sides, each after a line \"A: n bytes\"\n"
    "               (side A sent the stream's first frame) or \"B: n bytes\", bytes other than printable ASCII,\n"
    "               tabs and newlines as '.', and bytes the capture does not hold as \"[n bytes missing]\"\n"
    "  --direction ab|ba\n"
    "               with --follow: only the bytes from A to B (ab) or B to A (ba), as they are; missing\n"
    "               bytes are left out and named on standard error\n"
    "  --stats KIND the statistics of the packets (those matching --filter), rows by frames, most first, as\n"
    "               aligned text or with --csv as CSV; times in seconds from the first frame of the file, bytes\n"
    "               as on the wire. KIND is one of:\n"
    "    hierarchy                          protocol,depth,frames,bytes,end_frames,end_bytes (parents first)\n"
    "    conv,eth|ipv4|ipv6|tcp|udp         addr_a,port_a,addr_b,port_b,frames,bytes,frames_ab,bytes_ab,\n"
    "                                       frames_ba,bytes_ba,rel_start,duration\n"
    "    endpoints,eth|ipv4|ipv6|tcp|udp    addr,port,frames,bytes,tx_frames,tx_bytes,rx_frames,rx_bytes\n"
    "    io,INTERVAL                        start,frames,bytes per INTERVAL seconds (for example 0.01)\n"
    "  --csv        with --stats: print CSV\n"
    "  --help       print this text\n"
    "\n"
    "Capture without a window: --capture captures on DEVICE (an Ethernet device such as eth0 or lo) as the\n"
    "analyser does. Into a .cap file it keeps the frames in memory and saves them at the end; into a pcap or\n"
    "pcapng file (or pcap on standard output) it writes them as they arrive and keeps none in memory. It stops\n"
    "after N captured frames (--count), after S seconds (--seconds), when the buffer is full, or on Ctrl+C or\n"
    "SIGTERM, then prints the counters Captured, Filtered and Buffer (on standard error with -w -).\n"
    "\n"
    "  -w OUT       the capture file to write: OUT.cap is replaced as a whole when the capture is saved;\n"
    "               OUT.pcap and OUT.pcapng are written as the frames arrive; - writes pcap to standard output\n"
    "  --count N    stop after N captured frames\n"
    "  --seconds S  stop after S seconds\n"
    "  --buffer MB  the buffer: 1 to 100 MB of frames (default 1; streamed: no limit unless given)\n"
    "  --bpf EXPR   a kernel capture filter in libpcap's language (for example 'tcp port 80'), applied before\n"
    "               the switches\n"
    "  -b RING      write a row of files OUT_NNNNN_YYYYMMDDhhmmss.pcap (or .pcapng) instead of OUT: a sequence\n"
    "               number from 00001 and the local time of the file's first frame. RING (repeatable) is one of\n"
    "    filesize:KB      a new file before one would grow past KB kilobytes (1000 bytes)\n"
    "    duration:S       a new file for the first frame S seconds or more after the file's first frame\n"
    "    packets:N        a new file after N frames\n"
    "    files:N          keep only the newest N files, deleting the oldest (needs one of the others)\n"
    "               Each file is complete before the next one begins. The counters end with the files\n"
    "               written and deleted (Files:, then one line Written: or Deleted: per file).\n"
    "  SWITCHES     the capture filter; without them, frames other than IPv4 and ARP are dropped:\n"
    "    --drop-arp, --drop-icmp, --drop-tcp, --drop-udp   drop that kind of frame\n"
    "    --keep-others                                    keep frames other than IPv4 and ARP\n"
    "    --only-http, --only-smtp, --only-pop3, --only-ftp, --only-telnet\n"
    "                 keep only TCP and UDP frames on the chosen ports\n"
    "\n"
    "DEVICE may also be a stream another program writes, in pcap or pcapng: - for standard input, or the path of\n"
    "a FIFO or file. The capture ends cleanly at the stream's end; --bpf is applied to the stream here.\n"
    "\n"
    "Or ssh://[USER@]HOST[:PORT]/IF: the system's ssh client (batch mode: keys and the ssh agent only, never\n"
    "a password; host keys checked as ssh checks them) runs 'tcpdump -U -w - -i IF FILTER' on HOST, and its\n"
    "stream is captured. FILTER is --bpf with 'and not port PORT' added, so that the capture leaves out its\n"
    "own connection.\n"
    "  --ssh-identity FILE   the private key to log in with (otherwise ssh's own choice)\n"
    "  --ssh-option K=V      an option for ssh (-o), for example UserKnownHostsFile=FILE; repeatable\n"
    "  --remote-command CMD  the remote capture command instead of 'tcpdump -U -w -' (for example\n"
    "                        'sudo -n tcpdump -U -w -', or 'pacterra-capture' where it is installed); the\n"
    "                        interface and filter are added to it, quoted\n"
    "  --keep-ssh-traffic    do not add 'not port PORT' to the filter\n"
    "\n"
    "pacterra-dump holds no capture rights: --capture gets the frames from the capture program pacterra-capture\n"
    "(beside pacterra-dump, else in the install prefix), as the analyser's window does. Once the rights are\n"
    "granted, that program alone holds them (cap_net_raw and cap_net_admin), and only root and the members of\n"
    "the group pacterra may run it.\n"
    "\n"
    "Exit status: 0 on success, 2 when --filter, --bpf or -b is not a valid expression, --follow does not find\n"
    "its stream or --stats does not know its kind, 1 on any other error (with a one-line message on standard\n"
    "error).\n";

namespace {
// The whole text has to be one decimal int: "12x", "+5", " 5" and the empty text give nothing, and
// so does 99999999999, which from_chars reports as out of range. A minus sign passes, so "-3"
// gives -3, and a caller that needs a lower bound tests it itself.
std::optional<int> parseNumber(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

// Written as !(value > 0), the test also refuses a NaN, which from_chars can read. The upper limit
// of 2000000 seconds is 2000000000 milliseconds, just under the 2147483647 an int holds; infinity
// lies above the limit and is refused too.
std::optional<double> parseSeconds(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // Up to about three weeks: the timer counts milliseconds in an int.
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !(value > 0) || value > 2000000)
        return std::nullopt;
    return value;
}

// What the arguments said, before the combinations are checked. An empty optional means that the
// option was not given, which the checks in Run rely on: a default value stored here would look
// like the user's choice.
struct COptions {
    bool help = false;
    // Capture mode: set by --capture; the other capture options need it.
    std::optional<std::string> device;
    CHeadlessCapture::CSettings capture;
    // The capture options as they were typed, in order. Without --capture, Run refuses them and
    // names the first one in its message, so a new option that only makes sense for a capture has
    // to be added here when it is parsed.
    std::vector<std::string> captureOptions;
    std::vector<std::string> remoteOptions; // for a capture over ssh only
    bool keepSshTraffic = false;
    std::optional<int> tree;
    bool ranges = false;
    std::optional<std::string> copy;
    std::optional<CCaptureFormat> format;
    std::optional<CStreamId> follow;
    std::optional<int> direction;
    std::optional<std::string> file;
    std::optional<std::string> filter;
    std::optional<CStatsRequest> stats;
    bool csv = false;
};

// The format of an output: --format, else the extension; standard output is pcap; anything else ".cap".
CCaptureFormat OutputFormat(const COptions& options, const std::string& path)
{
    // --format is looked at before the path. With -w - and --format pcapng this gives pcapng, so
    // that Run can refuse the pair; with the tests the other way round the user's choice would
    // silently turn into pcap.
    if (options.format)
        return *options.format;
    if (path == "-")
        return CCaptureFormat::Pcap;
    return CaptureFormatFromPath(path).value_or(CCaptureFormat::Cap);
}

// The position of the first record numbered `number` (FindPacket's choice), or -1.
int FindPosition(const CPacterraDoc& doc, int number)
{
    // Counts list entries from 0, null ones included, because the stream analysis and GetAtIndex
    // go by the place in the list and not by the packet's number.
    int position = 0;
    for (const CObject* object : *doc.GetPacketList()) {
        const auto* packet = static_cast<const CPacketObj*>(object);
        if (packet && packet->GetId() == number)
            return position;
        ++position;
    }
    return -1;
}

// Exit status of an expression that does not compile.
constexpr int kBadExpression = 2;

// Whether `path` is a regular file holding pcap or pcapng (by content). Anything else goes to the document,
// which says in its own words what is wrong with it.
bool IsOtherToolsCapture(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the S_ISREG
    // test below then turns the FIFO away.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    BYTE head[4] = {};
    // The type is checked before anything is read, and pread has to deliver all four bytes: a file
    // of three bytes counts as no pcap and is left to the document.
    const bool read = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && pread(fd, head, sizeof head, 0) == sizeof head;
    close(fd);
    return read && DetectCaptureFormat(head, sizeof head) != CCaptureFormat::Cap;
}

// Index lengths are unsigned 32-bit numbers while the rows and the filter take an int. 3000000000
// becomes 2147483647 here; a plain cast would make it negative.
int ClampToInt(std::uint32_t value)
{
    return static_cast<int>(std::min<std::uint32_t>(value, INT_MAX));
}

// One line of the list for a frame read straight from the file. Its layout has to stay the same as
// that of the document's list at the end of Run, since users see one or the other depending on the
// file's format.
void WriteRow(std::ostream& out, int number, const CString& time, int length, CByteView bytes)
{
    const CRowTexts row = CRowTexts::FromBytes(bytes);
    out << number << '\t' << time.str() << '\t' << length;
    // Columns 0 to 2 are the number, time and length written above; the texts of 3 to 7 come from
    // the frame's bytes.
    for (int column = 3; column <= 7; ++column)
        out << '\t' << row.GetColumn(column).str();
    out << '\n';
}

// The modes over a pcap or pcapng file, read record by record and never loaded whole: the list (one pass
// over the file unless the filter reads stream fields, which need the file's index for the stream analysis
// that runs ahead of the frames), --stats, --follow and --copy into pcap or pcapng through the file's index.
// Nothing when the file is refused: the document then says why.
class CCaptureFileCommand {
public:
    CCaptureFileCommand(std::ostream& out, std::ostream& err, const COptions& options,
                        std::shared_ptr<CDisplayFilter> filter)
        : m_out(out), m_err(err), m_options(options), m_filter(std::move(filter))
    {
    }

    // Gives the exit status, or nothing when the file could not be opened or was refused, in which
    // case the caller goes on with the document. Once a status is returned, any message for the
    // user has already been written.
    std::optional<int> Run()
    {
        // The single pass is enough only when nothing needs the index. A filter that reads stream
        // fields does, because its analysis fetches frames by position through a frame source.
        if (!m_options.stats && !m_options.follow && !m_options.copy && !m_filter->ReadsStreamAnalysis())
            return List();
        CCaptureScanner::CResult result;
        const auto file = CIndexedCaptureFile::Open(*m_options.file, result);
        if (!file)
            return std::nullopt;
        Warn(result);
        // The source keeps a reference to the indexed file, so the file is declared first and
        // outlives it.
        const CCaptureFileSource source(*file);
        // The mode runs to its end before Checked looks at the source, since its status is an
        // argument of that call. An unreadable frame met on the way therefore still turns a status
        // of 0 into 1.
        if (m_options.stats)
            return Checked(CStatsCommand(m_out, m_err).Run(source, *m_options.stats, m_filter, m_options.csv), source);
        if (m_options.follow)
            return Checked(CFollowCommand(m_out, m_err).Run(source, *m_options.follow, m_options.direction,
                                                            *m_options.file), source);
        // As the passes of the window do: the stream fields the filter reads come from the analysis of the
        // frames up to the one it sees, so the list selects what --stats counts.
        CPassAnalysis streams;
        // One analysis object serves the whole pass, for the list below and for Copy alike. It is
        // told which filter it works for before the first frame reaches Matches.
        streams.Require(m_filter.get());
        if (m_options.copy)
            return Copy(*file, source, streams);
        std::vector<BYTE> scratch;
        // Testing the output stream in the loop ends the pass soon after a write fails, instead of
        // decoding the rest of a large file for nobody; Finish then reports the failure.
        for (int i = 0; i < source.GetFrameCount() && m_out; ++i) {
            const auto bytes = source.GetBytes(i, scratch);
            const CFrameIndexEntry& entry = file->GetEntry(i);
            if (!Matches(bytes, i, ClampToInt(entry.length), &streams, &source))
                continue;
            // Positions count from 0 and packet numbers from 1. The row shows microseconds, cut
            // and not rounded: 1999 nanoseconds become 1.
            WriteRow(m_out, i + 1, FormatTimeText(entry.seconds, static_cast<long>(entry.nanoseconds / 1000)),
                     ClampToInt(entry.length), bytes);
        }
        return Checked(Finish(), source);
    }

private:
    // Returns 1 so that a caller can report and leave in one statement.
    int Fail(const std::string& message)
    {
        m_err << "pacterra-dump: " << message << '\n';
        m_err.flush();
        return 1;
    }

    // A file cut part-way: the frames before the fault are there, and the user learns where it stops.
    void Warn(const CCaptureScanner::CResult& result)
    {
        if (result.outcome != CCaptureScanner::Cut)
            return;
        m_err << "pacterra-dump: warning: " << *m_options.file << " Only the first " << result.frames
              << " frames could be read; the file stops there: " << result.reason.str() << '\n';
        m_err.flush();
    }

    // `streams` (with its `source`) gives the frame its stream analysis when the filter reads one.
    bool Matches(CByteView bytes, int position, int length, CPassAnalysis* streams = nullptr,
                 const IFrameSource* source = nullptr) const
    {
        // Without an expression the frame is accepted before a CFilterFrame is built for it, so a
        // plain list or copy does no filter work per frame.
        if (m_filter->IsEmpty())
            return true;
        const int captured = static_cast<int>(bytes.size());
        // The filter sees the packet's number, position + 1, and two lengths: the one on the wire
        // and the count of bytes the file holds. They differ for a frame that was cut when
        // captured, say 1514 on the wire and 96 stored.
        CFilterFrame frame(bytes.data(), captured, position + 1, length, captured);
        // List passes neither pointer, which is sound because Run chooses List only when the
        // filter reads no stream fields. A new caller without this condition has to pass both.
        if (streams && source)
            streams->Attach(frame, *source, position, source->GetFrameCount());
        return m_filter->Matches(frame);
    }

    int Finish()
    {
        // Flushing comes first, because text still in the buffer can fail to reach its target;
        // only after that does the stream's state tell whether the whole output went out.
        m_out.flush();
        return m_out ? 0 : Fail("cannot write the output");
    }

    // A frame the file no longer holds (changed or cut by another program meanwhile) fails the command.
    int Checked(int status, const CCaptureFileSource& source)
    {
        return source.GetError().IsEmpty() ? status : Fail(source.GetError().str());
    }

    std::optional<int> List()
    {
        // The descriptor belongs to this method: it is closed right after the scan and before the
        // outcome is looked at, so the early return for a refused file does not leave it open.
        const int fd = open(m_options.file->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        int position = 0;
        const auto result = CCaptureScanner::Scan(fd, true, [&](const CFrameIndexEntry& entry, CByteView bytes) {
            const int length = ClampToInt(entry.length);
            // position goes up for a frame whether it matches or not, which keeps the file's own
            // numbering. It has already moved on when the row is written: the first frame is
            // matched at position 0 and printed as number 1.
            if (Matches(bytes, position++, length))
                WriteRow(m_out, position, FormatTimeText(entry.seconds, static_cast<long>(entry.nanoseconds / 1000)),
                         length, bytes);
        });
        close(fd);
        // No warning is written for a refused file, as the document is tried next and gives its
        // own message.
        if (result.outcome == CCaptureScanner::Refused)
            return std::nullopt;
        Warn(result);
        return Finish();
    }

    // Into a new file beside the target that replaces it only once it is complete and on the disk. The times
    // decide the pcap resolution as a saved document's do: microseconds unless a time needs more.
    int Copy(const CIndexedCaptureFile& file, const CCaptureFileSource& source, CPassAnalysis& streams)
    {
        const std::string& path = *m_options.copy;
        // The file header is written before the first frame and fixes both the time resolution and
        // the snap length, so the index is walked once in advance to settle them. A time with 1500
        // nanoseconds leaves a remainder of 500 and asks for nanoseconds; one with 2000 does not.
        // Frames that the filter drops later count here as well.
        bool nanoseconds = false;
        // The snap length starts at 65536 and grows with the largest stored frame: a frame of
        // 70000 bytes raises it to 70000, so that none in the new file is longer than its header
        // announces.
        std::uint32_t snapLength = 65536;
        for (int i = 0; i < file.GetFrameCount(); ++i) {
            nanoseconds = nanoseconds || file.GetEntry(i).nanoseconds % 1000 != 0;
            snapLength = std::max(snapLength, file.GetEntry(i).captured);
        }
        CAtomicFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return Fail("cannot write " + path + ": " + out.errorString().toStdString());
        // The sink writes through the descriptor of the new file and the writer through the sink.
        // Declared in this order, they are destroyed in reverse, and none outlives what it writes
        // to.
        CDescriptorSink sink(out.handle());
        const auto writer = CCaptureWriter::Create(OutputFormat(m_options, path), sink, nanoseconds, snapLength);
        writer->WriteHeader();
        std::vector<BYTE> scratch;
        for (int i = 0; i < file.GetFrameCount(); ++i) {
            // An unreadable frame comes back as an empty span, just like a frame stored without
            // bytes, so the source's error has to be tested before the frame is filtered or
            // written.
            const auto bytes = source.GetBytes(i, scratch);
            if (!source.GetError().IsEmpty())
                return Fail(source.GetError().str()); // the new file is removed; the target stays
            const CFrameIndexEntry& entry = file.GetEntry(i);
            if (!Matches(bytes, i, ClampToInt(entry.length), &streams, &source))
                continue;
            const auto captured = static_cast<std::uint32_t>(bytes.size());
            // The wire length written is never below the number of bytes that follow: an entry
            // with 60 stored bytes and a length of 0 is written with 60.
            writer->WriteFrame(entry.GetTime(), bytes.data(), captured, std::max(captured, entry.length));
            // Frames gather in the writer and go out once 1048576 bytes are waiting, which keeps
            // memory bounded on a large file without a write per frame.
            if (writer->GetBuffered() >= (1u << 20) && !writer->Flush())
                break;
        }
        if (!writer->Flush())
            return Fail("cannot write " + path + ": " + writer->GetError());
        // The target changes only here. The returns above leave before this call, so a failed
        // write leaves an existing file at that path as it was.
        if (!out.commit())
            return Fail("cannot write " + path + ": " + out.errorString().toStdString());
        return 0;
    }

    std::ostream& m_out;
    std::ostream& m_err;
    // Held by reference: the options have to outlive the command, as they do when Run builds it as
    // a temporary.
    const COptions& m_options;
    std::shared_ptr<CDisplayFilter> m_filter;
};
}

// Arguments are read from left to right, and the first bad one ends the run before a capture file
// is opened. Of an option given twice the later value counts, as with --filter; -b and
// --ssh-option add to what is there, and a second file name is an error.
int CDumpCommand::Run(const std::vector<std::string>& args)
{
    // Returns 1, the usual status for an error. Where the status has to be 2, the result is
    // dropped and kBadExpression is returned on the next line.
    const auto fail = [this](const std::string& message) {
        m_err << "pacterra-dump: " << message << '\n';
        m_err.flush();
        return 1;
    };

    COptions options;
    // The capture switches come from a table, so their spelling, the setting each one changes and
    // the value it gets are not repeated in this parser.
    const auto switches = GetCaptureSwitches();
    bool optionsEnded = false; // after "--" every argument is a file name
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            // A lone "-" and an empty argument are shorter than two characters and land here as
            // file names, not as options. A file whose name begins with a dash can be given after
            // "--".
            if (options.file)
                return fail("more than one capture file given (see --help)");
            options.file = arg;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--ranges") {
            options.ranges = true;
        } else if (arg == "--csv") {
            options.csv = true;
        } else if (arg == "--stats") {
            // Options with a value look one argument ahead and then step i over it. The value is
            // taken whatever it looks like: in "--stats --csv" the text "--csv" is read as the
            // kind and refused as such.
            if (i + 1 == args.size())
                return fail(arg + " needs a value (see --help)");
            const std::string& value = args[++i];
            // Stores the parsed request and tests it in one go; an unknown kind counts as a bad
            // expression and gives status 2, not 1.
            if (!(options.stats = ParseStatsRequest(value))) {
                fail("--stats: unknown kind '" + value + "'; the kinds are " + kStatsKinds);
                return kBadExpression;
            }
        } else if (const auto sw = std::find_if(switches.begin(), switches.end(),
                                                 [&arg](const CCaptureSwitch& o) { return arg == o.option; });
                   sw != switches.end()) {
            // Each table entry carries a pointer to the filter's member and the value the option
            // stands for, so that both the dropping and the keeping switches work through this one
            // line.
            options.capture.filter.*(sw->member) = sw->optionValue;
            options.captureOptions.push_back(arg);
        } else if (arg == "--follow" || arg == "--direction") {
            if (i + 1 == args.size())
                return fail(arg + " needs a value (see --help)");
            const std::string& value = args[++i];
            // Assignment and test in one: an unreadable value empties the optional and ends the
            // run with the text the user typed. --direction is handled the same way below.
            if (arg == "--follow" && !(options.follow = CFollowCommand::ParseStream(value)))
                return fail("--follow needs tcp,N or udp,N with a stream number from 0, not '" + value + "'");
            if (arg == "--direction" && !(options.direction = CFollowCommand::ParseDirection(value)))
                return fail("--direction needs ab or ba, not '" + value + "'");
        } else if (arg == "--keep-ssh-traffic") {
            options.keepSshTraffic = true;
            options.captureOptions.push_back(arg);
        } else if (arg == "--ssh-identity" || arg == "--ssh-option" || arg == "--remote-command") {
            if (i + 1 == args.size())
                return fail(arg + " needs a value (see --help)");
            const std::string& value = args[++i];
            if (arg == "--ssh-identity") {
                options.capture.remote.identity = value;
            } else if (arg == "--remote-command") {
                // Catches the empty text as well as one of blanks and tabs only, since in both no
                // other character is found.
                if (value.find_first_not_of(" \t") == std::string::npos)
                    return fail("--remote-command needs a command (see --help)");
                options.capture.remote.command = value;
            } else {
                // CheckOption answers with the reason for a refusal; an empty answer lets the
                // option through to the list.
                if (const std::string refused = CRemoteTarget::CheckOption(value); !refused.empty())
                    return fail(refused);
                options.capture.remote.sshOptions.push_back(value);
            }
            // Noted in both lists: the first serves the message when the device is not an ssh URL,
            // the second the one when --capture is absent altogether.
            options.remoteOptions.push_back(arg);
            options.captureOptions.push_back(arg);
        } else if (arg == "-b") {
            if (i + 1 == args.size())
                return fail(arg + " needs a value (see --help)");
            std::string error;
            // Each -b adds its condition to the same ring settings. Whether the conditions make
            // sense together can only be told after the last argument, so Check is called further
            // down.
            if (!options.capture.ring.Parse(args[++i], error)) {
                fail(error);
                return kBadExpression;
            }
            options.captureOptions.push_back(arg);
        } else if (arg == "--tree" || arg == "--copy" || arg == "--capture" || arg == "-w" || arg == "--count"
                   || arg == "--seconds" || arg == "--buffer" || arg == "--format" || arg == "--filter"
                   || arg == "--bpf") {
            if (i + 1 == args.size())
                return fail(arg + " needs a value (see --help)");
            const std::string& value = args[++i];
            if (arg == "--copy") {
                options.copy = value;
            } else if (arg == "--format") {
                options.format = CaptureFormatFromExtension(value);
                // A leading dot is refused on its own account, so "pcap" is accepted and ".pcap"
                // is not. The test for a missing format stands first, so front() is reached only
                // for a value that named one.
                if (!options.format || value.front() == '.')
                    return fail("--format needs cap, pcap or pcapng, not '" + value + "'");
            } else if (arg == "--filter") {
                options.filter = value;
            } else if (arg == "--bpf") {
                // The kernel filter is tried out while the arguments are read, so that a bad
                // expression gives status 2 before any device or output file is touched.
                if (const CString error = CCaptureEngine::CheckKernelFilter(CString(value)); !error.IsEmpty()) {
                    fail("--bpf: " + error.str());
                    return kBadExpression;
                }
                options.capture.kernelFilter = value;
                options.captureOptions.push_back(arg);
            } else if (arg == "--capture") {
                if (value.empty())
                    return fail("--capture needs a device name (see --help)");
                options.device = value;
            } else if (arg == "-w") {
                options.capture.output = value;
                options.captureOptions.push_back(arg);
            } else if (arg == "--count") {
                options.capture.count = parseNumber(value);
                // 0 and negative numbers pass parseNumber and are stopped here, as a capture of no
                // frames could not end by its count.
                if (!options.capture.count || *options.capture.count < 1)
                    return fail("--count needs a number of frames from 1, not '" + value + "'");
                options.captureOptions.push_back(arg);
            } else if (arg == "--seconds") {
                options.capture.seconds = parseSeconds(value);
                if (!options.capture.seconds)
                    return fail("--seconds needs a time in seconds above 0, not '" + value + "'");
                options.captureOptions.push_back(arg);
            } else if (arg == "--buffer") {
                const auto mb = parseNumber(value);
                // Both ends are allowed: 1 and 100 are accepted, 0 and 101 refused.
                if (!mb || *mb < 1 || *mb > 100)
                    return fail("--buffer needs a size from 1 to 100 MB, not '" + value + "'");
                options.capture.bufferMb = *mb;
                options.captureOptions.push_back(arg);
            } else {
                // Of the options in this group only --tree is left at this point; an option added
                // to the list above needs a branch of its own, or its value is read as a packet
                // number. Whether the packet exists is found out after loading.
                options.tree = parseNumber(value);
                if (!options.tree)
                    return fail("--tree needs a packet number, not '" + value + "'");
            }
        } else {
            return fail("unknown option '" + arg + "' (see --help)");
        }
    }
    // Help is printed after the whole command line has been read: an unknown option beside --help
    // is still an error, while combinations that would be refused below are not looked at.
    if (options.help) {
        m_out << kUsage;
        m_out.flush();
        return m_out ? 0 : fail("cannot write the output");
    }
    // Capture mode is complete in this block and each path through it returns, so the checks after
    // it can take for granted that --capture was not given.
    if (options.device) {
        if (options.file || options.tree || options.ranges || options.copy || options.filter || options.follow
            || options.direction || options.stats || options.csv)
            return fail("--capture takes no capture file to read, nor --tree, --ranges, --copy, --follow, --stats"
                        " or --filter (see --help)");
        if (options.capture.output.empty())
            return fail("--capture needs -w OUT (see --help)");
        // The output name is known not to be empty here. The format has to be settled before the
        // two checks below, which depend on it.
        options.capture.format = OutputFormat(options, options.capture.output);
        if (options.capture.output == "-" && options.capture.format != CCaptureFormat::Pcap)
            return fail("-w - writes pcap only (see --help)");
        if (options.capture.ring.IsSet()) {
            if (const std::string error = options.capture.ring.Check(); !error.empty()) {
                fail(error);
                return kBadExpression;
            }
            // A ring writes a row of files as the frames arrive. Standard output cannot be split
            // into files, and a .cap file is saved as a whole at the end, so both are refused.
            if (options.capture.output == "-" || options.capture.format == CCaptureFormat::Cap) {
                fail("-b needs -w OUT.pcap or OUT.pcapng (see --help)");
                return kBadExpression;
            }
        }
        options.capture.device = *options.device;
        if (CRemoteTarget::IsUrl(options.capture.device)) {
            std::string error;
            // The URL is parsed at this point to report a bad one early and to learn the port,
            // which the exclusion of the capture's own connection needs. Without that exclusion,
            // sending a captured frame over ssh would make new frames to capture.
            const auto target = CRemoteTarget::FromUrl(options.capture.device, error);
            if (!target)
                return fail(error);
            // The capture's own connection is left out unless asked for.
            if (!options.keepSshTraffic)
                options.capture.kernelFilter = CRemoteTarget::WithoutOwnTraffic(options.capture.kernelFilter, target->port);
        } else if (!options.remoteOptions.empty() || options.keepSshTraffic) {
            // Only one option is named even if several were given, --keep-ssh-traffic before the
            // others.
            return fail((options.keepSshTraffic ? std::string("--keep-ssh-traffic") : options.remoteOptions.front())
                        + " goes with --capture ssh://... (see --help)");
        }
        // Places set on this object replace those in the settings; otherwise the settings keep
        // their own.
        if (m_programPlaces)
            options.capture.programPlaces = *m_programPlaces;
        return CHeadlessCapture(m_out, m_err).Run(options.capture);
    }
    // --format is missing from this list on purpose of the parser's layout: it also goes with
    // --copy, so it has a check of its own below.
    if (!options.captureOptions.empty())
        return fail(options.captureOptions.front() + " goes with --capture (see --help)");
    if (!options.file)
        return fail("no capture file given (see --help)");
    if (options.ranges && !options.tree)
        return fail("--ranges goes with --tree (see --help)");
    if (options.copy && options.tree)
        return fail("--copy and --tree cannot be combined (see --help)");
    // The capture branch has returned by now, so --copy is the one remaining mode that writes a
    // format.
    if (options.format && !options.copy)
        return fail("--format goes with --copy or --capture (see --help)");
    if (options.direction && !options.follow)
        return fail("--direction goes with --follow (see --help)");
    if (options.follow && (options.tree || options.copy || options.filter))
        return fail("--follow cannot be combined with --tree, --copy or --filter (see --help)");
    if (options.csv && !options.stats)
        return fail("--csv goes with --stats (see --help)");
    if (options.stats && (options.tree || options.copy || options.follow))
        return fail("--stats cannot be combined with --tree, --copy or --follow (see --help)");

    // Shared, because the statistics command and CCaptureFileCommand take the filter as a shared
    // pointer. Without --filter it stays uncompiled and empty, and the same calls are made on it.
    auto compiled = std::make_shared<CDisplayFilter>();
    const CDisplayFilter& filter = *compiled;
    if (options.filter) {
        CFilterError error;
        // Compiled before the file is looked at: a bad expression gives status 2 even when the
        // file does not exist.
        if (!compiled->Compile(*options.filter, &error)) {
            fail("--filter: " + error.message);
            return kBadExpression;
        }
    }

    // pcap and pcapng are read record by record; ".cap" files, --tree and copies into ".cap" load the document.
    if (!options.tree && IsOtherToolsCapture(*options.file)
        && !(options.copy && OutputFormat(options, *options.copy) == CCaptureFormat::Cap)) {
        // The optional is tested and not the number in it, so that a status of 0 also ends the run
        // here. An empty one means refused, and the code below loads the same path again.
        if (const auto status = CCaptureFileCommand(m_out, m_err, options, compiled).Run())
            return *status;
    }

    CPacterraDoc doc;
    {
        // The sink is made before the load begins and asked afterwards. Its message is the reason
        // when the load fails and a warning when it succeeds; in its own block, it is gone before
        // the saving below makes another.
        CLineSink sink;
        if (!doc.OnOpenDocument(CString(*options.file)))
            return fail(sink.GetMessage().empty() ? "cannot read " + *options.file : sink.GetMessage());
        // A file read only up to a fault: the frames before it are there, and the user learns where it stops.
        if (!sink.GetMessage().empty()) {
            m_err << "pacterra-dump: warning: " << sink.GetMessage() << '\n';
            m_err.flush();
        }
    }

    // The packet source is a temporary that lives until the end of this statement, and so through
    // the whole of Run; the status is a plain number and needs neither it nor the document.
    if (options.stats)
        return CStatsCommand(m_out, m_err).Run(CPacketListSource(*doc.GetPacketList()), *options.stats, compiled,
                                               options.csv);
    if (options.follow)
        return CFollowCommand(m_out, m_err).Run(CPacketListSource(*doc.GetPacketList()), *options.follow,
                                                options.direction, *options.file);

    // The stream analysis is a pass of its own over the file: made only when the expression reads it.
    const auto analysis = [&]() -> const CStreamAnalysis* {
        // A null pointer tells the filter that there is no analysis, which only a filter without
        // stream fields may be given.
        return filter.ReadsStreamAnalysis() ? &doc.GetStreamAnalysis() : nullptr;
    };
    if (options.copy) {
        CLineSink sink;
        // The document is told the format by its extension text, so --format wins even when the
        // name of the target says something else.
        const CString type(CaptureFormatExtension(OutputFormat(options, *options.copy)));
        bool saved = false;
        if (options.filter) {
            std::vector<const CPacketObj*> matching;
            int position = 0;
            // position counts each packet of the list, matching or not, because the analysis is
            // looked up by the place in the whole file. The pointers collected are borrowed from
            // the document, which has to stay unchanged until they are saved.
            for (const CObject* object : *doc.GetPacketList())
                if (filter.Matches(*static_cast<const CPacketObj*>(object), analysis(), position++))
                    matching.push_back(static_cast<const CPacketObj*>(object));
            saved = doc.SavePackets(matching, CString(*options.copy), type);
        } else {
            // Without a filter the document saves itself, and no list of packets is built.
            saved = doc.OnSaveDocumentAs(CString(*options.copy), type);
        }
        if (!saved)
            return fail(sink.GetMessage().empty() ? "cannot write " + *options.copy : sink.GetMessage());
        return 0;
    }

    if (options.tree) {
        const int number = *options.tree;
        // The number is the packet's own ID; a negative or unused one, which the parser lets
        // through, ends here with status 1.
        const CPacketObj* shown = doc.FindPacket(number);
        if (!shown)
            return fail("no packet number " + std::to_string(number) + " in " + *options.file);
        // From here on two values are in use: the number names the packet to the user, and the
        // position finds it in the list, in the stream analysis and for the stream items.
        const int position = FindPosition(doc, number);
        const auto* record = static_cast<const CPacketObj*>(doc.GetPacketList()->GetAtIndex(position));
        // A packet that exists but fails the filter is an error with status 1, not an empty
        // output.
        if (options.filter && !filter.Matches(*record, analysis(), position))
            return fail("packet number " + std::to_string(number) + " does not match the filter");
        CPacketTree tree;
        BuildPacketTree(number, shown->GetBytes(), tree);
        // The stream items need the tree that the frame's bytes have built, and are added before
        // the walk below collects the top-level items.
        doc.AppendStreamItems(tree, position);
        // Depth first, as the tree shows its items when every branch is open.
        std::vector<int> stack;
        // Items go on the stack in reverse, so that the first one is taken off first. With top
        // items A and B, where A has children A1 and A2, the order printed is A, A1, A2, B.
        const auto top = tree.GetChildren(CPacketTree::kNone);
        stack.assign(top.rbegin(), top.rend());
        while (!stack.empty()) {
            const int index = stack.back();
            stack.pop_back();
            const CPacketTreeItem& item = tree.GetItem(index);
            const int depth = tree.GetDepth(index);
            // Two blanks per level: an item at depth 2 starts after four.
            m_out << std::string(static_cast<std::size_t>(2 * depth), ' ') << item.text.str();
            if (options.ranges) {
                int first = 0;
                int last = 0;
                int root = index;
                // Climbs to the top-level item, as the range is looked up by three texts: that of
                // the top item, the parent's and the item's own. For a direct child the first two
                // are the same.
                while (tree.GetItem(root).parent != CPacketTree::kNone)
                    root = tree.GetItem(root).parent;
                // The top-level item itself is never asked for a range.
                const bool found = item.parent != CPacketTree::kNone
                    && doc.GetFieldByteRange(tree.GetItem(root).text, tree.GetItem(item.parent).text, item.text,
                                             first, last);
                // The TAB is written for items without a range too, so that a line has a second
                // field in either case.
                m_out << '\t';
                if (found)
                    m_out << first << '-' << last;
                else
                    m_out << '-';
            }
            m_out << '\n';
            const auto children = tree.GetChildren(index);
            // Children go on top of the siblings still waiting, which finishes a branch before the
            // next one starts.
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    } else {
        const CObList* packets = doc.GetPacketList();
        int position = 0;
        // position is raised in the loop header, so the continue for a null or filtered packet
        // counts it as well; GetNext has already moved pos on.
        for (POSITION pos = packets->GetHeadPosition(); pos; ++position) {
            const auto* packet = static_cast<const CPacketObj*>(packets->GetNext(pos));
            if (!packet || !filter.Matches(*packet, analysis(), position))
                continue;
            // Same row as WriteRow, except that number, time text and length are the packet's own
            // and not worked out from an index entry.
            const CRowTexts row = CRowTexts::FromBytes(packet->GetBytes());
            m_out << packet->GetId() << '\t' << packet->GetTime().str() << '\t' << packet->GetLength();
            for (int column = 3; column <= 7; ++column)
                m_out << '\t' << row.GetColumn(column).str();
            m_out << '\n';
        }
    }
    // The tree and the list end here. Flushing before the test brings out a failure, such as a
    // full disk, that the buffer had hidden until now.
    m_out.flush();
    return m_out ? 0 : fail("cannot write the output");
}
