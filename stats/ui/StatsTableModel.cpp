#include "stats/ui/StatsTableModel.h"

namespace {
const char* const kConversationHeaders[kConvColumnCount] = {
    "Address A", "Port A", "Address B", "Port B", "Frames", "Bytes", "Frames A\u2192B", "Bytes A\u2192B",
    "Frames B\u2192A", "Bytes B\u2192A", "Rel Start", "Duration", "Bits/s A\u2192B", "Bits/s B\u2192A"};
const char* const kEndpointHeaders[kEndColumnCount] = {"Address", "Port", "Frames", "Bytes",
                                                       "Tx Frames", "Tx Bytes", "Rx Frames", "Rx Bytes"};

QByteArray AddressKey(const CEndpoint& endpoint, BYTE length)
{
    // The address's bytes, then the port: the order of the command line's key.
    QByteArray key(reinterpret_cast<const char*>(endpoint.address.data()), length);
    key.append(static_cast<char>(endpoint.port >> 8)).append(static_cast<char>(endpoint.port & 0xFF));
    return key;
}

// Bits per second as a number, -1 where the text is a dash.
double Rate(std::uint64_t bytes, std::int64_t durationUs)
{
    return durationUs > 0 ? static_cast<double>(bytes) * 8e6 / static_cast<double>(durationUs) : -1.0;
}
}

CStatsTableModel::CStatsTableModel(Table table, StatsLevel level, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_level(level)
{
}

void CStatsTableModel::SetPass(std::shared_ptr<const CStatsPass> pass)
{
    beginResetModel();
    m_pass = std::move(pass);
    m_conversations.clear();
    m_endpoints.clear();
    m_order.clear();
    if (m_pass) {
        if (m_table == Table::Conversations) {
            m_conversations = m_pass->GetConversations(m_level);
            m_order = SortedConversations(m_conversations);
        } else {
            m_endpoints = m_pass->GetEndpoints(m_level);
            m_order = SortedEndpoints(m_endpoints);
        }
    }
    endResetModel();
}

const CConversationStats* CStatsTableModel::GetConversation(int row) const
{
    if (m_table != Table::Conversations || row < 0 || row >= rowCount())
        return nullptr;
    return &m_conversations[static_cast<std::size_t>(m_order[static_cast<std::size_t>(row)])];
}

const CEndpointStats* CStatsTableModel::GetEndpoint(int row) const
{
    if (m_table != Table::Endpoints || row < 0 || row >= rowCount())
        return nullptr;
    return &m_endpoints[static_cast<std::size_t>(m_order[static_cast<std::size_t>(row)])];
}

QString CStatsTableModel::CellText(int row, int column) const
{
    if (const CConversationStats* c = GetConversation(row))
        return QString::fromStdString(ConversationCell(*c, m_level, column));
    if (const CEndpointStats* e = GetEndpoint(row))
        return QString::fromStdString(EndpointCell(*e, m_level, column));
    return {};
}

int CStatsTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int CStatsTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_table == Table::Conversations ? int(kConvColumnCount) : int(kEndColumnCount);
}

QVariant CStatsTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: return CellText(index.row(), index.column());
    case kSortRole: return SortValue(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const bool address = m_table == Table::Conversations
            ? index.column() == kConvAddressA || index.column() == kConvAddressB
            : index.column() == kEndAddress;
        return QVariant::fromValue(Qt::AlignVCenter | (address ? Qt::AlignLeft : Qt::AlignRight));
    }
    default: return {};
    }
}

QVariant CStatsTableModel::SortValue(int row, int column) const
{
    if (const CConversationStats* c = GetConversation(row)) {
        const CStatsCounts& ab = c->direction[kStatsAtoB];
        const CStatsCounts& ba = c->direction[kStatsBtoA];
        const std::int64_t duration = c->lastUs - c->firstUs;
        switch (column) {
        case kConvAddressA: return AddressKey(c->key.low, c->key.addressLength);
        case kConvPortA: return c->key.low.port;
        case kConvAddressB: return AddressKey(c->key.high, c->key.addressLength);
        case kConvPortB: return c->key.high.port;
        case kConvFrames: return qulonglong(c->Total().frames);
        case kConvBytes: return qulonglong(c->Total().bytes);
        case kConvFramesAB: return qulonglong(ab.frames);
        case kConvBytesAB: return qulonglong(ab.bytes);
        case kConvFramesBA: return qulonglong(ba.frames);
        case kConvBytesBA: return qulonglong(ba.bytes);
        case kConvRelStart: return qlonglong(c->firstUs);
        case kConvDuration: return qlonglong(duration);
        case kConvBitsAB: return Rate(ab.bytes, duration);
        case kConvBitsBA: return Rate(ba.bytes, duration);
        default: return {};
        }
    }
    if (const CEndpointStats* e = GetEndpoint(row)) {
        switch (column) {
        case kEndAddress: return AddressKey(e->endpoint, e->addressLength);
        case kEndPort: return e->endpoint.port;
        case kEndFrames: return qulonglong(e->all.frames);
        case kEndBytes: return qulonglong(e->all.bytes);
        case kEndTxFrames: return qulonglong(e->tx.frames);
        case kEndTxBytes: return qulonglong(e->tx.bytes);
        case kEndRxFrames: return qulonglong(e->rx.frames);
        case kEndRxBytes: return qulonglong(e->rx.bytes);
        default: return {};
        }
    }
    return {};
}

QVariant CStatsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    return QString::fromUtf8(m_table == Table::Conversations ? kConversationHeaders[section] : kEndpointHeaders[section]);
}
