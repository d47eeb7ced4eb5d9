#include "panes/HexCtrl.h"
#include "panes/HexLayout.h"

#include <gtest/gtest.h>

namespace {
constexpr int W = 8, H = 14;

// A layout with B = 16 at W = 8: text area 554 pixels wide (42 for the offsets and the gap, 512 for 16
// bytes), 10 whole lines high.
CHexLayout Layout16(int length, int topLine = 0)
{
    CHexLayout lay;
    lay.Recalc(QRect(0, 0, 554 + 10, 10 * H + 10), true, W, H, length, topLine);
    return lay;
}
}

TEST(HexLayoutTest, BytesPerLineFromTheTextWidth)
{
    struct Case { int width, bytes; };
    const Case cases[] = {
        {590, 17},   // A = 548 = 17 * 32 + 4
        {600, 17},   // A = 558, remainder 14 < 24
        {614, 18},   // A = 572, remainder 28 >= 24: the last byte needs no blank
        {42, 1},     // A = 0
        {10, 1},     // A negative
        {554, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CHexLayout::BytesPerLine(c.width, W), c.bytes) << c.width;
}

TEST(HexLayoutTest, ColumnsOfASixtyByteFrame)
{
    const CHexLayout lay = Layout16(60);
    EXPECT_EQ(lay.textArea, QRect(5, 5, 554, 10 * H));
    EXPECT_EQ(lay.bytesPerLine, 16);
    EXPECT_EQ(lay.pageLines, 10);
    EXPECT_EQ(lay.totalLines, 4);
    EXPECT_EQ(lay.maxTopLine, 0);
    EXPECT_EQ(lay.offsetWidth, 4 * W + 5);
    EXPECT_EQ(lay.hexX, 4 * W + 5);
    EXPECT_EQ(lay.hexWidth, 47 * W + 5);
    EXPECT_EQ(lay.textX, lay.hexX + lay.hexWidth);
    EXPECT_EQ(lay.textWidth, 16 * W + 5);
    // Each column leaves a 5-pixel gap after it; line 2 is two lines down.
    EXPECT_EQ(lay.ColumnRect(CHexLayout::OffsetColumn, 0), QRect(5, 5, 4 * W, H));
    EXPECT_EQ(lay.ColumnRect(CHexLayout::HexColumn, 2), QRect(5 + 37, 5 + 2 * H, 47 * W, H));
    EXPECT_EQ(lay.ColumnRect(CHexLayout::TextColumn, 0).width(), 16 * W);

    std::vector<BYTE> bytes(60);
    for (int i = 0; i < 60; ++i)
        bytes[i] = static_cast<BYTE>(i < 48 ? i : 'A' + i - 48);
    const char* offsets[] = {"0000", "0010", "0020", "0030"};
    for (int line = 0; line < 4; ++line)
        EXPECT_EQ(CHexCtrl::FormatOffset(line * 16, lay.offsetDigits), offsets[line]);
    EXPECT_EQ(CHexCtrl::FormatOffset(0x12345, 4), "12345");

    const int last = 60 - 48;
    EXPECT_EQ(last, 12);
    EXPECT_EQ(CHexCtrl::FormatTextLine(&bytes[48], last, 16), "ABCDEFGHIJKL    ");
    EXPECT_EQ(CHexCtrl::FormatHexLine(&bytes[48], last, 16),
              "41 42 43 44 45 46 47 48 49 4A 4B 4C            ");
    EXPECT_EQ(CHexCtrl::FormatHexLine(&bytes[0], 16, 16), "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    // Only 0x20 .. 0x7E show as themselves.
    const BYTE edge[] = {0x1F, 0x20, 0x7E, 0x7F, 0xFF};
    EXPECT_EQ(CHexCtrl::FormatTextLine(edge, 5, 5), ". ~..");
}

TEST(HexLayoutTest, TopLineIsLimitedToTheLastPage)
{
    const CHexLayout lay = Layout16(1514, 500);
    EXPECT_EQ(lay.totalLines, 95);
    EXPECT_EQ(lay.maxTopLine, 85);
    EXPECT_EQ(lay.topLine, 85);
    // No margin: the text area is the whole client.
    CHexLayout bare;
    bare.Recalc(QRect(0, 0, 300, 100), false, W, H, 10, 0);
    EXPECT_EQ(bare.textArea, QRect(0, 0, 300, 100));
    // A client smaller than the margins leaves an empty text area, never an inverted one.
    CHexLayout tiny;
    tiny.Recalc(QRect(0, 0, 6, 6), true, W, H, 10, 0);
    EXPECT_EQ(tiny.textArea.width(), 0);
    EXPECT_EQ(tiny.textArea.height(), 0);
    EXPECT_EQ(tiny.bytesPerLine, 1);
}

TEST(HexLayoutTest, SelectionOutlines)
{
    const CHexLayout lay = Layout16(60);
    const QRect hex = lay.ColumnRect(CHexLayout::HexColumn, 0);
    const int L = hex.x(), R = CHexLayout::Right(hex), T = hex.y();
    struct Case {
        const char* name;
        int first, last;
        std::vector<QPoint> points;
    };
    const Case cases[] = {
        {"one line", 0, 13,
         {{L - 2, T + H}, {L - 2, T}, {L + 41 * W + 2, T}, {L + 41 * W + 2, T + H}}},
        {"three lines", 14, 33,
         {{L + 42 * W - 2, T + H}, {L + 42 * W - 2, T}, {R + 1, T}, {R + 1, T + 2 * H},
          {L + 5 * W + 2, T + 2 * H}, {L + 5 * W + 2, T + 3 * H}, {L - 2, T + 3 * H}, {L - 2, T + H}}},
        {"ends at a line end", 14, 31,
         {{L + 42 * W - 2, T + H}, {L + 42 * W - 2, T}, {R + 1, T}, {R + 1, T + 2 * H}, {L - 2, T + 2 * H},
          {L - 2, T + H}}},
        {"whole first line", 0, 15,
         {{L - 2, T + H}, {L - 2, T}, {L + 47 * W + 2, T}, {L + 47 * W + 2, T + H}}},
        {"one byte", 17, 17,
         {{L + 3 * W - 2, T + 2 * H}, {L + 3 * W - 2, T + H}, {L + 5 * W + 2, T + H}, {L + 5 * W + 2, T + 2 * H}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lay.BuildSelectionOutline(c.first, c.last), c.points);
    }
}

TEST(HexLayoutTest, OutlineOfARangeStartingAboveTheTopLine)
{
    const CHexLayout lay = Layout16(1514, 4);
    ASSERT_EQ(lay.topLine, 4);
    const QRect hex = lay.ColumnRect(CHexLayout::HexColumn, 0);
    const int L = hex.x(), R = CHexLayout::Right(hex), T = hex.y();
    // From the line just above: the outline starts one line up, in its column.
    EXPECT_EQ(lay.BuildSelectionOutline(3 * 16 + 5, 4 * 16 + 1),
              (std::vector<QPoint>{{L + 15 * W - 2, T}, {L + 15 * W - 2, T - H}, {R + 1, T - H}, {R + 1, T},
                                   {L + 5 * W + 2, T}, {L + 5 * W + 2, T + H}, {L - 2, T + H}, {L - 2, T}}));
    // From further up: one point just above the text area.
    EXPECT_EQ(lay.BuildSelectionOutline(0, 4 * 16 + 1),
              (std::vector<QPoint>{{L - 2, T - 1}, {R + 1, T - 1}, {R + 1, T}, {L + 5 * W + 2, T},
                                   {L + 5 * W + 2, T + H}, {L - 2, T + H}, {L - 2, T - 1}}));
}

TEST(HexLayoutTest, NoOutlineOutsideTheVisibleLinesOrTheBytes)
{
    const CHexLayout scrolled = Layout16(1514, 20);
    EXPECT_TRUE(scrolled.BuildSelectionOutline(0, 20 * 16 - 1).empty());          // ends above the top line
    EXPECT_TRUE(scrolled.BuildSelectionOutline(30 * 16, 30 * 16 + 3).empty());    // starts below the page
    EXPECT_FALSE(scrolled.BuildSelectionOutline(0, 20 * 16).empty());             // reaches the top line

    const CHexLayout lay = Layout16(60);
    EXPECT_TRUE(lay.BuildSelectionOutline(-1, 10).empty());
    EXPECT_TRUE(lay.BuildSelectionOutline(10, -1).empty());
    EXPECT_TRUE(lay.BuildSelectionOutline(70, 80).empty());    // past the bytes held
    EXPECT_TRUE(lay.BuildSelectionOutline(20, 10).empty());    // reversed
    // A range from a longer frame is cut at the last byte.
    EXPECT_EQ(lay.BuildSelectionOutline(50, 200), lay.BuildSelectionOutline(50, 59));
}
