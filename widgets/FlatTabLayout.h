#pragma once
// CFlatTabLayout: the geometry of the flat tab control, free of any painting, so it can be tested alone.
// Rectangles follow the window-system convention of an exclusive right and bottom edge; use Right()
// and Bottom() below rather than QRect::right()/bottom().
#include <QRect>

#include <vector>

class CFlatTabLayout {
public:
    // Where the strip, the arrow pair and the pages go for a client rectangle.
    struct Geometry {
        QRect strip;      // where the tabs are drawn; empty when the control is too low for it
        QRect arrows;     // the arrow pair at the strip's left end; zero width or height when there is no room
        QRect pageArea;   // where the pages are placed
    };

    // Position of each tab and the width they need together.
    struct Tabs {
        std::vector<QRect> rects;  // one per tab; each reaches half a tab height into its right neighbour
        int totalWidth = 0;        // sum of (tab width + 1) plus half a tab height
    };

    static constexpr int kScrollStep = 20;   // pixels per arrow click
    static constexpr int kTextPadding = 12;  // tab width = text width + this

    static int Right(const QRect& r) { return r.x() + r.width(); }
    static int Bottom(const QRect& r) { return r.y() + r.height(); }
    static QRect FromLTRB(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }
    // Point in rectangle, exclusive of the right and bottom edges.
    static bool Contains(const QRect& r, const QPoint& pt)
    {
        return pt.x() >= r.x() && pt.x() < Right(r) && pt.y() >= r.y() && pt.y() < Bottom(r);
    }

    // `arrowWidth` is the width of the arrow pair (two scroll-bar arrows).
    static Geometry Compute(const QRect& client, int margin, int tabHeight, int arrowWidth);
    // Lays the tabs out from the strip's left edge less the scroll offset; `textWidths` are the label
    // widths in the bold font, so the active tab always fits.
    static Tabs Measure(const std::vector<int>& textWidths, const QRect& strip, int scrollOffset, int tabHeight);
    // The largest useful scroll offset: the one where the last tab's end meets the strip's right end.
    static int MaxOffset(const QRect& strip, int totalWidth);
    // The offset that brings `tab` (measured at `scrollOffset`) wholly into the strip, before clamping.
    static int OffsetToShow(const QRect& tab, const QRect& strip, int scrollOffset);
};
