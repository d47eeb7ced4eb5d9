#include "widgets/FlatTabLayout.h"

#include <gtest/gtest.h>

using L = CFlatTabLayout;

TEST(FlatTabLayoutTest, StripArrowsAndPagesOfAClientRectangle)
{
    struct Case {
        QSize client;
        QRect strip, arrows, pages;
    };
    // Margin 3, tab height 16, arrow pair 28 wide.
    const Case cases[] = {
        // Room for everything: strip right of the arrows, 2 pixels above the bottom.
        {{300, 120}, L::FromLTRB(32, 102, 294, 118), QRect(4, 103, 28, 13), L::FromLTRB(4, 4, 296, 102)},
        // Too narrow for the arrows: the tabs take the width, the arrows none.
        {{30, 120}, L::FromLTRB(4, 102, 26, 118), QRect(4, 103, 0, 13), L::FromLTRB(4, 4, 26, 102)},
        // Too low for the strip: no strip, arrows of no height.
        {{300, 18}, QRect(), QRect(4, 1, 28, 0), L::FromLTRB(4, 4, 296, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client.width() * 1000 + c.client.height());
        const L::Geometry g = L::Compute(QRect(QPoint(0, 0), c.client), 3, 16, 28);
        EXPECT_EQ(g.strip, c.strip);
        EXPECT_EQ(g.arrows, c.arrows);
        EXPECT_EQ(g.pageArea, c.pages);
    }
}

TEST(FlatTabLayoutTest, TabsOverlapByHalfATabHeightAndScrollWithTheOffset)
{
    const QRect strip = L::FromLTRB(32, 102, 294, 118);
    const L::Tabs tabs = L::Measure({50, 30, 70}, strip, 0, 16);
    ASSERT_EQ(tabs.rects.size(), 3u);
    EXPECT_EQ(tabs.rects[0], L::FromLTRB(32, 102, 32 + 62 + 8, 116));
    EXPECT_EQ(tabs.rects[1], L::FromLTRB(95, 102, 95 + 42 + 8, 116));
    EXPECT_EQ(tabs.rects[2], L::FromLTRB(138, 102, 138 + 82 + 8, 116));
    EXPECT_EQ(tabs.totalWidth, 63 + 43 + 83 + 8);
    EXPECT_EQ(L::MaxOffset(strip, tabs.totalWidth), 0);

    const L::Tabs scrolled = L::Measure({50, 30, 70}, strip, 40, 16);
    EXPECT_EQ(scrolled.rects[0].x(), 32 - 40);
    EXPECT_EQ(scrolled.totalWidth, tabs.totalWidth);

    // 262 pixels of strip; 400 of tabs leave 138 to scroll.
    EXPECT_EQ(L::MaxOffset(strip, 400), 138);
}

TEST(FlatTabLayoutTest, OffsetToShowBringsATabIntoTheStrip)
{
    const QRect strip = L::FromLTRB(32, 102, 294, 118);
    EXPECT_EQ(L::OffsetToShow(L::FromLTRB(10, 102, 80, 116), strip, 60), 38);     // cut on the left
    EXPECT_EQ(L::OffsetToShow(L::FromLTRB(250, 102, 320, 116), strip, 20), 46);   // cut on the right
    EXPECT_EQ(L::OffsetToShow(L::FromLTRB(100, 102, 150, 116), strip, 20), 20);   // already visible
    EXPECT_EQ(L::OffsetToShow(L::FromLTRB(10, 102, 80, 116), QRect(), 60), 60);    // no strip
}
