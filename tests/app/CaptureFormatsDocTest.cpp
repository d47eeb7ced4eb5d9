// The document with the capture files of other tools: opened by content, saved in three formats, Save keeping
// the format, and what survives each round trip (bytes, wire lengths, full times; every ".cap" record).
#include "CaptureBlocks.h"
#include "CaptureBytes.h"
#include "FrameBuilder.h"
#include "MessageRecorder.h"
#include "TestFiles.h"
#include "app/PacketObj.h"
#include "formats/CaptureWriter.h"
#include "formats/TimeText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <csignal>
#include <ctime>

namespace {
struct Frame {
    CTimeStamp time;
    std::uint32_t length;
    std::vector<BYTE> bytes;
    friend bool operator==(const Frame&, const Frame&) = default;
};

// Frames of several kinds, one cut at a snapshot length, with times that need nanoseconds.
std::vector<Frame> SampleFrames()
{
    std::vector<Frame> frames;
    const std::vector<std::vector<BYTE>> kinds = {
        FrameBuilder::Tcp().withPorts(1025, 80).withPayload(30).build(), FrameBuilder::Arp().build(),
        FrameBuilder::Icmp().build(), FrameBuilder::Udp().withPayload(1472).build()};
    for (std::size_t i = 0; i < kinds.size(); ++i)
        frames.push_back({{1700000000 + static_cast<std::int64_t>(i), static_cast<std::uint32_t>(i * 250000001 + 7)},
                          static_cast<std::uint32_t>(kinds[i].size()), kinds[i]});
    frames.back().bytes.resize(96); // 96 of 1514 bytes captured
    return frames;
}

bool WriteFile(const QString& path, CCaptureFormat format, const std::vector<Frame>& frames, bool nanoseconds)
{
    const int fd = open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    CDescriptorSink sink(fd);
    const auto writer = CCaptureWriter::Create(format, sink, nanoseconds);
    writer->WriteHeader();
    for (const Frame& f : frames)
        writer->WriteFrame(f.time, f.bytes.data(), static_cast<std::uint32_t>(f.bytes.size()), f.length);
    const bool ok = writer->Flush();
    return close(fd) == 0 && ok;
}

// Reads a file with the library itself, at nanosecond precision.
std::vector<Frame> ReadWithLibrary(const QString& path, std::string* error = nullptr)
{
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    pcap_t* handle = pcap_open_offline_with_tstamp_precision(path.toLocal8Bit().constData(),
                                                             PCAP_TSTAMP_PRECISION_NANO, errbuf);
    std::vector<Frame> frames;
    if (!handle) {
        ADD_FAILURE() << errbuf;
        return frames;
    }
    pcap_pkthdr* header;
    const u_char* data;
    int status;
    while ((status = pcap_next_ex(handle, &header, &data)) == 1)
        frames.push_back({{header->ts.tv_sec, static_cast<std::uint32_t>(header->ts.tv_usec)}, header->len,
                          std::vector<BYTE>(data, data + header->caplen)});
    if (status != PCAP_ERROR_BREAK && error)
        *error = pcap_geterr(handle);
    pcap_close(handle);
    return frames;
}

std::vector<BYTE> BytesOf(const CPacketObj& packet)
{
    return {packet.GetBytes().begin(), packet.GetBytes().end()};
}

std::vector<const CPacketObj*> Records(const CPacterraDoc& doc)
{
    std::vector<const CPacketObj*> records;
    for (const CObject* object : *doc.GetPacketList())
        records.push_back(static_cast<const CPacketObj*>(object));
    return records;
}

std::string Magic(const QString& path)
{
    return readFile(path).left(4).toHex().toStdString();
}
}

TEST(CaptureFormatsDoc, PcapOpensAndSavesAsPcapngWithEveryByteLengthAndNanosecond)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in.cap"); // a pcap file under our own extension: the content decides
    const std::vector<Frame> frames = SampleFrames();
    ASSERT_TRUE(WriteFile(in, CCaptureFormat::Pcap, frames, true));

    CMessageRecorder recorder;
    CPacterraDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(cstr(in)));
    EXPECT_TRUE(recorder.m_texts.empty());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetFormat(), CCaptureFormat::Pcap);
    const auto records = Records(doc);
    ASSERT_EQ(records.size(), frames.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i]->GetId(), static_cast<int>(i) + 1) << "numbered in file order";
        EXPECT_EQ(records[i]->GetLength(), static_cast<int>(frames[i].length));
        EXPECT_EQ(BytesOf(*records[i]), frames[i].bytes);
        ASSERT_TRUE(records[i]->GetTimeStamp());
        EXPECT_EQ(*records[i]->GetTimeStamp(), frames[i].time);
        EXPECT_EQ(records[i]->GetTime(), FormatTimeText(frames[i].time.seconds, frames[i].time.nanoseconds / 1000));
    }

    // Save As pcapng: the library reads back the same frames, and so does tcpdump.
    const QString ng = dir.filePath("out.pcapng");
    ASSERT_TRUE(doc.OnSaveDocumentAs(cstr(ng), ".pcapng"));
    EXPECT_EQ(doc.GetFormat(), CCaptureFormat::Pcapng);
    EXPECT_EQ(Magic(ng), "0a0d0d0a");
    EXPECT_EQ(ReadWithLibrary(ng), frames);
    const QString copy = dir.filePath("tcpdump.pcap");
    QProcess tcpdump;
    tcpdump.start("tcpdump", {"-r", ng, "-w", copy, "--time-stamp-precision=nano"});
    ASSERT_TRUE(tcpdump.waitForFinished(60000));
    ASSERT_EQ(tcpdump.exitCode(), 0) << tcpdump.readAllStandardError().toStdString();
    EXPECT_EQ(ReadWithLibrary(copy), frames);

    // Save keeps the format the document was last saved in, whatever the name.
    const QString again = dir.filePath("again.cap");
    ASSERT_TRUE(doc.OnSaveDocument(cstr(again)));
    EXPECT_EQ(Magic(again), "0a0d0d0a");

    // pcap with times that need them: the nanosecond magic.
    const QString pcap = dir.filePath("out.pcap");
    ASSERT_TRUE(doc.OnSaveDocumentAs(cstr(pcap), ".pcap"));
    EXPECT_EQ(Magic(pcap), "4d3cb2a1");
    EXPECT_EQ(ReadWithLibrary(pcap), frames);
    EXPECT_TRUE(recorder.m_texts.empty());
}

// ".cap" keeps only the time of day: saved as pcap, the date is the ".cap" file's modification date; every
// record comes back to ".cap" as it was.
TEST(CaptureFormatsDoc, CapThroughPcapBackToCapKeepsEveryRecord)
{
    QTemporaryDir dir;
    CPacterraDoc original;
    const char* const times[] = {"23:59:59,999999 ", "00:00:00,000 ", "12:34:56,789 ", "07:08:09,123456 "};
    for (int i = 0; i < 4; ++i) {
        const auto frame = patternFrame(60 + 20 * i, i);
        // The third was cut at a snapshot length; the fourth kept no bytes.
        original.AddPacket(i + 1, frame.data(), 60 + 20 * i + (i == 2 ? 500 : 0), times[i], i == 3 ? 0 : 60 + 20 * i);
    }
    const QString cap = dir.filePath("a.cap");
    ASSERT_TRUE(original.OnSaveDocument(cstr(cap)));
    // Its modification time: 2023-11-14 12:00 local time.
    std::tm noon{};
    noon.tm_year = 123;
    noon.tm_mon = 10;
    noon.tm_mday = 14;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    const std::time_t modified = std::mktime(&noon);
    const utimbuf stamp{modified, modified};
    ASSERT_EQ(utime(cap.toLocal8Bit().constData(), &stamp), 0);

    CPacterraDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(cstr(cap)));
    EXPECT_FALSE(Records(doc)[0]->GetTimeStamp()) << "a .cap record knows no date";
    const QString pcap = dir.filePath("b.pcap");
    ASSERT_TRUE(doc.OnSaveDocumentAs(cstr(pcap), ".pcap"));
    EXPECT_EQ(Magic(pcap), "d4c3b2a1") << "microseconds suffice";
    const std::vector<Frame> written = ReadWithLibrary(pcap);
    ASSERT_EQ(written.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(written[i].time, TimeFromText(CString(times[i]), modified));
        const std::time_t seconds = static_cast<std::time_t>(written[i].time.seconds);
        std::tm local{};
        localtime_r(&seconds, &local);
        EXPECT_EQ(local.tm_mday, 14);
        EXPECT_EQ(written[i].length, static_cast<std::uint32_t>(60 + 20 * i + (i == 2 ? 500 : 0)));
    }

    CPacterraDoc viaPcap;
    ASSERT_TRUE(viaPcap.OnOpenDocument(cstr(pcap)));
    const QString back = dir.filePath("c.cap");
    ASSERT_TRUE(viaPcap.OnSaveDocumentAs(cstr(back), ".cap"));
    EXPECT_EQ(viaPcap.GetFormat(), CCaptureFormat::Cap);
    EXPECT_EQ(readFile(back), readFile(cap)) << "the same records, byte for byte";
}

// Faults: a torn file keeps the frames before the fault and says how many; another link type is refused,
// or in a pcapng file of mixed interfaces ends the frames there; both name the link type.
TEST(CaptureFormatsDoc, FaultsAreReportedAndKeepWhatCameBefore)
{
    QTemporaryDir dir;
    const std::vector<Frame> frames = SampleFrames();
    const QString whole = dir.filePath("whole.pcap");
    ASSERT_TRUE(WriteFile(whole, CCaptureFormat::Pcap, frames, false));
    const QByteArray bytes = readFile(whole);

    const auto arp = FrameBuilder::Arp().build();
    const std::string mixed =
        CaptureBlocks().section().interface(1).enhanced(0, 1, arp).interface(113).enhanced(1, 2, arp).str();
    struct Case {
        const char* name;
        QByteArray bytes;
        bool opens;
        std::vector<std::vector<BYTE>> records;
        const char* message; // part of the one message shown
    };
    const Case cases[] = {
        {"torn in the middle of a record", bytes.left(bytes.size() - 50), true,
         {frames[0].bytes, frames[1].bytes, frames[2].bytes},
         "Only the first 3 frames could be read; the file stops there: the file ends inside a record's bytes"},
        {"mixed link types", QByteArray(mixed.data(), static_cast<qsizetype>(mixed.size())), true, {arp},
         "Only the first 1 frames could be read; the file stops there: link type LINUX_SLL is not Ethernet"},
        {"another link type", bytes.left(20) + QByteArray::fromHex("71000000") + bytes.mid(24), false, {},
         "link type LINUX_SLL is not Ethernet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("case");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        CMessageRecorder recorder;
        CPacterraDoc doc;
        doc.AddPacket(1, nullptr, 0, "x");
        EXPECT_EQ(doc.OnOpenDocument(cstr(path)), c.opens);
        EXPECT_FALSE(doc.IsModified());
        const auto records = Records(doc);
        ASSERT_EQ(records.size(), c.records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(BytesOf(*records[i]), c.records[i]);
        ASSERT_EQ(recorder.m_texts.size(), 1u);
        EXPECT_NE(recorder.m_texts[0].Find(c.message), -1) << recorder.m_texts[0].str();
        EXPECT_NE(recorder.m_texts[0].Find(path.toLocal8Bit().constData()), -1) << "names the file";
        if (!c.opens) {
            EXPECT_EQ(recorder.m_texts[0].Find(CDocument::kUnexpectedFormat), 0);
        }
    }
}

// A save that fails part way (a file-size limit standing in for a full disk) leaves the old file.
TEST(CaptureFormatsDoc, FailedSaveInAnyFormatLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.pcapng");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous contents");
    old.close();
    for (const char* type : {".pcap", ".pcapng"}) {
        SCOPED_TRACE(type);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CMessageRecorder recorder;
            CPacterraDoc doc;
            for (int i = 1; i <= 200; ++i)
                doc.AddPacket(i, patternFrame(1000, i).data(), 1000, "12:00:00,000 ");
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{64 * 1024, 64 * 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
            const bool saved = doc.OnSaveDocumentAs(cstr(path), type);
            const bool told = recorder.m_texts.size() == 1 && recorder.m_texts[0].Find(CDocument::kFailedToSave) == 0;
            _exit(!saved && told && doc.IsModified() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(readFile(path), "previous contents");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.pcapng"});
    }
}
