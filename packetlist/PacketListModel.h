#pragma once
// CPacketListModel: the packet list's rows. A row is one pointer to its record; the texts are computed when
// the row is shown, by the same functions for live and rebuilt rows. Appended rows wait until Flush, so a
// burst of frames costs one insertion for the view.
#include "framework/String.h"
#include "framework/ui/Gdi.h"

#include <QAbstractTableModel>
#include <QPixmap>

#include <unordered_map>
#include <vector>

class CPacketObj;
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
    void AppendRow(const CPacketObj* packet) { m_rows.push_back(packet); }
    // Makes every appended row visible; true when there were any.
    bool Flush();
    void RemoveAll();
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    // The record of a row; null for a row the document could not store, or a row out of range.
    const CPacketObj* GetRecordAt(int row) const
    {
        return row >= 0 && row < GetRowCount() ? m_rows[static_cast<std::size_t>(row)] : nullptr;
    }
    // The text of a cell, as the list shows it.
    CString GetItemText(int row, int column) const;

    void SetColors(COLORREF background, COLORREF text);
    QColor GetBackground() const { return m_background; }
    QColor GetTextColor() const { return m_text; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Unstored { CString time; int length; int number; };
    const CRowTexts& RowTexts(int row) const;

    std::vector<const CPacketObj*> m_rows;
    int m_visible = 0; // rows the view knows of
    std::unordered_map<int, Unstored> m_unstored;
    QColor m_background = Qt::white;
    QColor m_text = Qt::black;
    QPixmap m_rowIcon;
    // The texts of the row painted last: a row's cells are asked for one after another.
    mutable int m_cachedRow = -1;
    mutable std::unique_ptr<CRowTexts> m_cachedTexts;
};
