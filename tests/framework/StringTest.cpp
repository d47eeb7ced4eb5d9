#include "framework/String.h"
#include "framework/StringArray.h"
#include "framework/WordArray.h"

#include <gtest/gtest.h>

TEST(CStringTest, FormatHandlesShortAndLongResults)
{
    CString s;
    s.Format("%d.%d.%d.%d", 192, 168, 0, 1);
    EXPECT_EQ(s, "192.168.0.1");
    s.Format("%s|%s", std::string(300, 'a').c_str(), "end");
    EXPECT_EQ(s.GetLength(), 304);
    EXPECT_EQ(s.Right(4), "|end");
    s.AppendFormat(" %02X", 0xAB);
    EXPECT_EQ(s.Right(3), " AB");
}

TEST(CStringTest, SearchAndSlicesStayInRange)
{
    const CString path = "/home/user/capture.cap";
    EXPECT_EQ(path.ReverseFind('/'), 10);
    EXPECT_EQ(path.Mid(11), "capture.cap");
    EXPECT_EQ(path.Mid(50), "");
    EXPECT_EQ(path.Left(-1), "");
    EXPECT_EQ(path.Find("cap"), 11);
    EXPECT_EQ(path.Find('x'), -1);
    EXPECT_EQ(CString("abc").CompareNoCase("ABC"), 0);
    EXPECT_LT(CString("abc").Compare("abd"), 0);
}

TEST(CWordArrayTest, SetAtGrowAndAppendBytes)
{
    CWordArray a;
    a.SetAtGrow(0, 0x11);
    a.SetAtGrow(3, 0x44);
    ASSERT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a[1], 0);
    const BYTE bytes[] = {0xFF, 0x00, 0x80};
    a.AppendBytes(bytes, 3);
    ASSERT_EQ(a.GetSize(), 7);
    EXPECT_EQ(a[4], 0x00FF);
    EXPECT_EQ(a[6], 0x0080);
    a.AppendBytes(bytes, 0);
    EXPECT_EQ(a.GetSize(), 7);

    // Back to bytes: each element's low byte, whatever its high byte holds.
    a.SetAt(1, 0xABCD);
    EXPECT_EQ(a.ToBytes(), (std::vector<BYTE>{0x11, 0xCD, 0x00, 0x44, 0xFF, 0x00, 0x80}));
    EXPECT_TRUE(CWordArray().ToBytes().empty());
}

TEST(CStringArrayTest, AddSetAndRemove)
{
    CStringArray a;
    a.Add("eth0");
    a.SetAtGrow(2, "lo");
    ASSERT_EQ(a.GetSize(), 3);
    EXPECT_TRUE(a[1].IsEmpty());
    a.RemoveAt(0);
    EXPECT_EQ(a[1], "lo");
}
