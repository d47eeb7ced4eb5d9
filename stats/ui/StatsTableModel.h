#pragma once
// CStatsTableModel: the conversations or the endpoints of one level as a table. Rows come in the order of
// the command line (frames, most first); texts are built only for the rows shown, from the same cell
// functions as `pacterra-dump --stats`. kSortRole gives each cell's value, so that a proxy sorts numbers as
// numbers and addresses by their bytes.
#include "stats/StatsReport.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <array>
#include <memory>

class CStatsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kSortRole = Qt::UserRole + 1;

    enum class Table { Conversations, Endpoints };

    CStatsTableModel(Table table, StatsLevel level, QObject* parent = nullptr);

    // Shows the pass's rows (none: empty).
    void SetPass(std::shared_ptr<const CStatsPass> pass);
    Table GetTable() const { return m_table; }
    StatsLevel GetLevel() const { return m_level; }

    // The row's conversation or endpoint (by the model's row, not the proxy's).
    const CConversationStats* GetConversation(int row) const;
    const CEndpointStats* GetEndpoint(int row) const;
    // The text of a cell, raw (as copied and as the command line writes it).
    QString CellText(int row, int column) const;
    // An address or port cell's name, as View > Name Resolution allows; empty when it has none. The table
    // shows it in place of the raw text.
    QString NamedCell(int row, int column) const;
    // Repaints the texts: names changed.
    void RefreshNames();
    // Whether the cell of row `a` comes before that of row `b` in `column` by their values (kSortRole's
    // order). A sort of many rows makes many comparisons: the first for a column ranks every row by that
    // column's value once, and the others compare ranks.
    bool Less(int a, int b, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // A cell's value: a number of one of three kinds, or an address's bytes and then its port.
    struct CSortKey {
        enum class Kind { Unsigned, Signed, Real, Address } kind = Kind::Unsigned;
        std::uint64_t unsignedValue = 0;
        std::int64_t signedValue = 0;
        double realValue = 0;
        std::array<BYTE, 18> address{};
        int addressLength = 0;
    };
    CSortKey SortKey(int row, int column) const;
    QVariant SortValue(int row, int column) const;
    void RankRows(int column) const;

    Table m_table;
    StatsLevel m_level;
    std::shared_ptr<const CStatsPass> m_pass;
    std::vector<CConversationStats> m_conversations;
    std::vector<CEndpointStats> m_endpoints;
    std::vector<int> m_order; // model row -> conversation or endpoint
    mutable std::vector<std::uint32_t> m_rank; // model row -> its place by m_rankColumn's value (equal: equal)
    mutable int m_rankColumn = -1;
};

// Sorts a CStatsTableModel's rows by their values through its Less.
class CStatsSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
