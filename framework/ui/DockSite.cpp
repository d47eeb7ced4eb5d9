/*
 * Arranges four dock bars around a central view and carries bars between docked and floating
 * places. Docking and floating take the bar from its old holder, attach it to the new one and end
 * in RecalcLayout, which runs DoLayout. DoLayout stores a layout rectangle in each dock bar, and
 * HitTestDrop measures the pointer against those rectangles, so its answers rest on the last
 * layout pass. A drop target counts rows with the dragged bar still in place, which DockControlBar
 * corrects when it takes the bar out.
 */
#include "framework/ui/DockSite.h"

#include "framework/ui/BarStyles.h"
#include "framework/ui/ControlBar.h"
#include "framework/ui/DockBar.h"
#include "framework/ui/DragFrameOverlay.h"
#include "framework/ui/FrameWnd.h"
#include "framework/ui/MiniDockFrameWnd.h"
#include "framework/ui/StdIds.h"

#include <QTimer>

#include <algorithm>

CDockSite::CDockSite(CFrameWnd* frame) : QWidget(frame), m_pFrame(frame)
{
    setObjectName(QStringLiteral("dockSite"));
    // The ids stand in the order of m_dockBars. DoLayout and HitTestDrop pick sides by index, so
    // all three orders must change together.
    const UINT ids[] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT};
    for (std::size_t i = 0; i < m_dockBars.size(); ++i)
        m_dockBars[i] = new CDockBar(ids[i], this);
    m_pOverlay = new CDragFrameOverlay(frame);
}

CDockSite::~CDockSite() = default;

void CDockSite::SetView(QWidget* view)
{
    m_pView = view;
    // setParent hides a widget, hence the show() below; lower() puts the view beneath its
    // siblings, the dock bars.
    view->setParent(this);
    view->lower();
    view->show();
    RecalcLayout();
}

CDockBar* CDockSite::GetDockBar(UINT nId) const
{
    for (CDockBar* bar : m_dockBars)
        if (bar->GetDockBarId() == nId)
            return bar;
    return nullptr;
}

UINT CDockSite::DockBarIdFromStyle(DWORD dwStyle) const
{
    // Only enabled sides count: a style of top and left on a site that allows left and right gives
    // left.
    const DWORD allowed = dwStyle & m_dwDockStyle;
    if (allowed & CBRS_ALIGN_TOP)
        return AFX_IDW_DOCKBAR_TOP;
    if (allowed & CBRS_ALIGN_BOTTOM)
        return AFX_IDW_DOCKBAR_BOTTOM;
    if (allowed & CBRS_ALIGN_LEFT)
        return AFX_IDW_DOCKBAR_LEFT;
    if (allowed & CBRS_ALIGN_RIGHT)
        return AFX_IDW_DOCKBAR_RIGHT;
    return 0;
}

void CDockSite::DockControlBar(CControlBar* bar, UINT nId, int row, int pos, int newRowAt)
{
    if (nId == 0)
        nId = DockBarIdFromStyle(bar->GetBarStyle());
    // An id that is still 0 here finds no dock bar, and the bar stays where it is.
    CDockBar* dockBar = GetDockBar(nId);
    if (!dockBar)
        return;
    // Read before setParent, which hides the bar. isHidden tells of the bar alone, while isVisible
    // is also false for a shown bar in a frame that is not on screen.
    const bool wasVisible = !bar->isHidden();
    if (bar->m_pDockBar == dockBar) {
        // Taking the bar out first removes its row when it was alone there: rows after it move up.
        const int ownRow = dockBar->FindRow(bar);
        // Example: rows A, B, C with the bar alone in A. Row 2 (C) becomes row 1, and a new row at
        // 2 becomes one at 1, still just before C. Aimed at its own row 0, the bar gets a new row
        // 0; otherwise it would join B, which has moved up.
        if (dockBar->GetRow(ownRow).size() == 1) {
            if (row > ownRow)
                --row;
            else if (row == ownRow && newRowAt < 0)
                newRowAt = ownRow;
            if (newRowAt > ownRow)
                --newRowAt;
        }
        dockBar->RemoveBar(bar);
    } else if (bar->m_pDockBar) {
        bar->m_pDockBar->RemoveBar(bar);
    }
    bar->m_pFrame = m_pFrame;
    if (CMiniDockFrameWnd* mini = bar->m_pMiniFrame) {
        bar->m_pMiniFrame = nullptr;
        mini->ReleaseBar();
        // Deletion waits for the event loop, so calls still running in the mini frame can return
        // first.
        mini->deleteLater();
    }
    if (newRowAt >= 0)
        dockBar->InsertRow(bar, newRowAt);
    else
        dockBar->InsertBar(bar, row, pos);
    bar->m_pDockBar = dockBar;
    bar->m_dwStyle &= ~CBRS_FLOATING;
    if (bar->parentWidget() != dockBar)
        bar->setParent(dockBar);
    bar->setVisible(wasVisible);
    RecalcLayout();
}

void CDockSite::FloatControlBar(CControlBar* bar, const QPoint& globalPos)
{
    if (CDockBar* dockBar = bar->m_pDockBar) {
        dockBar->RemoveBar(bar);
        bar->m_pDockBar = nullptr;
    }
    bar->m_pFrame = m_pFrame;
    const bool wasVisible = !bar->isHidden();
    CMiniDockFrameWnd* mini = bar->m_pMiniFrame;
    // A bar that already floats keeps its window, which is only moved.
    if (!mini) {
        mini = new CMiniDockFrameWnd(m_pFrame);
        bar->m_pMiniFrame = mini;
        bar->m_dwStyle |= CBRS_FLOATING;
        mini->TakeBar(bar);
    }
    mini->move(globalPos);
    mini->setVisible(wasVisible);
    RecalcLayout();
}

QRect CDockSite::DoLayout(bool apply)
{
    const int w = width();
    const int h = height();
    CDockBar* top = m_dockBars[0];
    CDockBar* bottom = m_dockBars[1];
    CDockBar* left = m_dockBars[2];
    CDockBar* right = m_dockBars[3];

    // First pass: the thickness goes in as 0 and CalcLayout returns the one needed. Top and bottom
    // come first because the height left for the sides depends on them: a site 600 high with 50
    // and 26 taken leaves 524.
    top->SetLayoutRect(QRect(0, 0, w, 0));
    const int t = top->CalcLayout(apply);
    bottom->SetLayoutRect(QRect(0, 0, w, 0));
    const int b = bottom->CalcLayout(apply);
    const int middle = std::max(0, h - t - b);
    left->SetLayoutRect(QRect(0, t, 0, middle));
    const int l = left->CalcLayout(apply);
    right->SetLayoutRect(QRect(0, t, 0, middle));
    const int r = right->CalcLayout(apply);

    // Second pass: the rectangles get their thickness and final place. Bottom and right could not
    // be placed before theirs was known.
    top->SetLayoutRect(QRect(0, 0, w, t));
    bottom->SetLayoutRect(QRect(0, h - b, w, b));
    left->SetLayoutRect(QRect(0, t, l, middle));
    right->SetLayoutRect(QRect(w - r, t, r, middle));
    const QRect viewRect(l, t, std::max(0, w - l - r), middle);
    if (apply) {
        for (CDockBar* dockBar : m_dockBars)
            dockBar->setGeometry(dockBar->GetLayoutRect());
        if (m_pView)
            m_pView->setGeometry(viewRect);
    }
    return viewRect;
}

void CDockSite::RecalcLayout()
{
    // A layout asked for while one is running is dropped, not queued; this stops recursion when
    // placing the bars asks for another layout.
    if (m_bInLayout)
        return;
    m_bInLayout = true;
    m_bLayoutPending = false;
    DoLayout(true);
    m_bInLayout = false;
}

void CDockSite::DelayRecalcLayout()
{
    if (m_bLayoutPending)
        return;
    m_bLayoutPending = true;
    QTimer::singleShot(0, this, [this] {
        // A RecalcLayout in the meantime has cleared the flag, and the timer then does nothing.
        if (m_bLayoutPending)
            RecalcLayout();
    });
}

QRect CDockSite::RepositionBarsQuery()
{
    if (m_bInLayout)
        return m_pView ? m_pView->geometry() : rect();
    m_bInLayout = true;
    const QRect view = DoLayout(false);
    m_bInLayout = false;
    return view;
}

void CDockSite::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RecalcLayout();
}

CDockSite::DropTarget CDockSite::HitTestDrop(const QPoint& pt, const CControlBar* dragged) const
{
    DropTarget target;
    if (!rect().contains(pt))
        return target;
    const DWORD allowed = m_dwDockStyle & (dragged ? dragged->GetEnabledAlignment() : CBRS_ALIGN_ANY);
    const DWORD sideStyle[] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT};
    for (std::size_t i = 0; i < m_dockBars.size(); ++i) {
        if (!(allowed & sideStyle[i]))
            continue;
        CDockBar* dockBar = m_dockBars[i];
        const bool horz = dockBar->IsHorz();
        const QRect area = dockBar->GetLayoutRect();
        const int thickness = horz ? area.height() : area.width();
        // Distance of the point from this side of the site, and its place along the side.
        int depth = 0;
        int along = 0;
        // Left and right measure along from the top of their area, because the bar geometry
        // compared below is relative to the dock bar. Top and bottom start at x = 0 and need no
        // shift.
        switch (i) {
        case 0: depth = pt.y(); along = pt.x(); break;
        case 1: depth = height() - 1 - pt.y(); along = pt.x(); break;
        case 2: depth = pt.x(); along = pt.y() - area.top(); break;
        default: depth = width() - 1 - pt.x(); along = pt.y() - area.top(); break;
        }
        if (!horz && (pt.y() < area.top() || pt.y() >= area.top() + std::max(area.height(), 1)))
            continue;
        // A top side 50 thick catches depths 0 to 57, the last 8 of them for a new row; an empty
        // one catches 0 to 23.
        const int reach = thickness > 0 ? thickness + kNewRowZone : kDockZone;
        if (depth >= reach)
            continue;
        target.nId = dockBar->GetDockBarId();
        // Rows of the dock bar, from the frame side inwards for top and left, from the inside out otherwise.
        const auto& extents = dockBar->GetRowExtents();
        const bool fromOuter = (i == 0 || i == 2);
        int rowIndex = -1;
        for (std::size_t row = 0; row < extents.size(); ++row) {
            // Bottom and right are mirrored, as their row 0 lies next to the view: with thickness
            // 50 and rows of 24 and 26, row 0 starts at depth 50 - 0 - 24 = 26 and row 1 at 0.
            const int start = fromOuter ? extents[row].first : thickness - extents[row].first - extents[row].second;
            if (extents[row].second > 0 && depth >= start && depth < start + extents[row].second)
                rowIndex = static_cast<int>(row);
        }
        if (rowIndex < 0) {
            // Beyond the rows: a new row on the view's side, or the only row of an empty side.
            target.newRowAt = fromOuter ? dockBar->GetRowCount() : 0;
            return target;
        }
        // The place in the row: before the first other bar whose middle lies past the point.
        int pos = 0;
        for (CControlBar* bar : dockBar->GetRow(rowIndex)) {
            // The dragged bar is not counted, since DockControlBar takes it out before inserting.
            // Hidden bars still count as places. Middles at 50, 150 and 250 with the point at 160
            // give pos 2.
            if (bar == dragged)
                continue;
            if (!bar->isHidden()) {
                const QRect g = bar->geometry();
                const int middle = horz ? g.center().x() : g.center().y();
                if (along < middle)
                    break;
            }
            ++pos;
        }
        target.row = rowIndex;
        target.pos = pos;
        return target;
    }
    return target;
}
