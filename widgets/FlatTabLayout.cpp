/*
 * Turns a client rectangle and a list of label widths into the rectangles of a tab strip, without
 * keeping any state. The strip from Compute is the frame in which Measure places tabs and from
 * which the two offset functions derive scroll positions. Measure bakes the offset into its
 * rectangles, so a changed offset needs a new Measure.
 */
#include "widgets/FlatTabLayout.h"

#include <algorithm>

CFlatTabLayout::Geometry CFlatTabLayout::Compute(const QRect& client, int margin, int tabHeight, int arrowWidth)
{
    const int clientLeft = client.x(), clientTop = client.y();
    const int clientRight = Right(client), clientBottom = Bottom(client);

    // The strip runs along the bottom, inside the margin, to the right of the arrows.
    int stripLeft = clientLeft + margin;
    int stripRight = clientRight - margin;
    const int stripBottom = clientBottom - (margin > 1 ? margin - 1 : 0);
    const int stripTop = stripBottom - tabHeight;
    stripLeft += arrowWidth + 1;
    // The margin comes off the right side twice. With a client from 0 to 200, margin 4 and arrows
    // 32 wide, the strip runs from 37 to 192.
    stripRight -= margin;
    if (stripRight - stripLeft < 0) {
        // Too narrow for the arrows: the tabs get what there is.
        stripLeft = clientLeft + margin + 1;
        stripRight = clientRight - margin - 1;
        arrowWidth = 0;
    }

    Geometry g;
    int arrowHeight = tabHeight - 3;
    if (client.height() < tabHeight + margin) {
        g.strip = QRect();
        arrowHeight = 0;
    } else {
        g.strip = FromLTRB(stripLeft, stripTop, std::max(stripLeft, stripRight), stripBottom);
    }
    g.arrows = QRect(clientLeft + margin + 1, g.strip.y() + 1, arrowWidth, arrowHeight);

    const int pageBottom = std::max(clientTop + margin + 1, g.strip.y());
    // The max calls keep width and height from going negative in a tiny client; the page area then
    // collapses to zero size instead.
    g.pageArea = FromLTRB(clientLeft + margin + 1, clientTop + margin + 1,
                          std::max(clientLeft + margin + 1, clientRight - margin - 1), pageBottom);
    return g;
}

CFlatTabLayout::Tabs CFlatTabLayout::Measure(const std::vector<int>& textWidths, const QRect& strip,
                                             int scrollOffset, int tabHeight)
{
    Tabs tabs;
    tabs.rects.reserve(textWidths.size());
    int x = strip.x() - scrollOffset;
    for (const int textWidth : textWidths) {
        const int width = textWidth + kTextPadding;
        // Neighbouring tabs overlap by half a tab height: the slanted edges share that band.
        tabs.rects.push_back(FromLTRB(x, strip.y(), x + width + tabHeight / 2, Bottom(strip) - 2));
        tabs.totalWidth += width + 1;
        x += width + 1;
    }
    tabs.totalWidth += tabHeight / 2;
    return tabs;
}

int CFlatTabLayout::MaxOffset(const QRect& strip, int totalWidth)
{
    // A strip from 37 to 192 with 200 pixels of tabs gives 45; tabs that fit give 0.
    return std::max(0, strip.x() + totalWidth - Right(strip));
}

int CFlatTabLayout::OffsetToShow(const QRect& tab, const QRect& strip, int scrollOffset)
{
    if (strip.isEmpty())
        return scrollOffset;
    // Measure subtracts the offset, so a smaller offset moves tabs right and a larger one moves
    // them left.
    if (tab.x() < strip.x())
        scrollOffset -= strip.x() - tab.x();
    if (Right(tab) > Right(strip))
        scrollOffset += Right(tab) - Right(strip);
    return scrollOffset;
}
