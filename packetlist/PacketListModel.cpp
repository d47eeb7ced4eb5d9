/*
 * Keeps every row in m_rows and lets the view see them in stages: a row is appended, judged
 * against the filter, then announced by Flush. The view counts displayed rows while the records,
 * the caches and the unstored entries go by position among all rows, so the view's calls pass
 * through GetSourceRow first. A row without a record is a null pointer plus an entry in
 * m_unstored, which shifts the document positions of the rows after it. Texts and colouring rules
 * are worked out when data() asks for them and cached by position among all rows.
 */
#include "packetlist/PacketListModel.h"

#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "coloring/ColoringRules.h"
#include "decode/RowTexts.h"
#include "names/ListNames.h"
#include "names/NameResolver.h"
#include "filter/DisplayFilter.h"
#include "res/analyser/Artwork.h"
#include "streams/ExpertInfo.h"

#include <algorithm>

const char* const CPacketListModel::kHeaders[kColumns] = {
    "ID         ", "Time Stamp      ", "Len    ", "MAC Source       ",
    "MAC Dest         ", "Type        ", "IP Source/Port    ", "IP Dest/Port      ",
};

CPacketListModel::CPacketListModel(QObject* parent)
    : QAbstractTableModel(parent), m_rowIcon(SmallIcon(2)), m_cachedTexts(std::make_unique<CRowTexts>())
{
}

CPacketListModel::~CPacketListModel() = default;

void CPacketListModel::AppendRow(const CPacketObj* packet, int number, const CString& time, int length)
{
    // Keyed by the index the row is about to get, so this must come before the push_back in the
    // other overload.
    if (!packet)
        m_unstored[GetRowCount()] = {time, length, number};
    AppendRow(packet);
}

void CPacketListModel::AppendRow(const CPacketObj* packet)
{
    constexpr unsigned kEveryLongText = CRowTexts::kTaggedType | CRowTexts::kIpv6Addresses;
    // Once both flags are set no frame can add another, so the bytes of later frames are not
    // examined.
    if (packet && m_longTexts != kEveryLongText)
        m_longTexts |= CRowTexts::LongTextsOf(packet->GetBytes());
    m_rows.push_back(packet);
}

bool CPacketListModel::Flush()
{
    // Judging comes first because the total below depends on how many new rows passed.
    JudgeNewRows();
    const int total = m_pFilter ? static_cast<int>(m_shown.size()) : GetRowCount();
    // Rows may have been appended and all filtered out; beginInsertRows must not be given an empty
    // range.
    if (m_visible == total)
        return false;
    beginInsertRows(QModelIndex(), m_visible, total - 1);
    // Changed between begin and end, so rowCount agrees with what the view is told at each moment.
    m_visible = total;
    endInsertRows();
    return true;
}

void CPacketListModel::JudgeNewRows()
{
    if (!m_pFilter) {
        // Every row is displayed without a filter, so none needs judging; SetDisplayFilter starts
        // the count from 0 again when a filter comes.
        m_judged = GetRowCount();
        return;
    }
    for (; m_judged < GetRowCount(); ++m_judged)
        if (RowMatches(*m_pFilter, m_judged))
            m_shown.push_back(m_judged);
}

// `row` here counts all rows.
bool CPacketListModel::RowMatches(const CDisplayFilter& filter, int row) const
{
    if (const CPacketObj* packet = m_rows[static_cast<std::size_t>(row)])
        // Only a filter that reads stream fields waits for the analysis.
        return filter.Matches(*packet, m_pDoc && filter.ReadsStreamAnalysis() ? &m_pDoc->GetStreamAnalysis() : nullptr,
                              GetRecordPosition(row));
    // A row without a record has its number and wire length only.
    const Unstored& u = m_unstored.at(row);
    return filter.Matches(nullptr, 0, u.number, u.length);
}

int CPacketListModel::GetRecordPosition(int row) const
{
    if (row < 0 || row >= GetRowCount() || !m_rows[static_cast<std::size_t>(row)])
        return -1;
    // Rows the document could not store (memory ran out) have no record: the records after them sit that
    // many places earlier.
    int unstoredBefore = 0;
    // With rows 0 to 4 and row 2 unstored, row 4 holds record 3, while row 2 itself has already
    // returned -1.
    for (const auto& [unstoredRow, unused] : m_unstored)
        unstoredBefore += unstoredRow < row;
    return row - unstoredBefore;
}

int CPacketListModel::GetSourceRowOfRecord(int position) const
{
    if (position < 0)
        return -1;
    std::vector<int> unstored;
    for (const auto& [row, unused] : m_unstored)
        unstored.push_back(row);
    // The map has no order, and the loop below needs ascending rows: each step past an unstored
    // row can bring the next one into reach. With rows 1 and 2 unstored, position 1 moves to 2,
    // then to 3.
    std::sort(unstored.begin(), unstored.end());
    int row = position;
    for (const int skipped : unstored)
        row += skipped <= row;
    return row < GetRowCount() ? row : -1;
}

void CPacketListModel::SetDisplayFilter(const CDisplayFilter* filter)
{
    // A reset, since any row may appear or vanish; the view drops its selection and current row
    // with it.
    beginResetModel();
    m_pFilter = filter;
    m_shown.clear();
    m_judged = 0;
    // Judges the whole list again, because m_judged was just set to 0 and the new filter is
    // already in place.
    JudgeNewRows();
    m_visible = m_pFilter ? static_cast<int>(m_shown.size()) : GetRowCount();
    m_cachedRow = -1;
    endResetModel();
}

void CPacketListModel::RemoveAll()
{
    beginResetModel();
    m_rows.clear();
    m_unstored.clear();
    // The filter, the rules and the colours stay: rows appended afterwards are judged and coloured
    // by them.
    m_longTexts = 0;
    m_rowRules.clear();
    m_shown.clear();
    m_judged = 0;
    m_visible = 0;
    // Without this, a new row at the same index would show the texts of the removed one.
    m_cachedRow = -1;
    endResetModel();
}

int CPacketListModel::GetSourceRow(int row) const
{
    if (row < 0 || row >= m_visible)
        return -1;
    return m_pFilter ? m_shown[static_cast<std::size_t>(row)] : row;
}

int CPacketListModel::GetDisplayedRow(int sourceRow) const
{
    if (!m_pFilter)
        return sourceRow >= 0 && sourceRow < m_visible ? sourceRow : -1;
    const auto end = m_shown.begin() + m_visible;
    // A binary search works because rows are judged in order and so m_shown ascends. With {2, 5,
    // 9} displayed, source row 5 gives 1, and 6 lands on 9 and gives -1.
    const auto it = std::lower_bound(m_shown.begin(), end, sourceRow);
    return it != end && *it == sourceRow ? static_cast<int>(it - m_shown.begin()) : -1;
}

const CPacketObj* CPacketListModel::GetRecordAt(int row) const
{
    const int source = GetSourceRow(row);
    return source < 0 ? nullptr : m_rows[static_cast<std::size_t>(source)];
}

int CPacketListModel::GetNumberAt(int row) const
{
    const int source = GetSourceRow(row);
    // 0 stands for no such row.
    if (source < 0)
        return 0;
    const CPacketObj* packet = m_rows[static_cast<std::size_t>(source)];
    return packet ? packet->GetId() : m_unstored.at(source).number;
}

int CPacketListModel::FindNumber(int number) const
{
    // Goes through the displayed rows in turn and assumes no order among the numbers, so of
    // duplicates the first wins.
    for (int row = 0; row < m_visible; ++row)
        if (GetNumberAt(row) == number)
            return row;
    return -1;
}

int CPacketListModel::FindRow(const CDisplayFilter& filter, int from, bool forward, bool* wrapped) const
{
    if (wrapped)
        *wrapped = false;
    const int count = m_visible;
    // The last step comes back to `from` itself, so a lone match there is still found and reported
    // as wrapped. An empty list skips the loop, which also avoids a division by zero.
    for (int step = 1; step <= count; ++step) {
        const int ahead = forward ? from + step : from - step;
        // The remainder of a negative number is negative in C++, hence the added count: going back
        // from row 0 of 5, -1 becomes 4.
        const int row = ((ahead % count) + count) % count;
        if (RowMatches(filter, GetSourceRow(row))) {
            if (wrapped)
                *wrapped = forward ? ahead >= count : ahead < 0;
            return row;
        }
    }
    return -1;
}

void CPacketListModel::SetColoringRules(const CColoringRules* rules)
{
    m_pRules = rules;
    RefreshRowColors();
}

void CPacketListModel::SetColorize(bool on)
{
    m_bColorize = on;
    RefreshRowColors();
}

void CPacketListModel::RefreshRowColors()
{
    // GetRowRule sizes the cache again at the next paint, with every entry unknown.
    m_rowRules.clear();
    if (m_visible > 0)
        emit dataChanged(index(0, 0), index(m_visible - 1, kColumns - 1), {Qt::BackgroundRole, Qt::ForegroundRole});
}

// Callers make sure that m_pRules is set. A negative result means that no rule matches.
int CPacketListModel::MatchRecord(const CPacketObj& record, int position, bool* final) const
{
    const CByteView bytes = record.GetBytes();
    const int captured = static_cast<int>(bytes.size());
    CFilterFrame frame(bytes.data(), captured, record.GetId(), record.GetLength(), captured);
    // Rules that read the analysis see it once it holds the frame; until then they do not match, and the row
    // is judged again when it comes (RefreshRowColors).
    const CStreamAnalysis* analysis = m_pDoc ? m_pDoc->GetReadyStreamAnalysis() : nullptr;
    // An analysis may hold fewer frames than the document, so a record beyond its end is matched
    // without it.
    const bool analysed = analysis && position >= 0 && position < analysis->GetFrameCount();
    if (analysed)
        frame.SetStreamAnalysis(analysis, position);
    // A result reached without the analysis may change once it arrives, unless no rule reads it.
    if (final)
        *final = analysed || !m_pRules->ReadsStreamAnalysis();
    return m_pRules->Match(frame);
}

const CColoringRule* CPacketListModel::GetRecordRule(const CPacketObj& record, int position) const
{
    if (!m_pRules || !m_bColorize)
        return nullptr;
    // Takes a record instead of a row, so it neither reads nor fills the row cache and matches
    // afresh on each call.
    const int rule = MatchRecord(record, position, nullptr);
    return rule >= 0 ? &m_pRules->GetRule(rule) : nullptr;
}

const CColoringRule* CPacketListModel::GetRowRule(int displayed) const
{
    if (!m_pRules || !m_bColorize)
        return nullptr;
    const int row = GetSourceRow(displayed);
    const CPacketObj* packet = row >= 0 ? m_rows[static_cast<std::size_t>(row)] : nullptr;
    if (!packet)
        return nullptr;
    // Rows are only added at the end, so the entries already known stay right when the cache
    // grows.
    if (m_rowRules.size() < m_rows.size())
        m_rowRules.resize(m_rows.size(), kRuleUnknown);
    std::int32_t& known = m_rowRules[static_cast<std::size_t>(row)];
    if (known == kRuleUnknown) {
        bool final = false;
        const int rule = MatchRecord(*packet, GetRecordPosition(row), &final);
        // Left unknown in the cache, so the next paint matches the row again.
        if (!final)
            return rule >= 0 ? &m_pRules->GetRule(rule) : nullptr;
        // A negative result is kept as well, so a row that no rule matches is not tried again at
        // each paint.
        known = static_cast<std::int32_t>(rule);
    }
    return known >= 0 ? &m_pRules->GetRule(known) : nullptr;
}

void CPacketListModel::SetColors(COLORREF background, COLORREF text)
{
    m_background = ToQColor(background);
    m_text = ToQColor(text);
    // The cells take their colours from data(), so the new ones show only after this repaint.
    RefreshRowColors();
}

// `row` here counts all rows.
const CRowTexts& CPacketListModel::RowTexts(int row) const
{
    // One row is cached, so the returned reference holds its texts only until another row is asked
    // for.
    if (row != m_cachedRow) {
        const CPacketObj* packet = m_rows[static_cast<std::size_t>(row)];
        *m_cachedTexts = packet ? CRowTexts::FromBytes(packet->GetBytes()) : CRowTexts();
        m_cachedRow = row;
    }
    return *m_cachedTexts;
}

CString CPacketListModel::GetItemText(int displayed, int column) const
{
    const int row = GetSourceRow(displayed);
    if (row < 0 || column < 0 || column >= kColumns)
        return {};
    const CPacketObj* packet = m_rows[static_cast<std::size_t>(row)];
    CString text;
    if (!packet) {
        const Unstored& u = m_unstored.at(row);
        switch (column) {
        case 0: text.Format("%d", u.number); break;
        case 1: text = u.time; break;
        case 2: text.Format("%d", u.length); break;
        // The address and type columns stay empty, as there are no bytes to read them from.
        default: break;
        }
        return text;
    }
    switch (column) {
    case 0: text.Format("%d", packet->GetId()); break;
    case 1: text = packet->GetTime(); break;
    case 2: text.Format("%d", packet->GetLength()); break;
    default: text = RowTexts(row).GetColumn(column); break;
    }
    // Names are put on a copy after the cache is read, so the cached texts stay raw and changed
    // names need only a repaint.
    if (m_pNames && column >= 3 && m_pNames->GetSwitches().inList)
        text = NamedListColumn(column, text, packet->GetBytes(), *m_pNames);
    return text;
}

void CPacketListModel::RefreshTexts()
{
    // Nothing is stored to update: the repaint makes the view ask GetItemText again. An empty list
    // has no valid index to signal.
    if (m_visible > 0)
        emit dataChanged(index(0, 0), index(m_visible - 1, kColumns - 1), {Qt::DisplayRole});
}

int CPacketListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : m_visible;
}

int CPacketListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant CPacketListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_visible)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // Latin-1 maps each byte to one character, so no byte of a text is rejected.
        return QString::fromLatin1(GetItemText(index.row(), index.column()).GetString());
    case Qt::DecorationRole:
        return index.column() == 0 ? QVariant(m_rowIcon) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(index.column() == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    case Qt::BackgroundRole: {
        const CColoringRule* rule = GetRowRule(index.row());
        // The list's own colour covers rows without a record, rows that no rule matches, and
        // colouring switched off.
        return rule ? QColor(QRgb(rule->background)) : m_background;
    }
    case Qt::ForegroundRole: {
        const CColoringRule* rule = GetRowRule(index.row());
        return rule ? QColor(QRgb(rule->foreground)) : m_text;
    }
    default:
        return {};
    }
}

QVariant CPacketListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(kHeaders[section]);
    // Aligned as the cells below: the first column, which carries the icon, to the left and the
    // rest centred.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(section == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    return {};
}
