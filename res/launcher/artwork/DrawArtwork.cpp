// Draws the launcher's pictures and its hover sound into a folder: icon 128 (64 x 64, shown at 32 x 32),
// bitmap 129 (162 x 276, 24 bits) and wave 133. Run it by hand when the artwork changes:
//   cmake --build build --target launcher_artwork && QT_QPA_PLATFORM=offscreen build/res/launcher/launcher_artwork res/launcher/images
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// The globe of the icon, in a 32 x 32 design space: a blue sphere with its grid and a packet in front.
void DrawIcon(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(14.5, 14.5);
    const double r = 12.5;
    QRadialGradient sea(centre.x() - 4, centre.y() - 5, r * 1.6);
    sea.setColorAt(0, QColor(0x7c, 0xc4, 0xf5));
    sea.setColorAt(0.55, QColor(0x2a, 0x7f, 0xcf));
    sea.setColorAt(1, QColor(0x12, 0x3f, 0x7a));
    p.setPen(QPen(QColor(0x0d, 0x2d, 0x57), 1.0));
    p.setBrush(sea);
    p.drawEllipse(centre, r, r);

    // Meridians and parallels, clipped to the sphere.
    QPainterPath sphere;
    sphere.addEllipse(centre, r - 0.5, r - 0.5);
    p.save();
    p.setClipPath(sphere);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 150), 0.9));
    for (double w : {4.5, 9.0})
        p.drawEllipse(centre, w, r);
    p.drawLine(QPointF(centre.x(), centre.y() - r), QPointF(centre.x(), centre.y() + r));
    for (double dy : {-7.0, 0.0, 7.0}) {
        const double half = std::sqrt(r * r - dy * dy);
        p.drawLine(QPointF(centre.x() - half, centre.y() + dy), QPointF(centre.x() + half, centre.y() + dy));
    }
    p.restore();

    // A packet in front of the globe, bottom right.
    const QRectF packet(16.5, 17.5, 14, 11);
    QLinearGradient paper(packet.topLeft(), packet.bottomLeft());
    paper.setColorAt(0, QColor(0xff, 0xd2, 0x5e));
    paper.setColorAt(1, QColor(0xf0, 0x9a, 0x1a));
    p.setPen(QPen(QColor(0x8a, 0x4b, 0x00), 1.0));
    p.setBrush(paper);
    p.drawRoundedRect(packet, 1.5, 1.5);
    p.setPen(QPen(QColor(0x8a, 0x4b, 0x00, 200), 1.0));
    for (double y : {21.0, 24.0})
        p.drawLine(QPointF(packet.left() + 3, y + 0.5), QPointF(packet.right() - 3, y + 0.5));
    p.setBrush(QColor(0x8a, 0x4b, 0x00));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(packet.left() + 3, packet.top() + 1.5, 3, 1.5));
}

QImage Icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(size / 32.0, size / 32.0);
    DrawIcon(p);
    return image;
}

// Bitmap 129: a deep blue panel whose left and right edges are plain per row, so a frame wider than the
// picture can continue it outwards.
QImage Picture()
{
    const int w = 162, h = 276;
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, h);
    back.setColorAt(0, QColor(0x2b, 0x63, 0x9c));
    back.setColorAt(1, QColor(0x0e, 0x25, 0x41));
    p.fillRect(image.rect(), back);

    // A large faint globe.
    const QPointF centre(w / 2.0, 104);
    const double r = 56;
    QRadialGradient glow(centre.x() - 18, centre.y() - 22, r * 1.5);
    glow.setColorAt(0, QColor(0x8f, 0xcd, 0xff, 150));
    glow.setColorAt(0.6, QColor(0x3c, 0x8c, 0xd8, 110));
    glow.setColorAt(1, QColor(0x10, 0x3a, 0x6c, 90));
    p.setPen(QPen(QColor(255, 255, 255, 90), 1.2));
    p.setBrush(glow);
    p.drawEllipse(centre, r, r);
    QPainterPath sphere;
    sphere.addEllipse(centre, r - 0.6, r - 0.6);
    p.save();
    p.setClipPath(sphere);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 70), 1.0));
    for (double f : {0.28, 0.58, 0.86})
        p.drawEllipse(centre, r * f, r);
    p.drawLine(QPointF(centre.x(), centre.y() - r), QPointF(centre.x(), centre.y() + r));
    for (double dy : {-38.0, -19.0, 0.0, 19.0, 38.0}) {
        const double half = std::sqrt(r * r - dy * dy);
        p.drawLine(QPointF(centre.x() - half, centre.y() + dy), QPointF(centre.x() + half, centre.y() + dy));
    }
    p.restore();

    // Nodes on the globe joined by links, the traffic an analyser looks at.
    const QPointF nodes[] = {{52, 70}, {104, 62}, {118, 112}, {70, 128}, {92, 92}, {44, 104}};
    const int links[][2] = {{0, 1}, {1, 4}, {4, 2}, {2, 3}, {3, 5}, {5, 0}, {4, 3}, {0, 4}};
    p.setPen(QPen(QColor(0xff, 0xd2, 0x5e, 200), 1.4));
    for (const auto& link : links)
        p.drawLine(nodes[link[0]], nodes[link[1]]);
    p.setPen(QPen(QColor(0x8a, 0x4b, 0x00), 1.0));
    p.setBrush(QColor(0xff, 0xc8, 0x3d));
    for (const QPointF& node : nodes)
        p.drawEllipse(node, 3.6, 3.6);

    // The product's name under the globe.
    p.setPen(Qt::white);
    QFont title(QStringLiteral("Liberation Sans"));
    title.setPixelSize(24);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 180, w, 30), Qt::AlignCenter, QStringLiteral("Pacterra"));
    QFont sub(QStringLiteral("Liberation Sans"));
    sub.setPixelSize(11);
    p.setFont(sub);
    p.setPen(QColor(0xc4, 0xde, 0xf7));
    p.drawText(QRect(0, 208, w, 18), Qt::AlignCenter, QStringLiteral("Ethernet packet analyser"));
    p.setPen(QPen(QColor(255, 255, 255, 70), 1.0));
    p.drawLine(QPointF(36, 234.5), QPointF(w - 36, 234.5));
    p.setPen(QColor(0xc4, 0xde, 0xf7));
    p.drawText(QRect(0, 240, w, 18), Qt::AlignCenter, QStringLiteral("Setup"));
    p.end();
    return image.convertToFormat(QImage::Format_RGB888);
}

void PutLe(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Wave 133: RIFF/WAVE PCM, 2 channels, 22050 Hz, 16 bits, 5192 bytes: a soft tick that dies away.
QByteArray Wave()
{
    const int rate = 22050, channels = 2, frames = (5192 - 44) / 4;
    QByteArray data;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double s = std::sin(2 * std::numbers::pi * 1760 * t) * std::exp(-t * 90) * 0.35;
        const auto v = static_cast<qint16>(std::lround(s * 32767));
        for (int c = 0; c < channels; ++c)
            PutLe(data, static_cast<quint16>(v), 2);
    }
    QByteArray out("RIFF");
    PutLe(out, 36 + data.size(), 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);
    PutLe(out, channels, 2);
    PutLe(out, rate, 4);
    PutLe(out, rate * channels * 2, 4);
    PutLe(out, channels * 2, 2);
    PutLe(out, 16, 2);
    out += "data";
    PutLe(out, data.size(), 4);
    return out + data;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: launcher_artwork FOLDER\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    bool ok = Icon(64).save(dir + QStringLiteral("/setup-icon.png"));
    ok = Picture().save(dir + QStringLiteral("/setup-picture.png")) && ok;
    QFile wave(dir + QStringLiteral("/hover.wav"));
    ok = wave.open(QIODevice::WriteOnly) && wave.write(Wave()) == 5192 && ok;
    if (!ok)
        std::fprintf(stderr, "launcher_artwork: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
