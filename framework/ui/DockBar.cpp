/*
 * Keeps the bars of one side in a flat list where nulls separate the rows, and turns that list
 * into window positions. Edits to the list end in Normalize, which restores its form and raises
 * m_bStructureChanged; CalcLayout clears that flag and watches it to notice edits made while a bar
 * is being measured. Row numbers come from counting nulls, so they shift when rows come or go.
 * Inserting and removing change the list alone, not the bar's parent or its m_pDockBar.
 */
#include "framework/ui/DockBar.h"

#include "framework/ui/BarStyles.h"
#include "framework/ui/ControlBar.h"
#include "framework/ui/StdIds.h"

#include <algorithm>

CDockBar::CDockBar(UINT nId, QWidget* parent) : QWidget(parent), m_nId(nId)
{
    setObjectName(QStringLiteral("dockbar%1").arg(nId));
}

CDockBar::~CDockBar()
{
    // The bars (our children) go after us: they must not reach back.
    for (CControlBar* bar : m_arrBars)
        if (bar)
            bar->m_pDockBar = nullptr;
}

bool CDockBar::IsHorz() const
{
    return m_nId == AFX_IDW_DOCKBAR_TOP || m_nId == AFX_IDW_DOCKBAR_BOTTOM;
}

int CDockBar::GetRowCount() const
{
    // Each row is closed by a null and one more leads the list: {null, A, B, null, C, null} has 3
    // nulls and 2 rows, {null} has none.
    return static_cast<int>(std::count(m_arrBars.begin(), m_arrBars.end(), nullptr)) - 1;
}

std::vector<CControlBar*> CDockBar::GetRow(int row) const
{
    std::vector<CControlBar*> bars;
    int current = -1;
    for (CControlBar* bar : m_arrBars) {
        if (!bar) {
            // Null number n, counted from 0, opens row n, so the null after the wanted row ends
            // the search.
            if (++current > row)
                break;
        } else if (current == row) {
            bars.push_back(bar);
        }
    }
    return bars;
}

int CDockBar::FindRow(const CControlBar* bar) const
{
    int row = -1;
    for (const CControlBar* entry : m_arrBars) {
        if (!entry)
            ++row;
        else if (entry == bar)
            return row;
    }
    return -1;
}

bool CDockBar::FindRowSpan(const CControlBar* bar, int& first, int& last) const
{
    const auto it = std::find(m_arrBars.begin(), m_arrBars.end(), bar);
    // A null bar would match the list's leading null, so it is ruled out here.
    if (!bar || it == m_arrBars.end())
        return false;
    const int index = static_cast<int>(it - m_arrBars.begin());
    first = index;
    while (first > 0 && m_arrBars[static_cast<std::size_t>(first - 1)])
        --first;
    last = index;
    while (last + 1 < static_cast<int>(m_arrBars.size()) && m_arrBars[static_cast<std::size_t>(last + 1)])
        ++last;
    return true;
}

void CDockBar::Normalize()
{
    // No empty rows, one leading null, one null after every row.
    std::vector<CControlBar*> result{nullptr};
    // A null is kept only after a bar: {null, A, null, null, B} becomes {null, A, null, B, null}.
    for (CControlBar* bar : m_arrBars) {
        if (bar)
            result.push_back(bar);
        else if (result.back())
            result.push_back(nullptr);
    }
    if (result.back())
        result.push_back(nullptr);
    m_arrBars = std::move(result);
    m_bStructureChanged = true;
}

void CDockBar::InsertBar(CControlBar* bar, int row, int pos)
{
    // Removal comes first, so row and pos count without the bar: with rows A, B, C, moving A to
    // row 1 puts it beside C.
    RemoveBar(bar);
    if (row < 0 || row >= GetRowCount()) {
        m_arrBars.push_back(bar);
        m_arrBars.push_back(nullptr);
        Normalize();
        return;
    }
    int current = -1;
    for (std::size_t i = 0; i < m_arrBars.size(); ++i) {
        if (m_arrBars[i])
            continue;
        if (++current != row)
            continue;
        // Row starts after i; find the entry before which to insert.
        std::size_t at = i + 1;
        for (int n = 0; n < pos && at < m_arrBars.size() && m_arrBars[at]; ++n)
            ++at;
        m_arrBars.insert(m_arrBars.begin() + static_cast<std::ptrdiff_t>(at), bar);
        break;
    }
    Normalize();
}

void CDockBar::InsertRow(CControlBar* bar, int row)
{
    RemoveBar(bar);
    int current = -1;
    for (std::size_t i = 0; i < m_arrBars.size(); ++i) {
        if (m_arrBars[i])
            continue;
        // The closing null's number equals the row count, so a new last row is inserted here too;
        // a row beyond it or below 0 is appended after the loop.
        if (++current == row) {
            m_arrBars.insert(m_arrBars.begin() + static_cast<std::ptrdiff_t>(i) + 1, {bar, nullptr});
            Normalize();
            return;
        }
    }
    m_arrBars.push_back(bar);
    m_arrBars.push_back(nullptr);
    Normalize();
}

void CDockBar::MoveToOwnRowAfter(CControlBar* bar)
{
    int first = 0, last = 0;
    if (!FindRowSpan(bar, first, last))
        return;
    // A null and the bar go after the row's last entry; then the old entry goes.
    m_arrBars.insert(m_arrBars.begin() + last + 1, {nullptr, bar});
    // The search meets the old entry first, as the new one lies behind it: {null, A, B, null, A,
    // null} becomes {null, B, null, A, null}.
    m_arrBars.erase(std::find(m_arrBars.begin(), m_arrBars.end(), bar));
    Normalize();
}

void CDockBar::RemoveBar(CControlBar* bar)
{
    const auto it = std::find(m_arrBars.begin(), m_arrBars.end(), bar);
    if (!bar || it == m_arrBars.end())
        return;
    m_arrBars.erase(it);
    Normalize();
}

bool CDockBar::HasVisibleBars() const
{
    return std::any_of(m_arrBars.begin(), m_arrBars.end(), [](CControlBar* bar) { return bar && !bar->isHidden(); });
}

int CDockBar::CalcLayout(bool apply)
{
    const bool horz = IsHorz();
    const DWORD mode = horz ? (LM_HORZ | LM_HORZDOCK) : LM_VERTDOCK;
    // A sizing bar may move itself into a row of its own while the row is fitted: lay out again then.
    for (int attempt = 0; attempt < 8; ++attempt) {
        m_bStructureChanged = false;
        m_rowExtents.clear();
        int offset = 0;
        for (int row = 0; row < GetRowCount() && !m_bStructureChanged; ++row) {
            int thickness = 0;
            int along = 0;
            std::vector<std::pair<CControlBar*, QSize>> placed;
            // GetRow returns a copy, so a bar that edits the list while being measured does not
            // break this loop.
            for (CControlBar* bar : GetRow(row)) {
                if (bar->isHidden())
                    continue;
                const QSize size = bar->CalcDynamicLayout(-1, mode);
                if (m_bStructureChanged)
                    break;
                placed.emplace_back(bar, size);
            }
            if (m_bStructureChanged)
                break;
            // Sizes again: the row's first sizing bar may have changed the others' sizes while fitting.
            for (auto& [bar, size] : placed) {
                size = bar->CalcFixedLayout(false, horz);
                thickness = std::max(thickness, horz ? size.height() : size.width());
            }
            for (auto& [bar, size] : placed) {
                if (apply) {
                    const QRect rect = horz ? QRect(along, offset, size.width(), thickness)
                                            : QRect(offset, along, thickness, size.height());
                    bar->setGeometry(rect);
                }
                along += horz ? size.width() : size.height();
            }
            // A row with only hidden bars still gets an entry, of thickness 0, so indexes here
            // match row numbers. Rows of 30 and 25 give (0, 30), (30, 25) and a total of 55.
            m_rowExtents.emplace_back(offset, thickness);
            offset += thickness;
        }
        if (!m_bStructureChanged)
            return offset;
    }
    // The list still changed in the eighth attempt: the rows finished in that one give the result.
    return m_rowExtents.empty() ? 0 : m_rowExtents.back().first + m_rowExtents.back().second;
}
