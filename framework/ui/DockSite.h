#pragma once
// CDockSite: the frame's central area: the four dock bars around the view. Top and bottom dock bars take
// the whole width, the left and right ones the height between them, the view what is left. The site lays
// everything out (RecalcLayout, or at idle time with DelayRecalcLayout), docks and floats bars, and answers
// where a dragged bar would land.
#include "framework/Types.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>

class CControlBar;
class CDockBar;
class CDragFrameOverlay;
class CFrameWnd;

class CDockSite : public QWidget {
    Q_OBJECT
public:
    explicit CDockSite(CFrameWnd* frame);
    ~CDockSite() override;

    CFrameWnd* GetFrame() const { return m_pFrame; }
    void SetView(QWidget* view);
    QWidget* GetView() const { return m_pView; }

    // Sides bars may dock at (CBRS_ALIGN_*).
    void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle |= dwDockStyle; }
    DWORD GetDockStyle() const { return m_dwDockStyle; }
    // AFX_IDW_DOCKBAR_TOP .. _BOTTOM; null for other ids.
    CDockBar* GetDockBar(UINT nId) const;
    // The dock bar that takes a bar of this alignment style first (top, bottom, left, right).
    UINT DockBarIdFromStyle(DWORD dwStyle) const;

    // Docks `bar` in dock bar `nId` (0: the side its style names), in row `row` before its bar `pos`;
    // a row of -1 or past the last makes a new last row, `newRowAt` >= 0 a new row at that index.
    void DockControlBar(CControlBar* bar, UINT nId = 0, int row = -1, int pos = 1 << 30, int newRowAt = -1);
    // Floats `bar` in a tool window whose top-left corner is at `globalPos`, at the bar's floating size.
    void FloatControlBar(CControlBar* bar, const QPoint& globalPos);

    void RecalcLayout();
    // Lays out once the current event is handled; several requests make one layout.
    void DelayRecalcLayout();
    bool IsLayoutPending() const { return m_bLayoutPending; }
    // The view's rectangle after the bars have their room (site coordinates), without moving anything.
    QRect RepositionBarsQuery();

    // Where a bar dragged to `sitePt` would dock: the dock bar id (0: nowhere, it would float), the row and
    // the place in it, or a new row at `newRowAt`.
    struct DropTarget {
        UINT nId = 0;
        int row = -1;
        int pos = 0;
        int newRowAt = -1;
    };
    DropTarget HitTestDrop(const QPoint& sitePt, const CControlBar* dragged) const;

    CDragFrameOverlay* GetDragOverlay() const { return m_pOverlay; }

    // How far from an empty side a pointer still docks there, and how far inside the view a pointer
    // beyond the rows of a side makes a new row there.
    static constexpr int kDockZone = 24;
    static constexpr int kNewRowZone = 8;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect DoLayout(bool apply);

    CFrameWnd* m_pFrame;
    QPointer<QWidget> m_pView;
    std::array<CDockBar*, 4> m_dockBars{};   // top, bottom, left, right: the order of layout
    CDragFrameOverlay* m_pOverlay;
    DWORD m_dwDockStyle = 0;
    bool m_bLayoutPending = false;
    bool m_bInLayout = false;
};
