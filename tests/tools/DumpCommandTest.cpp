/*
 * Runs the pacterra-dump command against small capture files built on the spot and compares its
 * exit status, output and error text with expected strings. The fixture saves a four-record
 * capture into a fresh temporary folder before each test. Most tests then pass arguments to
 * CDumpCommand inside the test process and read two string streams, while two start the real
 * program, where a process limit or a real exit code matters. Status 1 stands for a failed run
 * reported in one line, and status 2 for a wrong filter, kernel filter or ring value, or a stream
 * that is not there. Stream tests write their own captures with hand-picked sequence numbers, so
 * that every expected byte count, gap and offset can be worked out from them.
 */
#include "FileSizeLimit.h"
#include "FrameBuilder.h"
#include "TestFiles.h"
#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "tools/pacterra-dump/DumpCommand.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {
// What one run left behind. The two streams are kept apart because many tests check that one of
// them stayed empty.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// The arguments start after the program's name, so an empty vector is a call without arguments.
// Every call gets new streams and a new command, so nothing carries over from one run to the next.
Result run(std::vector<std::string> args)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = CDumpCommand(out, err).Run(args);
    return {status, out.str(), err.str()};
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT macros return from the function they stand in, here this helper, which therefore has
    // to return void. The calling test goes on after such a failure, though it is marked as
    // failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A failure is exactly one line on the error stream and nothing on the output.
void expectFailure(const Result& result, const std::string& start)
{
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // One newline in the whole text, together with the check that the last character is a newline,
    // means one complete line and no stray text after it.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.err.back(), '\n');
    // rfind with position 0 can match at the very start alone, so this is a prefix test. Callers
    // give as much of the message as they want to pin down.
    EXPECT_EQ(result.err.rfind(start, 0), 0u) << result.err;
}

// A capture of four records: a TCP frame, an ARP request, a record without bytes and a 20-byte runt numbered 10.
class DumpCommandTest : public testing::Test {
protected:
    // The records are numbered 1, 2, 3 and 10, so a packet's number and its position differ for
    // the last one. Tests use that gap to tell a lookup by number from a lookup by position.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        CPacterraDoc doc;
        // 14 bytes of Ethernet, 20 of IPv4, 20 of TCP and 6 of payload make the length of 60 seen
        // in the listing.
        const auto tcp = FrameBuilder::Tcp().withPorts(1025, 80).withPayload(6).build();
        const auto arp = FrameBuilder::Arp().build();
        const auto runt = FrameBuilder::Tcp().build();
        doc.AddPacket(1, tcp.data(), static_cast<int>(tcp.size()), "10:00:00,001 ");
        doc.AddPacket(2, arp.data(), static_cast<int>(arp.size()), "10:00:01,250 ");
        // A record with a number and a time but no frame. Its listing line shows length 0 and
        // leaves the address and protocol columns empty.
        doc.AddPacket(3, nullptr, 0, "10:00:02,999999 ");
        // Passing 20 as the length keeps the Ethernet header and the first 6 bytes of the IP
        // header. The cut comes before the IP protocol field, so the record is listed as IPv4 and
        // not as TCP.
        doc.AddPacket(10, runt.data(), 20, "10:00:03,000 ");
        ASSERT_TRUE(doc.OnSaveDocument(m_file.toStdString()));
    }

    // Names a file inside the temporary folder, as a std::string ready for the argument list. The
    // file need not exist.
    std::string path(const char* name) const { return m_dir.filePath(name).toStdString(); }

    QTemporaryDir m_dir;
    // Members are initialised in the order they are declared, so m_dir has to stay above m_file,
    // and m_file above m_cap. The path is held twice because Qt calls take a QString and the
    // command's arguments are std::string.
    QString m_file = m_dir.filePath("capture.cap");
    std::string m_cap = m_file.toStdString();
};

// The columns are number, time, length, source MAC, destination MAC, protocol, source and
// destination, separated by tabs. The time keeps its trailing blank, and empty columns keep their
// tabs. Several tests cut or edit this text, so a change to the fixture's records must be made
// here as well.
const char* const kList =
    "1\t10:00:00,001 \t60\t00.A0.C9.14.C8.29\t00.1A.2B.3C.4D.5E\tIPv4-TCP\t192.168.1.10/1025\t10.0.0.1/80\n"
    "2\t10:00:01,250 \t42\t00.A0.C9.14.C8.29\t00.1A.2B.3C.4D.5E\tARP\t\t\n"
    "3\t10:00:02,999999 \t0\t\t\t\t\t\n"
    "10\t10:00:03,000 \t20\t00.A0.C9.14.C8.29\t00.1A.2B.3C.4D.5E\tIPv4\t\t\n";
}

TEST_F(DumpCommandTest, ListsOneLinePerRecord)
{
    // Without options the command lists the file.
    const Result result = run({m_cap});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, kList);
    EXPECT_EQ(result.err, "");
}

TEST_F(DumpCommandTest, TreeWithRanges)
{
    // The two options come in one order here and in the other for the TCP packet below, so both
    // orders have to be accepted.
    const Result result = run({"--tree", "2", "--ranges", m_cap});
    EXPECT_EQ(result.status, 0) << result.err;
    // Ranges are offsets of the first and last byte, both included, counted from the start of the
    // frame. The ARP part at 14-41 is therefore 28 bytes, and a one-byte field reads 18-18. The
    // packet's root line has no bytes of its own and shows "-".
    EXPECT_EQ(result.out,
              "Packet Number:2\t-\n"
              "  Ethernet Header\t0-13\n"
              "    Dst Mac Address:00.1A.2B.3C.4D.5E\t0-5\n"
              "    Src Mac Address:00.A0.C9.14.C8.29\t6-11\n"
              "    Type:2054\t12-13\n"
              "  ARP frame\t14-41\n"
              "    Hardware Type: 1-(10Mb Ethernet)\t14-15\n"
              "    Protocol Type: 2048-(IPv4)   \t16-17\n"
              "    Hardware address length: 6\t18-18\n"
              "    Protocol address length: 4\t19-19\n"
              "    Operation: 1-(ARP Request)     \t20-21\n"
              "    Sender Hardware Address:00.A0.C9.14.C8.29\t22-27\n"
              "    Sender Protocol Address: 192.168.1.10\t28-31\n"
              "    Target Hardware Address:00.00.00.00.00.00\t32-37\n"
              "    Target Protocol Address: 10.0.0.1\t38-41\n");

    // The TCP packet: the flag items sit one level deeper and have no range; the data has one.
    const Result tcp = run({"--ranges", "--tree", "1", m_cap});
    EXPECT_EQ(tcp.status, 0);
    // The flags byte is the 14th of the TCP header, at 14 + 20 + 13 = 47. The value 0x18 sets PSH
    // and ACK, so the FIN item reads 0.
    EXPECT_NE(tcp.out.find("    Flags: 0x18\t47-47\n      FIN: 0 -(No more data from sender)\t-\n"), std::string::npos)
        << tcp.out;
    // The headers take 54 bytes, so the 6 payload bytes are 54 to 59.
    EXPECT_NE(tcp.out.find("\n  Data\t54-59\n    6 byte(s) of data\t54-59\n"), std::string::npos) << tcp.out;

    // Without --ranges, the bare texts; the runt's IP header has the fields it has and ends there.
    const Result runt = run({"--tree", "10", m_cap});
    EXPECT_EQ(runt.status, 0);
    // The total length of 40 is what the header field says, 20 bytes of IP and 20 of TCP, although
    // the record holds fewer. The identification fills bytes 18 and 19, the last two present, and
    // no TCP or data node follows.
    EXPECT_EQ(runt.out,
              "Packet Number:10\n"
              "  Ethernet Header\n"
              "    Dst Mac Address:00.1A.2B.3C.4D.5E\n"
              "    Src Mac Address:00.A0.C9.14.C8.29\n"
              "    Type:2048\n"
              "  IP Header\n"
              "    Version: 4\n"
              "    Header length: 20 bytes\n"
              "    Type of service: 0\n"
              "    Total Len: 40 bytes\n"
              "    Identification: 4660\n");
}

// Tagged and IPv6 frames: their rows, and their trees with the ranges of the nodes that move.
TEST_F(DumpCommandTest, Ipv6AndTaggedFrames)
{
    CPacterraDoc doc;
    // The first tag added is the outer one. The value 0x2064 holds priority 1 in its top three
    // bits and VLAN 100 in its low twelve. The frame is 14 + 4 + 4 + 40 + 8 + 20 + 2 = 92 bytes,
    // as the listing says.
    const auto v6 = FrameBuilder::Tcp().withPorts(1025, 443).overIpv6().withExtensionHeader(0).withPayload(2)
                        .withTag(0x88A8, 0x0005).withTag(0x8100, 0x2064).build();
    // One tag adds 4 bytes to the 42 of the ARP frame, which gives 46 and moves the ARP part from
    // 14 to 18.
    const auto arp = FrameBuilder::Arp().withTag(0x8100, 7).build();
    doc.AddPacket(1, v6.data(), static_cast<int>(v6.size()), "11:00:00,000 ");
    doc.AddPacket(2, arp.data(), static_cast<int>(arp.size()), "11:00:00,500 ");
    const std::string file = path("tagged.cap");
    ASSERT_TRUE(doc.OnSaveDocument(file));

    const Result list = run({file});
    EXPECT_EQ(list.status, 0) << list.err;
    // The protocol column names VLAN once even though the first frame carries two tags. The
    // addresses stand here without the brackets they have in the tree.
    EXPECT_EQ(list.out,
              "1\t11:00:00,000 \t92\t00.A0.C9.14.C8.29\t00.1A.2B.3C.4D.5E\tVLAN-IPv6-TCP\t2001:db8::10/1025\t"
              "2001:db8:0:1::1/443\n"
              "2\t11:00:00,500 \t46\t00.A0.C9.14.C8.29\t00.1A.2B.3C.4D.5E\tVLAN-ARP\t\t\n");

    const Result tree = run({"--tree", "1", "--ranges", file});
    EXPECT_EQ(tree.status, 0) << tree.err;
    // Fragments are looked for instead of the whole tree, chosen where the tags shift the offsets:
    // two tags put the IPv6 header at 14 + 8 = 22, the extension header at 62, TCP at 70 and the
    // data at 90. The fragment, then the tree, is printed when one is not found.
    for (const char* part : {
             "    Type:34984\t12-13\n  VLAN Tag 1: 802.1ad\t14-17\n    Priority: 0\t14-14\n",
             "    VLAN ID: 5\t14-15\n    Type: 33024\t16-17\n  VLAN Tag 2: 802.1Q\t18-21\n    Priority: 1\t18-18\n",
             "  IPv6 Header\t22-61\n    Version: 6\t22-22\n",
             "    Source address: [2001:db8::10]\t30-45\n",
             "  Extension Header 1: Hop-by-Hop Options\t62-69\n    Next header: 6 - TCP\t62-62\n"
             "    Header length: 8 bytes\t63-63\n    Options: 6 bytes\t64-69\n  TCP Header\t70-89\n"
             "    Source Port: 1025\t70-71\n",
             "\n  Data\t90-91\n    2 byte(s) of data\t90-91\n",
         })
        EXPECT_NE(tree.out.find(part), std::string::npos) << part << "\n" << tree.out;

    // The same ARP layout as in the untagged tree, with every offset 4 higher: 14-41 becomes
    // 18-45.
    const Result tagged = run({"--tree", "2", "--ranges", file});
    EXPECT_NE(tagged.out.find("  ARP frame\t18-45\n    Hardware Type: 1-(10Mb Ethernet)\t18-19\n"), std::string::npos)
        << tagged.out;
}

TEST_F(DumpCommandTest, TreeOfAMissingOrEmptyPacket)
{
    // The capture has a fourth record, but its number is 10. Asking for 4 must fail, which it
    // would not do if --tree counted positions.
    expectFailure(run({"--tree", "4", m_cap}), "pacterra-dump: no packet number 4 in " + m_cap);
    expectFailure(run({"--tree", "0", m_cap}), "pacterra-dump: no packet number 0");
    // A record without bytes has nothing to show.
    const Result empty = run({"--tree", "3", "--ranges", m_cap});
    // A record that exists but is empty is a success without output, unlike a number that is not
    // in the file.
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "");
}

TEST_F(DumpCommandTest, CopyGivesTheSameBytes)
{
    const std::string copy = path("copy.cap");
    const Result result = run({"--copy", copy, m_cap});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(readFile(QString::fromStdString(copy)), readFile(m_file));
    // Two empty byte arrays would also compare equal, so this makes sure that the comparison above
    // was between real contents.
    EXPECT_FALSE(readFile(m_file).isEmpty());

    // The folder does not exist, so the input is read without trouble and the failure comes from
    // saving.
    expectFailure(run({"--copy", path("no/such/folder/copy.cap"), m_cap}), "pacterra-dump: Failed to save document.");
}

// The program on a full disk (a file-size limit): one line with the reason, a failing status, the old file.
TEST_F(DumpCommandTest, CopyOnAFullDiskFailsAndKeepsTheOldFile)
{
    const QString copy = m_dir.filePath("copy.cap");
    // The target has to exist beforehand, as the test is about what happens to its old contents.
    writeFile(copy, "previous contents");
    QProcess process;
    // The limit is 16 bytes below the size of the source, and a copy in the same format is as long
    // as its source, so writing cannot finish. It is attached to a process, which is why this test
    // starts the program and does not call run().
    FileSizeLimit::ForProcess(process, static_cast<rlim_t>(readFile(m_file).size() - 16));
    process.start(PACTERRA_DUMP_PATH, {"--copy", copy, m_file});
    // Waits at most 60 seconds, so a program that hangs fails the test and does not block it for
    // good.
    ASSERT_TRUE(process.waitForFinished(60000));
    // Comes before the exit code because Qt gives that code a meaning only when the process ended
    // normally and did not crash.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("pacterra-dump: Failed to save document.", 0), 0u) << err;
    // The system's own text for a write beyond the file-size limit, so the message must carry the
    // cause as well as the fact that saving failed.
    EXPECT_NE(err.find("File too large"), std::string::npos) << err;
    EXPECT_EQ(readFile(copy), "previous contents");
    // Hidden files are listed too, so a temporary file left by the failed save would show up here.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"capture.cap", "copy.cap"}));
}

// Conversions between any two formats, by the output's extension or --format; pcap and pcapng number their
// frames in file order.
TEST_F(DumpCommandTest, CopyConvertsBetweenTheThreeFormats)
{
    std::string renumbered = kList;
    // The newline and tab around 10 match a record number and not the hour in the times. Adding 1
    // steps over the newline, and the two characters "10" become "4", the place of that record in
    // the file.
    renumbered.replace(renumbered.find("\n10\t") + 1, 2, "4");
    // One conversion: its arguments, the name of the file it writes and the first four bytes
    // expected in that file, in hexadecimal.
    struct Step {
        std::vector<std::string> args;
        const char* output;
        const char* magic;
    };
    // Each step reads what the one before it wrote, so the order cannot change, and a loss in one
    // format shows in every later listing. The names are chosen to disagree with the contents:
    // b.out has an unknown extension, d.pcap holds the cap format because --format wins over the
    // extension, and e.PCAP has its extension in capitals.
    const Step steps[] = {
        {{"--copy", path("a.pcap"), m_cap}, "a.pcap", "d4c3b2a1"},
        {{"--copy", path("b.out"), "--format", "pcapng", path("a.pcap")}, "b.out", "0a0d0d0a"},
        {{"--copy", path("c.pcapng"), path("b.out")}, "c.pcapng", "0a0d0d0a"},
        {{"--copy", path("d.pcap"), "--format", "cap", path("c.pcapng")}, "d.pcap", "0400ffff"},
        {{"--copy", path("e.PCAP"), path("d.pcap")}, "e.PCAP", "d4c3b2a1"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.output);
        const Result copy = run(step.args);
        // Stops the test at once, since the later steps would have no input to read.
        ASSERT_EQ(copy.status, 0) << copy.err;
        EXPECT_EQ(copy.out + copy.err, "");
        EXPECT_EQ(readFile(m_dir.filePath(step.output)).left(4).toHex().toStdString(), step.magic);
        // Listing b.out and d.pcap also shows that a file is read by its contents and not by its
        // extension. The times have to survive as well, including the one with six decimals.
        const Result list = run({path(step.output)});
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_EQ(list.out, renumbered);
    }
}

// A file cut short lists the frames before the fault, says where it stops, and succeeds.
TEST_F(DumpCommandTest, ATornFileListsTheFramesBeforeTheFault)
{
    ASSERT_EQ(run({"--copy", path("whole.pcapng"), m_cap}).status, 0);
    const QByteArray whole = readFile(m_dir.filePath("whole.pcapng"));
    // Taking 30 bytes off the end damages the last record's block and leaves the three before it
    // whole.
    writeFile(m_dir.filePath("torn.pcapng"), whole.left(whole.size() - 30));
    const Result result = run({path("torn.pcapng")});
    EXPECT_EQ(result.status, 0);
    // The position of the newline before "10", plus 1, is the length of the first three lines with
    // their final newline.
    EXPECT_EQ(result.out, std::string(kList).substr(0, std::string(kList).find("\n10\t") + 1));
    // The warning goes to the error stream while the status stays 0, so the listing on the output
    // is still plain records.
    EXPECT_EQ(result.err, "pacterra-dump: warning: " + path("torn.pcapng")
                              + " Only the first 3 frames could be read; the file stops there: "
                                "the file ends inside a block\n");
}

TEST_F(DumpCommandTest, BadFilesGiveOneLine)
{
    const QByteArray good = readFile(m_file);
    writeFile(m_dir.filePath("garbage.cap"), QByteArray("this is not a capture file at all"));
    // In contrast to the torn pcapng file, a cap file cut short is refused as a whole and lists no
    // frames at all.
    writeFile(m_dir.filePath("cut.cap"), good.left(good.size() - 7));
    writeFile(m_dir.filePath("empty.cap"), QByteArray());
    QDir(m_dir.path()).mkdir("folder.cap");

    expectFailure(run({path("missing.cap")}), "pacterra-dump: Failed to open document. " + path("missing.cap"));
    // Just the program's prefix is compared, so the wording for a folder is left open.
    expectFailure(run({path("folder.cap")}), "pacterra-dump: ");
    for (const char* name : {"garbage.cap", "cut.cap", "empty.cap"}) {
        // Names the file in failure messages, because the helper's own checks would not say which
        // of the three was being read.
        SCOPED_TRACE(name);
        expectFailure(run({path(name)}), "pacterra-dump: Unexpected file format. " + path(name));
        expectFailure(run({"--tree", "1", path(name)}), "pacterra-dump: Unexpected file format.");
        expectFailure(run({"--copy", path("out.cap"), path(name)}), "pacterra-dump: Unexpected file format.");
    }
    // Three copies to out.cap were tried above. A bad input must be noticed before the output file
    // is created.
    EXPECT_FALSE(QFile::exists(m_dir.filePath("out.cap")));
}

TEST_F(DumpCommandTest, UsageErrors)
{
    // Every entry must end with status 1 and one line, whatever its wording. They cover missing or
    // malformed values, numbers out of range, options that exclude each other, and options given
    // without the one they belong to, such as --ranges without --tree.
    const std::vector<std::string> cases[] = {
        {},
        {"--bogus", m_cap},
        {"--tree"},
        {"--tree", "one", m_cap},
        {"--tree", "1x", m_cap},
        {"--ranges", m_cap},
        {m_cap, m_cap},
        {"--copy", path("x.cap"), "--tree", "1", m_cap},
        {"--copy"},
        // Capture options: checked before any device is opened or file written.
        {"--capture", "lo"},
        {"--capture", "", "-w", path("x.cap")},
        {"--capture", "lo", "-w", path("x.cap"), m_cap},
        {"--capture", "lo", "-w", path("x.cap"), "--tree", "1"},
        {"--capture", "lo", "-w", path("x.cap"), "--count", "0"},
        {"--capture", "lo", "-w", path("x.cap"), "--count", "-3"},
        {"--capture", "lo", "-w", path("x.cap"), "--seconds", "0"},
        {"--capture", "lo", "-w", path("x.cap"), "--seconds", "nan"},
        {"--capture", "lo", "-w", path("x.cap"), "--buffer", "0"},
        {"--capture", "lo", "-w", path("x.cap"), "--buffer", "101"},
        {"--capture", "lo", "-w", path("x.cap"), "--drop-everything"},
        {"--capture", "lo", "-w"},
        {"-w", path("x.cap"), m_cap},
        {"--drop-udp", m_cap},
        {"--count", "3", m_cap},
        // The raw stream is the capture program's alone.
        {"--stream", "lo"},
        {"--copy", path("x.cap"), "--format", "pcapx", m_cap},
        {"--copy", path("x.cap"), "--format", ".pcap", m_cap},
        {"--copy", path("x.cap"), "--format", "", m_cap},
        {"--format", "pcap", m_cap},
        {"--capture", "lo", "-w", "-", "--format", "pcapng"},
        // Following a stream.
        {"--follow", "tcp", m_cap},
        {"--follow", "tcp,-1", m_cap},
        {"--follow", "tcp,1x", m_cap},
        {"--follow", "sctp,0", m_cap},
        {"--follow"},
        {"--direction", "ab", m_cap},
        {"--follow", "tcp,0", "--direction", "both", m_cap},
        {"--follow", "tcp,0", "--tree", "1", m_cap},
        {"--follow", "tcp,0", "--copy", path("x.cap"), m_cap},
        {"--capture", "lo", "-w", path("x.cap"), "--follow", "tcp,0"},
    };
    for (const auto& args : cases)
        expectFailure(run(args), "pacterra-dump: ");
    // Many of the cases above name x.cap as their output, so one check at the end covers them all.
    EXPECT_FALSE(QFile::exists(m_dir.filePath("x.cap")));

    const Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    // Help that was asked for goes to the output with status 0, while a usage error goes to the
    // error stream with status 1.
    EXPECT_EQ(help.out, CDumpCommand::kUsage);
    EXPECT_EQ(help.out.rfind("Usage: pacterra-dump [--filter EXPR] FILE\n", 0), 0u);
    // After "--" a name that starts with '-' is a file.
    expectFailure(run({"--", "--help"}), "pacterra-dump: Failed to open document.");
}

TEST_F(DumpCommandTest, FilterNarrowsTheListTheTreeAndTheCopy)
{
    struct Case { const char* expression; std::string expected; };
    // The lines of records 1, 2, 3 and 10.
    std::vector<std::string> line;
    // getline drops the newline, so it is put back. The expected outputs below can then be pieced
    // together from whole lines, with line[3] being the record numbered 10.
    std::istringstream list(kList);
    for (std::string text; std::getline(list, text);)
        line.push_back(text + "\n");
    // The cases index up to line[3], so the test must not go on with fewer lines.
    ASSERT_EQ(line.size(), 4u);
    // The runt matches "ip and not tcp" because its IP header ends before the protocol field. A
    // filter that matches nothing, such as udp here, is a success with empty output.
    const Case cases[] = {
        {"arp", line[1]},
        {"tcp.port == 80 or arp.opcode == 1", line[0] + line[1]},
        // The record without bytes still has its number; the runt has no TCP header.
        {"frame.number >= 3", line[2] + line[3]},
        {"ip and not tcp", line[3]},
        {"udp", ""},
    };
    for (const Case& c : cases) {
        const Result result = run({"--filter", c.expression, m_cap});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.expected) << c.expression;
    }

    // --tree takes the file's numbers, and only a matching packet.
    const Result tree = run({"--filter", "ip", "--tree", "10", m_cap});
    EXPECT_EQ(tree.status, 0);
    EXPECT_EQ(tree.out.rfind("Packet Number:10\n", 0), 0u) << tree.out;
    expectFailure(run({"--filter", "tcp", "--tree", "2", m_cap}),
                  "pacterra-dump: packet number 2 does not match the filter");

    // --copy writes the matching records only, as they were.
    const std::string copy = path("web.cap");
    // The same kind of condition as above, written with || in place of "or"; both spellings are
    // accepted.
    ASSERT_EQ(run({"--filter", "tcp.port == 80 || arp", "--copy", copy, m_cap}).status, 0);
    CPacterraDoc original, copied;
    ASSERT_TRUE(original.OnOpenDocument(m_cap));
    ASSERT_TRUE(copied.OnOpenDocument(copy));
    ASSERT_EQ(copied.GetPacketList()->GetCount(), 2);
    // Looks the records up by number, so the copy must keep the numbers 1 and 2 and not just the
    // right bytes.
    for (int number : {1, 2}) {
        const CPacketObj* before = original.FindPacket(number);
        const CPacketObj* after = copied.FindPacket(number);
        ASSERT_TRUE(before && after);
        EXPECT_TRUE(std::ranges::equal(before->GetBytes(), after->GetBytes()));
    }
    EXPECT_EQ(run({copy}).out, line[0] + line[1]);
    // In another format too, with the times of day the records had.
    const std::string ng = path("web.pcapng");
    // The two matching records are already numbered 1 and 2, so numbering in file order changes
    // nothing and the same lines are expected.
    ASSERT_EQ(run({"--filter", "tcp.port == 80 || arp", "--copy", ng, m_cap}).status, 0);
    EXPECT_EQ(readFile(QString::fromStdString(ng)).left(4).toHex().toStdString(), "0a0d0d0a");
    EXPECT_EQ(run({ng}).out, line[0] + line[1]);
}

TEST_F(DumpCommandTest, WrongExpressionsExitWithTwo)
{
    // The message is compared in full here, with its final newline, and not by its start as in the
    // other failure tests.
    struct Case { std::vector<std::string> args; std::string message; };
    // Positions count from 1: "tcp.port == 80 and" is 18 characters long, so its missing operand
    // is reported at 19. The --bpf messages hold libpcap's wording and would have to follow it if
    // that changed.
    const Case cases[] = {
        {{"--filter", "tcp.prot == 80", m_cap},
         "pacterra-dump: --filter: unknown field 'tcp.prot' at 1; did you mean tcp.port?\n"},
        {{"--filter", "tcp.port == 80 and", "--copy", path("x.cap"), m_cap},
         "pacterra-dump: --filter: expected a field or protocol, found end of the expression at 19\n"},
        {{"--filter", "", m_cap}, "pacterra-dump: --filter: the expression is empty at 1\n"},
        // libpcap's own message.
        {{"--capture", "lo", "-w", path("x.cap"), "--bpf", "tcp port banana"},
         "pacterra-dump: --bpf: unknown port 'banana'\n"},
        {{"--capture", "lo", "-w", path("x.cap"), "--bpf", "tcp and ("},
         "pacterra-dump: --bpf: can't parse filter expression: syntax error\n"},
        // The ring of files: the values, and what they need.
        {{"--capture", "lo", "-w", path("x.pcap"), "-b", "filesize:0"},
         "pacterra-dump: -b filesize needs a whole number from 1, not '0'\n"},
        {{"--capture", "lo", "-w", path("x.pcap"), "-b", "size:10"},
         "pacterra-dump: -b needs filesize:KB, duration:SECONDS, packets:N or files:N, not 'size:10'\n"},
        {{"--capture", "lo", "-w", path("x.pcap"), "-b", "files:5"},
         "pacterra-dump: -b files:N needs filesize, duration or packets to start new files\n"},
        {{"--capture", "lo", "-w", path("x.cap"), "-b", "packets:5"},
         "pacterra-dump: -b needs -w OUT.pcap or OUT.pcapng (see --help)\n"},
        {{"--capture", "lo", "-w", "-", "-b", "packets:5"},
         "pacterra-dump: -b needs -w OUT.pcap or OUT.pcapng (see --help)\n"},
    };
    for (const Case& c : cases) {
        const Result result = run(c.args);
        // Status 2 sets a wrong expression or ring value apart from the usage errors and failed
        // files, which end with 1.
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.message);
    }
    EXPECT_FALSE(QFile::exists(m_dir.filePath("x.cap")));
    // A display filter is for reading a file, a kernel filter for capturing.
    expectFailure(run({"--capture", "lo", "-w", path("x.cap"), "--filter", "tcp"}), "pacterra-dump: --capture takes");
    // An option used in the wrong mode counts as a usage error with status 1, even though the
    // expression itself is well formed.
    expectFailure(run({"--bpf", "tcp", m_cap}), "pacterra-dump: --bpf goes with --capture");
}

namespace {
// A TCP conversation whose answer lost 3 bytes before the capture, and one UDP datagram each way.
std::string WriteStreamCapture(const std::string& file)
{
    const FrameBuilder::Ip client = {192, 168, 1, 10};
    const FrameBuilder::Ip server = {10, 0, 0, 1};
    // Each call starts a new builder with addresses and ports already set. The second one swaps
    // both pairs, which makes its frames the other direction of the same stream.
    const auto fromClient = [&] { return FrameBuilder::Tcp().withIps(client, server).withPorts(40000, 80); };
    const auto fromServer = [&] { return FrameBuilder::Tcp().withIps(server, client).withPorts(80, 40000); };
    // A SYN takes one sequence number, so data starts at 101 and 901. The request's 7 bytes lead
    // to acknowledgement 108. The answer's 4 bytes end at 904, and the next segment starts at 908,
    // which leaves 905 to 907 as the 3 missing bytes.
    const std::vector<std::vector<BYTE>> frames = {
        fromClient().withTcpFlags(0x02).withSeqAck(100, 0).build(),
        fromServer().withTcpFlags(0x12).withSeqAck(900, 101).build(),
        fromClient().withTcpFlags(0x18).withSeqAck(101, 901).withPayload("GET /\r\n").build(),
        fromServer().withTcpFlags(0x18).withSeqAck(901, 108).withPayload(std::string_view("OK\n\x01", 4)).build(),
        FrameBuilder::Udp().withIps(client, server).withPorts(5353, 53).withPayload("q").build(),
        fromServer().withTcpFlags(0x18).withSeqAck(908, 108).withPayload("end").build(),
        FrameBuilder::Udp().withIps(server, client).withPorts(53, 5353).withPayload("answer").build(),
    };
    CPacterraDoc doc;
    // Numbers run from 1 in the order of the list, so the UDP datagrams are packets 5 and 7 and
    // the segment after the gap is packet 6.
    for (std::size_t i = 0; i < frames.size(); ++i)
        doc.AddPacket(static_cast<int>(i + 1), frames[i].data(), static_cast<int>(frames[i].size()), "10:00:00,000 ");
    // EXPECT and not ASSERT, because a function that returns a value cannot contain an ASSERT.
    EXPECT_TRUE(doc.OnSaveDocument(file));
    return file;
}
}

TEST_F(DumpCommandTest, FollowWritesAStreamInOrder)
{
    const std::string file = WriteStreamCapture(path("follow.cap"));

    const Result both = run({"--follow", "tcp,0", file});
    EXPECT_EQ(both.status, 0) << both.err;
    // Without --direction both sides are shown as text: the carriage return and the byte 0x01
    // appear as dots, and line feeds stay. A piece that does not end in a line feed gets one, and
    // the gap has an entry of its own on the side that lost the bytes.
    EXPECT_EQ(both.out, "A: 7 bytes\nGET /.\nB: 4 bytes\nOK\n.\nB: 3 bytes\n[3 bytes missing]\nB: 3 bytes\nend\n");
    EXPECT_EQ(both.err, "");

    // One side raw: the bytes as sent, the gap only named.
    const Result ab = run({"--follow", "tcp,0", "--direction", "ab", file});
    EXPECT_EQ(ab.status, 0);
    EXPECT_EQ(ab.out, "GET /\r\n");
    EXPECT_EQ(ab.err, "");
    const Result ba = run({"--direction", "ba", "--follow", "tcp,0", file});
    EXPECT_EQ(ba.status, 0);
    // The literal is split because the hexadecimal escape would otherwise take the e of "end" as
    // another digit. The length of 7 is 4 bytes before the gap and 3 after it, with nothing put in
    // between.
    EXPECT_EQ(ba.out, std::string("OK\n\x01" "end", 7));
    // Offset 4 is the number of bytes written before the gap. The notice goes to the error stream,
    // so the raw output holds stream bytes alone.
    EXPECT_EQ(ba.err, "pacterra-dump: 3 bytes missing at offset 4 of TCP stream 0\n");

    const Result udp = run({"--follow", "udp,0", file});
    EXPECT_EQ(udp.status, 0);
    EXPECT_EQ(udp.out, "A: 1 bytes\nq\nB: 6 bytes\nanswer\n");

    for (const char* missing : {"tcp,1", "udp,1"}) {
        const Result none = run({"--follow", missing, file});
        // A stream that is not in the file gives status 2, while a file that cannot be read gives
        // 1, as the last check of this test shows.
        EXPECT_EQ(none.status, 2);
        EXPECT_EQ(none.out, "");
        EXPECT_EQ(none.err, std::string("pacterra-dump: no ") + (missing[0] == 't' ? "TCP" : "UDP") + " stream 1 in "
                                + file + "\n");
    }
    // The four-record capture holds one TCP stream and no UDP one; a broken file fails as it does for the list.
    EXPECT_EQ(run({"--follow", "tcp,0", m_cap}).status, 0);
    EXPECT_EQ(run({"--follow", "udp,0", m_cap}).status, 2);
    writeFile(m_dir.filePath("garbage.cap"), QByteArray("not a capture"));
    expectFailure(run({"--follow", "tcp,0", path("garbage.cap")}), "pacterra-dump: Unexpected file format.");
}

TEST_F(DumpCommandTest, StreamFieldsInTheFilterAndTheTree)
{
    const std::string file = WriteStreamCapture(path("streams.cap"));
    // Collects the first column of a listing: lines starting with 5 and 7 give "5 7". Each line
    // has to end with a newline, because find would otherwise return npos, and npos + 1 wraps to 0
    // and starts the list again.
    const auto numbers = [](const std::string& list) {
        std::string ids;
        for (std::size_t at = 0; at < list.size(); at = list.find('\n', at) + 1)
            ids += (ids.empty() ? "" : " ") + list.substr(at, list.find('\t', at) - at);
        return ids;
    };
    // Packet 6 is the one after the gap, and the flags filter shows that no other packet carries a
    // flag. Relative number 1 fits packets 3 and 4, the first data of each side: 101 - 100 and 901
    // - 900.
    const std::pair<const char*, const char*> cases[] = {
        {"tcp.analysis.lost_segment", "6"},
        {"tcp.analysis.flags", "6"},
        {"udp.stream == 0", "5 7"},
        {"tcp.stream == 0 and tcp.seq_rel == 1", "3 4"},
    };
    for (const auto& [expression, expected] : cases) {
        const Result result = run({"--filter", expression, file});
        EXPECT_EQ(result.status, 0) << expression << result.err;
        EXPECT_EQ(numbers(result.out), expected) << expression;
    }

    // The analysis node closes the TCP node, before the data.
    const Result tree = run({"--tree", "6", "--ranges", file});
    EXPECT_EQ(tree.status, 0) << tree.err;
    // Numbers are relative to each side's SYN: 908 - 900 = 8, the acknowledgement 108 - 100 = 8,
    // and 8 plus 3 bytes of data gives 11. These items are worked out from the whole stream, so
    // they show no byte range.
    EXPECT_NE(tree.out.find("    No Tcp Options\t-\n"
                            "    Stream index: 0\t-\n"
                            "    SEQ/ACK analysis\t-\n"
                            "      Relative sequence number: 8\t-\n"
                            "      Relative acknowledgement number: 8\t-\n"
                            "      Next sequence number: 11\t-\n"
                            "      Previous segment not captured\t-\n"
                            "  Data\t54-56\n"),
              std::string::npos)
        << tree.out;
    const Result udp = run({"--tree", "7", file});
    // UDP streams are counted apart from TCP ones, so this one has index 0 as well.
    EXPECT_NE(udp.out.find("    Stream index: 0\n  Data\n"), std::string::npos) << udp.out;
}

// The same follow over IPv6 in a VLAN tag, the server's answers behind a destination options header.
TEST_F(DumpCommandTest, FollowWritesATaggedIpv6Stream)
{
    const auto fromClient = [] { return FrameBuilder::Tcp().overIpv6().withTag(0x8100, 100).withPorts(40000, 443); };
    // The client's frames keep the builder's default addresses, so the server's have to name the
    // same two the other way round. Otherwise the two directions would not meet in one stream.
    const auto fromServer = [] {
        return FrameBuilder::Tcp().overIpv6().withTag(0x8100, 100).withExtensionHeader(60).withPorts(443, 40000)
            .withIpv6s(FrameBuilder::Ip6{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x01},
                       FrameBuilder::Ip6{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10});
    };
    const std::vector<std::vector<BYTE>> frames = {
        fromClient().withTcpFlags(0x02).withSeqAck(100, 0).build(),
        fromServer().withTcpFlags(0x12).withSeqAck(900, 101).build(),
        fromClient().withTcpFlags(0x18).withSeqAck(101, 901).withPayload("hello").build(),
        fromServer().withTcpFlags(0x18).withSeqAck(901, 106).withPayload("world").build(),
    };
    CPacterraDoc doc;
    for (std::size_t i = 0; i < frames.size(); ++i)
        doc.AddPacket(static_cast<int>(i + 1), frames[i].data(), static_cast<int>(frames[i].size()), "10:00:00,000 ");
    const std::string file = path("follow6.cap");
    ASSERT_TRUE(doc.OnSaveDocument(file));

    const Result both = run({"--follow", "tcp,0", file});
    EXPECT_EQ(both.status, 0) << both.err;
    // The server's data is found although the extra header moves its TCP part further back than in
    // the client's frames.
    EXPECT_EQ(both.out, "A: 5 bytes\nhello\nB: 5 bytes\nworld\n");
    // No second stream may exist, which confirms that both directions were joined in the first.
    EXPECT_EQ(run({"--follow", "tcp,1", file}).status, 2);
}

TEST_F(DumpCommandTest, TheProgramReportsThroughItsExitStatus)
{
    // Covers what run() cannot: that the status and both texts really leave the program through
    // its exit code and its standard streams. One process object serves both runs, the second
    // starting after the first has finished.
    QProcess process;
    process.start(PACTERRA_DUMP_PATH, {m_file});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), kList);

    process.start(PACTERRA_DUMP_PATH, {m_dir.filePath("missing.cap")});
    ASSERT_TRUE(process.waitForFinished(60000));
    // The same failure rules as in expectFailure, seen from outside: status 1, nothing on the
    // output and one line on the error stream.
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray());
    const QByteArray err = process.readAllStandardError();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith("pacterra-dump: Failed to open document.")) << err.toStdString();
}
