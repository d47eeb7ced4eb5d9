/*
 * Answers system colour requests from the application palette, paints one-pixel frames and solid
 * fills as filled rectangles, and works out the base units that turn dialog-template sizes into
 * pixels. The palette is fetched at each call, so a caller sees a palette change as soon as it
 * asks again. The painting helpers go through fillRect and leave the painter's pen and brush as
 * they were.
 */
#include "framework/ui/Gdi.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

QColor GetSysQColor(SysColor index)
{
    const QPalette pal = QApplication::palette();
    switch (index) {
    case COLOR_BTNFACE: return pal.color(QPalette::Button);
    case COLOR_BTNTEXT: return pal.color(QPalette::ButtonText);
    case COLOR_BTNSHADOW: return pal.color(QPalette::Dark);
    case COLOR_BTNHIGHLIGHT: return pal.color(QPalette::Light);
    case COLOR_3DLIGHT: return pal.color(QPalette::Midlight);
    case COLOR_3DDKSHADOW: return pal.color(QPalette::Shadow);
    case COLOR_WINDOW: return pal.color(QPalette::Base);
    case COLOR_WINDOWTEXT: return pal.color(QPalette::Text);
    case COLOR_ACTIVECAPTION: return pal.color(QPalette::Highlight);
    case COLOR_GRADIENTACTIVECAPTION: return pal.color(QPalette::Highlight).lighter(160);
    case COLOR_INACTIVECAPTION: return pal.color(QPalette::Mid);
    case COLOR_GRADIENTINACTIVECAPTION: return pal.color(QPalette::Midlight);
    case COLOR_CAPTIONTEXT: return pal.color(QPalette::HighlightedText);
    case COLOR_INACTIVECAPTIONTEXT: return pal.color(QPalette::WindowText);
    case COLOR_GRAYTEXT: return pal.color(QPalette::Disabled, QPalette::Text);
    case COLOR_HIGHLIGHT: return pal.color(QPalette::Highlight);
    case COLOR_HIGHLIGHTTEXT: return pal.color(QPalette::HighlightedText);
    }
    // Reached for a value outside the cases above, which gets the button face colour.
    return pal.color(QPalette::Button);
}

void Draw3dRect(QPainter& p, const QRect& rect, const QColor& topLeft, const QColor& bottomRight)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const int x = rect.x(), y = rect.y(), cx = rect.width(), cy = rect.height();
    // The top and left strips stop one pixel short, so the top-right and bottom-left corners
    // belong to bottomRight. A rect 10 wide at x 0 has its top strip on x 0 to 8 and its bottom
    // strip on x 0 to 9.
    p.fillRect(QRect(x, y, cx - 1, 1), topLeft);
    p.fillRect(QRect(x, y, 1, cy - 1), topLeft);
    p.fillRect(QRect(x + cx - 1, y, 1, cy), bottomRight);
    p.fillRect(QRect(x, y + cy - 1, cx, 1), bottomRight);
}

void FillSolidRect(QPainter& p, const QRect& rect, const QColor& color)
{
    p.fillRect(rect, color);
}

CDialogUnits::CDialogUnits(const QFont& font)
{
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The text has 52 letters, so width / 26 is twice the average width, and adding 1 before
    // halving rounds it to nearest: 390 gives 15, then 8 for an average of 7.5.
    m_baseX = (width / 26 + 1) / 2;
    m_baseY = fm.height();
}
