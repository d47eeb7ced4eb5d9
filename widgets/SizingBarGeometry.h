#pragma once
// The geometry of a sizing docking bar as plain functions: its margin strip (inset, sizing edges, caption
// band, caption buttons), the edge rectangles and hit codes, the drag limits, the fitting of a dock row's
// lengths, and the steps of the caption gradient. CZQSizingControlBar only paints and routes events.
#include "framework/Types.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

namespace SizingBar {

enum class Side { Floating, Top, Left, Right, Bottom };

// AFX_IDW_DOCKBAR_TOP .. _BOTTOM; anything else is floating.
Side SideFromDockBarId(UINT id);
inline bool IsHorz(Side side) { return side == Side::Top || side == Side::Bottom; }
inline bool IsVert(Side side) { return side == Side::Left || side == Side::Right; }

// Edge flags: which edges may size, and whether sizing edges are on at all.
enum : DWORD { EDGE_LEFT = 0x01, EDGE_RIGHT = 0x02, EDGE_TOP = 0x04, EDGE_BOTTOM = 0x08, EDGE_ENABLED = 0x10 };

inline constexpr int kEdgeWidth = 6;
inline constexpr int kInset = 5;
inline constexpr int kButtonSize = 13;   // glyph 9 x 9 plus 4
inline constexpr int kButtonStep = 15;
inline constexpr int kGradientSteps = 64;

// Where the bar sits in its dock row (among the row's visible sizing bars).
struct RowPlace {
    bool first = true;
    bool last = true;
};

// The margin strip of a bar of `window` size: the edge flags, the client rectangle, and the top-left corners
// of the close and maximise buttons, all relative to the window's top-left corner. `band` is the caption
// band's thickness (0 without caption).
struct NcLayout {
    DWORD edges = 0;
    QRect client;
    QPoint buttons[2];
};
NcLayout CalcNcLayout(QSize window, Side side, int band, RowPlace place, DWORD edgeFlags);

// Edge hit codes: HTLEFT, HTRIGHT, HTTOP, HTBOTTOM.
bool IsEdgeShown(int edge, Side side, DWORD edges, RowPlace place);
// The strip of the edge inside `window` (empty when not shown).
QRect EdgeRect(const QRect& window, int edge, Side side, DWORD edges, RowPlace place);
// The edge rectangle as painted: lengthened and shifted by side.
QRect PaintedEdgeRect(const QRect& window, int edge, Side side, DWORD edges, RowPlace place);
// The edge under `pt` (left, top, right, bottom in that order), HTNOWHERE when none.
int HitTestEdges(const QRect& window, const QPoint& pt, Side side, DWORD edges, RowPlace place);
// True for an edge that lies between two bars of a row rather than facing the frame.
bool IsEdgeBetweenBars(int edge, Side side);
// Left and top edges lie on the bar's leading side: their drag frame moves against the size change.
inline bool IsLeadingEdge(int edge);

// The size an edge drag gives for a pointer moved from `start` to `pt`, each component limited to
// [min, max] with the minimum winning.
QSize DragSize(QSize before, int edge, QPoint start, QPoint pt, QSize min, QSize max);

// One sizing bar of a row, by its length along the row and its thickness across it.
struct RowBar {
    int length = 0;
    int thickness = 0;
    int minLength = 0;
    int minThickness = 0;
    bool keepSize = false;
};
// Fits the row's bars to `length`: false, changing nothing, when it cannot hold their minimums plus 2
// pixels; otherwise every bar takes the row's thickness and the difference is shared one pixel at a time
// in row order, pass after pass (bars with keep size sit out; shrinking stops at a bar's minimum), keep size
// is cleared, and true is returned.
bool ShareRowLength(std::vector<RowBar>& bars, int length);

// The 64 steps of a caption gradient over `band`: step i's rectangle (empty steps left out) with i.
// Vertical bands (docked top or bottom) run from the bottom up, others from the left.
struct GradientStep {
    QRect rect;
    int index;
};
std::vector<GradientStep> GradientSteps(const QRect& band, bool vertical);
// Colour channel of step i between start and end.
inline int GradientChannel(int start, int end, int i) { return (start * (kGradientSteps - i) + end * i) >> 6; }

// The caption band inside a bar with the given client rectangle and maximise button position.
QRect CaptionBandRect(const QRect& client, QPoint maxButton, Side side, int band);

// Glyph of the maximise button in the caption strip.
int MaxButtonGlyph(Side side, bool maximised, bool aloneInRow);
inline constexpr int kCloseGlyph = 20;

inline bool IsLeadingEdge(int edge) { return edge == 10 || edge == 12; }

} // namespace SizingBar
