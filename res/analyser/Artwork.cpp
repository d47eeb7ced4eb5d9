/*
 * Paints the toolbar images, small icons and application icon with QPainter on transparent
 * pixmaps. Each picture starts from blank() and, where shapes are drawn, setup(); the adapter,
 * packet and page motifs are shared helpers, so the toolbar, the adapter bitmap and the small
 * icons show the same drawing. Shapes are painted back to front, so the order of the draw calls
 * decides what covers what. Nothing is cached: each call paints its picture anew.
 */
#include "res/analyser/Artwork.h"

#include "res/analyser/resource.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor kInk(40, 48, 60);
const QColor kBlue(38, 110, 200);
const QColor kGreen(40, 150, 70);
const QColor kRed(200, 50, 45);
const QColor kPaper(250, 250, 246);
const QColor kYellow(235, 190, 60);

QPixmap blank(int w, int h)
{
    QPixmap pm(w, h);
    // A new QPixmap has undefined content, so it must be cleared before the first shape is drawn.
    pm.fill(Qt::transparent);
    return pm;
}

void setup(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
}

// A network card: a board with a port and gold contacts.
void drawAdapter(QPainter& p, const QRectF& r)
{
    // One unit is a sixteenth of the width, and the height only sets the gradient's end. The
    // lowest shape ends at 13.5 units, so the drawing also fits the 15 pixel high toolbar image.
    const qreal s = r.width() / 16.0;
    QLinearGradient board(r.topLeft(), r.bottomLeft());
    board.setColorAt(0, QColor(70, 160, 90));
    board.setColorAt(1, QColor(30, 110, 60));
    p.setPen(QPen(QColor(20, 70, 40), s));
    p.setBrush(board);
    p.drawRoundedRect(QRectF(r.x() + 1 * s, r.y() + 3 * s, 14 * s, 8 * s), 1.2 * s, 1.2 * s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 55, 65));
    p.drawRect(QRectF(r.x() + 9 * s, r.y() + 4.5 * s, 4.5 * s, 4 * s));
    p.setBrush(QColor(25, 25, 30));
    p.drawRect(QRectF(r.x() + 10 * s, r.y() + 5.5 * s, 2.5 * s, 2 * s));
    p.setBrush(kYellow);
    // Contacts start every 1.8 units and are 1.1 wide, which leaves gaps of 0.7; the last one
    // spans 7.9 to 9.0, still under the board.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(r.x() + (2.5 + i * 1.8) * s, r.y() + 11 * s, 1.1 * s, 2.5 * s));
    p.setBrush(QColor(200, 210, 220));
    p.drawRect(QRectF(r.x() + 2.5 * s, r.y() + 5 * s, 4.5 * s, 2.5 * s));
}

// A packet: an envelope-like card with header stripes.
void drawPacket(QPainter& p, const QRectF& r)
{
    const qreal s = r.width() / 16.0;
    p.setPen(QPen(QColor(30, 80, 150), s));
    p.setBrush(QColor(225, 238, 252));
    p.drawRoundedRect(QRectF(r.x() + 1.5 * s, r.y() + 3 * s, 13 * s, 10 * s), 1.5 * s, 1.5 * s);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    // The header band starts half a unit inside the card's outline on every side it touches, so it
    // covers only the inner half of the one unit wide pen.
    p.drawRect(QRectF(r.x() + 2 * s, r.y() + 3.5 * s, 12 * s, 2.5 * s));
    p.setBrush(QColor(120, 160, 210));
    p.drawRect(QRectF(r.x() + 3.5 * s, r.y() + 7.5 * s, 9 * s, 1.2 * s));
    p.drawRect(QRectF(r.x() + 3.5 * s, r.y() + 10 * s, 6 * s, 1.2 * s));
}

// Works in fixed pixels from the offset (x, y) and does not scale, unlike the adapter and packet;
// the outline needs about 14 by 15 pixels.
void drawPage(QPainter& p, qreal x, qreal y)
{
    QPainterPath page;
    page.moveTo(x + 3, y + 1);
    page.lineTo(x + 10, y + 1);
    page.lineTo(x + 13, y + 4);
    page.lineTo(x + 13, y + 14);
    page.lineTo(x + 3, y + 14);
    page.closeSubpath();
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawPath(page);
    // These two lines close the cut corner into a small triangle, which reads as a folded edge.
    p.drawLine(QPointF(x + 10, y + 1), QPointF(x + 10, y + 4));
    p.drawLine(QPointF(x + 10, y + 4), QPointF(x + 13, y + 4));
}
}

QPixmap ToolbarImage(UINT id)
{
    // An id without a case below returns this image still fully transparent, at the normal size.
    QPixmap pm = blank(16, 15);
    QPainter p(&pm);
    setup(p);
    switch (id) {
    case ID_START_CAPTURE: {
        QPainterPath play;
        play.moveTo(4, 2);
        play.lineTo(13.5, 7.5);
        play.lineTo(4, 13);
        play.closeSubpath();
        p.setPen(QPen(kGreen.darker(140), 1));
        p.setBrush(kGreen);
        p.drawPath(play);
        break;
    }
    case ID_STOP_CAPTURE:
        p.setPen(QPen(kRed.darker(140), 1));
        p.setBrush(kRed);
        p.drawRoundedRect(QRectF(3.5, 3, 9, 9), 1.5, 1.5);
        break;
    case ID_FILE_NEW:
        // The page goes first so that the yellow cross lies over its right edge.
        drawPage(p, 0, 0);
        p.setPen(QPen(kYellow.darker(120), 1.2));
        p.drawLine(QPointF(12, 8), QPointF(16, 12));
        p.drawLine(QPointF(16, 8), QPointF(12, 12));
        break;
    case ID_FILE_OPEN: {
        p.setPen(QPen(QColor(150, 110, 30), 1));
        p.setBrush(QColor(245, 205, 100));
        p.drawRect(QRectF(1.5, 3.5, 11, 9));
        QPainterPath flap;
        flap.moveTo(3.5, 6.5);
        flap.lineTo(15, 6.5);
        flap.lineTo(12.5, 12.5);
        flap.lineTo(1.5, 12.5);
        flap.closeSubpath();
        // The lighter front flap is painted over the back of the folder and hides its lower part.
        p.setBrush(QColor(252, 225, 140));
        p.drawPath(flap);
        break;
    }
    case ID_FILE_SAVE:
        p.setPen(QPen(QColor(30, 50, 90), 1));
        p.setBrush(QColor(60, 100, 170));
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 12), 1, 1);
        p.setPen(Qt::NoPen);
        p.setBrush(kPaper);
        p.drawRect(QRectF(4, 2, 8, 5));
        p.setBrush(QColor(200, 205, 215));
        p.drawRect(QRectF(4.5, 9, 7, 4));
        // The slot repeats the body's blue, so it looks like a hole in the grey plate painted just
        // before it.
        p.setBrush(QColor(60, 100, 170));
        p.drawRect(QRectF(9, 9.5, 1.5, 3));
        break;
    case ID_FILE_PRINT:
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(170, 175, 185));
        p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1, 1);
        // The second sheet is painted after the printer's body and overlaps it, so paper seems to
        // come out at the front, while the first sheet is partly hidden behind.
        p.setBrush(kPaper);
        p.drawRect(QRectF(4.5, 9.5, 7, 4));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawRect(QRectF(12, 7, 1.5, 1.5));
        break;
    case ID_VIEW_ADAPTERS:
        drawAdapter(p, QRectF(0, 0, 16, 15));
        break;
    case ID_APP_ABOUT: {
        p.setPen(QPen(kBlue.darker(130), 1));
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(1.5, 1, 13, 13));
        QFont f;
        // A size in pixels keeps the glyph within the 13 pixel circle whatever the screen's
        // resolution; a point size would grow with it.
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(1.5, 1, 13, 13), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    default:
        break;
    }
    return pm;
}

QPixmap AdapterBitmap()
{
    QPixmap pm = blank(16, 16);
    QPainter p(&pm);
    setup(p);
    drawAdapter(p, QRectF(0, 0, 16, 16));
    return pm;
}

QPixmap SmallIcon(int index)
{
    QPixmap pm = blank(16, 16);
    QPainter p(&pm);
    setup(p);
    switch (index) {
    case 0: // a folder-like capture
        drawPage(p, 0, 0);
        break;
    case 1: // a network
        p.setPen(QPen(kInk, 1));
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(5.5, 1.5, 5, 5));
        p.drawEllipse(QRectF(1.5, 9.5, 5, 5));
        p.drawEllipse(QRectF(9.5, 9.5, 5, 5));
        break;
    case 2:
        drawPacket(p, QRectF(0, 0, 16, 16));
        break;
    // Index 3 and every index outside 0 to 2 give the adapter.
    default:
        drawAdapter(p, QRectF(0, 0, 16, 16));
        break;
    }
    return pm;
}

QPixmap SmallIconStrip()
{
    // Image i starts at x = 16 * i, so the packet, image 2, covers pixels 32 to 47. The order must
    // match the cases of SmallIcon.
    QPixmap strip = blank(16 * 4, 16);
    QPainter p(&strip);
    for (int i = 0; i < 4; ++i)
        p.drawPixmap(16 * i, 0, SmallIcon(i));
    return strip;
}

QIcon AppIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pm = blank(size, size);
        QPainter p(&pm);
        setup(p);
        // The design is laid out on a 32 x 32 grid: s is 0.5 for the 16 pixel icon and 8 for the
        // 256 pixel one. Each size is painted separately instead of being scaled from one bitmap.
        const qreal s = size / 32.0;
        QLinearGradient bg(0, 0, 0, size);
        bg.setColorAt(0, QColor(40, 120, 210));
        bg.setColorAt(1, QColor(20, 70, 150));
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(QRectF(1 * s, 1 * s, 30 * s, 30 * s), 6 * s, 6 * s);
        // A trace of frames on a wire, with a magnifier over it.
        p.setPen(QPen(QColor(255, 255, 255, 210), 2 * s, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5 * s, 22 * s), QPointF(27 * s, 22 * s));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 230));
        // Bars start at 5, 11, 17 and 23. Odd ones begin 4 units higher and are 4 units taller, so
        // all end at 22, on the wire: 17 + 5 and 13 + 9. The last bar ends at 27, like the wire.
        for (int i = 0; i < 4; ++i)
            p.drawRoundedRect(QRectF((5 + i * 6) * s, (17 - (i % 2) * 4) * s, 4 * s, (5 + (i % 2) * 4) * s), 1 * s, 1 * s);
        p.setPen(QPen(QColor(250, 210, 80), 2.5 * s));
        // The lens is mostly transparent, so the bars under it stay visible.
        p.setBrush(QColor(255, 255, 255, 60));
        p.drawEllipse(QRectF(13 * s, 4 * s, 11 * s, 11 * s));
        p.setPen(QPen(QColor(250, 210, 80), 3 * s, Qt::SolidLine, Qt::RoundCap));
        // The handle starts just outside the ring, whose centre is (18.5, 9.5) and radius 5.5, and
        // runs away from it diagonally.
        p.drawLine(QPointF(22.5 * s, 13.5 * s), QPointF(27 * s, 18 * s));
        icon.addPixmap(pm);
    }
    return icon;
}
