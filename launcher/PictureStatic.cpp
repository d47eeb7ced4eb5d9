#include "launcher/PictureStatic.h"

#include "framework/ui/Gdi.h"
#include "framework/ui/Resource.h"

#include <QPainter>

CPictureStatic::CPictureStatic(QWidget* parent) : QWidget(parent)
{
}

bool CPictureStatic::SetBitmap(UINT bitmapId)
{
    m_image = QImage(ResourcePath(ResourceKind::Bitmap, bitmapId));
    update();
    return !m_image.isNull();
}

QRect CPictureStatic::GetImageRect() const
{
    const QRect inner = rect().adjusted(kEdge, kEdge, -kEdge, -kEdge);
    // An odd leftover pixel goes to the right and the bottom.
    return QRect(QPoint(inner.left() + (inner.width() - m_image.width()) / 2,
                        inner.top() + (inner.height() - m_image.height()) / 2),
                 m_image.size());
}

void CPictureStatic::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect inner = rect().adjusted(kEdge, kEdge, -kEdge, -kEdge);
    if (!m_image.isNull() && !inner.isEmpty()) {
        p.save();
        p.setClipRect(inner);
        const QRect at = GetImageRect();
        const int w = m_image.width(), h = m_image.height();
        // The margins repeat the picture's edge pixels: each side stretched from its outermost column or
        // row, each corner from its corner pixel.
        const int xs[] = {inner.left(), at.left(), at.right() + 1, inner.right() + 1};
        const int ys[] = {inner.top(), at.top(), at.bottom() + 1, inner.bottom() + 1};
        const QRect columns[] = {QRect(0, 0, 1, 0), QRect(0, 0, w, 0), QRect(w - 1, 0, 1, 0)};
        const QRect rows[] = {QRect(0, 0, 0, 1), QRect(0, 0, 0, h), QRect(0, h - 1, 0, 1)};
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                const QRect target(QPoint(xs[col], ys[row]), QPoint(xs[col + 1] - 1, ys[row + 1] - 1));
                if ((row == 1 && col == 1) || target.isEmpty())
                    continue;
                const QRect source(columns[col].x(), rows[row].y(), columns[col].width(), rows[row].height());
                p.drawImage(target, m_image, source);
            }
        }
        p.drawImage(at.topLeft(), m_image);
        p.restore();
    }
    // A sunken static inside a static edge: two nested sunken frames.
    const QColor shadow = GetSysQColor(COLOR_BTNSHADOW);
    const QColor light = GetSysQColor(COLOR_BTNHIGHLIGHT);
    Draw3dRect(p, rect(), shadow, light);
    Draw3dRect(p, rect().adjusted(1, 1, -1, -1), shadow, light);
}
