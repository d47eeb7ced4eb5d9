/*
 * Checks the shared widget resources: how their fonts and colours relate to the application's,
 * that a later palette change leaves the colours alone, and where vertical text puts its ink. The
 * tests share the one instance that Get() returns, so the palette test puts the application's
 * palette back at its end.
 */
#include "widgets/WidgetResources.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

TEST(WidgetResourcesTest, OneInstanceWithFontsFromTheMenuFont)
{
    CWidgetResources& res = CWidgetResources::Get();
    EXPECT_EQ(&res, &CWidgetResources::Get());

    const QFont menu = QApplication::font("QMenu");
    EXPECT_EQ(res.GetNormalFont().family(), QApplication::font().family());
    EXPECT_EQ(res.GetNormalFont().weight(), menu.weight());
    EXPECT_EQ(res.GetNormalFont().italic(), menu.italic());
    EXPECT_EQ(res.GetNormalLineHeight(), QFontMetrics(res.GetNormalFont()).height() + 2);
    EXPECT_EQ(res.GetVerticalFont().family(), QStringLiteral("Arial"));
    EXPECT_EQ(res.GetBtnFace(), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(res.GetFaceBrush().color(), ToQColor(res.GetBtnFace()));
}

TEST(WidgetResourcesTest, LaterPaletteChangesDoNotReachTheSharedColours)
{
    CWidgetResources& res = CWidgetResources::Get();
    const COLORREF face = res.GetBtnFace(), text = res.GetBtnText(), shadow = res.GetBtnShadow();
    const QPalette saved = QApplication::palette();
    QPalette changed = saved;
    changed.setColor(QPalette::Button, QColor(10, 200, 30));
    changed.setColor(QPalette::ButtonText, QColor(200, 10, 30));
    changed.setColor(QPalette::Dark, QColor(1, 2, 3));
    QApplication::setPalette(changed);
    // Shows that the system colour does follow the new palette; without this, the unchanged values
    // below would prove nothing.
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(10, 200, 30));
    EXPECT_EQ(res.GetBtnFace(), face);
    EXPECT_EQ(res.GetBtnText(), text);
    EXPECT_EQ(res.GetBtnShadow(), shadow);
    EXPECT_EQ(res.GetFaceBrush().color(), ToQColor(face));
    QApplication::setPalette(saved);
}

TEST(WidgetResourcesTest, VerticalTextReadsUpwardFromItsCorner)
{
    CWidgetResources& res = CWidgetResources::Get();
    QImage image(40, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    res.DrawVerticalText(p, 10, 110, QStringLiteral("Packet Output"));
    p.end();
    // Ink lies right of x = 10 within one line height, and above y = 110.
    const int lineHeight = QFontMetrics(res.GetVerticalFont()).height();
    int inkAbove = 0, inkOutside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Anything not pure white counts as ink, so faint antialiased edges are held to the
            // bounds as well.
            if (image.pixel(x, y) == qRgb(255, 255, 255))
                continue;
            if (x >= 10 && x <= 10 + lineHeight && y <= 110)
                ++inkAbove;
            else
                ++inkOutside;
        }
    // Guards against an empty picture, which would pass the check for outside ink with a count of
    // 0.
    EXPECT_GT(inkAbove, 50);
    EXPECT_EQ(inkOutside, 0);
}
