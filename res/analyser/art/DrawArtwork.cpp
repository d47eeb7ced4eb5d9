// Draws the analyser's icons, cursor and About box pictures into PNG files:
//   pacterra_draw_artwork OUTPUT_FOLDER
// scripts/draw-artwork.sh runs it and refreshes res/analyser/images, which analyser.qrc lists.
#include "res/analyser/Artwork.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {
const QColor kNavy(18, 52, 110);
const QColor kBlue(40, 120, 210);
const QColor kGold(250, 210, 80);
// Pixel sizes of the two About box pictures.
constexpr int kSideWidth = 194, kSideHeight = 310;
constexpr int kLogoWidth = 240, kLogoHeight = 45;

QImage Blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Icon 148: a funnel, for the protocol filter.
QImage FilterIcon()
{
    QImage image = Blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath funnel;
    funnel.moveTo(1.5, 2.5);
    funnel.lineTo(14.5, 2.5);
    funnel.lineTo(9.5, 8.5);
    funnel.lineTo(9.5, 13);
    funnel.lineTo(6.5, 14.5);
    funnel.lineTo(6.5, 8.5);
    funnel.closeSubpath();
    QLinearGradient fill(0, 2, 0, 14);
    fill.setColorAt(0, QColor(100, 170, 235));
    fill.setColorAt(1, QColor(30, 90, 170));
    p.setBrush(fill);
    p.setPen(QPen(QColor(20, 60, 120), 1));
    p.drawPath(funnel);
    // Frames dropping in: three small dots above the rim.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QRectF(4, 3.2, 2, 2));
    p.drawEllipse(QRectF(7, 3.2, 2, 2));
    p.drawEllipse(QRectF(10, 3.2, 2, 2));
    return image;
}

// Icon 156: a network socket with its contacts, for the port filter.
QImage PortsIcon()
{
    QImage image = Blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient body(0, 1, 0, 15);
    body.setColorAt(0, QColor(235, 238, 242));
    body.setColorAt(1, QColor(175, 182, 192));
    p.setPen(QPen(QColor(80, 88, 100), 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(0.5, 1.5, 15, 13), 2, 2);
    // The opening, with the latch notch at the bottom.
    QPainterPath hole;
    hole.moveTo(3, 4);
    hole.lineTo(13, 4);
    hole.lineTo(13, 10);
    hole.lineTo(10.5, 10);
    hole.lineTo(10.5, 12.5);
    hole.lineTo(5.5, 12.5);
    hole.lineTo(5.5, 10);
    hole.lineTo(3, 10);
    hole.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(35, 40, 50));
    p.drawPath(hole);
    p.setBrush(kGold);
    for (int i = 0; i < 5; ++i)
        p.drawRect(QRectF(4 + i * 1.9, 4.5, 1, 2.5));
    return image;
}

// Icon 159: the application's own icon at button size.
QImage ProductIcon()
{
    return AppIcon().pixmap(16, 16).toImage();
}

// Cursor 137: a pointing hand, the hot spot at the tip of the index finger.
QImage HandCursor()
{
    QImage image = Blank(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath hand;
    // Index finger, up.
    hand.moveTo(9.5, 3);
    hand.cubicTo(9.5, 1, 12.5, 1, 12.5, 3);
    hand.lineTo(12.5, 12);
    // The three folded fingers, as knuckles.
    hand.cubicTo(12.5, 10, 15.5, 10, 15.5, 12);
    hand.lineTo(15.5, 13);
    hand.cubicTo(15.5, 11, 18.5, 11, 18.5, 13);
    hand.lineTo(18.5, 14);
    hand.cubicTo(18.5, 12, 21.5, 12, 21.5, 14);
    hand.lineTo(21.5, 20);
    hand.cubicTo(21.5, 23, 20, 25, 19, 26.5);
    hand.lineTo(19, 29.5);
    hand.lineTo(10, 29.5);
    hand.lineTo(10, 27);
    // The thumb, along the left side.
    hand.cubicTo(8, 25, 5.5, 21, 4, 18.5);
    hand.cubicTo(3, 16.5, 5.5, 15, 7, 16.5);
    hand.lineTo(9.5, 19);
    hand.closeSubpath();
    p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(hand);
    p.setPen(QPen(Qt::black, 0.9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15.5, 13), QPointF(15.5, 16.5));
    p.drawLine(QPointF(18.5, 14), QPointF(18.5, 17));
    p.end();
    image.setText(QStringLiteral("HotX"), QStringLiteral("11"));
    image.setText(QStringLiteral("HotY"), QStringLiteral("1"));
    return image;
}

void DrawFramesOnWire(QPainter& p, qreal x, qreal top, qreal bottom, int seed)
{
    p.setPen(QPen(QColor(255, 255, 255, 70), 2));
    p.drawLine(QPointF(x, top), QPointF(x, bottom));
    p.setPen(Qt::NoPen);
    int value = seed;
    for (qreal y = top + 8; y < bottom - 12; y += 26) {
        value = (value * 37 + 11) % 23;
        const qreal length = 8 + value % 9;
        p.setBrush(QColor(255, 255, 255, 60 + (value % 4) * 30));
        p.drawRoundedRect(QRectF(x - 3.5, y, 7, length), 2, 2);
    }
}

// Bitmap 151: the tall picture down the left side of the About box.
QImage AboutSidePicture(int w, int h)
{
    QImage image = Blank(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(36, 104, 190));
    sky.setColorAt(1, QColor(12, 36, 84));
    p.fillRect(image.rect(), sky);

    // Columns of frame bytes, faint, as a dump scrolls by.
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(10);
    p.setFont(mono);
    p.setPen(QColor(255, 255, 255, 34));
    const char* bytes = "0800450000543c1d40004001b8e6c0a801010a000001080047a3";
    int at = 0;
    for (int y = 14; y < h; y += 13) {
        QString line;
        for (int i = 0; i < 8; ++i, at = (at + 2) % 50)
            line += QString::fromLatin1(bytes + at, 2) + u' ';
        p.drawText(QPointF(6, y), line);
    }

    // Three wires with frames travelling down them.
    DrawFramesOnWire(p, w * 0.25, h * 0.36, h - 10, 3);
    DrawFramesOnWire(p, w * 0.5, h * 0.36, h - 10, 7);
    DrawFramesOnWire(p, w * 0.75, h * 0.36, h - 10, 13);

    // The product's mark on a soft glow near the top.
    const QRectF mark(w / 2.0 - 40, h * 0.08, 80, 80);
    QRadialGradient glow(mark.center(), 70);
    glow.setColorAt(0, QColor(255, 255, 255, 70));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(mark.center(), 70, 70);
    p.drawPixmap(mark.toRect(), AppIcon().pixmap(128, 128));

    // A thin light edge on the right, where the picture meets the dialog.
    p.fillRect(QRectF(w - 1, 0, 1, h), QColor(255, 255, 255, 90));
    return image;
}

// Bitmap 153: the logo, the mark and the product's name.
QImage AboutLogo(int w, int h)
{
    QImage image = Blank(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int mark = h - 4;
    p.drawPixmap(QRect(2, 2, mark, mark), AppIcon().pixmap(mark * 2, mark * 2));
    QFont name(QStringLiteral("Liberation Sans"));
    name.setBold(true);
    name.setPixelSize(h * 2 / 3);
    p.setFont(name);
    p.setPen(kNavy);
    const QRectF text(mark + 10, 0, w - mark - 10, h);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Pacterra"));
    const int nameWidth = QFontMetrics(name).horizontalAdvance(QStringLiteral("Pacterra"));
    QFont light(QStringLiteral("Liberation Sans"));
    light.setPixelSize(h / 3);
    p.setFont(light);
    p.setPen(QColor(220, 130, 30));
    p.drawText(QRectF(text.left() + nameWidth + 5, 0, w, h * 0.72), Qt::AlignLeft | Qt::AlignBottom,
               QStringLiteral("Light"));
    p.setPen(QPen(kBlue, 2));
    p.drawLine(QPointF(text.left() + 1, h - 3), QPointF(text.left() + nameWidth, h - 3));
    return image;
}

bool Save(const QImage& image, const QString& path)
{
    const bool saved = image.save(path, "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    // The pictures keep their pixel sizes in the About box: these fill their places there at the usual
    // dialog font (111 x 177 and 137 x 26 dialog units).
    bool ok = Save(FilterIcon(), out + "/icon148.png");
    ok = Save(PortsIcon(), out + "/icon156.png") && ok;
    ok = Save(ProductIcon(), out + "/icon159.png") && ok;
    ok = Save(HandCursor(), out + "/cursor137.png") && ok;
    ok = Save(AboutSidePicture(kSideWidth, kSideHeight), out + "/bitmap151.png") && ok;
    ok = Save(AboutLogo(kLogoWidth, kLogoHeight), out + "/bitmap153.png") && ok;
    return ok ? 0 : 1;
}
