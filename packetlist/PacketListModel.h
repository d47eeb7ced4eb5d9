#pragma once
// CPacketListModel: the packet list's rows. A row is one pointer to its record; the texts are computed when
// the row is shown, by the same functions for live and rebuilt rows. Appended rows wait until Flush, so a
// burst of frames costs one insertion for the view.
//
// With a display filter, the view's rows are the matching rows only: the model keeps every row and, in file
// order, the positions of those displayed. Rows arriving later are judged when they are flushed.
#include "framework/String.h"
#include "framework/ui/Gdi.h"

#include <QAbstractTableModel>
#include <QPixmap>

#include <cstdint>
#include <unordered_map>
#include <vector>

class CColoringRule;
class CColoringRules;
class CDisplayFilter;
class CNameResolver;
class CPacketObj;
class CPacterraDoc;
class CRowTexts;

class CPacketListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 8;
    // The header texts, blanks included: the columns are as wide as these are long.
    static const char* const kHeaders[kColumns];

    explicit CPacketListModel(QObject* parent = nullptr);
    ~CPacketListModel() override;

    // Adds a row for `packet` (null when the document could not store it; the row then shows its number,
    // time and length only).
    void AppendRow(const CPacketObj* packet, int number, const CString& time, int length);
    // Adds a row for a stored record.
    void AppendRow(const CPacketObj* packet);
    // Makes every appended row that passes the filter visible; true when there were any.
    bool Flush();
    void RemoveAll();
    // Every row, displayed or not, flushed or not: the next row gets number GetRowCount() + 1.
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }

    // Shows only the rows that match (the filter must outlive its use here; null: every row). Flushes first.
    void SetDisplayFilter(const CDisplayFilter* filter);
    const CDisplayFilter* GetDisplayFilter() const { return m_pFilter; }
    // The rows the view shows.
    int GetDisplayedCount() const { return m_visible; }
    // The record of a displayed row; null when the row has none (the document could not store it).
    const CPacketObj* GetRecordAt(int row) const;
    // The packet number of a displayed row.
    int GetNumberAt(int row) const;
    // A displayed row's position among all rows, and back (-1: not displayed).
    int GetSourceRow(int row) const;
    int GetDisplayedRow(int sourceRow) const;
    // The displayed row of the first packet numbered `number`, or -1.
    int FindNumber(int number) const;
    // The next displayed row after `from` (before it when !forward) that `filter` matches, wrapping round the
    // list; -1 when none does. `wrapped` tells whether the search went past an end.
    int FindRow(const CDisplayFilter& filter, int from, bool forward, bool* wrapped = nullptr) const;
    // Whether row `row`, counted among all rows, matches.
    bool RowMatches(const CDisplayFilter& filter, int row) const;
    // The document whose records the rows show: the filter's stream fields read its stream analysis.
    void SetDocument(const CPacterraDoc* doc) { m_pDoc = doc; }
    // The position among the document's records of row `row`, counted among all rows (-1: no record).
    int GetRecordPosition(int row) const;
    // The row, counted among all rows, of the document's record at `position` (-1: none).
    int GetSourceRowOfRecord(int position) const;

    // The longer texts (CRowTexts::LongTexts) that any row appended since the list was emptied may show.
    unsigned GetLongTexts() const { return m_longTexts; }

    // The text of a cell of a displayed row, as the list shows it.
    CString GetItemText(int row, int column) const;
    // The resolver whose names the address columns show when its "In the packet list" switch is on (null:
    // none); it must outlive its use here.
    void SetNameResolver(const CNameResolver* names) { m_pNames = names; }
    // Repaints every cell's text: names changed.
    void RefreshTexts();

    // The list's own colours: rows no colouring rule matches are drawn in these.
    void SetColors(COLORREF background, COLORREF text);
    // The rules that colour the rows (null: none); they must outlive their use here. Each row's rule is
    // worked out when the row is first painted and kept until RefreshRowColors.
    void SetColoringRules(const CColoringRules* rules);
    // View > Colorize Packet List.
    void SetColorize(bool on);
    bool IsColorized() const { return m_bColorize; }
    // Forgets the rows' rules and repaints them: the rules changed, or the stream analysis they read has come.
    void RefreshRowColors();
    // The rule that colours the displayed row, or null (no rule matches, or colouring is off).
    const CColoringRule* GetRowRule(int row) const;
    // The same for a record of the document, from its bytes.
    const CColoringRule* GetRecordRule(const CPacketObj& record, int position) const;
    QColor GetBackground() const { return m_background; }
    QColor GetTextColor() const { return m_text; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Unstored { CString time; int length; int number; };
    const CRowTexts& RowTexts(int row) const;

    // The index of the rule matching the record; `final` tells whether it may be kept.
    int MatchRecord(const CPacketObj& record, int position, bool* final) const;
    // Judges rows [m_judged, end) and queues the matching ones for display.
    void JudgeNewRows();

    std::vector<const CPacketObj*> m_rows;
    int m_visible = 0; // displayed rows the view knows of
    const CDisplayFilter* m_pFilter = nullptr;
    const CPacterraDoc* m_pDoc = nullptr;
    // With a filter: the positions in m_rows of the displayed rows, ascending, and how many rows were judged.
    std::vector<int> m_shown;
    int m_judged = 0;
    std::unordered_map<int, Unstored> m_unstored;
    unsigned m_longTexts = 0;
    QColor m_background = Qt::white;
    QColor m_text = Qt::black;
    const CColoringRules* m_pRules = nullptr;
    const CNameResolver* m_pNames = nullptr;
    bool m_bColorize = true;
    // Each row's rule as GetRules' index, by position among all rows: kRuleUnknown until painted.
    static constexpr std::int32_t kRuleUnknown = -2;
    mutable std::vector<std::int32_t> m_rowRules;
    QPixmap m_rowIcon;
    // The texts of the row painted last: a row's cells are asked for one after another.
    mutable int m_cachedRow = -1;
    mutable std::unique_ptr<CRowTexts> m_cachedTexts;
};
