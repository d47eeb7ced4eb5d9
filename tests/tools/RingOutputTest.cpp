// The row of files of a long capture: where each frame goes, what is kept, the names, and a full disk.
#include "FileSizeLimit.h"
#include "tools/pacterra-dump/RingOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pcap/pcap.h>

#include <cstring>
#include <numeric>
#include <optional>

namespace {
constexpr int kFrames = 10;
constexpr std::time_t kStart = 1700000000;

// Frame `i`: 100 bytes that carry its number, half a second after the one before.
void WriteFrames(CRingOutput& ring, int from, int to)
{
    for (int i = from; i < to; ++i) {
        BYTE data[100] = {};
        std::memcpy(data, &i, sizeof i);
        pcap_pkthdr header{};
        header.ts.tv_sec = kStart + i / 2;
        header.ts.tv_usec = (i % 2) * 500000;
        header.caplen = header.len = sizeof data;
        ASSERT_TRUE(ring.WriteFrame(&header, data)) << ring.GetError();
    }
}

// The frame numbers a file holds, read by libpcap; nullopt when it cannot read the file whole.
std::optional<std::vector<int>> FramesIn(const std::string& path)
{
    char errbuf[PCAP_ERRBUF_SIZE];
    pcap_t* handle = pcap_open_offline(path.c_str(), errbuf);
    if (!handle)
        return std::nullopt;
    std::vector<int> numbers;
    pcap_pkthdr* header;
    const u_char* data;
    int result;
    while ((result = pcap_next_ex(handle, &header, &data)) == 1) {
        int number;
        std::memcpy(&number, data, sizeof number);
        numbers.push_back(number);
    }
    pcap_close(handle);
    if (result != PCAP_ERROR_BREAK)
        return std::nullopt;
    return numbers;
}

CRingLimits Limits(const std::vector<std::string>& values)
{
    CRingLimits limits;
    for (const std::string& value : values) {
        std::string error;
        EXPECT_TRUE(limits.Parse(value, error)) << error;
    }
    return limits;
}
}

TEST(RingOutput, EachFrameGoesToExactlyOneFileAndTheNewestAreKept)
{
    struct Case {
        std::vector<std::string> limits;
        CCaptureFormat format;
        std::vector<int> perFile; // frames in each file begun
        int kept;                 // newest files left
    };
    const Case cases[] = {
        {{"packets:3"}, CCaptureFormat::Pcap, {3, 3, 3, 1}, 4},
        // Whole seconds after the file's first frame: frames come two a second.
        {{"duration:2"}, CCaptureFormat::Pcapng, {4, 4, 2}, 3},
        // 24 + 8 x 116 bytes fit in 1000; pcapng: 60 + 7 x 132.
        {{"filesize:1"}, CCaptureFormat::Pcap, {8, 2}, 2},
        {{"filesize:1"}, CCaptureFormat::Pcapng, {7, 3}, 2},
        {{"packets:3", "files:2"}, CCaptureFormat::Pcapng, {3, 3, 3, 1}, 2},
        {{"packets:4", "duration:1", "files:1"}, CCaptureFormat::Pcap, {2, 2, 2, 2, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limits.front() + (c.limits.size() > 1 ? " " + c.limits[1] : std::string()));
        QTemporaryDir dir;
        const std::string out = dir.filePath(c.format == CCaptureFormat::Pcap ? "out.pcap" : "out.pcapng").toStdString();
        std::vector<std::string> written;
        {
            CRingOutput ring(out, c.format, Limits(c.limits), 65536);
            WriteFrames(ring, 0, kFrames);
            ASSERT_TRUE(ring.Close()) << ring.GetError();
            written = ring.GetWritten();
            ASSERT_EQ(written.size(), c.perFile.size());
            const std::vector<std::string> deleted(written.begin(), written.end() - c.kept);
            EXPECT_EQ(ring.GetDeleted(), deleted);
        }
        int first = 0;
        for (std::size_t i = 0; i < written.size(); ++i) {
            const int count = c.perFile[i];
            // Named by its number and its first frame's time.
            EXPECT_EQ(written[i], CRingOutput::FileName(out, c.format, static_cast<unsigned>(i + 1), kStart + first / 2));
            if (i + c.kept >= written.size()) {
                const auto frames = FramesIn(written[i]);
                ASSERT_TRUE(frames) << written[i];
                std::vector<int> expected(static_cast<std::size_t>(count));
                std::iota(expected.begin(), expected.end(), first);
                EXPECT_EQ(*frames, expected) << written[i];
            } else {
                EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(written[i])));
            }
            first += count;
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), c.kept) << "nothing else left";
    }
}

// Another program may take a file the moment the next one is begun, before anything else is written.
TEST(RingOutput, AFileIsWholeWhenTheNextBegins)
{
    QTemporaryDir dir;
    CRingOutput ring(dir.filePath("out.pcapng").toStdString(), CCaptureFormat::Pcapng, Limits({"packets:3"}), 65536);
    WriteFrames(ring, 0, 4);
    ASSERT_EQ(ring.GetWritten().size(), 2u);
    EXPECT_EQ(FramesIn(ring.GetWritten()[0]), (std::vector<int>{0, 1, 2}));
    // The new one has its header already; its frame waits for the flush.
    EXPECT_EQ(FramesIn(ring.GetWritten()[1]), std::vector<int>{});
    ASSERT_TRUE(ring.Flush());
    EXPECT_EQ(FramesIn(ring.GetWritten()[1]), std::vector<int>{3});
}

TEST(RingOutput, NamesFollowTheOutput)
{
    std::time_t when = kStart;
    std::tm local {};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    const std::string time(stamp);
    EXPECT_EQ(CRingOutput::FileName("/d/out.pcapng", CCaptureFormat::Pcapng, 7, when), "/d/out_00007_" + time + ".pcapng");
    EXPECT_EQ(CRingOutput::FileName("/d.x/out", CCaptureFormat::Pcap, 123456, when), "/d.x/out_123456_" + time + ".pcap");
    EXPECT_EQ(CRingOutput::FileName("/d/.hidden", CCaptureFormat::Pcap, 1, when), "/d/.hidden_00001_" + time + ".pcap");
}

TEST(RingOutput, BadLimitsAreRefused)
{
    for (const char* text : {"filesize:0", "filesize:", "filesize", "duration:-1", "duration:1.5", "packets:x",
                             "files:0", "size:10", "packets:99999999999999999999999"}) {
        SCOPED_TRACE(text);
        CRingLimits limits;
        std::string error;
        EXPECT_FALSE(limits.Parse(text, error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(Limits({"files:3"}).Check().empty());
    EXPECT_TRUE(Limits({"files:3", "duration:60"}).Check().empty());
}

// Under a file-size limit the write fails as on a full disk: the output ends with the reason and the file
// keeps whole records only; a file that could not even take its header is not left behind.
TEST(RingOutput, AFullDiskEndsTheOutputWithWholeFiles)
{
    struct Case {
        rlim_t limit;
        bool fileLeft;
    };
    for (const Case c : {Case{2000, true}, Case{10, false}}) {
        SCOPED_TRACE(c.limit);
        QTemporaryDir dir;
        const std::string out = dir.filePath("out.pcap").toStdString();
        const auto child = FileSizeLimit::InChild(c.limit, [&](int report) {
            CRingOutput ring(out, CCaptureFormat::Pcap, Limits({"filesize:100"}), 65536);
            for (int i = 0; i < 100; ++i) {
                BYTE data[100] = {};
                pcap_pkthdr header{};
                header.ts.tv_sec = kStart;
                header.caplen = header.len = sizeof data;
                if (!ring.WriteFrame(&header, data) || !ring.Flush())
                    break;
            }
            const bool closed = ring.Close();
            FileSizeLimit::Report(report, ring.GetError() + "\n" + (ring.GetWritten().empty() ? "" : ring.GetWritten()[0]));
            return closed ? 0 : 1;
        });
        EXPECT_EQ(child.status, 1);
        const auto newline = child.report.find('\n');
        ASSERT_NE(newline, std::string::npos);
        EXPECT_NE(child.report.find("File too large"), std::string::npos) << child.report;
        const std::string file = child.report.substr(newline + 1);
        const QStringList left = QDir(dir.path()).entryList(QDir::Files);
        if (!c.fileLeft) {
            EXPECT_TRUE(file.empty());
            EXPECT_TRUE(left.isEmpty()) << left.join(" ").toStdString();
            continue;
        }
        ASSERT_EQ(left.size(), 1);
        const auto frames = FramesIn(file);
        ASSERT_TRUE(frames);
        EXPECT_FALSE(frames->empty());
        EXPECT_EQ(QFileInfo(QString::fromStdString(file)).size(), 24 + 116 * static_cast<qint64>(frames->size()));
    }
}
