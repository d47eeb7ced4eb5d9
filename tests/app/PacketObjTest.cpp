#include "app/PacketObj.h"

#include "CaptureBytes.h"
#include "framework/Archive.h"


#include <gtest/gtest.h>


TEST(CPacketObjTest, SixtyByteRecordIs144Bytes)
{
    const auto frame = patternFrame(60);
    CPacketObj packet;
    packet.SetPacket(7, frame.data(), 60, kTime13);
    const QByteArray bytes = storeObject(packet);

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
    EXPECT_EQ(bytes.mid(4 + 4 + 1 + 13, 6), QByteArray::fromHex("FFFF70110100"));
    EXPECT_EQ(bytes.size(), 4 + 4 + 1 + 13 + 6 + 140000);
}

TEST(CPacketObjTest, EmptyFrameEndsWithAZeroCount)
{
    CPacketObj packet;
    packet.SetPacket(3, nullptr, 0, kTime13);
    EXPECT_EQ(packet.GetData().GetSize(), 0);
    EXPECT_EQ(storeObject(packet).right(2), QByteArray::fromHex("0000"));
}

TEST(CPacketObjTest, KeepsOnlyTheCapturedBytesOfACutFrame)
{
    const auto frame = patternFrame(100);
    CPacketObj packet;
    packet.SetPacket(2, frame.data(), 70000, kTime13, 100);
    EXPECT_EQ(packet.GetLength(), 70000);
    ASSERT_EQ(packet.GetData().GetSize(), 100);
    EXPECT_EQ(packet.GetData()[99], 99);
}

TEST(CPacketObjTest, CopyDataAppendsAfterWhatTheTargetHolds)
{
    const BYTE frame[] = {0xAA, 0xBB};
    CPacketObj packet;
    packet.SetPacket(1, frame, 2, kTime13);
    CWordArray target;
    target.Add(0x0001);
    packet.CopyData(&target);
    ASSERT_EQ(target.GetSize(), 3);
    EXPECT_EQ(target[0], 0x0001);
    EXPECT_EQ(target[1], 0x00AA);
    EXPECT_EQ(target[2], 0x00BB);
}

TEST(CPacketObjTest, RunTimeClassIsRegisteredByName)
{
    const CRuntimeClass* cls = CRuntimeClass::FromName("CPacketObj");
    ASSERT_EQ(cls, RUNTIME_CLASS(CPacketObj));
    EXPECT_EQ(cls->m_wSchema, 0u);
    std::unique_ptr<CObject> object(cls->CreateObject());
    EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CPacketObj)));
    EXPECT_EQ(CRuntimeClass::FromName("CPacketOb"), nullptr);
}
