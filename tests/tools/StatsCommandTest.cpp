// pacterra-dump --stats over a hand-made ".cap" file: exact CSV for counts known by construction, the same
// numbers as a pass over the frames themselves for every kind (times from the records' texts, wire lengths of
// cut frames), the display filter's scope, aligned text, and the refusals.
#include "StatsCapture.h"

#include "app/PacterraDoc.h"
#include "stats/StatsReport.h"
#include "tools/pacterra-dump/DumpCommand.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>

namespace {
struct Result {
    // Exit status that CDumpCommand::Run returned; 0 in the tests where the report is printed.
    int status;
    std::string out;
    std::string err;
};

// Fixture holding a folder of its own and a capture filled by statscap::Fill, which Run() hands to
// the command.
class StatsCommandTest : public testing::Test {
protected:
    // The capture goes through the document class and onto disk, so the command reads a really
    // saved file. A failed ASSERT here keeps the test body from running on a capture that was not
    // written.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        CPacterraDoc doc;
        statscap::Fill(doc);
        ASSERT_TRUE(doc.OnSaveDocument(m_cap));
    }

    // Runs the command in this process, with string streams in place of the console, so both
    // outputs can be compared exactly. The arguments are taken by value because the capture's path
    // is appended as the last one.
    Result Run(std::vector<std::string> args) const
    {
        args.push_back(m_cap);
        std::ostringstream out;
        std::ostringstream err;
        const int status = CDumpCommand(out, err).Run(args);
        return {status, out.str(), err.str()};
    }

    QTemporaryDir m_dir;
    // Must stay below m_dir: members are initialised in the order of declaration, and this
    // initialiser already asks m_dir for a path.
    std::string m_cap = m_dir.filePath("stats.cap").toStdString();
};
}

TEST_F(StatsCommandTest, PrintsCsvWithCountsKnownByConstruction)
{
    struct Case {
        std::vector<std::string> args;
        const char* csv;
    };
    // Frame sizes: TCP 54 + payload, UDP 42 + payload, the cut TCP frame 200 on the wire, ARP 42, IPv6/UDP 62 +
    // payload, the tagged UDP frame 46 + payload, the raw EtherType 14 + 10, GRE 34 + 12.
    const Case cases[] = {
        {{"--stats", "conv,tcp", "--csv"},
         "addr_a,port_a,addr_b,port_b,frames,bytes,frames_ab,bytes_ab,frames_ba,bytes_ba,rel_start,duration\n"
         "10.0.0.1,80,192.168.1.10,49152,3,414,1,154,2,260,0.000000,2.999999\n"
         "172.16.0.1,1234,172.16.0.2,22,1,54,1,54,0,0,3.000000,0.000000\n"},
        {{"--stats", "io,1", "--csv"},
         "start,frames,bytes\n"
         "0.000000,2,214\n"
         "1.000000,2,114\n"
         "2.000000,4,364\n"
         "3.000000,3,124\n"},
        {{"--filter", "udp", "--stats", "endpoints,udp", "--csv"},
         "addr,port,frames,bytes,tx_frames,tx_bytes,rx_frames,rx_bytes\n"
         "10.0.0.1,53,3,170,1,62,2,108\n"
         "192.168.1.10,5000,3,170,2,108,1,62\n"
         "2001:db8::10,546,1,66,1,66,0,0\n"
         "2001:db8:0:1::1,547,1,66,0,0,1,66\n"},
        {{"--filter", "arp or ip.proto == 47", "--stats", "hierarchy", "--csv"},
         "protocol,depth,frames,bytes,end_frames,end_bytes\n"
         "eth,0,2,88,0,0\n"
         "arp,1,1,42,1,42\n"
         "ip,1,1,46,0,0\n"
         "data,2,1,46,1,46\n"},
    };
    for (const Case& c : cases) {
        // Reads the second and third argument, so a case needs at least three.
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        const Result result = Run(c.args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.csv);
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(StatsCommandTest, EveryKindEqualsAPassOverTheFramesThemselves)
{
    // The reference side: the same frames held in memory, filled by the same function as the saved
    // capture and never written to a file.
    CMemoryFrameSource source;
    statscap::Fill(source);
    for (const char* filter : {"", "tcp or arp or udp.port == 547"}) {
        for (const char* kind : {"hierarchy", "conv,eth", "conv,ipv4", "conv,ipv6", "conv,tcp", "conv,udp",
                                 "endpoints,eth", "endpoints,ipv4", "endpoints,ipv6", "endpoints,tcp",
                                 "endpoints,udp", "io,0.5", "io,0.001"}) {
            SCOPED_TRACE(std::string(kind) + " " + filter);
            // The result is dereferenced without a check, so the list above may hold only kinds
            // that ParseStatsRequest accepts.
            const CStatsRequest request = *ParseStatsRequest(kind);
            CStatsOptions options;
            // The pass does not see the request, so the interval has to be carried over by hand;
            // the io kinds depend on it.
            options.intervalUs = request.intervalUs;
            std::vector<std::string> args = {"--stats", kind, "--csv"};
            // Tests the first character: a filter without characters adds neither a compiled
            // filter nor arguments, and the run covers the whole capture.
            if (*filter) {
                auto compiled = std::make_shared<CDisplayFilter>();
                ASSERT_TRUE(compiled->Compile(filter));
                options.filter = compiled;
                // The filter follows --stats here and precedes it in the CSV test, so both orders
                // are covered.
                args.insert(args.end(), {"--filter", filter});
            }
            CStatsPass pass(options);
            pass.Update(source);
            const Result result = Run(args);
            ASSERT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out, CsvText(MakeStatsTable(pass, request)));
            // Asks for at least one row under the header; two equally empty tables would otherwise
            // pass as equal.
            EXPECT_GT(std::count(result.out.begin(), result.out.end(), '\n'), 1);
        }
    }
}

TEST_F(StatsCommandTest, AlignedTextLinesUpTheColumns)
{
    // Columns are as wide as their widest cell and two spaces apart, addresses to the left and
    // numbers to the right. The first is 12 wide for "2001:db8::10", so port_a starts at column
    // 14.
    const Result result = Run({"--stats", "conv,udp"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "addr_a        port_a  addr_b           port_b  frames  bytes  frames_ab  bytes_ab  frames_ba  bytes_ba"
              "  rel_start  duration\n"
              "10.0.0.1          53  192.168.1.10       5000       3    170          1        62          2       108"
              "   1.000000  1.500000\n"
              "2001:db8::10     546  2001:db8:0:1::1     547       1     66          1        66          0         0"
              "   2.000001  0.000000\n");
}

TEST_F(StatsCommandTest, RefusesUnknownKindsAndOptionsThatDoNotGoTogether)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        // Exact error text, or null where it is enough that the command writes a single line.
        const char* message;
    };
    // Status 2 goes with a value that cannot be understood, such as a kind or a filter, and status
    // 1 with options that do not fit together.
    const Case cases[] = {
        {{"--stats", "protocols"}, 2,
         "pacterra-dump: --stats: unknown kind 'protocols'; the kinds are hierarchy, conv,eth|ipv4|ipv6|tcp|udp, "
         "endpoints,eth|ipv4|ipv6|tcp|udp, io,INTERVAL (seconds)\n"},
        {{"--stats", "io,0"}, 2, nullptr},
        {{"--csv"}, 1, "pacterra-dump: --csv goes with --stats (see --help)\n"},
        {{"--stats", "hierarchy", "--tree", "1"}, 1,
         "pacterra-dump: --stats cannot be combined with --tree, --copy or --follow (see --help)\n"},
        {{"--stats", "hierarchy", "--filter", "tcp.prot == 1"}, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Result result = Run(c.args);
        EXPECT_EQ(result.status, c.status);
        // A refusal must come before any part of the report is printed.
        EXPECT_EQ(result.out, "");
        if (c.message)
            EXPECT_EQ(result.err, c.message);
        else
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

TEST_F(StatsCommandTest, AnEmptyCaptureHasTheHeadersAlone)
{
    // A document saved without adding a frame. Run() cannot be used below because it appends the
    // path of the filled capture.
    CPacterraDoc doc;
    const std::string empty = m_dir.filePath("empty.cap").toStdString();
    ASSERT_TRUE(doc.OnSaveDocument(empty));
    for (const char* kind : {"hierarchy", "conv,tcp", "io,0.001"}) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(CDumpCommand(out, err).Run({"--stats", kind, "--csv", empty}), 0) << kind;
        const std::string text = out.str();
        // One newline means the header line and no rows, for the io kind as well.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_EQ(err.str(), "");
    }
}
