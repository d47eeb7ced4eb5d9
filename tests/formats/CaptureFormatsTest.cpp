// pcap and pcapng: recognising them, the exact bytes our writers produce, reading them back with the library,
// the files of other writers (both byte orders, every packet block, several sections), and faults part-way.
#include "CaptureBlocks.h"
#include "FrameBuilder.h"
#include "formats/CaptureFormat.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace {
const CTimeStamp kT1{1700000000, 123456789};
const CTimeStamp kT2{1700000001, 5000};

std::vector<ReadFrame> SampleFrames()
{
    auto tcp = FrameBuilder::Tcp().withPorts(1025, 80).withPayload(20).build();
    auto arp = FrameBuilder::Arp().build();
    // The third is cut at a snapshot length: 40 bytes kept of 1514 on the wire.
    auto cut = FrameBuilder::Udp().withPayload(1472).build();
    cut.resize(40);
    return {{kT1, static_cast<std::uint32_t>(tcp.size()), tcp},
            {kT2, static_cast<std::uint32_t>(arp.size()), arp},
            {CTimeStamp{1700000002, 999999999}, 1514, cut}};
}

// The microsecond magic keeps whole microseconds only.
std::vector<ReadFrame> InMicroseconds(std::vector<ReadFrame> frames)
{
    for (ReadFrame& f : frames)
        f.time.nanoseconds -= f.time.nanoseconds % 1000;
    return frames;
}

std::string Write(CCaptureFormat format, const std::vector<ReadFrame>& frames, bool nanoseconds = false)
{
    CMemorySink sink;
    const auto writer = CCaptureWriter::Create(format, sink, nanoseconds);
    writer->WriteHeader();
    for (const ReadFrame& f : frames)
        writer->WriteFrame(f.time, f.bytes.data(), static_cast<std::uint32_t>(f.bytes.size()), f.length);
    EXPECT_TRUE(writer->Flush());
    return sink.m_bytes;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}
}

TEST(CaptureFormats, RecognisedByContentNeverByName)
{
    struct Case {
        std::string head;
        CCaptureFormat format;
    };
    const Case cases[] = {
        {std::string("\xd4\xc3\xb2\xa1", 4), CCaptureFormat::Pcap},  // microseconds, little-endian
        {std::string("\xa1\xb2\xc3\xd4", 4), CCaptureFormat::Pcap},  // microseconds, big-endian
        {std::string("\x4d\x3c\xb2\xa1", 4), CCaptureFormat::Pcap},  // nanoseconds, little-endian
        {std::string("\xa1\xb2\x3c\x4d", 4), CCaptureFormat::Pcap},  // nanoseconds, big-endian
        {std::string("\x0a\x0d\x0d\x0a", 4), CCaptureFormat::Pcapng},
        {std::string("\x01\x00\xff\xff", 4), CCaptureFormat::Cap},   // one record of our archive
        {std::string("\x00\x00", 2), CCaptureFormat::Cap},           // our empty archive
        {std::string("\xd4\xc3\xb2", 3), CCaptureFormat::Cap},       // too short to be anything else
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.head));
        EXPECT_EQ(DetectCaptureFormat(c.head.data(), c.head.size()), c.format);
    }

    EXPECT_EQ(CaptureFormatFromPath("/a.b/x.PCAPNG"), CCaptureFormat::Pcapng);
    EXPECT_EQ(CaptureFormatFromPath("x.pcap"), CCaptureFormat::Pcap);
    EXPECT_EQ(CaptureFormatFromPath("x.cap"), CCaptureFormat::Cap);
    EXPECT_EQ(CaptureFormatFromPath("dir.pcap/x"), std::nullopt);
    EXPECT_EQ(CaptureFormatFromPath(".pcap"), std::nullopt);
    EXPECT_EQ(CaptureFormatFromExtension("txt"), std::nullopt);
}

TEST(CaptureFormats, WritersProduceTheseExactBytes)
{
    const std::vector<ReadFrame> one{{CTimeStamp{0x01020304, 5006007}, 100, {0xaa, 0xbb, 0xcc}}};
    // pcap, microsecond magic: header, then seconds, microseconds, captured, wire length, bytes.
    EXPECT_EQ(Hex(Write(CCaptureFormat::Pcap, one)),
              "d4c3b2a1" "0200" "0400" "00000000" "00000000" "00000100" "01000000"
              "04030201" "8e130000" "03000000" "64000000" "aabbcc");
    // Nanosecond magic and fraction.
    EXPECT_EQ(Hex(Write(CCaptureFormat::Pcap, one, true)).substr(0, 8), "4d3cb2a1");
    EXPECT_EQ(Hex(Write(CCaptureFormat::Pcap, one, true)).substr(56, 8), "b7624c00");
    // pcapng: section header, an Ethernet interface with if_tsresol 9, one enhanced packet block padded to 4.
    EXPECT_EQ(Hex(Write(CCaptureFormat::Pcapng, one)),
              "0a0d0d0a" "1c000000" "4d3c2b1a" "0100" "0000" "ffffffff" "ffffffff" "1c000000"
              "01000000" "20000000" "0100" "0000" "00000100" "0900" "0100" "09000000" "00000000" "20000000"
              "06000000" "24000000" "00000000" "b3123c00" "b78a1553" "03000000" "64000000" "aabbcc00" "24000000");
}

TEST(CaptureFormats, WrittenFilesReadBackFrameForFrame)
{
    const std::vector<ReadFrame> frames = SampleFrames();
    struct Case {
        CCaptureFormat format;
        bool nanoseconds;
    };
    for (const Case c : {Case{CCaptureFormat::Pcap, false}, Case{CCaptureFormat::Pcap, true},
                         Case{CCaptureFormat::Pcapng, false}}) {
        SCOPED_TRACE(static_cast<int>(c.format) * 10 + c.nanoseconds);
        std::vector<ReadFrame> read;
        const auto result = ReadBytes(Write(c.format, frames, c.nanoseconds), &read);
        EXPECT_EQ(result.outcome, CCaptureFileReader::Complete) << result.reason.str();
        EXPECT_EQ(result.frames, 3);
        EXPECT_EQ(read, c.format == CCaptureFormat::Pcap && !c.nanoseconds ? InMicroseconds(frames) : frames);
    }
    // A file with a header and no frame is a capture of nothing.
    CMemorySink sink;
    const auto writer = CCaptureWriter::Create(CCaptureFormat::Pcapng, sink);
    writer->WriteHeader();
    ASSERT_TRUE(writer->Flush());
    const auto empty = ReadBytes(sink.m_bytes);
    EXPECT_EQ(empty.outcome, CCaptureFileReader::Complete);
    EXPECT_EQ(empty.frames, 0);
}

// Files of other writers: swapped byte order, both pcap resolutions, and pcapng with several sections and
// interfaces, a microsecond interface, simple and obsolete packet blocks. The library's reader and our index
// read the same frames.
TEST(CaptureFormats, ReadsEveryVariantOfBothFormats)
{
    const std::vector<std::uint8_t> a = FrameBuilder::Arp().build();
    const std::vector<std::uint8_t> b = FrameBuilder::Udp().withPayload(3).build();
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<ReadFrame> frames;
    };
    const auto len = [](const std::vector<std::uint8_t>& f) { return static_cast<std::uint32_t>(f.size()); };
    const Case cases[] = {
        {"pcap big-endian microseconds",
         CaptureBlocks(true).pcapHeader(0xa1b2c3d4).pcapRecord(10, 7, a).pcapRecord(11, 999999, b, 900).str(),
         {{{10, 7000}, len(a), a}, {{11, 999999000}, 900, b}}},
        {"pcap big-endian nanoseconds",
         CaptureBlocks(true).pcapHeader(0xa1b23c4d).pcapRecord(10, 7, a).str(), {{{10, 7}, len(a), a}}},
        {"pcap little-endian nanoseconds",
         CaptureBlocks().pcapHeader(0xa1b23c4d).pcapRecord(10, 123456789, a).str(), {{{10, 123456789}, len(a), a}}},
        {"pcap nanoseconds of a damaged record past a whole second carry into the seconds",
         CaptureBlocks().pcapHeader(0xa1b23c4d).pcapRecord(10, 4'100'000'007, a).str(), {{{14, 100'000'007}, len(a), a}}},
        {"pcapng big-endian, two sections, interfaces of both resolutions",
         CaptureBlocks(true)
             .section().interface(1).interface(1, 0, 9)
             .enhanced(0, 10000007, a).enhanced(1, 11000000005, b)
             .section().interface(1, 0, 9).enhanced(0, 12000000001, a)
             .str(),
         {{{10, 7000}, len(a), a}, {{11, 5}, len(b), b}, {{12, 1}, len(a), a}}},
        {"pcapng simple and obsolete packet blocks",
         CaptureBlocks().section().interface(1, 0, 9).simple(a).obsolete(0, 13000000002, b).str(),
         {{{0, 0}, len(a), a}, {{13, 2}, len(b), b}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ReadFrame> read;
        const auto result = ReadBytes(c.bytes, &read);
        EXPECT_EQ(result.outcome, CCaptureFileReader::Complete) << result.reason.str();
        EXPECT_EQ(read, c.frames);
        std::vector<ReadFrame> indexed;
        const auto index = IndexBytes(c.bytes, &indexed);
        EXPECT_EQ(index.outcome, CCaptureScanner::Complete) << index.reason.str();
        EXPECT_EQ(indexed, c.frames);
    }
}

// A file broken part-way keeps the frames before the fault and says why; a file of another link type, or not
// a capture at all, is refused.
TEST(CaptureFormats, FaultsKeepTheFramesBeforeThemAndRefusalsNameTheReason)
{
    const std::vector<std::uint8_t> a = FrameBuilder::Arp().build();
    const std::string pcap = Write(CCaptureFormat::Pcap, SampleFrames());
    const std::string ng = Write(CCaptureFormat::Pcapng, SampleFrames());
    std::string lyingBlock = ng;
    lyingBlock[ng.size() - 4] = 0x7f; // the last block's trailing length no longer matches its head

    struct Case {
        const char* name;
        std::string bytes;
        CCaptureFileReader::Outcome outcome;
        int frames;
        const char* reason; // the start of the reason given
    };
    const Case cases[] = {
        {"pcap torn in the last record's bytes", pcap.substr(0, pcap.size() - 10), CCaptureFileReader::Cut, 2,
         "truncated dump file"},
        {"pcap torn in the last record's header", pcap.substr(0, pcap.size() - 40 - 8), CCaptureFileReader::Cut, 2,
         "truncated dump file"},
        {"pcapng torn in the last block", ng.substr(0, ng.size() - 6), CCaptureFileReader::Cut, 2,
         "truncated pcapng dump file"},
        {"pcapng whose last block's length lies", lyingBlock, CCaptureFileReader::Cut, 2, "block total length"},
        {"pcapng with a second interface of another link type",
         CaptureBlocks().section().interface(1).enhanced(0, 1, a).interface(113).enhanced(0, 2, a).enhanced(1, 3, a).str(),
         CCaptureFileReader::Cut, 1, "link type LINUX_SLL is not Ethernet"},
        {"pcapng of another link type", CaptureBlocks().section().interface(113).enhanced(0, 1, a).str(),
         CCaptureFileReader::Refused, 0, "link type LINUX_SLL is not Ethernet"},
        {"pcap of another link type", CaptureBlocks().pcapHeader(0xa1b2c3d4, 105).pcapRecord(1, 1, a).str(),
         CCaptureFileReader::Refused, 0, "link type IEEE802_11 is not Ethernet"},
        {"pcap with a torn file header", pcap.substr(0, 20), CCaptureFileReader::Refused, 0, "truncated dump file"},
        {"not a capture", std::string("hello, this is text\n"), CCaptureFileReader::Refused, 0, "unknown file format"},
        {"empty", std::string(), CCaptureFileReader::Refused, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ReadFrame> read;
        const auto result = ReadBytes(c.bytes, &read);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.frames, c.frames);
        EXPECT_EQ(static_cast<int>(read.size()), c.frames);
        EXPECT_EQ(result.reason.str().rfind(c.reason, 0), 0u) << result.reason.str();
        EXPECT_FALSE(result.reason.IsEmpty());
        // The index keeps the same frames and says why in words of its own.
        std::vector<ReadFrame> indexed;
        const auto index = IndexBytes(c.bytes, &indexed);
        const CCaptureScanner::Outcome same[] = {CCaptureScanner::Complete, CCaptureScanner::Cut, CCaptureScanner::Refused};
        EXPECT_EQ(index.outcome, same[c.outcome]) << index.reason.str();
        EXPECT_EQ(indexed, read);
        EXPECT_FALSE(index.reason.IsEmpty());
    }
}

// A write that fails part way (a full disk) leaves whole records only, and nothing is written after it.
TEST(CaptureFormats, AFailedWriteLeavesWholeRecordsOnly)
{
    const std::vector<ReadFrame> frames = SampleFrames();
    for (const CCaptureFormat format : {CCaptureFormat::Pcap, CCaptureFormat::Pcapng}) {
        const std::string full = Write(format, frames);
        for (std::size_t limit = 0; limit < full.size(); limit += 7) {
            SCOPED_TRACE(std::to_string(static_cast<int>(format)) + " limit " + std::to_string(limit));
            CMemorySink sink(limit);
            const auto writer = CCaptureWriter::Create(format, sink);
            for (const ReadFrame& f : frames)
                writer->WriteFrame(f.time, f.bytes.data(), static_cast<std::uint32_t>(f.bytes.size()), f.length);
            EXPECT_FALSE(writer->Flush());
            EXPECT_EQ(writer->GetError(), "File too large");
            EXPECT_EQ(sink.m_bytes.size(), writer->GetWritten());
            EXPECT_EQ(full.compare(0, sink.m_bytes.size(), sink.m_bytes), 0) << "a prefix of the whole file";
            std::vector<ReadFrame> read;
            if (!sink.m_bytes.empty()) {
                const auto result = ReadBytes(sink.m_bytes, &read);
                EXPECT_EQ(result.outcome, CCaptureFileReader::Complete) << result.reason.str();
                const std::vector<ReadFrame> before(frames.begin(), frames.begin() + result.frames);
                EXPECT_EQ(read, format == CCaptureFormat::Pcap ? InMicroseconds(before) : before);
            }
            // Failed for good: a later frame is not written.
            writer->WriteFrame(kT1, frames[0].bytes.data(), 4, 4);
            EXPECT_FALSE(writer->Flush());
            EXPECT_EQ(sink.m_bytes.size(), writer->GetWritten());
        }
    }
}

// While the index is open, another program cuts the file short, writes over a record or deletes the file:
// the frames still there read as before, the others say why they cannot be read.
TEST(IndexedCaptureFile, FramesChangedUnderneathSayWhyAndOthersStillRead)
{
    const std::vector<ReadFrame> frames = SampleFrames();
    for (const CCaptureFormat format : {CCaptureFormat::Pcap, CCaptureFormat::Pcapng}) {
        const std::string bytes = Write(format, frames, true);
        const TempCaptureFile temp(bytes);
        CCaptureScanner::CResult result;
        const auto file = CIndexedCaptureFile::Open(temp.path(), result);
        ASSERT_TRUE(file);
        ASSERT_EQ(file->GetFrameCount(), 3);
        CIndexedCaptureFile::CReader reader(*file);
        CString error;
        ASSERT_EQ(reader.Read(2, error).size(), 40u); // now in the reader's cache

        // Another program writes over the second frame's lengths, then cuts the last frame off. (A wire length
        // below the captured one reads as the captured one, so the new length is a larger one.)
        const int fd = open(temp.path().c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const std::uint32_t other = 7000;
        ASSERT_EQ(pwrite(fd, &other, 4, static_cast<off_t>(file->GetEntry(1).offset - 4)), 4);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(file->GetEntry(2).offset + 10)), 0);
        close(fd);
        unlink(temp.path().c_str());

        // A reader that starts afresh sees the file as it is now.
        CIndexedCaptureFile::CReader fresh(*file);
        const CByteView first = fresh.Read(0, error);
        EXPECT_TRUE(error.IsEmpty()) << error.str();
        EXPECT_TRUE(std::ranges::equal(first, frames[0].bytes));
        EXPECT_TRUE(fresh.Read(1, error).empty());
        EXPECT_EQ(error, "frame 2 can no longer be read: the file was changed after it was opened");
        error.Empty();
        EXPECT_TRUE(fresh.Read(2, error).empty());
        EXPECT_EQ(error, "frame 3 can no longer be read: the file was cut short after it was opened");
    }
}

// A file past 4 GB (sparse: two skipped blocks of almost 4 GB of nothing each) with a second section after it.
TEST(IndexedCaptureFile, FramesPastFourGigabytesAndInALaterSection)
{
    const std::vector<std::uint8_t> a = FrameBuilder::Arp().build();
    const std::vector<std::uint8_t> b = FrameBuilder::Udp().withPayload(9).build();
    const std::string head = CaptureBlocks().section().interface(1).enhanced(0, 1000001, a).str();
    const std::string tail = CaptureBlocks(true).section().interface(1, 0, 9).enhanced(0, 5000000007, b).str();
    constexpr std::uint32_t kSkipped = 0xFFFFFF00; // a block of a type nobody reads
    const TempCaptureFile temp(head);
    const int fd = open(temp.path().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::uint32_t block[2] = {0x40000BAD, kSkipped};
    bool written = true;
    std::uint64_t tailAt = head.size();
    for (int i = 0; i < 2; ++i) {
        written = written && pwrite(fd, block, 8, static_cast<off_t>(tailAt)) == 8
                  && pwrite(fd, &kSkipped, 4, static_cast<off_t>(tailAt + kSkipped - 4)) == 4;
        tailAt += kSkipped;
    }
    written = written && pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(tailAt)) == static_cast<ssize_t>(tail.size());
    close(fd);
    if (!written)
        GTEST_SKIP() << "this file system holds no sparse file of 4 GB";

    CCaptureScanner::CResult result;
    const auto file = CIndexedCaptureFile::Open(temp.path(), result);
    ASSERT_TRUE(file) << result.reason.str();
    EXPECT_EQ(result.outcome, CCaptureScanner::Complete) << result.reason.str();
    ASSERT_EQ(file->GetFrameCount(), 2);
    EXPECT_GT(file->GetEntry(1).offset, std::uint64_t{1} << 32);
    EXPECT_EQ(file->GetEntry(1).interface, 1);
    EXPECT_EQ(file->GetEntry(1).GetTime(), (CTimeStamp{5, 7}));
    CIndexedCaptureFile::CReader reader(*file);
    CString error;
    EXPECT_TRUE(std::ranges::equal(reader.Read(1, error), b)) << error.str();
    EXPECT_TRUE(std::ranges::equal(reader.Read(0, error), a)) << error.str();
}

// Only regular files are indexed: a FIFO would block the open, a directory holds no capture.
TEST(IndexedCaptureFile, RefusesWhatIsNotARegularFile)
{
    char dir[] = "/tmp/pacterra-fifo-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string fifo = std::string(dir) + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string(dir), std::string(dir) + "/missing"}) {
        CCaptureScanner::CResult result;
        EXPECT_FALSE(CIndexedCaptureFile::Open(path, result)) << path;
        EXPECT_EQ(result.outcome, CCaptureScanner::Refused) << path;
        EXPECT_FALSE(result.reason.IsEmpty()) << path;
    }
    unlink(fifo.c_str());
    rmdir(dir);
}
