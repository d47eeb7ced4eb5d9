/*
 * Turns a docking bar's window size, dock side and place in its row into rectangles, hit codes and
 * new sizes, without keeping state. CalcNcLayout settles the edge flags first; the edge functions
 * must be given those resulting flags, because IsEdgeShown decides from them which strips exist.
 * EdgeRect builds on IsEdgeShown, and hit testing and painting build on EdgeRect, so they agree on
 * which edges there are. Rectangles are worked out with exclusive right and bottom bounds and
 * turned into QRect at the end.
 */
#include "widgets/SizingBarGeometry.h"

#include "framework/ui/BarStyles.h"
#include "framework/ui/StdIds.h"

#include <algorithm>

namespace SizingBar {

Side SideFromDockBarId(UINT id)
{
    switch (id) {
    case AFX_IDW_DOCKBAR_TOP: return Side::Top;
    case AFX_IDW_DOCKBAR_LEFT: return Side::Left;
    case AFX_IDW_DOCKBAR_RIGHT: return Side::Right;
    case AFX_IDW_DOCKBAR_BOTTOM: return Side::Bottom;
    default: return Side::Floating;
    }
}

// Example: a 200 x 100 bar alone at the top with a band of 12 starts with l = 17, t = 5, r = 195,
// b = 95; its bottom edge takes 6, so the client is 178 x 84 at (17, 5) and the buttons sit at (2,
// 2) and (2, 17).
NcLayout CalcNcLayout(QSize window, Side side, int band, RowPlace place, DWORD edgeFlags)
{
    NcLayout nc;
    // Exclusive bounds: left, top, right, bottom.
    int l = kInset, t = kInset, r = window.width() - kInset, b = window.height() - kInset;
    nc.edges = edgeFlags & ~DWORD(EDGE_LEFT | EDGE_RIGHT | EDGE_TOP | EDGE_BOTTOM);
    switch (side) {
    case Side::Top: nc.edges |= EDGE_BOTTOM; l += band; break;
    case Side::Left: nc.edges |= EDGE_RIGHT; t += band; break;
    case Side::Right: nc.edges |= EDGE_LEFT; t += band; break;
    case Side::Bottom: nc.edges |= EDGE_TOP; l += band; break;
    case Side::Floating: break;
    }
    // A bar that is not first gets its leading flag too, but IsEdgeShown ignores that flag on
    // these sides, so two neighbours share one strip: the trailing edge of the earlier bar.
    if (side != Side::Floating) {
        if (!place.first)
            nc.edges |= IsHorz(side) ? EDGE_LEFT : EDGE_TOP;
        if (!place.last)
            nc.edges |= IsHorz(side) ? EDGE_RIGHT : EDGE_BOTTOM;
    }
    if (IsEdgeShown(HTLEFT, side, nc.edges, place))
        l += kEdgeWidth;
    if (IsEdgeShown(HTRIGHT, side, nc.edges, place))
        r -= kEdgeWidth;
    if (IsEdgeShown(HTTOP, side, nc.edges, place))
        t += kEdgeWidth;
    if (IsEdgeShown(HTBOTTOM, side, nc.edges, place))
        b -= kEdgeWidth;
    // A window smaller than its margins gives an empty client instead of a negative size.
    r = std::max(r, l);
    b = std::max(b, t);
    nc.client = QRect(l, t, r - l, b - t);
    if (IsHorz(side)) {
        nc.buttons[0] = QPoint(l - band - 3 + (band - kButtonSize) / 2, t - 3);
        nc.buttons[1] = nc.buttons[0] + QPoint(0, kButtonStep);
    } else {
        nc.buttons[0] = QPoint(r - kButtonSize, t - band - 3 + (band - kButtonSize) / 2);
        nc.buttons[1] = nc.buttons[0] - QPoint(kButtonStep, 0);
    }
    return nc;
}

bool IsEdgeShown(int edge, Side side, DWORD edges, RowPlace place)
{
    const bool left = side == Side::Left;
    switch (edge) {
    case HTLEFT: return side == Side::Right && (edges & EDGE_LEFT);
    case HTRIGHT: return (edges & EDGE_RIGHT) && (left || !place.last);
    case HTTOP: return side == Side::Bottom && (edges & EDGE_TOP);
    case HTBOTTOM: return side == Side::Top || (!place.last && (edges & EDGE_BOTTOM));
    default: return false;
    }
}

// The strip between two bars is cut short so that it does not overlap the strip facing the frame.
// In a 200 x 100 bar docked at the top, the bottom strip covers y 93 to 98 and the right strip
// covers y 6 to 92.
QRect EdgeRect(const QRect& window, int edge, Side side, DWORD edges, RowPlace place)
{
    if (!IsEdgeShown(edge, side, edges, place))
        return {};
    // Exclusive bounds of the window shrunk by 1.
    int l = window.left() + 1, t = window.top() + 1;
    int r = window.left() + window.width() - 1, b = window.top() + window.height() - 1;
    const int ew = kEdgeWidth;
    switch (edge) {
    case HTLEFT: r = l + ew; break;
    case HTRIGHT: l = r - ew; break;
    case HTTOP: b = t + ew; break;
    // Just HTBOTTOM arrives here: IsEdgeShown has turned down other codes.
    default: t = b - ew; break;
    }
    if (edge == HTLEFT || edge == HTRIGHT) {
        if (IsHorz(side)) {
            t += ew;
            b -= ew;
        }
        if (side == Side::Bottom)
            b += 1;
        if (side == Side::Top)
            t -= 1;
    } else {
        if (IsVert(side)) {
            l += ew;
            r -= ew;
        }
        if (side == Side::Left)
            l -= 1;
        if (side == Side::Right)
            r += 1;
    }
    return QRect(l, t, std::max(0, r - l), std::max(0, b - t));
}

QRect PaintedEdgeRect(const QRect& window, int edge, Side side, DWORD edges, RowPlace place)
{
    QRect rect = EdgeRect(window, edge, side, edges, place);
    // Returning early matters for a strip 6 thick but 0 long: the lengthening below would make it
    // visible.
    if (rect.isEmpty())
        return rect;
    const bool vert = IsVert(side);
    const bool horz = IsHorz(side);
    switch (edge) {
    case HTLEFT:
        rect.adjust(0, -(vert ? 2 : 0), 0, vert ? 2 : 0);
        rect.translate(vert ? -1 : 0, 0);
        break;
    case HTRIGHT:
        rect.adjust(0, -(vert ? 2 : 1), 0, vert ? 2 : 1);
        rect.translate(vert ? 1 : 0, 0);
        break;
    case HTTOP:
        rect.adjust(-(horz ? 2 : 0), 0, horz ? 2 : 0, 0);
        rect.translate(0, side == Side::Bottom ? -1 : 0);
        break;
    default:
        rect.adjust(-(horz ? 2 : 1), 0, horz ? 2 : 1, 0);
        rect.translate(0, horz ? 1 : 0);
        break;
    }
    return rect;
}

int HitTestEdges(const QRect& window, const QPoint& pt, Side side, DWORD edges, RowPlace place)
{
    // Where strips meet, the first match wins. HTNOWHERE is 0, which callers may test as false.
    for (int edge : {HTLEFT, HTTOP, HTRIGHT, HTBOTTOM})
        if (EdgeRect(window, edge, side, edges, place).contains(pt))
            return edge;
    return HTNOWHERE;
}

bool IsEdgeBetweenBars(int edge, Side side)
{
    if (IsHorz(side))
        return edge == HTLEFT || edge == HTRIGHT;
    return edge == HTTOP || edge == HTBOTTOM;
}

QSize DragSize(QSize before, int edge, QPoint start, QPoint pt, QSize min, QSize max)
{
    int w = before.width();
    int h = before.height();
    // Dragging a left or top edge outward lowers the coordinate, hence the swapped operands. From
    // width 200, moving x from 500 to 480 gives 220 on the left edge and 180 on the right.
    switch (edge) {
    case HTLEFT: w += start.x() - pt.x(); break;
    case HTRIGHT: w += pt.x() - start.x(); break;
    case HTTOP: h += start.y() - pt.y(); break;
    case HTBOTTOM: h += pt.y() - start.y(); break;
    default: break;
    }
    // The minimum wins over the maximum.
    w = std::max(min.width(), std::min(max.width(), w));
    // std::clamp would not do here, as it is undefined when the maximum is below the minimum.
    h = std::max(min.height(), std::min(max.height(), h));
    return QSize(w, h);
}

bool ShareRowLength(std::vector<RowBar>& bars, int length)
{
    int total = 0;
    int needed = 2;
    int thickness = 0;
    for (const RowBar& bar : bars) {
        total += bar.length;
        needed += bar.minLength;
        thickness = std::max(thickness, bar.thickness);
    }
    if (length < needed)
        return false;
    for (RowBar& bar : bars)
        bar.thickness = thickness;
    int delta = length - total;
    // Lengths 100 and 100 fitted to 203 leave a delta of 3 and end as 102 and 101. One pixel per
    // turn keeps the bars' changes even.
    while (delta != 0) {
        bool changed = false;
        for (RowBar& bar : bars) {
            if (delta == 0)
                break;
            if (bar.keepSize)
                continue;
            if (delta > 0) {
                ++bar.length;
                --delta;
                changed = true;
            } else if (bar.length > bar.minLength) {
                --bar.length;
                ++delta;
                changed = true;
            }
        }
        // A pass without change means that the bars left are kept or at their minimum; the rest of
        // delta stays unshared, and the caller can see it from the sum of the lengths.
        if (!changed)
            break;
    }
    for (RowBar& bar : bars)
        bar.keepSize = false;
    return true;
}

std::vector<GradientStep> GradientSteps(const QRect& band, bool vertical)
{
    std::vector<GradientStep> steps;
    const int w = band.width();
    const int h = band.height();
    const int bottom = band.top() + h;
    // Multiplying before dividing makes each step end where the next begins, so rounding leaves no
    // gaps. A height of 100 gives steps of 1 and 2 pixels first; a height of 32 leaves step 0
    // empty.
    for (int i = 0; i < kGradientSteps; ++i) {
        QRect rect;
        if (vertical) {
            const int top = bottom - h * (i + 1) / kGradientSteps;
            const int end = bottom - h * i / kGradientSteps;
            rect = QRect(band.left(), top, w, end - top);
        } else {
            const int left = band.left() + w * i / kGradientSteps;
            const int end = band.left() + w * (i + 1) / kGradientSteps;
            rect = QRect(left, band.top(), end - left, h);
        }
        if (!rect.isEmpty())
            steps.push_back({rect, i});
    }
    return steps;
}

// The maximise button is the one nearer the title, so the band starts 3 pixels past it. With the
// client at (17, 5), 178 x 84, and that button at (2, 17), the band is 12 x 56 at (2, 33).
QRect CaptionBandRect(const QRect& client, QPoint maxButton, Side side, int band)
{
    if (IsHorz(side)) {
        const int top = maxButton.y() + kButtonSize + 3;
        const int bottom = client.top() + client.height();
        return QRect(client.left() - band - 3, top, band, std::max(0, bottom - top));
    }
    const int right = maxButton.x() - 3;
    return QRect(client.left(), client.top() - band - 3, std::max(0, right - client.left()), band);
}

// The maximised state is tested first, so it outranks being alone in the row.
int MaxButtonGlyph(Side side, bool maximised, bool aloneInRow)
{
    if (IsHorz(side))
        return maximised ? 2 : aloneInRow ? 3 : 19;
    return maximised ? 0 : aloneInRow ? 17 : 16;
}

} // namespace SizingBar
