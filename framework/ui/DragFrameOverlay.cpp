/*
 * Paints the drag frames over the whole frame window and lets mouse events through. SetFrames
 * stores the rectangles, fits the overlay to its parent and shows it, or hides it when both lists
 * are empty; the event filter keeps the size in step while it is visible.
 */
#include "framework/ui/DragFrameOverlay.h"

#include <QEvent>
#include <QPainter>

CDragFrameOverlay::CDragFrameOverlay(QWidget* frame) : QWidget(frame)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    frame->installEventFilter(this);
}

void CDragFrameOverlay::SetFrames(std::vector<QRect> solid, std::vector<QRect> hollow, int border)
{
    m_solid = std::move(solid);
    m_hollow = std::move(hollow);
    m_nBorder = border;
    if (m_solid.empty() && m_hollow.empty()) {
        hide();
        return;
    }
    setGeometry(parentWidget()->rect());
    raise();
    show();
    update();
}

void CDragFrameOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QBrush pattern(QColor(0, 0, 0, 200), Qt::Dense4Pattern);
    for (const QRect& r : m_solid)
        p.fillRect(r, pattern);
    for (const QRect& r : m_hollow) {
        // Halving keeps opposite strips from overlapping. A 100 by 60 frame with border 3 gets two
        // 100 by 3 strips and two 3 by 54 ones between them, so the translucent pattern does not
        // darken at the corners.
        const int b = std::min({m_nBorder, r.width() / 2, r.height() / 2});
        p.fillRect(QRect(r.left(), r.top(), r.width(), b), pattern);
        p.fillRect(QRect(r.left(), r.bottom() - b + 1, r.width(), b), pattern);
        p.fillRect(QRect(r.left(), r.top() + b, b, r.height() - 2 * b), pattern);
        p.fillRect(QRect(r.right() - b + 1, r.top() + b, b, r.height() - 2 * b), pattern);
    }
}

bool CDragFrameOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        setGeometry(parentWidget()->rect());
    // False lets the frame handle its own events as well.
    return false;
}
