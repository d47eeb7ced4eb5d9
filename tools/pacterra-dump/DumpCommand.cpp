#include "tools/pacterra-dump/DumpCommand.h"

#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "decode/PacketTreeBuilder.h"
#include "decode/RowTexts.h"
#include "framework/MessageBox.h"

#include <charconv>
#include <climits>
#include <optional>
#include <ostream>

const char* const CDumpCommand::kUsage =
    "Usage: pacterra-dump FILE.cap\n"
    "       pacterra-dump --tree N [--ranges] FILE.cap\n"
    "       pacterra-dump --copy OUT.cap FILE.cap\n"
    "       pacterra-dump --help\n"
    "\n"
    "Without options, prints the packet list of FILE.cap: one line per record with the texts of the eight\n"
    "columns (ID, Time Stamp, Len, MAC Source, MAC Dest, Type, IP Source/Port, IP Dest/Port) separated by TABs.\n"
    "\n"
    "  --tree N     print the explorer tree of packet number N: one item a line, indented by two blanks per level\n"
    "               (a packet stored without bytes prints nothing)\n"
    "  --ranges     with --tree: after a TAB, the bytes of the frame that the item describes, as FIRST-LAST\n"
    "               (counted from 0), or - when it has none\n"
    "  --copy OUT   load FILE.cap and save it again as OUT.cap\n"
    "  --help       print this text\n"
    "\n"
    "Exit status: 0 on success, 1 on any error (with a one-line message on standard error).\n";

namespace {
// Turns the document's message boxes into one line of error text.
class CLineSink : public CMessageSink {
public:
    CLineSink() : m_previous(SetMessageSink(this)) {}
    ~CLineSink() override { SetMessageSink(m_previous); }
    CLineSink(const CLineSink&) = delete;
    CLineSink& operator=(const CLineSink&) = delete;

    int MessageBox(const CString& text, UINT) override
    {
        std::string line;
        std::size_t start = 0;
        const std::string& s = text.str();
        while (start <= s.size()) {
            std::size_t end = s.find('\n', start);
            if (end == std::string::npos)
                end = s.size();
            if (end > start) {
                if (!line.empty())
                    line += ' ';
                line.append(s, start, end - start);
            }
            start = end + 1;
        }
        if (!m_message.empty())
            m_message += ' ';
        m_message += line;
        return IDOK;
    }

    std::string m_message;

private:
    CMessageSink* m_previous;
};

std::optional<int> parseNumber(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

struct COptions {
    bool help = false;
    std::optional<int> tree;
    bool ranges = false;
    std::optional<std::string> copy;
    std::optional<std::string> file;
};
}

int CDumpCommand::Run(const std::vector<std::string>& args)
{
    const auto fail = [this](const std::string& message) {
        m_err << "pacterra-dump: " << message << '\n';
        m_err.flush();
        return 1;
    };

    COptions options;
    bool optionsEnded = false; // after "--" every argument is a file name
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (options.file)
                return fail("more than one capture file given (see --help)");
            options.file = arg;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--ranges") {
            options.ranges = true;
        } else if (arg == "--tree" || arg == "--copy") {
            if (i + 1 == args.size())
                return fail(arg + " needs a value (see --help)");
            const std::string& value = args[++i];
            if (arg == "--copy") {
                options.copy = value;
            } else {
                options.tree = parseNumber(value);
                if (!options.tree)
                    return fail("--tree needs a packet number, not '" + value + "'");
            }
        } else {
            return fail("unknown option '" + arg + "' (see --help)");
        }
    }
    if (options.help) {
        m_out << kUsage;
        m_out.flush();
        return m_out ? 0 : fail("cannot write the output");
    }
    if (!options.file)
        return fail("no capture file given (see --help)");
    if (options.ranges && !options.tree)
        return fail("--ranges goes with --tree (see --help)");
    if (options.copy && options.tree)
        return fail("--copy and --tree cannot be combined (see --help)");

    CLineSink sink;
    CPacterraDoc doc;
    if (!doc.OnOpenDocument(CString(*options.file)))
        return fail(sink.m_message.empty() ? "cannot read " + *options.file : sink.m_message);

    if (options.copy) {
        if (!doc.OnSaveDocument(CString(*options.copy)))
            return fail(sink.m_message.empty() ? "cannot write " + *options.copy : sink.m_message);
        return 0;
    }

    if (options.tree) {
        const int number = *options.tree;
        CWordArray data;
        if (!doc.GetPacketData(number, &data))
            return fail("no packet number " + std::to_string(number) + " in " + *options.file);
        CPacketTree tree;
        BuildPacketTree(number, data, tree);
        // Depth first, as the tree shows its items when every branch is open.
        std::vector<int> stack;
        const auto top = tree.GetChildren(CPacketTree::kNone);
        stack.assign(top.rbegin(), top.rend());
        while (!stack.empty()) {
            const int index = stack.back();
            stack.pop_back();
            const CPacketTreeItem& item = tree.GetItem(index);
            const int depth = tree.GetDepth(index);
            m_out << std::string(static_cast<std::size_t>(2 * depth), ' ') << item.text.str();
            if (options.ranges) {
                int first = 0;
                int last = 0;
                int root = index;
                while (tree.GetItem(root).parent != CPacketTree::kNone)
                    root = tree.GetItem(root).parent;
                // The top-level item itself is never asked for a range.
                const bool found = item.parent != CPacketTree::kNone
                    && doc.GetFieldByteRange(tree.GetItem(root).text, tree.GetItem(item.parent).text, item.text,
                                             first, last);
                m_out << '\t';
                if (found)
                    m_out << first << '-' << last;
                else
                    m_out << '-';
            }
            m_out << '\n';
            const auto children = tree.GetChildren(index);
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    } else {
        const CObList* packets = doc.GetPacketList();
        for (POSITION pos = packets->GetHeadPosition(); pos;) {
            const auto* packet = static_cast<const CPacketObj*>(packets->GetNext(pos));
            if (!packet)
                continue;
            const CRowTexts row = CRowTexts::FromWords(packet->GetData());
            m_out << packet->GetId() << '\t' << packet->GetTime().str() << '\t' << packet->GetLength();
            for (int column = 3; column <= 7; ++column)
                m_out << '\t' << row.GetColumn(column).str();
            m_out << '\n';
        }
    }
    m_out.flush();
    return m_out ? 0 : fail("cannot write the output");
}
