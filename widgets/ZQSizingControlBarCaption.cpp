// The caption band, the caption buttons and the maximised state of CZQSizingControlBar, and the painting
// of its margin strip.
#include "widgets/ZQSizingControlBar.h"

#include "framework/ui/BarStyles.h"
#include "framework/ui/DockBar.h"
#include "framework/ui/DockSite.h"
#include "framework/ui/FrameWnd.h"
#include "widgets/WidgetResources.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

using namespace SizingBar;

namespace {
// Draws the bar's raised edges and, while it is docked, the caption gradient, title and buttons,
// and carries a button press through to its action. TrackButtons and ReleaseButtons work on the
// button whose index is in m_nPushed: they change its flags and request a repaint, and PaintButton
// later turns the flags into a look. A completed click closes the bar or runs ToggleMaximized,
// which rewrites the stored sizes of the whole row and asks the dock site for a delayed layout.
CString BarString(UINT id)
{
    switch (id) {
    case 16011: return "Close";
    case 16012: return "Maximize";
    case 16013: return "Restore";
    default: return {};
    }
}
}

CString CZQSizingControlBar::GetButtonTip(int button) const
{
    // Close uses the id stored with the button; the other tip is chosen on each call, so it
    // follows m_bMaximized.
    if (button == 0)
        return BarString(m_buttons[0].nTipId);
    return BarString(m_bMaximized ? 16013 : 16012);
}

void CZQSizingControlBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    CWidgetResources& res = CWidgetResources::Get();
    p.fillRect(rect(), res.GetFaceBrush());
    const Side side = GetSide();
    const RowPlace place = GetRowPlace();
    const QColor light = GetSysQColor(COLOR_BTNHIGHLIGHT);
    const QColor dark = GetSysQColor(COLOR_3DDKSHADOW);
    for (int edge : {HTBOTTOM, HTRIGHT, HTTOP, HTLEFT}) {
        const QRect r = PaintedEdgeRect(rect(), edge, side, m_dwSCBStyle, place);
        if (!r.isEmpty())
            Draw3dRect(p, r, light, dark);
    }
    // The band goes first, since its gradient would otherwise cover the buttons.
    if (m_cyGripper > 0 && IsDocked()) {
        PaintCaptionBand(p, GetCaptionBandRect());
        PaintButton(p, 0);
        PaintButton(p, 1);
    }
}

void CZQSizingControlBar::PaintCaptionBand(QPainter& p, const QRect& rect)
{
    if (rect.isEmpty())
        return;
    const QColor start = GetSysQColor(m_bActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    const QColor end = GetSysQColor(m_bActive ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
    // A bar docked top or bottom has an upright band, so the title is drawn as vertical text
    // starting 3 pixels above the band's lower end: top 0 and height 200 give y 197.
    const bool vertical = IsHorzDocked();
    for (const GradientStep& step : GradientSteps(rect, vertical)) {
        const QColor c(GradientChannel(start.red(), end.red(), step.index),
                       GradientChannel(start.green(), end.green(), step.index),
                       GradientChannel(start.blue(), end.blue(), step.index));
        p.fillRect(step.rect, c);
    }
    p.save();
    p.setClipRect(rect);
    p.setPen(GetSysQColor(m_bActive ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    const CWidgetResources& res = CWidgetResources::Get();
    if (vertical) {
        res.DrawVerticalText(p, rect.left(), rect.top() + rect.height() - 3, windowTitle());
    } else {
        p.setFont(res.GetNormalFont());
        p.drawText(QRect(rect.left() + 3, rect.top(), rect.width() - 3, rect.height()), Qt::AlignLeft | Qt::AlignTop,
                   windowTitle());
    }
    p.restore();
}

void CZQSizingControlBar::PaintButton(QPainter& p, int button)
{
    const CaptionButton& b = m_buttons[button];
    if (b.bHidden)
        return;
    QRect r = GetButtonRect(button);
    FillSolidRect(p, r, GetSysQColor(COLOR_BTNFACE));
    const int glyph = button == 0 ? kCloseGlyph : MaxButtonGlyph(GetSide(), m_bMaximized, m_bAloneInRow);
    // A pressed button looks sunken only while the pointer is over it; its glyph then shifts one
    // pixel right and down.
    const bool down = b.bPushed && b.bInside;
    CWidgetResources::Get().DrawGlyph(p, glyph, r.left() + (down ? 3 : 2), r.top() + (down ? 3 : 2));
    if (down) {
        Draw3dRect(p, r, GetSysQColor(COLOR_3DDKSHADOW), GetSysQColor(COLOR_3DLIGHT));
        r.adjust(1, 1, -1, -1);
        Draw3dRect(p, r, GetSysQColor(COLOR_3DDKSHADOW), GetSysQColor(COLOR_BTNHIGHLIGHT));
    } else if ((b.bPushed || b.bInside) && glyph != 3 && glyph != 17) {
        Draw3dRect(p, r, GetSysQColor(COLOR_BTNHIGHLIGHT), GetSysQColor(COLOR_BTNSHADOW));
    }
}

void CZQSizingControlBar::RepaintButton(int button)
{
    update(GetButtonRect(button));
}

void CZQSizingControlBar::TrackButtons(const QPoint& pt)
{
    if (m_nPushed < 0)
        return;
    CaptionButton& b = m_buttons[m_nPushed];
    // bPushed stays set when the pointer leaves, so moving back in sinks the button again.
    const bool inside = GetButtonRect(m_nPushed).contains(pt);
    if (inside != b.bInside) {
        b.bInside = inside;
        RepaintButton(m_nPushed);
    }
}

void CZQSizingControlBar::ReleaseButtons(const QPoint& pt)
{
    if (m_nPushed < 0)
        return;
    const int button = m_nPushed;
    CaptionButton& b = m_buttons[button];
    // Letting go outside the button cancels the click.
    const bool inside = b.bInside && GetButtonRect(button).contains(pt);
    m_grabWatch.stop();
    releaseMouse();
    b.bPushed = b.bInside = false;
    // The press must be cleared before the action: closing hides the bar, and event() would treat
    // a Hide during a held press as a lost grab.
    m_nPushed = -1;
    RepaintButton(button);
    if (!inside)
        return;
    if (button == 0) {
        if (CFrameWnd* frame = GetDockingFrame())
            frame->ShowControlBar(this, false);
        else
            hide();
    } else {
        ToggleMaximized();
    }
}

void CZQSizingControlBar::UpdateMaximizedState()
{
    const bool horz = IsHorzDocked();
    const std::vector<CZQSizingControlBar*> rowBars = CollectRowBars();
    const int maxLength = horz ? m_szMaxT.width() : m_szMaxT.height();
    for (CZQSizingControlBar* bar : rowBars) {
        const int length = horz ? bar->m_szHorz.width() : bar->m_szVert.height();
        const bool was = bar->m_bMaximized;
        if (length == maxLength) {
            bar->m_bMaximized = true;
            int& restore = horz ? bar->m_szOld.rwidth() : bar->m_szOld.rheight();
            // A restore length equal to the maximised one would make restoring change nothing, so
            // the bar gets an even share instead: 600 in a row of three becomes 200.
            if (restore == length)
                restore = length / static_cast<int>(rowBars.size());
        } else {
            bar->m_bMaximized = false;
        }
        if (bar->m_bMaximized != was)
            bar->RepaintButton(1);
    }
}

void CZQSizingControlBar::ToggleMaximized()
{
    CDockBar* dockBar = GetDockBar();
    // A floating bar or one alone in its row has no neighbours to take length from.
    if (!IsDocked() || m_bAloneInRow || !dockBar)
        return;
    const bool horz = IsHorzDocked();
    const std::vector<CZQSizingControlBar*> rowBars = CollectRowBars();
    m_bMaximized = !m_bMaximized;
    if (m_bMaximized) {
        const QRect area = dockBar->GetLayoutRect();
        const int rowLength = horz ? area.width() + 2 : area.height() - 2;
        for (CZQSizingControlBar* bar : rowBars) {
            // Every bar's size is saved, since the neighbours shrink to their minimum. Two bars
            // 300 wide in an area of 598 become 600 and, with the default minimum, 33; toggling
            // back copies the saved 300s.
            bar->m_szOld = bar->GetDockedSize();
            QSize& size = horz ? bar->m_szHorz : bar->m_szVert;
            const int length = bar == this ? rowLength : (horz ? bar->m_szMin.width() : bar->m_szMin.height());
            (horz ? size.rwidth() : size.rheight()) = length;
        }
    } else {
        for (CZQSizingControlBar* bar : rowBars)
            bar->SetDockedSize(bar->m_szOld);
    }
    RepaintButton(1);
    if (CDockSite* site = GetDockSite())
        site->DelayRecalcLayout();
}

bool CZQSizingControlBar::event(QEvent* event)
{
    // The window lost the pointer to another one, or the bar went away: nothing may stay pressed.
    if ((event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide) && HoldsGrab())
        OnCaptureLost();
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (IsDocked() && m_cyGripper > 0) {
            for (int i = 0; i < 2; ++i) {
                if (!m_buttons[i].bHidden && GetButtonRect(i).contains(help->pos())) {
                    QToolTip::showText(help->globalPos(), QString::fromLocal8Bit(GetButtonTip(i).GetString()), this,
                                       GetButtonRect(i));
                    return true;
                }
            }
        }
        QToolTip::hideText();
        // Away from the buttons the event is ignored, so Qt can offer it to the parent widget,
        // while returning true keeps the base class from handling it.
        event->ignore();
        return true;
    }
    return CControlBar::event(event);
}
