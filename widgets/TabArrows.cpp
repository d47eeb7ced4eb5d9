/*
 * Draws two arrow buttons and turns presses on them into scroll requests. A press records the
 * arrow, emits at once and starts the timer; Repeat then emits for as long as the arrow stays
 * held, enabled and under the pointer. Release is the single way back to idle, used by the mouse
 * release and by disabling the held arrow.
 */
#include "widgets/TabArrows.h"

#include "framework/ui/Gdi.h"
#include "framework/ui/ScrollCodes.h"
#include "widgets/WidgetResources.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
// Caption glyphs of the arrows: black when usable, grey when disabled.
constexpr int kGlyphLeft = 19, kGlyphLeftGrey = 18, kGlyphRight = 2, kGlyphRightGrey = 3;
// Auto-repeat while an arrow is held, as scroll-bar arrows do.
constexpr int kRepeatDelayMs = 350, kRepeatIntervalMs = 60;
}

CTabArrows::CTabArrows(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_repeat, &QTimer::timeout, this, &CTabArrows::Repeat);
}

// The right arrow takes the odd pixel: a width of 31 splits into 15 and 16.
QRect CTabArrows::ArrowRect(Arrow arrow) const
{
    const int half = width() / 2;
    return arrow == Left ? QRect(0, 0, half, height()) : QRect(half, 0, width() - half, height());
}

void CTabArrows::EnableArrow(Arrow arrow, bool bEnable)
{
    if (m_bEnabled[arrow] == bEnable)
        return;
    m_bEnabled[arrow] = bEnable;
    // Disabling the held arrow, for instance from a receiver at the end of its range, ends the
    // press as well.
    if (!bEnable && m_nPressed == arrow)
        Release();
    update();
}

void CTabArrows::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    CWidgetResources& res = CWidgetResources::Get();
    for (const Arrow arrow : {Left, Right}) {
        QRect r = ArrowRect(arrow);
        p.fillRect(r, res.GetFaceBrush());
        const bool bDown = m_nPressed == arrow && m_bPressedInside;
        if (bDown) {
            Draw3dRect(p, r, GetSysQColor(COLOR_BTNSHADOW), GetSysQColor(COLOR_BTNSHADOW));
        } else {
            Draw3dRect(p, r, GetSysQColor(COLOR_3DLIGHT), GetSysQColor(COLOR_3DDKSHADOW));
            Draw3dRect(p, r.adjusted(1, 1, -1, -1), GetSysQColor(COLOR_BTNHIGHLIGHT), GetSysQColor(COLOR_BTNSHADOW));
        }
        const int glyph = arrow == Left ? (m_bEnabled[Left] ? kGlyphLeft : kGlyphLeftGrey)
                                        : (m_bEnabled[Right] ? kGlyphRight : kGlyphRightGrey);
        const int size = CWidgetResources::kGlyphSize;
        const int shift = bDown ? 1 : 0;
        res.DrawGlyph(p, glyph, r.x() + (r.width() - size) / 2 + shift, r.y() + (r.height() - size) / 2 + shift);
    }
}

void CTabArrows::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Arrow arrow = ArrowRect(Left).contains(event->position().toPoint()) ? Left : Right;
    // A disabled arrow ignores the press, so m_nPressed stays -1 and moves have no effect.
    if (!m_bEnabled[arrow])
        return;
    m_nPressed = arrow;
    m_bPressedInside = true;
    update();
    emit scrollRequested(arrow == Left ? SB_LINELEFT : SB_LINERIGHT);
    m_repeat.start(kRepeatDelayMs);
}

void CTabArrows::mouseMoveEvent(QMouseEvent* event)
{
    if (m_nPressed < 0)
        return;
    // Sliding off the arrow leaves the timer running and merely mutes Repeat, so coming back
    // resumes scrolling without the first delay.
    const bool bInside = ArrowRect(static_cast<Arrow>(m_nPressed)).contains(event->position().toPoint());
    if (bInside != m_bPressedInside) {
        m_bPressedInside = bInside;
        update();
    }
}

void CTabArrows::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Release();
}

void CTabArrows::Repeat()
{
    // The first timeout comes after 350 ms; from here on they follow every 60 ms.
    m_repeat.setInterval(kRepeatIntervalMs);
    // The test for -1 must come first because m_nPressed is an array index. A receiver that
    // disables the arrow during the press signal resets it just before the timer starts.
    if (m_nPressed >= 0 && m_bPressedInside && m_bEnabled[m_nPressed])
        emit scrollRequested(m_nPressed == Left ? SB_LINELEFT : SB_LINERIGHT);
}

void CTabArrows::Release()
{
    m_repeat.stop();
    m_nPressed = -1;
    m_bPressedInside = false;
    update();
}
