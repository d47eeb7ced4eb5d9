/*
 * Pins down how a packet record keeps its frame, number, lengths and time, and which bytes it
 * stores to an archive. Each test fills a record through SetPacket or Create, then reads it back
 * through its getters or serializes it with storeObject. The archive tests fix the layout byte for
 * byte, so a change there breaks the stored format.
 */
#include "app/PacketObj.h"

#include "CaptureBytes.h"
#include "formats/TimeText.h"
#include "framework/Archive.h"
#include "framework/Arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

TEST(CPacketObjTest, SixtyByteRecordIs144Bytes)
{
    const auto frame = patternFrame(60);
    CPacketObj packet;
    packet.SetPacket(7, frame.data(), 60, kTime13);
    const QByteArray bytes = storeObject(packet);

    // Little-endian length 60, number 7, text count 13, the text, then the frame's count. Each
    // frame byte takes two bytes, its high one zero: 4 + 4 + 1 + 13 + 2 + 120 = 144.
    QByteArray expected = QByteArray::fromHex("3C000000" "07000000" "0D") + kTime13 + QByteArray::fromHex("3C00");
    for (BYTE b : frame) {
        expected.append(static_cast<char>(b));
        expected.append('\0');
    }
    EXPECT_EQ(bytes.size(), 144);
    EXPECT_EQ(bytes, expected);
}

TEST(CPacketObjTest, SeventyThousandByteFrameUsesTheLongCount)
{
    const auto frame = patternFrame(70000);
    CPacketObj packet;
    packet.SetPacket(1, frame.data(), 70000, kTime13);
    const QByteArray bytes = storeObject(packet);
    // A count too big for 16 bits is written as the marker FFFF and then 32 bits: 70000 is
    // 0x00011170, stored as 70 11 01 00.
    EXPECT_EQ(bytes.mid(4 + 4 + 1 + 13, 6), QByteArray::fromHex("FFFF70110100"));
    EXPECT_EQ(bytes.size(), 4 + 4 + 1 + 13 + 6 + 140000);
}

TEST(CPacketObjTest, EmptyFrameEndsWithAZeroCount)
{
    CPacketObj packet;
    packet.SetPacket(3, nullptr, 0, kTime13);
    EXPECT_TRUE(packet.GetBytes().empty());
    EXPECT_EQ(storeObject(packet).right(2), QByteArray::fromHex("0000"));
}

TEST(CPacketObjTest, KeepsOnlyTheCapturedBytesOfACutFrame)
{
    const auto frame = patternFrame(100);
    CPacketObj packet;
    packet.SetPacket(2, frame.data(), 70000, kTime13, 100);
    EXPECT_EQ(packet.GetLength(), 70000);
    ASSERT_EQ(packet.GetBytes().size(), 100u);
    EXPECT_EQ(packet.GetBytes()[99], 99);
}

// The time text comes back as given whether the record keeps it or derives it from the full time.
TEST(CPacketObjTest, TimeTextAndStampComeBackAsGiven)
{
    struct Case {
        CString text;
        std::optional<CTimeStamp> stamp;
        std::optional<CTimeStamp> expectedStamp;
    };
    const CTimeStamp stamp{1700000000, 123456789};
    // The first text matches its stamp cut to microseconds, the second does not, and the third has
    // no stamp. In the last, excess nanoseconds carry into the seconds: 4294967295 is 4 s and
    // 294967295 ns, so 5 becomes 9.
    const Case cases[] = {
        {FormatTimeText(stamp.seconds, 123456), stamp, stamp},
        {"12:00:00,5 ", stamp, stamp},
        {kTime13, std::nullopt, std::nullopt},
        {"", CTimeStamp{5, 0xFFFFFFFF}, CTimeStamp{9, 294967295}},
    };
    const BYTE frame[] = {0xAA, 0xBB};
    for (const Case& c : cases) {
        // On the heap, in an arena, and placed in the arena with its bytes behind it.
        CArena arena;
        // Declared after the arena, so the records are destroyed before the memory they use.
        std::vector<std::unique_ptr<CPacketObj>> packets;
        for (std::pmr::memory_resource* memory : {static_cast<std::pmr::memory_resource*>(nullptr),
                                                   static_cast<std::pmr::memory_resource*>(&arena)}) {
            packets.push_back(std::make_unique<CPacketObj>());
            packets.back()->SetPacket(4, frame, 2, c.text, -1, c.stamp, memory);
        }
        packets.emplace_back(CPacketObj::Create(&arena, 4, frame, 2, c.text, -1, c.stamp));
        for (const auto& packet : packets) {
            EXPECT_EQ(packet->GetTime(), c.text) << c.text.str();
            EXPECT_EQ(packet->GetTimeStamp(), c.expectedStamp) << c.text.str();
            EXPECT_TRUE(std::ranges::equal(packet->GetBytes(), frame));
            // The archive has the text, whichever way it is kept.
            EXPECT_EQ(storeObject(*packet).mid(9, c.text.GetLength()).toStdString(), c.text.str());
        }
    }
}

TEST(CPacketObjTest, RunTimeClassIsRegisteredByName)
{
    const CRuntimeClass* cls = CRuntimeClass::FromName("CPacketObj");
    ASSERT_EQ(cls, RUNTIME_CLASS(CPacketObj));
    EXPECT_EQ(cls->m_wSchema, 0u);
    std::unique_ptr<CObject> object(cls->CreateObject());
    EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CPacketObj)));
    // A name one letter short must find nothing, so a prefix is no match.
    EXPECT_EQ(CRuntimeClass::FromName("CPacketOb"), nullptr);
}
