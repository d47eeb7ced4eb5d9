/*
 * Runs a docking bar that the user can resize, sharing its row's length with the other sizing bars
 * in it. RecalcNcLayout refreshes the margin strip whenever size, position or row changes, and
 * HitTest reads that result to send a mouse press to a caption button, an edge drag or the dock
 * context. An edge drag only stores new sizes in the bars and moves a frame on the overlay; the
 * real layout is requested when it ends. Edge drags and button presses hold the mouse grab,
 * watched by a timer because its loss is not reported.
 */
#include "widgets/ZQSizingControlBar.h"

#include "framework/ui/BarStyles.h"
#include "framework/ui/DockBar.h"
#include "framework/ui/DockContext.h"
#include "framework/ui/DockSite.h"
#include "framework/ui/DragFrameOverlay.h"
#include "framework/ui/FrameWnd.h"
#include "framework/ui/WindowStyles.h"
#include "widgets/WidgetResources.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QToolTip>

#include <algorithm>

using namespace SizingBar;

namespace {
// Bars enter in OnCreate and leave in DestroyWindow or the destructor. Membership is what makes
// the static_casts from CControlBar in this code valid.
std::vector<CZQSizingControlBar*> g_arrBars;
// How often a bar that should hold the mouse grab checks that it still does.
constexpr int kGrabWatchMs = 50;
}

CZQSizingControlBar::CZQSizingControlBar(QWidget* parent) : CControlBar(parent)
{
    m_buttons[0].nHit = HTCLOSE;
    m_buttons[0].nTipId = 16011;
    m_buttons[1].nHit = HTMAXBUTTON;
    m_buttons[1].nTipId = 16012;
    // Moves without a button held are needed for the edge cursors and for tracking the caption
    // buttons.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CZQSizingControlBar::~CZQSizingControlBar()
{
    // Needed for a bar deleted without DestroyWindow; after DestroyWindow it finds nothing to
    // remove.
    g_arrBars.erase(std::remove(g_arrBars.begin(), g_arrBars.end(), this), g_arrBars.end());
}

const std::vector<CZQSizingControlBar*>& CZQSizingControlBar::GetAllBars()
{
    return g_arrBars;
}

bool CZQSizingControlBar::IsSizingBar(const CControlBar* bar)
{
    return std::find(g_arrBars.begin(), g_arrBars.end(), bar) != g_arrBars.end();
}

bool CZQSizingControlBar::Create(const CString& title, CFrameWnd* pParentWnd, QSize sizeDefault, bool bHasGripper,
                                 UINT nID, DWORD dwStyle)
{
    if (!pParentWnd)
        return false;
    m_dwStyle = dwStyle & CBRS_ALL;
    m_szHorz = m_szVert = m_szFloat = sizeDefault;
    // The band is the text line height but at least 12; 0 means no caption, which hides both
    // buttons as well.
    m_cyGripper = bHasGripper ? std::max(12, CWidgetResources::Get().GetNormalLineHeight()) : 0;
    m_buttons[0].bHidden = m_buttons[1].bHidden = m_cyGripper == 0;
    setParent(pParentWnd);
    SetDockingFrame(pParentWnd);
    SetDlgCtrlID(static_cast<int>(nID));
    setWindowTitle(QString::fromLocal8Bit(title.GetString()));
    if (OnCreate() == -1)
        return false;
    m_dwStyle |= CBRS_SIZE_DYNAMIC;
    // Calls QWidget's version to pass by the override below, so that creation does not mark the
    // bar as keeping its size.
    QWidget::setVisible((dwStyle & WS_VISIBLE) != 0);
    return true;
}

int CZQSizingControlBar::OnCreate()
{
    // Must come before RecalcNcLayout, since CollectRowBars counts registered bars only.
    g_arrBars.push_back(this);
    m_dwSCBStyle |= EDGE_ENABLED;
    // The caption band shows the focus: active while the keyboard focus is inside the bar.
    connect(qApp, &QApplication::focusChanged, this, [this] { OnUpdateCmdUI(); });
    m_bCreated = true;
    RecalcNcLayout();
    return 0;
}

bool CZQSizingControlBar::DestroyWindow()
{
    // Leaving the list first keeps a layout set off by hide() from counting this bar. Deletion
    // waits for the event loop, so callers further up the stack can still return through the bar.
    g_arrBars.erase(std::remove(g_arrBars.begin(), g_arrBars.end(), this), g_arrBars.end());
    hide();
    deleteLater();
    return true;
}

Side CZQSizingControlBar::GetSide() const
{
    return SideFromDockBarId(GetDockBarId());
}

// Keeps the row's order, which the callers use to find first, last and neighbouring bars. Hidden
// bars and bars of other kinds are left out; without a dock bar the result is empty.
std::vector<CZQSizingControlBar*> CZQSizingControlBar::CollectRowBars() const
{
    std::vector<CZQSizingControlBar*> bars;
    CDockBar* dockBar = GetDockBar();
    if (!dockBar)
        return bars;
    for (CControlBar* bar : dockBar->GetRow(dockBar->FindRow(this)))
        if (!bar->isHidden() && IsSizingBar(bar))
            bars.push_back(static_cast<CZQSizingControlBar*>(bar));
    return bars;
}

RowPlace CZQSizingControlBar::GetRowPlace() const
{
    const std::vector<CZQSizingControlBar*> bars = CollectRowBars();
    const auto it = std::find(bars.begin(), bars.end(), this);
    // A bar outside any row, or hidden, counts as both first and last, so it gets no edge between
    // bars.
    if (it == bars.end())
        return {};
    return {it == bars.begin(), it + 1 == bars.end()};
}

void CZQSizingControlBar::RecalcNcLayout()
{
    const Side side = GetSide();
    const NcLayout nc = CalcNcLayout(size(), side, side == Side::Floating ? 0 : m_cyGripper, GetRowPlace(), m_dwSCBStyle);
    const bool buttonsMoved = nc.buttons[0] != m_nc.buttons[0] || nc.buttons[1] != m_nc.buttons[1];
    const bool clientChanged = nc.client != m_nc.client;
    m_nc = nc;
    // The settled flags are written back because HitTest and the drag frame read them from here.
    // CalcNcLayout replaces just the four side bits, so EDGE_ENABLED survives.
    m_dwSCBStyle = nc.edges;
    // Buttons that moved lose their pressed look, unless a press is under way.
    if (buttonsMoved && m_nPushed < 0)
        for (CaptionButton& button : m_buttons)
            button.bPushed = button.bInside = false;
    for (int i = 0; i < 2; ++i)
        m_buttons[i].pos = nc.buttons[i];
    // The client rectangle becomes contents margins, and OnSize runs only when that rectangle has
    // really changed.
    if (clientChanged) {
        const QRect c = nc.client;
        setContentsMargins(c.left(), c.top(), width() - c.left() - c.width(), height() - c.top() - c.height());
        OnSize(c.width(), c.height());
    }
    // The grab of an idle bar is let go (a relayout may have interrupted a button press).
    if (!m_bTracking && m_nPushed < 0 && QWidget::mouseGrabber() == this &&
        !(GetDockContext() && GetDockContext()->IsDragging()))
        releaseMouse();
    update();
}

void CZQSizingControlBar::OnSize(int, int) {}

QRect CZQSizingControlBar::GetButtonRect(int button) const
{
    return QRect(m_buttons[button].pos, QSize(kButtonSize, kButtonSize));
}

QRect CZQSizingControlBar::GetCaptionBandRect() const
{
    return CaptionBandRect(m_nc.client, m_buttons[1].pos, GetSide(), m_cyGripper);
}

int CZQSizingControlBar::HitTest(const QPoint& pt) const
{
    const Side side = GetSide();
    // Edges go first; HTNOWHERE is 0 and falls through to the tests below.
    if (const int edge = HitTestEdges(rect(), pt, side, m_dwSCBStyle, GetRowPlace()))
        return edge;
    if (side == Side::Floating)
        return HTCLIENT;
    if (m_cyGripper > 0)
        for (int i = 0; i < 2; ++i)
            if (!m_buttons[i].bHidden && GetButtonRect(i).contains(pt))
                return m_buttons[i].nHit;
    // Whatever is left of the margin, inset included, acts as caption and so can start a dock
    // drag.
    return m_nc.client.contains(pt) ? HTCLIENT : HTCAPTION;
}

// ---- Layout in the dock row ----

QSize CZQSizingControlBar::CalcFixedLayout(bool bStretch, bool bHorz)
{
    // 32767 stands for as long as possible along the bar; the thickness is the stored one.
    if (bStretch)
        return bHorz ? QSize(32767, m_szHorz.height()) : QSize(m_szVert.width(), 32767);
    const std::vector<CZQSizingControlBar*> rowBars = CollectRowBars();
    // Refreshed before the fitting because ShareRowLength reads it when the row is too short.
    m_bAloneInRow = rowBars.size() < 2;
    CDockBar* dockBar = GetDockBar();
    // The first sizing bar fits the row on behalf of all, and only after CalcDynamicLayout was
    // asked with length -1, so one layout pass does not share the row several times.
    if (dockBar && !isHidden() && IsDocked() && m_bParentSizing && !rowBars.empty() && rowBars.front() == this) {
        QRect area = dockBar->GetLayoutRect();
        // A dock bar with no extent yet would make the fitting fail, so the dock site's size
        // stands in.
        if ((bHorz ? area.width() : area.height()) <= 0 && GetDockSite())
            area = GetDockSite()->rect();
        const int length = bHorz ? area.width() : area.height() - 2;
        if (ShareRowLength(length, bHorz))
            PackRow();
    }
    // Cleared for every bar, fitted or not, so another fitting needs a new request.
    m_bParentSizing = false;
    RecalcNcLayout();
    return (bHorz ? m_szHorz : m_szVert).expandedTo(m_szMin);
}

QSize CZQSizingControlBar::CalcDynamicLayout(int nLength, DWORD dwMode)
{
    if (dwMode & (LM_HORZDOCK | LM_VERTDOCK)) {
        // Length -1 is the signal for a fitting; CalcFixedLayout uses up the flag.
        if (nLength == -1)
            m_bParentSizing = true;
        return CControlBar::CalcDynamicLayout(nLength, dwMode);
    }
    // These modes ask for the floating size as it stands. Otherwise nLength replaces one side:
    // with 200 x 100 stored, LM_LENGTHY and 150 give 200 x 150, then the minimum applies.
    if (dwMode & (LM_MRUWIDTH | LM_COMMIT))
        return m_szFloat;
    if (dwMode & LM_LENGTHY)
        m_szFloat.setHeight(nLength);
    else
        m_szFloat.setWidth(nLength);
    m_szFloat = m_szFloat.expandedTo(m_szMin);
    return m_szFloat;
}

// Gathers the row into plain RowBar values, lets the geometry code share the length, and writes
// the result back to the bars. Length runs along the row and thickness across it, so width and
// height swap roles for vertical rows.
bool CZQSizingControlBar::ShareRowLength(int nLength, bool bHorz)
{
    CDockBar* dockBar = GetDockBar();
    if (!dockBar)
        return false;
    // Other bars of the row keep their own extent.
    for (CControlBar* bar : dockBar->GetRow(dockBar->FindRow(this)))
        if (!bar->isHidden() && !IsSizingBar(bar))
            nLength -= bHorz ? bar->width() : bar->height();
    const std::vector<CZQSizingControlBar*> bars = CollectRowBars();
    std::vector<RowBar> row;
    bool anyKept = false;
    for (CZQSizingControlBar* bar : bars) {
        const QSize size = bHorz ? bar->m_szHorz : bar->m_szVert;
        RowBar entry;
        entry.length = bHorz ? size.width() : size.height();
        entry.thickness = bHorz ? size.height() : size.width();
        entry.minLength = bHorz ? bar->m_szMin.width() : bar->m_szMin.height();
        entry.minThickness = bHorz ? bar->m_szMin.height() : bar->m_szMin.width();
        entry.keepSize = bar->m_bKeepSize;
        anyKept = anyKept || entry.keepSize;
        row.push_back(entry);
    }
    // The qualified name is required: the member of the same name hides the free function. On
    // failure no bar has changed, and this one moves to a row of its own unless it is already
    // alone.
    if (!SizingBar::ShareRowLength(row, nLength)) {
        if (!m_bAloneInRow)
            dockBar->MoveToOwnRowAfter(this);
        return false;
    }
    int total = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        QSize& size = bHorz ? bars[i]->m_szHorz : bars[i]->m_szVert;
        // bars and row were filled in the same order, so index i means the same bar in both.
        size = bHorz ? QSize(row[i].length, row[i].thickness) : QSize(row[i].thickness, row[i].length);
        bars[i]->m_bKeepSize = false;
        total += row[i].length;
    }
    // A bar that kept its size left the row unfitted: fit it once more, now without exceptions.
    if (anyKept && total != nLength && GetDockSite())
        GetDockSite()->DelayRecalcLayout();
    return true;
}

// Puts the row's visible bars end to end from 0. Sizing bars count with their newly stored length,
// since their geometry is still the old one: lengths 120 and 80 put the second bar at 120.
void CZQSizingControlBar::PackRow()
{
    CDockBar* dockBar = GetDockBar();
    if (!dockBar)
        return;
    const bool horz = IsHorzDocked();
    int pos = 0;
    bool moved = false;
    for (CControlBar* bar : dockBar->GetRow(dockBar->FindRow(this))) {
        if (bar->isHidden())
            continue;
        const QRect g = bar->geometry();
        const int extent = IsSizingBar(bar) ? (horz ? static_cast<CZQSizingControlBar*>(bar)->m_szHorz.width()
                                                    : static_cast<CZQSizingControlBar*>(bar)->m_szVert.height())
                                            : (horz ? g.width() : g.height());
        if ((horz ? g.left() : g.top()) != pos) {
            bar->move(horz ? QPoint(pos, g.top()) : QPoint(g.left(), pos));
            moved = true;
        }
        pos += extent;
    }
    // Another layout is requested only after a move, so a row already packed does not keep asking
    // for one.
    if (moved && GetDockSite())
        GetDockSite()->DelayRecalcLayout();
}

// The hidden state has to be read before the base call, which changes it.
void CZQSizingControlBar::setVisible(bool visible)
{
    // A bar shown while docked keeps its size in the next fitting of its row.
    if (visible && isHidden() && GetDockBar())
        m_bKeepSize = true;
    CControlBar::setVisible(visible);
}

void CZQSizingControlBar::OnUpdateCmdUI()
{
    if (!IsDocked())
        return;
    QWidget* focus = QApplication::focusWidget();
    const bool active = focus && isAncestorOf(focus);
    // Repaints only on a change, as this runs at every focus change in the application.
    if (active != m_bActive) {
        m_bActive = active;
        update();
    }
}

// ---- Edge dragging ----

void CZQSizingControlBar::BeginEdgeDrag(int edge, const QPoint& globalPt)
{
    TakeGrab();
    update();
    m_szOld = GetDockedSize();
    m_ptOld = globalPt;
    // The edge and this flag must be set before ToggleDragFrame, which draws nothing unless
    // tracking.
    m_bTracking = true;
    m_htEdge = edge;

    const bool horz = IsHorzDocked();
    const std::vector<CZQSizingControlBar*> rowBars = CollectRowBars();
    // The whole row shares one thickness, so the lower limit across it is the largest minimum
    // among its bars.
    m_szMinT = m_szMin;
    for (CZQSizingControlBar* bar : rowBars) {
        if (horz)
            m_szMinT.setHeight(std::max(m_szMinT.height(), bar->m_szMin.height()));
        else
            m_szMinT.setWidth(std::max(m_szMinT.width(), bar->m_szMin.width()));
    }
    CZQSizingControlBar* neighbour = nullptr;
    if (IsEdgeBetweenBars(edge, GetSide())) {
        const auto it = std::find(rowBars.begin(), rowBars.end(), this);
        if (it != rowBars.end()) {
            if (IsLeadingEdge(edge) && it != rowBars.begin())
                neighbour = *(it - 1);
            else if (!IsLeadingEdge(edge) && it + 1 != rowBars.end())
                neighbour = *(it + 1);
        }
    }
    if (neighbour) {
        const QSize other = horz ? neighbour->m_szHorz : neighbour->m_szVert;
        // The neighbour can give what it has above its minimum: this bar at 200 beside one of 150
        // with minimum 60 may grow to 290.
        m_szMaxT = m_szOld + other - neighbour->m_szMin;
    } else {
        // An edge facing the frame may take the view's room but 4 pixels.
        CFrameWnd* frame = GetDockingFrame();
        const QRect view = frame ? frame->RepositionBarsQuery() : QRect();
        if (frame)
            frame->UpdateCommandUI();
        m_szMaxT = m_szOld + view.size() - QSize(4, 4);
    }
    ToggleDragFrame(true);
}

void CZQSizingControlBar::UpdateDragSize(const QPoint& globalPt)
{
    if (globalPt == m_ptOld)
        return;
    const QSize before = GetDockedSize();
    // Measured from the size and point at the start of the drag, so limits hit on the way do not
    // add up as drift.
    const QSize size = DragSize(m_szOld, m_htEdge, m_ptOld, globalPt, m_szMinT, m_szMaxT);
    SetDockedSize(size);
    const bool horz = IsHorzDocked();
    const std::vector<CZQSizingControlBar*> rowBars = CollectRowBars();
    if (IsEdgeBetweenBars(m_htEdge, GetSide())) {
        const auto it = std::find(rowBars.begin(), rowBars.end(), this);
        CZQSizingControlBar* neighbour = nullptr;
        if (it != rowBars.end()) {
            if (IsLeadingEdge(m_htEdge) && it != rowBars.begin())
                neighbour = *(it - 1);
            else if (!IsLeadingEdge(m_htEdge) && it + 1 != rowBars.end())
                neighbour = *(it + 1);
        }
        // The neighbour gives up exactly the length this bar gained.
        if (neighbour) {
            // Uses the change since the last move, not since the start. With 200 and 150, a drag
            // of 10 gives 210 and 140, and going on to 25 gives 225 and 125.
            if (horz)
                neighbour->m_szHorz.rwidth() -= size.width() - before.width();
            else
                neighbour->m_szVert.rheight() -= size.height() - before.height();
        }
    } else {
        // An edge facing the frame changes the thickness, which the bars of a row have in common.
        for (CZQSizingControlBar* bar : rowBars) {
            if (horz)
                bar->m_szHorz.setHeight(size.height());
            else
                bar->m_szVert.setWidth(size.width());
        }
    }
    ToggleDragFrame(true);
}

// Despite its name it does not alternate: true redraws the frame at its current place, false
// clears it, as does a call when no drag is running.
void CZQSizingControlBar::ToggleDragFrame(bool show)
{
    CDockSite* site = GetDockSite();
    if (!site)
        return;
    if (!show || !m_bTracking) {
        site->GetDragOverlay()->Clear();
        return;
    }
    const Side side = GetSide();
    // Taken from the bar's laid-out geometry, then shifted below by the size gained since the drag
    // began.
    QRect edge = EdgeRect(rect(), m_htEdge, side, m_dwSCBStyle, GetRowPlace());
    QWidget* frame = site->GetFrame();
    QRect frameRect(mapTo(frame, edge.topLeft()), edge.size());
    if (!IsEdgeBetweenBars(m_htEdge, side)) {
        // An outer edge moves for the whole row: the frame spans the dock bar, one pixel inside its ends.
        if (CDockBar* dockBar = GetDockBar()) {
            const QRect dock(dockBar->mapTo(frame, QPoint(0, 0)), dockBar->size());
            if (IsHorzDocked())
                frameRect.setCoords(dock.left() + 1, frameRect.top(), dock.right() - 1, frameRect.bottom());
            else
                frameRect.setCoords(frameRect.left(), dock.top() + 1, frameRect.right(), dock.bottom() - 1);
        }
    }
    const QSize change = GetDockedSize() - m_szOld;
    // A bar that grew by 20 moves its right edge by 20 but its left edge by -20.
    int shift = (m_htEdge == HTLEFT || m_htEdge == HTRIGHT) ? change.width() : change.height();
    if (IsLeadingEdge(m_htEdge))
        shift = -shift;
    frameRect.translate((m_htEdge == HTLEFT || m_htEdge == HTRIGHT) ? shift : 0,
                        (m_htEdge == HTTOP || m_htEdge == HTBOTTOM) ? shift : 0);
    site->GetDragOverlay()->SetFrames({frameRect});
}

// Ends the drag with the sizes reached so far; m_szOld is not put back, whether the left button,
// the right button or a lost grab ended it.
void CZQSizingControlBar::EndEdgeDrag()
{
    ToggleDragFrame(false);
    m_bTracking = false;
    m_grabWatch.stop();
    releaseMouse();
    if (CDockSite* site = GetDockSite())
        site->DelayRecalcLayout();
}

// ---- Mouse ----

void CZQSizingControlBar::NcPress(int hit, const QPoint& globalPt)
{
    if (hit == HTCLOSE || hit == HTMAXBUTTON) {
        const int button = hit == HTCLOSE ? 0 : 1;
        // A bar alone in its row has no neighbours to take room from, so its maximise button does
        // not react.
        if (button == 1 && m_bAloneInRow)
            return;
        m_nPushed = button;
        m_buttons[button].bPushed = m_buttons[button].bInside = true;
        RepaintButton(button);
        TakeGrab();
    } else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) {
        BeginEdgeDrag(hit, globalPt);
    } else if (hit == HTCAPTION && GetDockContext()) {
        GetDockContext()->StartDrag(globalPt);
    }
}

void CZQSizingControlBar::mousePressEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    const QPoint global = event->globalPosition().toPoint();
    if (event->button() == Qt::RightButton) {
        // A right click during an edge drag ends it; otherwise the right button does nothing here.
        if (m_bTracking)
            EndEdgeDrag();
        return;
    }
    if (event->button() != Qt::LeftButton || m_bTracking)
        return;
    const int hit = HitTest(pt);
    // Margin hits of a docked bar go to NcPress. The client area, or any part of a floating bar,
    // falls through and can start a dock drag.
    if (IsDocked() && hit != HTCLIENT) {
        NcPress(hit, global);
        return;
    }
    if ((GetDockBar() || IsFloating()) && GetDockContext()) {
        // A button still marked as pressed is let go first, with a point outside the bar in place
        // of a real release position.
        if (m_nPushed >= 0)
            ReleaseButtons(QPoint(-1, -1));
        if (hit == HTCLIENT || hit == HTCAPTION)
            GetDockContext()->StartDrag(global);
        else
            NcPress(hit, global);
    }
}

void CZQSizingControlBar::TakeGrab()
{
    grabMouse();
    // Qt says nothing when another widget takes the grab: look now and then while it should be ours.
    m_grabWatch.start(kGrabWatchMs, this);
}

// Winds up whichever action held the grab. A button is reset without passing through
// ReleaseButtons.
void CZQSizingControlBar::OnCaptureLost()
{
    m_grabWatch.stop();
    if (m_bTracking) {
        EndEdgeDrag();
        UpdateMaximizedState();
    }
    if (m_nPushed >= 0) {
        const int button = m_nPushed;
        m_buttons[button].bPushed = m_buttons[button].bInside = false;
        // Reset before the repaint, so that the button is drawn as idle.
        m_nPushed = -1;
        RepaintButton(button);
        // By now another widget may own the grab, and that one must stay untouched.
        if (QWidget::mouseGrabber() == this)
            releaseMouse();
    }
}

void CZQSizingControlBar::timerEvent(QTimerEvent* event)
{
    // Timers other than the grab watch belong to the base class.
    if (event->timerId() != m_grabWatch.timerId()) {
        CControlBar::timerEvent(event);
        return;
    }
    if (!HoldsGrab())
        m_grabWatch.stop();
    else if (QWidget::mouseGrabber() != this)
        OnCaptureLost();
}

void CZQSizingControlBar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    // A move without the left button: its release went to someone else (or nowhere).
    if (HoldsGrab() && !(event->buttons() & Qt::LeftButton)) {
        OnCaptureLost();
        return;
    }
    // An edge drag has priority over a dock drag, and hover effects come last; the release handler
    // uses the same order.
    if (m_bTracking) {
        UpdateDragSize(event->globalPosition().toPoint());
        return;
    }
    if (GetDockContext() && GetDockContext()->IsDragging()) {
        GetDockContext()->Move(event->globalPosition().toPoint());
        return;
    }
    TrackButtons(pt);
    UpdateCursor(HitTest(pt));
}

void CZQSizingControlBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_bTracking) {
        EndEdgeDrag();
        // Comes after EndEdgeDrag, when tracking is already off and the sizes are final.
        UpdateMaximizedState();
        return;
    }
    if (GetDockContext() && GetDockContext()->IsDragging()) {
        GetDockContext()->EndDrag(event->globalPosition().toPoint());
        return;
    }
    ReleaseButtons(event->position().toPoint());
}

void CZQSizingControlBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_bTracking)
        return;
    const int hit = HitTest(event->position().toPoint());
    // Qt delivers the second press of a quick pair as a double click, so it is passed on as a
    // press; otherwise fast clicking would lose every other one.
    if (hit == HTCLOSE || hit == HTMAXBUTTON) {
        if (IsDocked())
            NcPress(hit, event->globalPosition().toPoint());
        return;
    }
    // Double-clicking an edge must not reach ToggleDocking below.
    if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT)
        return;
    if ((GetDockBar() || IsFloating()) && GetDockContext())
        GetDockContext()->ToggleDocking();
}

void CZQSizingControlBar::keyPressEvent(QKeyEvent* event)
{
    // Escape cancels a running dock drag; at other times the key goes to the base class.
    if (event->key() == Qt::Key_Escape && GetDockContext() && GetDockContext()->IsDragging()) {
        GetDockContext()->CancelDrag();
        return;
    }
    CControlBar::keyPressEvent(event);
}

void CZQSizingControlBar::leaveEvent(QEvent* event)
{
    // During a drag or a button press the pointer may leave the bar, and the cursor then stays as
    // it is.
    if (!m_bTracking && m_nPushed < 0)
        unsetCursor();
    CControlBar::leaveEvent(event);
}

void CZQSizingControlBar::UpdateCursor(int hit)
{
    // HitTest finds no sizing edges on an undocked bar, so it keeps the normal cursor.
    if (!IsDocked()) {
        unsetCursor();
        return;
    }
    if (hit == HTLEFT || hit == HTRIGHT)
        setCursor(Qt::SplitHCursor);
    else if (hit == HTTOP || hit == HTBOTTOM)
        setCursor(Qt::SplitVCursor);
    else
        unsetCursor();
}

void CZQSizingControlBar::resizeEvent(QResizeEvent* event)
{
    CControlBar::resizeEvent(event);
    RecalcNcLayout();
}

void CZQSizingControlBar::moveEvent(QMoveEvent* event)
{
    CControlBar::moveEvent(event);
    // A move can bring another dock side or place in the row at an unchanged size, which
    // resizeEvent would not notice.
    RecalcNcLayout();
}
