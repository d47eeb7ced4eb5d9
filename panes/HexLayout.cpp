/*
 * Splits the client area into three columns of fixed-width cells and computes the outline around a
 * byte range. Recalc has to run after a change of size, font or data, because ColumnRect,
 * VisibleLines and BuildSelectionOutline only read the fields it stores. Rows count from the top
 * line, so the outline may reach above or below the view, and the painter clips it.
 */
#include "panes/HexLayout.h"

#include <algorithm>

int CHexLayout::BytesPerLine(int nWidth, int nCharWidth, int nOffsetDigits)
{
    if (nCharWidth <= 0)
        return 1;
    const int available = nWidth - (nOffsetDigits * nCharWidth + kGap) - kGap;
    if (available < 0)
        return 1;
    // Each byte takes four cells: two digits, a blank and its character. With 8-pixel cells, 280
    // pixels give 8 bytes and leave 24, enough for a ninth.
    int bytes = available / (4 * nCharWidth);
    // The last byte of a line needs no blank after its digits.
    if (available % (4 * nCharWidth) >= 3 * nCharWidth)
        ++bytes;
    // Recalc divides by this, so it must not be zero.
    return std::max(1, bytes);
}

void CHexLayout::Recalc(const QRect& client, bool bMargin, int nCharWidth, int nLineHeight, int nLength, int nTopLine)
{
    charWidth = nCharWidth;
    lineHeight = nLineHeight;
    length = std::max(0, nLength);

    int left = client.x(), top = client.y(), right = Right(client), bottom = Bottom(client);
    if (bMargin) {
        left += kGap;
        top += kGap;
        right = std::max(left, right - kGap);
        bottom = std::max(top, bottom - kGap);
    }
    textArea = QRect(left, top, right - left, bottom - top);

    pageLines = lineHeight > 0 ? textArea.height() / lineHeight : 0;
    offsetX = 0;
    offsetWidth = offsetDigits * charWidth + kGap;
    bytesPerLine = BytesPerLine(textArea.width(), charWidth, offsetDigits);
    hexX = offsetWidth;
    hexWidth = (3 * bytesPerLine - 1) * charWidth + kGap;
    textX = hexX + hexWidth;
    textWidth = bytesPerLine * charWidth + kGap;

    totalLines = (length + bytesPerLine - 1) / bytesPerLine;
    maxTopLine = std::max(0, totalLines - pageLines);
    topLine = std::clamp(nTopLine, 0, maxTopLine);
}

QRect CHexLayout::ColumnRect(Column column, int nRow) const
{
    const int x = column == OffsetColumn ? offsetX : column == HexColumn ? hexX : textX;
    const int width = column == OffsetColumn ? offsetWidth : column == HexColumn ? hexWidth : textWidth;
    const int left = textArea.x() + x - horzOffset;
    return QRect(left, textArea.y() + nRow * lineHeight, width - kGap, lineHeight);
}

int CHexLayout::VisibleLines() const
{
    if (lineHeight <= 0)
        return 0;
    return pageLines + (textArea.height() % lineHeight > 0 ? 1 : 0);
}

std::vector<QPoint> CHexLayout::BuildSelectionOutline(int nFirst, int nLast) const
{
    std::vector<QPoint> points;
    // An empty dump turns the end into -1, which the next test rejects.
    nLast = std::min(nLast, length - 1);
    if (nFirst < 0 || nLast < 0 || nFirst > nLast)
        return points;

    const int B = bytesPerLine, W = charWidth, H = lineHeight;
    const QRect hex = ColumnRect(HexColumn, 0);
    const int L = hex.x(), R = Right(hex), T = hex.y();

    // Relative to the top line's first byte: s is inclusive and may be negative, e is exclusive.
    const int s = nFirst - B * topLine;
    const int e = nLast - B * topLine + 1;
    // Nothing when the range ends above the top line or starts below the lines shown.
    if (e <= 0 || s >= B * VisibleLines())
        return points;

    int a = s / B, c = s % B;
    int f = e / B, g = e % B;
    if (f == a + 1 && g == 0) {
        // Ends exactly at the end of its first line.
        f = a;
        g = B;
    }

    if (a < -1) {
        points.emplace_back(L - 2, T - 1);
    } else {
        // Division truncates towards zero: at 16 per line, s = -5 gives a = 0 and c = -5,
        // corrected to row -1, column 11.
        if (c < 0) {
            if (a == 0) {
                // Starts on the line just above the top line.
                a = -1;
                c += B;
            }
            c = std::max(c, 0);
        }
        points.emplace_back(L + 3 * c * W - 2, T + (a + 1) * H);
        points.emplace_back(L + 3 * c * W - 2, T + a * H);
    }

    const int endX = L + (3 * g - 1) * W + 2;
    if (a == f) {
        points.emplace_back(endX, T + f * H);
        points.emplace_back(endX, T + f * H + H);
        return points;
    }
    points.emplace_back(R + 1, points.back().y());
    points.emplace_back(R + 1, T + f * H);
    // With g at 0 the range fills the line before, so row f's top is already the bottom edge.
    if (g > 0) {
        points.emplace_back(endX, T + f * H);
        points.emplace_back(endX, T + f * H + H);
    }
    const int firstY = points.front().y();
    points.emplace_back(L - 2, points.back().y());
    points.emplace_back(L - 2, firstY);
    return points;
}
