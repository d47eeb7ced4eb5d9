#pragma once
// CRect: a rectangle by its four edges, right and bottom exclusive, as page and cell layouts compute them.
#include <QRect>

struct CRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    // No area: a rectangle whose right or bottom edge is not past its left or top edge.
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    constexpr void DeflateRect(int l, int t, int r, int b)
    {
        left += l, top += t, right -= r, bottom -= b;
    }
    QRect ToQRect() const { return QRect(left, top, Width(), Height()); }
    constexpr bool operator==(const CRect&) const = default;
};
