#pragma once
// CHexLayout: the geometry of the hex output control (byte <-> line and column <-> pixel), free of any
// painting so that it can be tested alone. Rectangles have an exclusive right and bottom edge here:
// use Right() and Bottom() below rather than QRect::right()/bottom().
#include <QPoint>
#include <QRect>

#include <vector>

class CHexLayout {
public:
    static constexpr int kGap = 5;             // margin of the text area, and the gap after each column
    static constexpr int kOffsetDigits = 4;    // digits of the offset column (at least)

    enum Column { OffsetColumn, HexColumn, TextColumn };

    static int Right(const QRect& r) { return r.x() + r.width(); }
    static int Bottom(const QRect& r) { return r.y() + r.height(); }

    // Bytes per line for a text area `nWidth` pixels wide: four cells per byte (three of hex, one of
    // text), plus one more byte when the rest holds its two digits without the trailing blank; at least 1.
    static int BytesPerLine(int nWidth, int nCharWidth, int nOffsetDigits = kOffsetDigits);

    // Lays the dump out in `client` with the character cell W x H and `nLength` bytes, and lowers
    // `nTopLine` to the largest allowed top line. `bMargin`: leave 5 pixels on every side.
    void Recalc(const QRect& client, bool bMargin, int nCharWidth, int nLineHeight, int nLength, int nTopLine);

    // Rectangle of a column on the `nRow`-th line from the top of the text area (row 0 = top line).
    QRect ColumnRect(Column column, int nRow) const;
    // Whole lines that fit, plus a partly visible line below them if any.
    int VisibleLines() const;

    // The outline around bytes first..last (inclusive) in the hex column, at most 8 points; empty when
    // no part of the range is on a visible line or the range is not set. The range is cut to the bytes
    // held, so a range computed for a longer frame stays inside the dump.
    std::vector<QPoint> BuildSelectionOutline(int nFirst, int nLast) const;

    QRect textArea;
    int charWidth = 0;      // W
    int lineHeight = 0;     // H
    int offsetDigits = kOffsetDigits;
    int pageLines = 0;      // whole lines in the text area
    int bytesPerLine = 20;  // B
    int offsetX = 0, offsetWidth = 0;
    int hexX = 0, hexWidth = 0;
    int textX = 0, textWidth = 0;
    int length = 0;
    int totalLines = 0;
    int maxTopLine = 0;
    int topLine = 0;
    int horzOffset = 0;     // pixel offset of the columns; the dump never scrolls sideways
};
