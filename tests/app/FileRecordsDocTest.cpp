// Documents whose records point into the pcap or pcapng file they were opened from: indexing in the
// background as the window does, Cancel part-way, a file cut, rewritten or deleted while open, and Save over
// the file that backs the records.
#include "CaptureBlocks.h"
#include "CaptureBytes.h"
#include "FileSizeLimit.h"
#include "FrameBuilder.h"
#include "MessageRecorder.h"
#include "TestFiles.h"
#include "app/PacketObj.h"
#include "formats/CaptureWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>


namespace {
struct Seen {
    int number;
    std::vector<BYTE> bytes;
    int length;
    CTimeStamp time;
    friend bool operator==(const Seen&, const Seen&) = default;
};

std::vector<Seen> Contents(const CPacterraDoc& doc)
{
    std::vector<Seen> seen;
    for (const CObject* object : *doc.GetPacketList()) {
        const auto* record = static_cast<const CPacketObj*>(object);
        const CByteView bytes = record->GetBytes();
        seen.push_back({record->GetId(), {bytes.begin(), bytes.end()}, record->GetLength(),
                        record->GetTimeStamp().value_or(CTimeStamp{})});
    }
    return seen;
}

// `count` frames of varying kinds and sizes, each telling its number in its bytes.
std::string PcapOf(int count, int size = 0)
{
    CaptureBlocks file;
    file.pcapHeader(0xa1b23c4d);
    for (int i = 0; i < count; ++i) {
        std::vector<BYTE> frame = i % 3 ? FrameBuilder::Tcp().withPorts(1025 + i % 500, 80).withPayload(size ? size : i % 200).build()
                                        : FrameBuilder::Arp().build();
        frame[frame.size() - 1] = static_cast<BYTE>(i);
        file.pcapRecord(1700000000 + static_cast<std::uint32_t>(i / 1000), static_cast<std::uint32_t>(i * 997 % 1000000000), frame);
    }
    return file.str();
}

// Two sections of differing byte order and interfaces, with enhanced and simple blocks.
std::string SectionsOf(int perSection)
{
    std::string bytes;
    for (int s = 0; s < 2; ++s) {
        CaptureBlocks section(s == 1);
        section.section().interface(1, 0, 9).interface(1);
        for (int i = 0; i < perSection; ++i) {
            std::vector<BYTE> frame = FrameBuilder::Udp().withPayload(i % 300).build();
            frame.back() = static_cast<BYTE>(i + s);
            if (i % 5 == 4)
                section.simple(frame);
            else
                section.enhanced(static_cast<std::uint32_t>(i % 2), 1'700'000'000'000'000'000ull + i * 1000003ull, frame);
        }
        bytes += section.str();
    }
    return bytes;
}

void WriteBytes(const QString& path, const std::string& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

// Lets the window's thread take what the indexing thread hands over until it is done.
bool WaitForIndex(CPacterraDoc& doc)
{
    QElapsedTimer clock;
    clock.start();
    while (doc.IsIndexing() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !doc.IsIndexing();
}

class CHintLog : public CDocumentObserver {
public:
    void OnUpdate(CDocumentObserver*, long hint, CObject*) override { hints.push_back(hint); }
    std::vector<long> hints;
};
}

TEST(FileRecordsDoc, IndexedInTheBackgroundGivesWhatIndexingAtOnceGives)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"many.pcap", PcapOf(30000)}, {"sections.pcapng", SectionsOf(9000)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        WriteBytes(path, c.bytes);
        CPacterraDoc atOnce;
        ASSERT_TRUE(atOnce.OnOpenDocument(cstr(path)));
        CPacterraDoc background;
        background.SetIndexInBackground(true);
        CHintLog log;
        background.AddView(&log);
        ASSERT_TRUE(background.OnOpenDocument(cstr(path)));
        EXPECT_GT(background.GetPacketList()->GetCount(), 0) << "the first frames are in when the open returns";
        ASSERT_TRUE(WaitForIndex(background));
        EXPECT_EQ(background.GetIndexResult().outcome, CCaptureScanner::Complete);
        EXPECT_EQ(Contents(background), Contents(atOnce));
        ASSERT_FALSE(log.hints.empty());
        EXPECT_EQ(log.hints.back(), CPacterraDoc::kHintIndexEnded);
        EXPECT_FALSE(background.IsModified());
        background.RemoveView(&log);
    }
}

TEST(FileRecordsDoc, CancelKeepsTheFramesIndexedBeforeIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("long.pcap");
    WriteBytes(path, PcapOf(100000));
    CPacterraDoc whole;
    ASSERT_TRUE(whole.OnOpenDocument(cstr(path)));
    const std::vector<Seen> all = Contents(whole);

    CPacterraDoc doc;
    doc.SetIndexInBackground(true);
    // The indexing thread waits for this thread after a few batches, so Cancel comes part-way.
    doc.SetIndexHandOverLimit(8192);
    ASSERT_TRUE(doc.OnOpenDocument(cstr(path)));
    doc.CancelIndexing();
    ASSERT_TRUE(WaitForIndex(doc));
    EXPECT_EQ(doc.GetIndexResult().outcome, CCaptureScanner::Cancelled);
    const std::vector<Seen> kept = Contents(doc);
    ASSERT_GT(kept.size(), 0u);
    ASSERT_LT(kept.size(), all.size());
    EXPECT_EQ(doc.GetIndexResult().frames, static_cast<int>(kept.size()));
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), all.begin()));
}

// Another program cuts or rewrites the file, or deletes it, while the document is open.
TEST(FileRecordsDoc, FramesThatCanNoLongerBeReadSayWhyAndTheOthersStillRead)
{
    QTemporaryDir dir;
    const std::string bytes = PcapOf(2000, 400);
    const struct {
        const char* name;
        void (*change)(const QString& path, std::size_t size);
        const char* why; // for the frames past the middle of the file; empty: they read as before
    } cases[] = {
        {"cut", [](const QString& path, std::size_t size) { ASSERT_EQ(truncate(cstr(path).GetString(), static_cast<off_t>(size / 2)), 0); },
         "can no longer be read: the file was cut short after it was opened"},
        {"rewritten", [](const QString& path, std::size_t size) {
             // Another capture of small frames written over the whole of it in place: the records lie elsewhere.
             const std::string other = PcapOf(static_cast<int>(size / 60), 1);
             const int fd = open(cstr(path).GetString(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(pwrite(fd, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
             close(fd);
         },
         "can no longer be read: the file was changed after it was opened"},
        {"deleted", [](const QString& path, std::size_t) { ASSERT_TRUE(QFile::remove(path)); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("changing.pcap");
        WriteBytes(path, bytes);
        CPacterraDoc reference;
        ASSERT_TRUE(reference.OnOpenDocument(cstr(path)));
        const std::vector<Seen> before = Contents(reference);
        // Nothing of it read yet, so nothing is in this thread's cache of its file.
        CPacterraDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(cstr(path)));
        c.change(path, bytes.size());
        const CObList& records = *doc.GetPacketList();
        const auto* last = static_cast<const CPacketObj*>(records.GetTail());
        CString error;
        const CByteView lastBytes = last->ReadBytes(&error);
        if (*c.why) {
            EXPECT_TRUE(lastBytes.empty());
            EXPECT_EQ(error.str(), "frame 2000 " + std::string(c.why));
        } else {
            EXPECT_TRUE(error.IsEmpty()) << error.str();
            EXPECT_EQ(Contents(doc), before);
        }
        // The first frame lies in what is left of the file, and is the same still where the file was cut.
        if (std::string(c.name) != "rewritten") {
            EXPECT_EQ(Contents(doc).front(), before.front());
        }
    }
}

TEST(FileRecordsDoc, SaveOverTheBackingFileWritesTheNewFileWholeBeforeReplacingIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("backing.pcap");
    const std::string bytes = PcapOf(20000);
    WriteBytes(path, bytes);
    CPacterraDoc reference;
    ASSERT_TRUE(reference.OnOpenDocument(cstr(path)));
    const std::vector<Seen> frames = Contents(reference);

    // Saved while the indexing still runs: every frame of the file goes into the new one.
    for (const char* type : {".pcapng", ".pcap"}) {
        SCOPED_TRACE(type);
        CMessageRecorder recorder;
        CPacterraDoc doc;
        doc.SetIndexInBackground(true);
        doc.SetIndexHandOverLimit(4096);
        ASSERT_TRUE(doc.OnOpenDocument(cstr(path)));
        ASSERT_TRUE(doc.OnSaveDocumentAs(cstr(path), type));
        EXPECT_TRUE(recorder.m_texts.empty());
        EXPECT_FALSE(doc.IsIndexing());
        EXPECT_EQ(Contents(doc), frames) << "the records read the file they were indexed from";
        CPacterraDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(cstr(path)));
        EXPECT_EQ(Contents(reopened), frames);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"backing.pcap"});
    }

    // A full disk (a file-size limit) or a frame that can no longer be read: the old file and the document
    // stay as they were.
    WriteBytes(path, bytes);
    const auto result = FileSizeLimit::InChild(bytes.size() / 2, [&](int report) {
        CMessageRecorder recorder;
        CPacterraDoc doc;
        if (!doc.OnOpenDocument(cstr(path)))
            return 2;
        const std::vector<Seen> before = Contents(doc);
        const bool saved = doc.OnSaveDocumentAs(cstr(path), ".pcapng");
        const std::string told = recorder.m_texts.empty() ? std::string() : recorder.m_texts[0].str();
        (void)!write(report, told.data(), told.size());
        return !saved && Contents(doc) == before ? 0 : 1;
    });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.report.find(CDocument::kFailedToSave), 0u) << result.report;
    EXPECT_EQ(readFile(path).toStdString(), bytes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"backing.pcap"});

    CMessageRecorder recorder;
    CPacterraDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(cstr(path)));
    ASSERT_EQ(truncate(cstr(path).GetString(), static_cast<off_t>(bytes.size() - 10)), 0);
    EXPECT_FALSE(doc.OnSaveDocumentAs(cstr(path), ".pcapng"));
    ASSERT_EQ(recorder.m_texts.size(), 1u);
    EXPECT_NE(recorder.m_texts[0].Find("frame 20000 can no longer be read"), -1) << recorder.m_texts[0].str();
    EXPECT_EQ(readFile(path).toStdString(), bytes.substr(0, bytes.size() - 10));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"backing.pcap"});
}

// Wire lengths the record cannot keep as they are (past 2^31 - 1; below the captured length, as in a broken file)
// still match their record's header on reading: the frames read, save, and open again the same.
TEST(FileRecordsDoc, WireLengthsOutsideTheRecordsRangeStillRead)
{
    QTemporaryDir dir;
    CaptureBlocks file;
    file.pcapHeader(0xa1b2c3d4);
    const std::vector<BYTE> frame = FrameBuilder::Arp().build();
    const int captured = static_cast<int>(frame.size());
    const std::pair<std::uint32_t, int> lengths[] = {
        {0x7FFFFFFFu, 0x7FFFFFFF}, {0x80000000u, 0x7FFFFFFF}, {0xFFFFFFFFu, 0x7FFFFFFF}, {1, captured}};
    for (const auto& [length, kept] : lengths)
        file.pcapRecord(1700000000, 0, frame, length);
    const QString path = dir.filePath("long.pcap");
    WriteBytes(path, file.str());
    CPacterraDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(cstr(path)));
    ASSERT_EQ(doc.GetPacketList()->GetCount(), 4);
    int i = 0;
    for (const CObject* object : *doc.GetPacketList()) {
        const auto* record = static_cast<const CPacketObj*>(object);
        CString error;
        const CByteView bytes = record->ReadBytes(&error);
        EXPECT_TRUE(error.IsEmpty()) << error.str();
        EXPECT_TRUE(std::ranges::equal(bytes, frame)) << record->GetId();
        EXPECT_EQ(record->GetLength(), lengths[i++].second) << record->GetId();
    }
    const QString copy = dir.filePath("copy.pcapng");
    ASSERT_TRUE(doc.OnSaveDocumentAs(cstr(copy), ".pcapng"));
    CPacterraDoc again;
    ASSERT_TRUE(again.OnOpenDocument(cstr(copy)));
    EXPECT_EQ(Contents(again), Contents(doc));
}
