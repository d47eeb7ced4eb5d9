// The sizing bar's geometry as plain functions: row fitting, drag limits, margin strip, edges, gradient.
#include "framework/ui/BarStyles.h"
#include "widgets/SizingBarGeometry.h"

#include <gtest/gtest.h>

using namespace SizingBar;

namespace {
std::vector<int> Lengths(const std::vector<RowBar>& bars)
{
    std::vector<int> out;
    for (const RowBar& bar : bars)
        out.push_back(bar.length);
    return out;
}
// Every bar gets the minimum of 33 by 32 that a newly created sizing bar has too, so the sums in
// the tables below start from 33 per bar.
RowBar Bar(int length, int thickness = 100, bool keep = false)
{
    RowBar bar;
    bar.length = length;
    bar.thickness = thickness;
    bar.minLength = 33;
    bar.minThickness = 32;
    bar.keepSize = keep;
    return bar;
}
}

TEST(SizingBarGeometry, ShareRowLengthTable)
{
    struct Case {
        const char* name;
        std::vector<RowBar> bars;
        int length;
        bool fits;
        std::vector<int> expected;
    };
    // Growing from 300 to 305 hands out 5 pixels in turn: 2, 2 and 1, or 3 and 2 when the middle
    // bar is kept. Shrinking 240 to 100 takes 140: the first bar stops at 33 after giving 7, so
    // the second gives 133 and ends at 67. Two bars need 33 + 33 + 2 = 68.
    const Case cases[] = {
        {"growth one pixel at a time from the first", {Bar(100), Bar(100), Bar(100)}, 305, true, {102, 102, 101}},
        {"a kept bar sits out", {Bar(100), Bar(100, 100, true), Bar(100)}, 305, true, {103, 100, 102}},
        {"shrinking stops at each minimum", {Bar(40), Bar(200)}, 100, true, {33, 67}},
        {"too short for the minimums plus 2", {Bar(100), Bar(100)}, 67, false, {100, 100}},
        {"exactly the minimums plus 2", {Bar(100), Bar(100)}, 68, true, {34, 34}},
        {"only kept bars: nothing changes", {Bar(100, 100, true)}, 150, true, {100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The function changes the bars in place, so it works on a copy of the constant case.
        std::vector<RowBar> bars = c.bars;
        EXPECT_EQ(ShareRowLength(bars, c.length), c.fits);
        // Checked on failure too: a row that does not fit must keep its old lengths.
        EXPECT_EQ(Lengths(bars), c.expected);
        // Keeping the size holds for one pass only. A call that fits clears the flag, even when
        // all the bars were kept.
        if (c.fits) {
            for (const RowBar& bar : bars)
                EXPECT_FALSE(bar.keepSize);
        }
    }
}

TEST(SizingBarGeometry, ShareRowLengthGivesTheRowsThickness)
{
    std::vector<RowBar> bars{Bar(100, 80), Bar(100, 150)};
    ASSERT_TRUE(ShareRowLength(bars, 200));
    // Both bars take the larger thickness, 150 out of 80 and 150.
    EXPECT_EQ(bars[0].thickness, 150);
    EXPECT_EQ(bars[1].thickness, 150);
}

TEST(SizingBarGeometry, DragSizeFollowsTheEdgeWithinLimits)
{
    // The two points passed below are the pointer at the start and now. Only their difference
    // along the edge's own axis counts.
    const QSize before(200, 150), min(33, 32), max(300, 400);
    EXPECT_EQ(DragSize(before, HTRIGHT, {100, 100}, {130, 90}, min, max), QSize(230, 150));
    // The pointer moves 30 to the right, which is into the bar for a left edge: 200 - 30 = 170.
    EXPECT_EQ(DragSize(before, HTLEFT, {100, 100}, {130, 90}, min, max), QSize(170, 150));
    EXPECT_EQ(DragSize(before, HTTOP, {100, 100}, {0, 60}, min, max), QSize(200, 190));
    EXPECT_EQ(DragSize(before, HTBOTTOM, {100, 100}, {0, 0}, min, max), QSize(200, 50));
    // Limits, and the minimum wins over a smaller maximum.
    EXPECT_EQ(DragSize(before, HTRIGHT, {100, 100}, {1000, 100}, min, max), QSize(300, 150));
    // 200 - 1100 would be -900, so the minimum of 33 takes over.
    EXPECT_EQ(DragSize(before, HTRIGHT, {100, 100}, {-1000, 100}, min, max), QSize(33, 150));
    // Both axes are limited, not just the dragged one: the height falls from 150 to 32 as well.
    EXPECT_EQ(DragSize(before, HTRIGHT, {100, 100}, {150, 100}, min, QSize(10, 10)), QSize(33, 32));
}

TEST(SizingBarGeometry, MarginStripByDockingSide)
{
    const int band = 16;
    // Docked left, alone: caption band on top, the right edge faces the view.
    NcLayout nc = CalcNcLayout({230, 400}, Side::Left, band, {true, true}, EDGE_ENABLED);
    // The input has no edge but the enabling flag; the function adds the edges from the side and
    // the place in the row.
    EXPECT_EQ(nc.edges, DWORD(EDGE_ENABLED | EDGE_RIGHT));
    // A margin of 5 runs all round, a shown edge takes 6 more and the caption band 16. That gives
    // a client 214 wide and 374 high, starting at (5, 21).
    EXPECT_EQ(nc.client, QRect(5, 5 + band, 230 - 10 - 6, 400 - 10 - band));
    // Works out to (206, 3). The second button sits 15 to the left of it, at (191, 3).
    EXPECT_EQ(nc.buttons[0], QPoint(5 + 230 - 10 - 6 - 13, 5 + band - band - 3 + 1));
    EXPECT_EQ(nc.buttons[1], nc.buttons[0] - QPoint(15, 0));
    // Docked bottom, first of two: the top edge faces the view, the right one the next bar; band on the left.
    nc = CalcNcLayout({300, 150}, Side::Bottom, band, {true, false}, EDGE_ENABLED);
    EXPECT_EQ(nc.edges, DWORD(EDGE_ENABLED | EDGE_TOP | EDGE_RIGHT));
    // Here the band takes width instead of height: the client starts at (21, 11) and is 268 by
    // 134. The buttons then stack downwards from (3, 8).
    EXPECT_EQ(nc.client, QRect(5 + band, 5 + 6, 300 - 10 - band - 6, 150 - 10 - 6));
    EXPECT_EQ(nc.buttons[0], QPoint(5 + band - band - 3 + 1, 5 + 6 - 3));
    EXPECT_EQ(nc.buttons[1], nc.buttons[0] + QPoint(0, 15));
    // Floating: no edges, no band.
    nc = CalcNcLayout({200, 200}, Side::Floating, band, {}, EDGE_ENABLED);
    EXPECT_EQ(nc.client, QRect(5, 5, 190, 190));
    // Too small a window never gives a negative client size.
    nc = CalcNcLayout({10, 10}, Side::Left, band, {}, EDGE_ENABLED);
    // The plain sums would go negative here, for instance 10 - 10 - 16 = -16 for the height.
    EXPECT_GE(nc.client.width(), 0);
    EXPECT_GE(nc.client.height(), 0);
}

TEST(SizingBarGeometry, EdgesAndHitCodes)
{
    const QRect window(0, 0, 230, 400);
    const DWORD edges = EDGE_ENABLED | EDGE_RIGHT | EDGE_BOTTOM;
    const RowPlace firstOfTwo{true, false};
    // Docked left, first of two in the row: right edge (view side) and bottom edge (next bar).
    EXPECT_EQ(EdgeRect(window, HTRIGHT, Side::Left, edges, firstOfTwo), QRect(223, 1, 6, 398));
    // The bottom strip covers x from 6 to 222 and the right strip begins at 223, so the two do not
    // overlap and a point hits at most one of them.
    EXPECT_EQ(EdgeRect(window, HTBOTTOM, Side::Left, edges, firstOfTwo), QRect(6, 393, 217, 6));
    EXPECT_TRUE(EdgeRect(window, HTLEFT, Side::Left, edges, firstOfTwo).isEmpty());
    EXPECT_EQ(HitTestEdges(window, {225, 200}, Side::Left, edges, firstOfTwo), HTRIGHT);
    EXPECT_EQ(HitTestEdges(window, {100, 395}, Side::Left, edges, firstOfTwo), HTBOTTOM);
    EXPECT_EQ(HitTestEdges(window, {100, 200}, Side::Left, edges, firstOfTwo), HTNOWHERE);
    // The last bar of the row shows no bottom edge.
    EXPECT_FALSE(IsEdgeShown(HTBOTTOM, Side::Left, edges, {false, true}));
    // In a left-docked row the bars lie one below the other, so the bottom edge separates
    // neighbours and the right edge faces the view. Docked at the top, they lie side by side and
    // the right edge separates.
    EXPECT_TRUE(IsEdgeBetweenBars(HTBOTTOM, Side::Left));
    EXPECT_FALSE(IsEdgeBetweenBars(HTRIGHT, Side::Left));
    EXPECT_TRUE(IsEdgeBetweenBars(HTRIGHT, Side::Top));
}

TEST(SizingBarGeometry, GradientStepsCoverTheBandOnce)
{
    for (const bool vertical : {true, false}) {
        for (const QRect band : {QRect(2, 30, 16, 300), QRect(10, 2, 200, 16), QRect(0, 0, 20, 20)}) {
            const std::vector<GradientStep> steps = GradientSteps(band, vertical);
            int covered = 0;
            for (const GradientStep& step : steps) {
                EXPECT_TRUE(band.contains(step.rect));
                // Each step lies inside the band, and the areas must add up to the band's area, so
                // a gap or a rounding remainder at the end would show.
                covered += step.rect.width() * step.rect.height();
            }
            EXPECT_EQ(covered, band.width() * band.height());
            // The start colour (step 0) lies at the bottom of a vertical band and at the left otherwise.
            if (vertical) {
                EXPECT_EQ(steps.front().rect.bottom(), band.bottom());
            } else {
                EXPECT_EQ(steps.front().rect.left(), band.left());
            }
        }
    }
    EXPECT_EQ(GradientSteps(QRect(0, 0, 16, 128), true).size(), 64u);
    EXPECT_EQ(GradientChannel(0, 255, 0), 0);
    // Step 32 is halfway through 64 steps, so 256 gives 128.
    EXPECT_EQ(GradientChannel(0, 256, 32), 128);
}

TEST(SizingBarGeometry, MaximiseGlyphs)
{
    EXPECT_EQ(MaxButtonGlyph(Side::Top, true, false), 2);
    EXPECT_EQ(MaxButtonGlyph(Side::Bottom, false, true), 3);
    // Compared with the call before, only the last flag differs, and it moves the index by 16,
    // from 3 to 19. For the left side the first flag does the same, between 0 and 16.
    EXPECT_EQ(MaxButtonGlyph(Side::Bottom, false, false), 19);
    EXPECT_EQ(MaxButtonGlyph(Side::Left, true, false), 0);
    EXPECT_EQ(MaxButtonGlyph(Side::Right, false, true), 17);
    EXPECT_EQ(MaxButtonGlyph(Side::Left, false, false), 16);
}
