#pragma once
// Drawing helpers under the names the widget code uses: colour values, system colours from the
// application palette, 3-D frames and solid fills, and dialog units.
#include "framework/Types.h"

#include <QColor>
#include <QFont>
#include <QRect>

class QPainter;

// A colour as the profile stores it: 0x00BBGGRR.
using COLORREF = DWORD;

constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }
inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// System colours, answered from the application palette.
enum SysColor {
    COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DLIGHT, COLOR_3DDKSHADOW,
    COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_ACTIVECAPTION, COLOR_GRADIENTACTIVECAPTION, COLOR_INACTIVECAPTION,
    COLOR_GRADIENTINACTIVECAPTION, COLOR_CAPTIONTEXT, COLOR_INACTIVECAPTIONTEXT, COLOR_GRAYTEXT,
    COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT,
};
QColor GetSysQColor(SysColor index);
inline COLORREF GetSysColor(SysColor index) { return FromQColor(GetSysQColor(index)); }

// Frame of width 1 inside rect: top and left in topLeft, bottom and right in bottomRight.
void Draw3dRect(QPainter& p, const QRect& rect, const QColor& topLeft, const QColor& bottomRight);
void FillSolidRect(QPainter& p, const QRect& rect, const QColor& color);

// Maps dialog-template units to pixels through the base units of the dialog's font: the average width
// of A-Z a-z and the font's height; x pixels = x * baseX / 4, y pixels = y * baseY / 8.
class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);
    int X(int units) const { return (units * m_baseX + 2) / 4; }
    int Y(int units) const { return (units * m_baseY + 4) / 8; }
    QRect Rect(int x, int y, int cx, int cy) const { return QRect(X(x), Y(y), X(cx), Y(cy)); }
    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }

private:
    int m_baseX;
    int m_baseY;
};
