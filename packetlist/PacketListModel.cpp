#include "packetlist/PacketListModel.h"

#include "app/PacketObj.h"
#include "decode/RowTexts.h"
#include "res/analyser/Artwork.h"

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
    if (!packet)
        m_unstored[GetRowCount()] = {time, length, number};
    m_rows.push_back(packet);
}

bool CPacketListModel::Flush()
{
    const int total = GetRowCount();
    if (m_visible == total)
        return false;
    beginInsertRows(QModelIndex(), m_visible, total - 1);
    m_visible = total;
    endInsertRows();
    return true;
}

void CPacketListModel::RemoveAll()
{
    beginResetModel();
    m_rows.clear();
    m_unstored.clear();
    m_visible = 0;
    m_cachedRow = -1;
    endResetModel();
}

void CPacketListModel::SetColors(COLORREF background, COLORREF text)
{
    m_background = ToQColor(background);
    m_text = ToQColor(text);
    if (m_visible > 0)
        emit dataChanged(index(0, 0), index(m_visible - 1, kColumns - 1), {Qt::BackgroundRole, Qt::ForegroundRole});
}

const CRowTexts& CPacketListModel::RowTexts(int row) const
{
    if (row != m_cachedRow) {
        const CPacketObj* packet = m_rows[static_cast<std::size_t>(row)];
        *m_cachedTexts = packet ? CRowTexts::FromWords(packet->GetData()) : CRowTexts();
        m_cachedRow = row;
    }
    return *m_cachedTexts;
}

CString CPacketListModel::GetItemText(int row, int column) const
{
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= kColumns)
        return {};
    const CPacketObj* packet = m_rows[static_cast<std::size_t>(row)];
    CString text;
    if (!packet) {
        const Unstored& u = m_unstored.at(row);
        switch (column) {
        case 0: text.Format("%d", u.number); break;
        case 1: text = u.time; break;
        case 2: text.Format("%d", u.length); break;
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
    return text;
}

int CPacketListModel::rowCount(const QModelIndex& parent) const
{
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
        return QString::fromLatin1(GetItemText(index.row(), index.column()).GetString());
    case Qt::DecorationRole:
        return index.column() == 0 ? QVariant(m_rowIcon) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(index.column() == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    case Qt::BackgroundRole:
        return m_background;
    case Qt::ForegroundRole:
        return m_text;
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
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(section == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    return {};
}
