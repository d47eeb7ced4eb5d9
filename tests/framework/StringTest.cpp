/*
 * Checks formatting, searching and slicing of strings and the growing and shrinking of string
 * arrays, mostly at or beyond their ends.
 */
#include "framework/String.h"
#include "framework/StringArray.h"

#include <gtest/gtest.h>

TEST(CStringTest, FormatHandlesShortAndLongResults)
{
    CString s;
    s.Format("%d.%d.%d.%d", 192, 168, 0, 1);
    EXPECT_EQ(s, "192.168.0.1");
    s.Format("%s|%s", std::string(300, 'a').c_str(), "end");
    // 300 + 1 + 3 characters: a long result is not cut.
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
    // A start past the end gives an empty string, as does a negative count.
    EXPECT_EQ(path.Mid(50), "");
    EXPECT_EQ(path.Left(-1), "");
    EXPECT_EQ(path.Find("cap"), 11);
    EXPECT_EQ(path.Find('x'), -1);
    EXPECT_EQ(CString("abc").CompareNoCase("ABC"), 0);
    EXPECT_LT(CString("abc").Compare("abd"), 0);
}

TEST(CStringArrayTest, AddSetAndRemove)
{
    CStringArray a;
    a.Add("eth0");
    // Setting index 2 of a one-element array leaves an empty string at index 1.
    a.SetAtGrow(2, "lo");
    ASSERT_EQ(a.GetSize(), 3);
    EXPECT_TRUE(a[1].IsEmpty());
    a.RemoveAt(0);
    EXPECT_EQ(a[1], "lo");
}
