/*
 * Paints the explorer tree's images into one strip, one cell per image index. ExplorerTreeStrip
 * opens a single painter and passes it to the shape helpers with the left edge of a cell. Each
 * helper sets its own pen and brush before drawing, so the order of calls does not affect the
 * result. Nothing clips to a cell, so a helper has to keep its shape within 16 pixels of x.
 */
#include "res/analyser/TreeImages.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor kMagenta(200, 40, 170);
const QColor kCyan(20, 165, 200);
const QColor kGreen(40, 160, 60);
const QColor kYellow(240, 200, 70);

// A bevelled square: header items.
void Square(QPainter& p, int x, const QColor& c)
{
    // With antialiasing, a one-pixel pen centred on a half coordinate fills exactly one pixel
    // column; on a whole one it would blur over two. For cell 7, x is 112 and the left edge at
    // 115.5 fills column 115.
    const QRectF r(x + 3.5, 3.5, 9, 9);
    p.setPen(QPen(c.darker(160), 1));
    p.setBrush(c);
    p.drawRect(r);
    p.setPen(QPen(c.lighter(150), 1));
    p.drawLine(QPointF(r.left() + 1, r.bottom() - 1), QPointF(r.left() + 1, r.top() + 1));
    p.drawLine(QPointF(r.left() + 1, r.top() + 1), QPointF(r.right() - 1, r.top() + 1));
}

// A diamond: fields.
void Diamond(QPainter& p, int x, const QColor& c)
{
    QPainterPath path;
    path.moveTo(x + 8, 2);
    path.lineTo(x + 13.5, 7.5);
    path.lineTo(x + 8, 13);
    path.lineTo(x + 2.5, 7.5);
    path.closeSubpath();
    // Gradient points are in strip coordinates, so they must move with x; left at fixed places,
    // cells further right would lie past the last stop and be filled flat.
    QLinearGradient g(x + 4, 3, x + 12, 12);
    g.setColorAt(0, c.lighter(140));
    g.setColorAt(1, c);
    p.setPen(QPen(c.darker(170), 1));
    p.setBrush(g);
    p.drawPath(path);
}

// A round dot: TCP flags.
void Dot(QPainter& p, int x, const QColor& c)
{
    // The centre lies up and left of the dot's own centre at (x + 8, 7.5), which puts the
    // highlight there.
    QRadialGradient g(x + 6.5, 5.5, 6);
    g.setColorAt(0, c.lighter(160));
    g.setColorAt(1, c);
    p.setPen(QPen(c.darker(170), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(x + 3.5, 3, 9, 9));
}

// The darker back with its tab is painted first, then the front over it, so the back shows only
// above the front: a slanted flap when open, a plain rectangle when closed.
void Folder(QPainter& p, int x, bool open)
{
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(kYellow.darker(110));
    QPainterPath back;
    back.moveTo(x + 1.5, 12.5);
    back.lineTo(x + 1.5, 3.5);
    back.lineTo(x + 6, 3.5);
    back.lineTo(x + 7.5, 5);
    back.lineTo(x + 13.5, 5);
    back.lineTo(x + 13.5, 12.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(kYellow);
    if (open) {
        QPainterPath front;
        front.moveTo(x + 1.5, 12.5);
        front.lineTo(x + 4, 7.5);
        front.lineTo(x + 15.5, 7.5);
        front.lineTo(x + 13.5, 12.5);
        front.closeSubpath();
        p.drawPath(front);
    } else {
        p.drawRect(QRectF(x + 1.5, 6.5, 12, 6));
    }
}

void Drive(QPainter& p, int x, const QColor& light)
{
    p.setPen(QPen(QColor(70, 70, 80), 1));
    p.setBrush(QColor(190, 190, 195));
    p.drawRect(QRectF(x + 1.5, 5.5, 13, 6));
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    p.drawRect(QRectF(x + 11, 8, 2, 2));
}

void Floppy(QPainter& p, int x)
{
    p.setPen(QPen(QColor(30, 30, 60), 1));
    p.setBrush(QColor(60, 70, 140));
    p.drawRect(QRectF(x + 2.5, 1.5, 11, 12));
    p.setBrush(QColor(220, 220, 225));
    p.drawRect(QRectF(x + 5, 2, 6, 4));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(x + 4.5, 8.5, 7, 5));
}

void Disc(QPainter& p, int x)
{
    // The first and last stops share a colour, so no seam shows where the sweep closes.
    QConicalGradient g(x + 8, 7.5, 0);
    g.setColorAt(0, QColor(200, 220, 240));
    g.setColorAt(0.3, QColor(240, 200, 230));
    g.setColorAt(0.6, QColor(220, 240, 200));
    g.setColorAt(1, QColor(200, 220, 240));
    p.setPen(QPen(QColor(110, 110, 130), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(x + 1.5, 1, 13, 13));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x + 6, 5.5, 4, 4));
}

// A network plug on its cable: the packet itself.
void Plug(QPainter& p, int x)
{
    p.setPen(QPen(QColor(40, 90, 160), 2, Qt::SolidLine, Qt::RoundCap));
    // Without this the curve would be filled with whatever brush the previous image left.
    p.setBrush(Qt::NoBrush);
    QPainterPath cable;
    cable.moveTo(x + 2, 13);
    cable.cubicTo(x + 2, 8, x + 6, 11, x + 7, 8);
    p.drawPath(cable);
    p.setPen(QPen(QColor(60, 60, 70), 1));
    p.setBrush(QColor(225, 225, 230));
    // Drawn after the cable, to cover its end at (x + 7, 8).
    p.drawRect(QRectF(x + 6.5, 2.5, 7, 6));
    p.setPen(QPen(QColor(200, 160, 40), 1));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(x + 8 + 2 * i, 3), QPointF(x + 8 + 2 * i, 5));
}
}

QPixmap ExplorerTreeStrip()
{
    // A QPixmap needs a running QGuiApplication, so this cannot be called from a static
    // initialiser.
    QPixmap strip(kTreeImageWidth * kTreeImageCount, kTreeImageHeight);
    // A new pixmap's contents are undefined until filled.
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    const auto at = [](int index) { return index * kTreeImageWidth; };
    // The index is the image number the tree uses. One past 14 needs a larger kTreeImageCount, or
    // it falls outside the strip and is lost. Diamond and square do not alternate evenly: magenta
    // and green have the diamond first, cyan the square.
    Drive(p, at(0), QColor(60, 200, 60));
    Floppy(p, at(1));
    Disc(p, at(2));
    Drive(p, at(3), QColor(230, 150, 40));
    Folder(p, at(4), false);
    Folder(p, at(5), true);
    Diamond(p, at(6), kMagenta);
    Square(p, at(7), kMagenta);
    Plug(p, at(8));
    Square(p, at(9), kCyan);
    Diamond(p, at(10), kCyan);
    Dot(p, at(11), QColor(150, 150, 150));
    Dot(p, at(12), QColor(40, 200, 60));
    Diamond(p, at(13), kGreen);
    Square(p, at(14), kGreen);
    return strip;
}
