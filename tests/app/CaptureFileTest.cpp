// The ".cap" layout byte for byte, and every way a file can be refused.
#include "CaptureBytes.h"
#include "MessageRecorder.h"
#include "app/PacketObj.h"

#include <gtest/gtest.h>

namespace {
const QByteArray kClassHeader = QByteArray::fromHex("FFFF00000A00") + "CPacketObj";

void addFrames(CPacterraDoc& doc, int count, int length)
{
    const auto frame = patternFrame(length);
    for (int i = 1; i <= count; ++i)
        doc.AddPacket(i, frame.data(), length, kTime13);
}

// A one-record file with a 60-byte frame, as the writer produces it.
QByteArray oneRecordFile()
{
    CPacterraDoc doc;
    addFrames(doc, 1, 60);
    return storeDocument(doc);
}

int packetCount(const CPacterraDoc& doc)
{
    return doc.GetPacketList()->GetCount();
}
}

TEST(CaptureFileTest, EmptyDocumentIsTwoZeroBytes)
{
    CPacterraDoc doc;
    const QByteArray bytes = storeDocument(doc);
    EXPECT_EQ(bytes, QByteArray::fromHex("0000"));
    CPacterraDoc back;
    EXPECT_TRUE(loadDocument(back, bytes));
    EXPECT_EQ(packetCount(back), 0);
}

TEST(CaptureFileTest, OneRecordFileIs162Bytes)
{
    const QByteArray bytes = oneRecordFile();
    ASSERT_EQ(bytes.size(), 162);
    EXPECT_EQ(bytes.left(2), QByteArray::fromHex("0100"));
    EXPECT_EQ(bytes.mid(2, 16), kClassHeader);
    EXPECT_EQ(bytes.mid(18, 9), QByteArray::fromHex("3C00000001000000" "0D"));
}

TEST(CaptureFileTest, LaterRecordsReferToTheFirstClassDescription)
{
    CPacterraDoc doc;
    addFrames(doc, 3, 60);
    const QByteArray bytes = storeDocument(doc);
    ASSERT_EQ(bytes.size(), 2 + 16 + 144 + 2 * (2 + 144));
    EXPECT_EQ(bytes.mid(162, 2), QByteArray::fromHex("0180"));
    EXPECT_EQ(bytes.mid(162 + 146, 2), QByteArray::fromHex("0180"));
}

TEST(CaptureFileTest, RecordCountsAroundTheEscapeValue)
{
    for (const auto& [count, prefix] : {std::pair{65534, "FEFF"}, std::pair{65535, "FFFFFFFF0000"}}) {
        CPacterraDoc doc;
        addFrames(doc, count, 0);
        const QByteArray bytes = storeDocument(doc);
        EXPECT_EQ(bytes.left(static_cast<int>(strlen(prefix)) / 2), QByteArray::fromHex(prefix)) << count;
        CPacterraDoc back;
        ASSERT_TRUE(loadDocument(back, bytes));
        EXPECT_EQ(packetCount(back), count);
    }
}

TEST(CaptureFileTest, LoadedFileStoresTheSameBytes)
{
    CPacterraDoc doc;
    const auto big = patternFrame(70000, 3);
    addFrames(doc, 5, 1514);
    doc.AddPacket(6, big.data(), 70000, "01:02:03,123456 ");
    doc.AddPacket(7, nullptr, 0, kTime13);
    const QByteArray bytes = storeDocument(doc);

    CPacterraDoc back;
    ASSERT_TRUE(loadDocument(back, bytes));
    EXPECT_FALSE(back.IsModified());
    EXPECT_EQ(storeDocument(back), bytes);
    const auto* sixth = static_cast<const CPacketObj*>(back.GetPacketList()->GetAtIndex(5));
    EXPECT_EQ(sixth->GetId(), 6);
    EXPECT_EQ(sixth->GetLength(), 70000);
    EXPECT_EQ(sixth->GetTime(), "01:02:03,123456 ");
    EXPECT_EQ(sixth->GetBytes().size(), 70000u);
}

TEST(CaptureFileTest, ExtraBytesAfterTheLastRecordAreIgnored)
{
    CPacterraDoc doc;
    EXPECT_TRUE(loadDocument(doc, oneRecordFile() + "trailing garbage"));
    EXPECT_EQ(packetCount(doc), 1);
}

TEST(CaptureFileTest, MalformedFilesAreRefusedAndLeaveAnEmptyDocument)
{
    const QByteArray good = oneRecordFile();
    const QByteArray body = good.mid(18);
    QByteArray twoRecords = good;
    twoRecords[0] = 2;
    struct Case { const char* what; QByteArray bytes; } cases[] = {
        {"schema 1", QByteArray::fromHex("0100FFFF01000A00") + "CPacketObj" + body},
        {"class reference first", QByteArray::fromHex("01000180") + body},
        {"undescribed class index", twoRecords + QByteArray::fromHex("0280") + body},
        {"absent object", QByteArray::fromHex("01000000")},
        {"object reference", twoRecords + QByteArray::fromHex("0200") + body},
        {"long object reference", twoRecords + QByteArray::fromHex("FF7F02000000") + body},
        {"long reference to an undescribed class", twoRecords + QByteArray::fromHex("FF7F02000080") + body},
        {"record count past the end", good.left(2 + 16 + 144 - 1)},
        {"second record missing", twoRecords},
        {"element count past the end", good.left(18 + 22) + QByteArray::fromHex("FFFFFFFFFF7F")},
        {"name length past the end", QByteArray::fromHex("0100FFFF0000FF7F") + "CPacketObj"},
        {"other class", QByteArray::fromHex("0100FFFF00000700") + "CObject" + body},
    };
    for (int i = 0; i < 10; ++i) {
        QByteArray renamed = good;
        renamed[8 + i] = static_cast<char>(renamed[8 + i] ^ 0x20);
        CMessageRecorder recorder;
        CPacterraDoc doc;
        addFrames(doc, 2, 60);
        EXPECT_FALSE(loadDocument(doc, renamed)) << "class name character " << i;
        EXPECT_EQ(packetCount(doc), 0);
    }
    for (const auto& c : cases) {
        CMessageRecorder recorder;
        CPacterraDoc doc;
        addFrames(doc, 2, 60);
        EXPECT_FALSE(loadDocument(doc, c.bytes)) << c.what;
        EXPECT_EQ(packetCount(doc), 0) << c.what;
        EXPECT_FALSE(doc.IsModified()) << c.what;
        ASSERT_EQ(recorder.m_texts.size(), 1u) << c.what;
        EXPECT_EQ(recorder.m_texts[0].Find(CDocument::kUnexpectedFormat), 0) << c.what;
    }
}

TEST(CaptureFileTest, LongFormClassReferenceIsAccepted)
{
    const QByteArray good = oneRecordFile();
    QByteArray bytes = good;
    bytes[0] = 2;
    bytes += QByteArray::fromHex("FF7F01000080") + good.mid(18);
    CPacterraDoc doc;
    ASSERT_TRUE(loadDocument(doc, bytes));
    EXPECT_EQ(packetCount(doc), 2);
}

TEST(CaptureFileTest, EveryCutOfAValidFileIsRefusedCleanly)
{
    CPacterraDoc source;
    addFrames(source, 3, 64);
    const QByteArray bytes = storeDocument(source);
    CMessageRecorder recorder;
    for (int length = 0; length < bytes.size(); ++length) {
        CPacterraDoc doc;
        EXPECT_FALSE(loadDocument(doc, bytes.left(length))) << length;
        EXPECT_EQ(packetCount(doc), 0) << length;
    }
    EXPECT_EQ(recorder.m_texts.size(), static_cast<std::size_t>(bytes.size()));
}
