/*
 * Puts the packet document through real files in temporary folders: packets are added, the
 * document is saved, reopened and searched by number, and the outcome is compared byte for byte
 * with what went in. What the document tells the user on a failed save or open is collected by a
 * CMessageRecorder, which has to exist before the failing call. Saves are made to fail by a
 * Serialize that throws, by a folder that does not exist and by a file size limit in a child
 * process; the old contents and the modified flag must survive.
 */
#include "CaptureBytes.h"
#include "FileSizeLimit.h"
#include "MessageRecorder.h"
#include "TestFiles.h"
#include "app/PacketObj.h"
#include "framework/Archive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {
// True only if the file opened and took all the bytes. The file is closed when the function
// returns, so a caller can read it back at once.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A document whose store fails after writing part of its contents, as a full disk would.
class CFailingDoc : public CPacterraDoc {
public:
    void Serialize(CArchive& ar) override
    {
        CPacterraDoc::Serialize(ar);
        // Pushes the buffered bytes out to the file before the throw. Without it a small document
        // could still sit in the archive's buffer, and the failure would come before anything was
        // written.
        ar.Flush();
        throw CArchiveException(CArchiveException::writeFailed, "disk full");
    }
};
}

TEST(CPacterraDocTest, FindPacketLooksUpByNumberFromTheHead)
{
    CPacterraDoc doc;
    const BYTE first[] = {1, 2, 3};
    const BYTE second[] = {9};
    EXPECT_FALSE(doc.IsModified());
    doc.AddPacket(5, first, 3, kTime13);
    EXPECT_TRUE(doc.IsModified());
    // The same number again with other bytes: a lookup that let the later packet win would return
    // {9} below instead of {1, 2, 3}.
    doc.AddPacket(5, second, 1, kTime13);

    const CPacketObj* found = doc.FindPacket(5);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::vector<BYTE>(found->GetBytes().begin(), found->GetBytes().end()), std::vector<BYTE>({1, 2, 3}));

    for (int number : {0, -1, 6, 1000})
        EXPECT_EQ(doc.FindPacket(number), nullptr) << number;
}

// The index answers as the walk from the head does, after appending, after loading and after removal, for
// numbers in capture order and for numbers repeated, out of order, zero, negative and at the limits.
TEST(CPacterraDocTest, LookupByNumberFindsTheFirstRecordFromTheHead)
{
    // The first sequence counts up without a gap, the second does so until 3 is repeated, the
    // third starts out of order and the last starts below zero.
    const std::vector<std::vector<int>> sequences = {
        {1, 2, 3, 4},
        {1, 2, 3, 3, 4, 2, 6, 5},
        {5, 1, 2, 3, 4, 5, 5, -1, 0, 2147483647, 1, -1, 7, 6, 7, 9},
        {-1, 0, 2147483647, 1, 1},
    };
    QTemporaryDir dir;
    for (const auto& numbers : sequences) {
        CPacterraDoc doc;
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            // The frame is made from the position, not the number, so the bytes can tell apart
            // records that share a number.
            const auto frame = patternFrame(12, static_cast<int>(i));
            ASSERT_TRUE(doc.AddPacket(numbers[i], frame.data(), 12, kTime13));
        }
        const QString path = dir.filePath("numbers.cap");
        ASSERT_TRUE(doc.OnSaveDocument(cstr(path)));
        CPacterraDoc loaded;
        ASSERT_TRUE(loaded.OnOpenDocument(cstr(path)));

        std::vector<int> asked(numbers);
        // None of these occurs in any sequence, so each round also asks for missing numbers, some
        // right beside present ones: -2 next to -1, 8 between 7 and 9.
        asked.insert(asked.end(), {-2, 8, 10, 2147483646, INT_MIN});
        for (const CPacterraDoc* d : {&doc, &loaded}) {
            for (int number : asked) {
                // The plain search gives the expected answer. In the third sequence 7 stands at
                // positions 12 and 14, so the record at 12 must be found.
                const auto first = std::find(numbers.begin(), numbers.end(), number);
                const CPacketObj* found = d->FindPacket(number);
                if (first == numbers.end()) {
                    EXPECT_EQ(found, nullptr) << number;
                    continue;
                }
                const int position = static_cast<int>(first - numbers.begin());
                EXPECT_EQ(found, d->GetPacketList()->GetAtIndex(position)) << number;
                // Ends the test here on a null result, since the next check dereferences it.
                ASSERT_NE(found, nullptr) << number;
                EXPECT_EQ(std::vector<BYTE>(found->GetBytes().begin(), found->GetBytes().end()),
                          patternFrame(12, position)) << number;
            }
        }
        loaded.SetModifiedFlag(false);
        // Emptying the document has to empty the index too; an entry left over would show up below
        // as a non-null answer.
        ASSERT_TRUE(loaded.OnNewDocument());
        for (int number : numbers)
            EXPECT_EQ(loaded.FindPacket(number), nullptr) << number;
    }
}

TEST(CPacterraDocTest, NewDocumentAfterACaptureIsEmptyCleanAndUntitled)
{
    CPacterraDoc doc;
    doc.SetPathName("/tmp/old.cap");
    EXPECT_EQ(doc.GetTitle(), "old.cap");
    // The frame is a temporary that dies with this statement, so the pointer is good only during
    // the call.
    doc.AddPacket(1, patternFrame(60).data(), 60, kTime13);
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.GetPacketList()->GetCount(), 0);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetTitle(), "Untitled");
    EXPECT_TRUE(doc.GetPathName().IsEmpty());
}

TEST(CPacterraDocTest, SaveAndOpenThroughFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("capture.cap");
    CPacterraDoc doc;
    doc.AddPacket(1, patternFrame(60).data(), 60, kTime13);
    doc.AddPacket(2, patternFrame(1514).data(), 1514, kTime13);
    ASSERT_TRUE(doc.OnSaveDocument(cstr(path)));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(readFile(path), storeDocument(doc));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"capture.cap"}); // no temporary left

    CPacterraDoc back;
    ASSERT_TRUE(back.OnOpenDocument(cstr(path)));
    EXPECT_EQ(back.GetPacketList()->GetCount(), 2);
    // Saving what was loaded must give the same bytes, which also covers stored fields that no
    // check here names.
    ASSERT_TRUE(back.OnSaveDocument(cstr(dir.filePath("again.cap"))));
    EXPECT_EQ(readFile(dir.filePath("again.cap")), readFile(path));
}

TEST(CPacterraDocTest, EmptyDocumentSavesTwoBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.cap");
    CPacterraDoc doc;
    ASSERT_TRUE(doc.OnSaveDocument(cstr(path)));
    EXPECT_EQ(readFile(path), QByteArray::fromHex("0000"));
    CPacterraDoc back;
    // Gives the document a packet beforehand, so that the count of 0 proves that opening replaced
    // the contents instead of adding to them.
    back.AddPacket(1, nullptr, 0, kTime13);
    ASSERT_TRUE(back.OnOpenDocument(cstr(path)));
    EXPECT_EQ(back.GetPacketList()->GetCount(), 0);
}

TEST(CPacterraDocTest, FailedSaveLeavesTheOldFileAndTheModifiedFlag)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.cap");
    const QByteArray old = "previous contents";
    ASSERT_TRUE(writeFile(path, old));

    CMessageRecorder recorder;
    CFailingDoc doc;
    doc.AddPacket(1, patternFrame(60).data(), 60, kTime13);
    EXPECT_FALSE(doc.OnSaveDocument(cstr(path)));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.cap"});
    ASSERT_EQ(recorder.m_texts.size(), 1u);
    // Position 0 means that the message starts with this text; what follows it is left open.
    EXPECT_EQ(recorder.m_texts[0].Find(CDocument::kFailedToSave), 0);

    // The folder does not exist, so no file can be created there. This failure must give a message
    // of its own, the second, and leave the flag set as well.
    EXPECT_FALSE(doc.OnSaveDocument(cstr(dir.filePath("missing/dir/x.cap"))));
    EXPECT_EQ(recorder.m_texts.size(), 2u);
    EXPECT_TRUE(doc.IsModified());
}

TEST(CPacterraDocTest, SaveOnAFullDiskKeepsTheOldFileAndSaysWhy)
{
    // A small document is written in one last chunk when the archive is flushed; a large one in several,
    // the failure coming in the middle.
    struct Case { int frames; int length; qint64 room; } cases[] = {
        {60, 100, -16},         // all but the last 16 bytes of the file fit
        {4000, 1514, 1 << 20},  // about 6 MB, of which 1 MB fits
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("kept.cap");
        const QByteArray old = "previous contents";
        ASSERT_TRUE(writeFile(path, old));
        CPacterraDoc doc;
        for (int i = 1; i <= c.frames; ++i)
            doc.AddPacket(i, patternFrame(c.length, i).data(), c.length, kTime13);
        const qint64 size = storeDocument(doc).size();
        // A negative room counts back from the full size, a positive one is the limit itself: -16
        // gives size - 16, and 1 << 20 gives 1048576 bytes whatever the size.
        const auto limit = static_cast<rlim_t>(c.room < 0 ? size + c.room : c.room);
        // A limit at or above the size would let the save succeed and the case would test nothing.
        ASSERT_LT(static_cast<qint64>(limit), size);

        // The limit holds for a whole process, so the save runs in a child and the parent can
        // still write freely afterwards. The recorder lives in the child, which is why its texts
        // have to come back through the report.
        const FileSizeLimit::ChildResult child = FileSizeLimit::InChild(limit, [&](int report) {
            CMessageRecorder recorder;
            const bool saved = doc.OnSaveDocument(cstr(path));
            for (const CString& text : recorder.m_texts)
                FileSizeLimit::Report(report, text.str() + "\n");
            // Status 0 needs both: the save failed and the document still counts as modified.
            return saved ? 1 : doc.IsModified() ? 0 : 2;
        });
        EXPECT_EQ(child.status, 0) << "1: reported as saved, 2: the modified flag was cleared; " << c.frames;
        EXPECT_EQ(child.report.find(CDocument::kFailedToSave), 0u) << child.report;
        EXPECT_NE(child.report.find("File too large"), std::string::npos) << child.report;
        EXPECT_EQ(readFile(path), old) << c.frames;
        // Hidden files are listed too, so a leftover temporary whose name starts with a dot would
        // be noticed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.cap"}) << c.frames;

        // The same save without the limit writes the whole file.
        ASSERT_TRUE(doc.OnSaveDocument(cstr(path)));
        EXPECT_EQ(readFile(path).size(), size);
    }
}

TEST(CPacterraDocTest, OpeningAMissingFileKeepsTheContents)
{
    CMessageRecorder recorder;
    CPacterraDoc doc;
    doc.AddPacket(1, nullptr, 0, kTime13);
    EXPECT_FALSE(doc.OnOpenDocument("/nonexistent/file.cap"));
    ASSERT_EQ(recorder.m_texts.size(), 1u);
    EXPECT_EQ(recorder.m_texts[0].Find(CDocument::kFailedToOpen), 0);
    // The packet is still there, so a failed open must not empty the document first.
    EXPECT_EQ(doc.GetPacketList()->GetCount(), 1);
}
