#pragma once
// CDockBar: one side of the frame's docking area (ids AFX_IDW_DOCKBAR_TOP .. _BOTTOM). It keeps its bars in
// rows: a list of bars in which a null entry ends each row, the list starting with a null. Top and bottom
// bars lay their rows out top to bottom with bars left to right; left and right ones lay rows left to right
// with bars top to bottom.
#include "framework/Types.h"

#include <QRect>
#include <QWidget>

#include <vector>

class CControlBar;

class CDockBar : public QWidget {
    Q_OBJECT
public:
    CDockBar(UINT nId, QWidget* parent);
    ~CDockBar() override;

    UINT GetDockBarId() const { return m_nId; }
    bool IsHorz() const;

    // The list with its null row ends.
    const std::vector<CControlBar*>& GetBarList() const { return m_arrBars; }
    int GetRowCount() const;
    // Bars of row `row` in list order, hidden ones included.
    std::vector<CControlBar*> GetRow(int row) const;
    // Row of `bar`, -1 when it is not here.
    int FindRow(const CControlBar* bar) const;
    // Index range [first, last] of the row holding `bar` in the list; false when it is not here.
    bool FindRowSpan(const CControlBar* bar, int& first, int& last) const;
    bool Contains(const CControlBar* bar) const { return FindRow(bar) >= 0; }

    // Puts `bar` into row `row` before its bar number `pos` (at the end when pos is past it). A row number
    // at or past the row count makes a new last row.
    void InsertBar(CControlBar* bar, int row, int pos);
    // Puts `bar` alone into a new row that becomes row `row` (0 = first).
    void InsertRow(CControlBar* bar, int row);
    // Moves `bar` from its row into a new row of its own right after that row.
    void MoveToOwnRowAfter(CControlBar* bar);
    void RemoveBar(CControlBar* bar);
    bool HasVisibleBars() const;

    // The rectangle the site gives this dock bar to lay out in (site coordinates, thickness 0 when empty):
    // its length along the frame side is the row length of the bars.
    QRect GetLayoutRect() const { return m_rectLayout; }
    void SetLayoutRect(const QRect& rect) { m_rectLayout = rect; }

    // Sizes and places the rows within the layout rectangle's length and returns the total thickness;
    // `apply` moves the bar windows, otherwise only sizes are computed.
    int CalcLayout(bool apply);
    // Row extents of the last layout along the thickness axis: start and thickness of each row.
    const std::vector<std::pair<int, int>>& GetRowExtents() const { return m_rowExtents; }

private:
    void Normalize();

    UINT m_nId;
    std::vector<CControlBar*> m_arrBars{nullptr};
    QRect m_rectLayout;
    std::vector<std::pair<int, int>> m_rowExtents;
    bool m_bStructureChanged = false;
    friend class CDockSite;
};
