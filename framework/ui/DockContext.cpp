/*
 * Runs the docking drag of one bar and its toggle between docked and floating. StartDrag records
 * the grab point and the docked place, Move draws the frame the bar would take, and EndDrag
 * repeats the hit test to dock or float it. RememberDocking stores the place that ToggleDocking
 * later returns to. m_bDragging guards the sequence: Move, EndDrag and CancelDrag do nothing
 * without a started drag.
 */
#include "framework/ui/DockContext.h"

#include "framework/ui/BarStyles.h"
#include "framework/ui/ControlBar.h"
#include "framework/ui/DockBar.h"
#include "framework/ui/DockSite.h"
#include "framework/ui/DragFrameOverlay.h"
#include "framework/ui/FrameWnd.h"
#include "framework/ui/StdIds.h"

#include <QApplication>

#include <algorithm>

void CDockContext::RememberDocking()
{
    CDockBar* dockBar = m_pBar->GetDockBar();
    // A floating bar keeps the place remembered from when it was last docked.
    if (!dockBar)
        return;
    m_nLastDockId = dockBar->GetDockBarId();
    m_nLastRow = dockBar->FindRow(m_pBar);
    const std::vector<CControlBar*> row = dockBar->GetRow(m_nLastRow);
    // Hidden bars count too: B in a row of A, B, C gets position 1.
    m_nLastPos = static_cast<int>(std::find(row.begin(), row.end(), m_pBar) - row.begin());
    m_bLastAlone = row.size() == 1;
}

QRect CDockContext::DragFrameAt(const QPoint& globalPos, bool& wouldFloat) const
{
    CDockSite* site = m_pBar->GetDockSite();
    wouldFloat = true;
    if (!site)
        return {};
    const CDockSite::DropTarget target = site->HitTestDrop(site->mapFromGlobal(globalPos), m_pBar);
    QSize size;
    if (target.nId) {
        wouldFloat = false;
        const bool horz = target.nId == AFX_IDW_DOCKBAR_TOP || target.nId == AFX_IDW_DOCKBAR_BOTTOM;
        size = m_pBar->CalcFixedLayout(false, horz);
    } else {
        size = m_pBar->CalcDynamicLayout(0, LM_HORZ | LM_MRUWIDTH);
    }
    // The pointer keeps its place in the bar, as far as the new shape allows.
    const QPoint grab(std::clamp(m_ptGrab.x(), 0, std::max(0, size.width() - 1)),
                      std::clamp(m_ptGrab.y(), 0, std::max(0, size.height() - 1)));
    QWidget* frame = site->GetFrame();
    // The result is in the frame's coordinates. A grab at x 150 in a shape 100 wide has been cut
    // to 99.
    return QRect(frame->mapFromGlobal(globalPos - grab), size);
}

void CDockContext::StartDrag(const QPoint& globalPos)
{
    CDockSite* site = m_pBar->GetDockSite();
    if (!site || m_bDragging)
        return;
    // Set before Move, which ignores calls outside a drag; the grab point must be ready by then
    // too.
    m_bDragging = true;
    m_ptStart = globalPos;
    m_ptGrab = globalPos - m_pBar->mapToGlobal(QPoint(0, 0));
    RememberDocking();
    // With both grabs, Qt sends mouse and key events to the bar even when the pointer leaves it.
    m_pBar->grabMouse();
    m_pBar->grabKeyboard();
    Move(globalPos);
}

void CDockContext::Move(const QPoint& globalPos)
{
    if (!m_bDragging)
        return;
    bool wouldFloat = false;
    const QRect frameRect = DragFrameAt(globalPos, wouldFloat);
    // A floating shape draws a thicker frame, as the tool window it would become.
    m_pBar->GetDockSite()->GetDragOverlay()->SetFrames({}, {frameRect}, wouldFloat ? 3 : 2);
}

void CDockContext::CancelDrag()
{
    if (!m_bDragging)
        return;
    m_bDragging = false;
    m_pBar->releaseMouse();
    m_pBar->releaseKeyboard();
    if (CDockSite* site = m_pBar->GetDockSite())
        site->GetDragOverlay()->Clear();
}

void CDockContext::EndDrag(const QPoint& globalPos)
{
    if (!m_bDragging)
        return;
    // Releases the grabs and clears the overlay before the bar is moved; m_ptGrab stays for
    // DragFrameAt below.
    CancelDrag();
    // A press and release without a real movement is a click, not a move.
    if ((globalPos - m_ptStart).manhattanLength() < QApplication::startDragDistance())
        return;
    CDockSite* site = m_pBar->GetDockSite();
    const CDockSite::DropTarget target = site->HitTestDrop(site->mapFromGlobal(globalPos), m_pBar);
    if (target.nId) {
        site->DockControlBar(m_pBar, target.nId, target.row, target.pos, target.newRowAt);
    } else {
        bool wouldFloat = true;
        const QRect frameRect = DragFrameAt(globalPos, wouldFloat);
        site->FloatControlBar(m_pBar, site->GetFrame()->mapToGlobal(frameRect.topLeft()));
    }
}

void CDockContext::ToggleDocking()
{
    CDockSite* site = m_pBar->GetDockSite();
    if (!site)
        return;
    if (m_pBar->IsFloating()) {
        // Without a remembered dock bar, the bar's style chooses the side.
        const UINT id = m_nLastDockId ? m_nLastDockId : site->DockBarIdFromStyle(m_pBar->GetBarStyle());
        CDockBar* dockBar = site->GetDockBar(id);
        // A bar that was alone, or whose row is gone, asks for a new row: remembered row 3 with 2
        // rows left gives min(3, 2) = 2. Otherwise it asks for its old row and position.
        if (m_bLastAlone || !dockBar || m_nLastRow >= dockBar->GetRowCount())
            site->DockControlBar(m_pBar, id, -1, 0, dockBar ? std::min(std::max(m_nLastRow, 0), dockBar->GetRowCount()) : -1);
        else
            site->DockControlBar(m_pBar, id, m_nLastRow, m_nLastPos);
        return;
    }
    // Has to run before floating, while the dock bar still holds the bar.
    RememberDocking();
    site->FloatControlBar(m_pBar, m_pBar->mapToGlobal(QPoint(0, 0)));
}
