/*
 * Presents one level of a finished pass as a Qt table and makes its rows sortable by value.
 * SetPass takes the rows and an order over them, and every later lookup goes from the model row
 * through that order to the record. Shown text is a resolved name or else the raw cell text, while
 * sorting never looks at text: SortKey reads the raw value, for the sort role as well as for the
 * ranks. The ranks are a cache that the const Less fills on demand and SetPass throws away.
 */
#include "stats/ui/StatsTableModel.h"

#include "names/NameResolver.h"

#include <algorithm>
#include <bit>

namespace {
// Indexed by column number, so the texts must keep the order of the kConv values;
// CStatsWindow::TableCsv has a parallel list of words to keep in step.
const char* const kConversationHeaders[kConvColumnCount] = {
    "Address A", "Port A", "Address B", "Port B", "Frames", "Bytes", "Frames A\u2192B", "Bytes A\u2192B",
    "Frames B\u2192A", "Bytes B\u2192A", "Rel Start", "Duration", "Bits/s A\u2192B", "Bits/s B\u2192A"};
const char* const kEndpointHeaders[kEndColumnCount] = {"Address", "Port", "Frames", "Bytes",
                                                       "Tx Frames", "Tx Bytes", "Rx Frames", "Rx Bytes"};

// Bits per second as a number, -1 where the text is a dash.
double Rate(std::uint64_t bytes, std::int64_t durationUs)
{
    // Bytes times 8 bits times 1,000,000 microseconds per second: 1,500 bytes in 2,000,000 us give
    // 6,000. The -1 for a zero duration sorts below every real rate, a rate of 0 included.
    return durationUs > 0 ? static_cast<double>(bytes) * 8e6 / static_cast<double>(durationUs) : -1.0;
}
}

CStatsTableModel::CStatsTableModel(Table table, StatsLevel level, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_level(level)
{
}

void CStatsTableModel::SetPass(std::shared_ptr<const CStatsPass> pass)
{
    // Everything that changes the rows stays between begin and end of the reset, so that proxies
    // and views drop their old indexes.
    beginResetModel();
    m_pass = std::move(pass);
    m_conversations.clear();
    m_endpoints.clear();
    m_order.clear();
    // The ranks belong to the old rows. If they were kept, a new pass with the same number of rows
    // would get through both tests in Less and be sorted by the old values.
    m_rank.clear();
    m_rankColumn = -1;
    if (m_pass) {
        if (m_table == Table::Conversations) {
            m_conversations = m_pass->GetConversations(m_level);
            // The order holds indexes into the vector filled just above, so the two must be
            // replaced together.
            m_order = SortedConversations(m_conversations);
        } else {
            m_endpoints = m_pass->GetEndpoints(m_level);
            m_order = SortedEndpoints(m_endpoints);
        }
    }
    endResetModel();
}

// Null for a row out of range and also for a table of endpoints, so callers try this and then
// GetEndpoint without asking for the table's kind. The pointer leads into m_conversations and is
// stale after the next SetPass.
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

QString CStatsTableModel::NamedCell(int row, int column) const
{
    const CNameResolver& names = CNameResolver::Instance();
    const auto name = [&](const CEndpoint& end, int length) {
        // Six bytes are looked up as a MAC address, any other length as a host address.
        return length == 6 ? names.MacName(end.address.data()) : names.HostName(end.address.data(), length);
    };
    const auto port = [&](int number) {
        // Only the TCP and UDP levels have port names, and the flag tells which of the two, as one
        // number can have a different name in each.
        return m_level == StatsLevel::Tcp || m_level == StatsLevel::Udp ? names.PortName(number, m_level == StatsLevel::Tcp)
                                                                        : std::string();
    };
    std::string text;
    if (const CConversationStats* c = GetConversation(row)) {
        switch (column) {
        case kConvAddressA: text = name(c->key.low, c->key.addressLength); break;
        case kConvAddressB: text = name(c->key.high, c->key.addressLength); break;
        case kConvPortA: text = port(c->key.low.port); break;
        case kConvPortB: text = port(c->key.high.port); break;
        default: break;
        }
    } else if (const CEndpointStats* e = GetEndpoint(row)) {
        switch (column) {
        case kEndAddress: text = name(e->endpoint, e->addressLength); break;
        case kEndPort: text = port(e->endpoint.port); break;
        default: break;
        }
    }
    return QString::fromStdString(text);
}

void CStatsTableModel::RefreshNames()
{
    // An empty table has no valid corner indexes to report. Only the display role is named, since
    // the sort values come from raw addresses and ports and do not change with names.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

int CStatsTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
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
    case Qt::DisplayRole: {
        const QString named = NamedCell(index.row(), index.column());
        return named.isEmpty() ? CellText(index.row(), index.column()) : named;
    }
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

CStatsTableModel::CSortKey CStatsTableModel::SortKey(int row, int column) const
{
    using Kind = CSortKey::Kind;
    // Starts as unsigned 0, which is also what an unknown column or row leaves behind.
    CSortKey key;
    const auto number = [&key](std::uint64_t value) { key.unsignedValue = value; };
    const auto time = [&key](std::int64_t value) {
        key.kind = Kind::Signed;
        key.signedValue = value;
    };
    const auto rate = [&key](double value) {
        key.kind = Kind::Real;
        key.realValue = value;
    };
    // The address's bytes, then the port: the order of the command line's key.
    const auto address = [&key](const CEndpoint& endpoint, BYTE length) {
        key.kind = Kind::Address;
        std::copy_n(endpoint.address.begin(), length, key.address.begin());
        key.address[length] = static_cast<BYTE>(endpoint.port >> 8);
        key.address[length + 1u] = static_cast<BYTE>(endpoint.port & 0xFF);
        key.addressLength = length + 2;
    };
    if (const CConversationStats* c = GetConversation(row)) {
        const CStatsCounts& ab = c->direction[kStatsAtoB];
        const CStatsCounts& ba = c->direction[kStatsBtoA];
        const std::int64_t duration = c->lastUs - c->firstUs;
        switch (column) {
        case kConvAddressA: address(c->key.low, c->key.addressLength); break;
        case kConvPortA: number(c->key.low.port); break;
        case kConvAddressB: address(c->key.high, c->key.addressLength); break;
        case kConvPortB: number(c->key.high.port); break;
        case kConvFrames: number(c->Total().frames); break;
        case kConvBytes: number(c->Total().bytes); break;
        case kConvFramesAB: number(ab.frames); break;
        case kConvBytesAB: number(ab.bytes); break;
        case kConvFramesBA: number(ba.frames); break;
        case kConvBytesBA: number(ba.bytes); break;
        case kConvRelStart: time(c->firstUs); break;
        case kConvDuration: time(duration); break;
        case kConvBitsAB: rate(Rate(ab.bytes, duration)); break;
        case kConvBitsBA: rate(Rate(ba.bytes, duration)); break;
        default: break;
        }
    } else if (const CEndpointStats* e = GetEndpoint(row)) {
        switch (column) {
        case kEndAddress: address(e->endpoint, e->addressLength); break;
        case kEndPort: number(e->endpoint.port); break;
        case kEndFrames: number(e->all.frames); break;
        case kEndBytes: number(e->all.bytes); break;
        case kEndTxFrames: number(e->tx.frames); break;
        case kEndTxBytes: number(e->tx.bytes); break;
        case kEndRxFrames: number(e->rx.frames); break;
        case kEndRxBytes: number(e->rx.bytes); break;
        default: break;
        }
    }
    return key;
}

QVariant CStatsTableModel::SortValue(int row, int column) const
{
    // Checked here because SortKey would answer a bad row or column with 0, which looks like a
    // real value.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    const CSortKey key = SortKey(row, column);
    switch (key.kind) {
    case CSortKey::Kind::Unsigned: return qulonglong(key.unsignedValue);
    case CSortKey::Kind::Signed: return qlonglong(key.signedValue);
    case CSortKey::Kind::Real: return key.realValue;
    case CSortKey::Kind::Address:
        // QByteArray copies the bytes, so the result outlives the local key.
        return QByteArray(reinterpret_cast<const char*>(key.address.data()), key.addressLength);
    }
    return {};
}

void CStatsTableModel::RankRows(int column) const
{
    // Each row's value as bytes that compare as the value does (numbers big-endian, signed and real ones
    // mapped to unsigned in the same order), sorted once with the rows.
    struct Entry {
        std::array<BYTE, 19> bytes; // an address's bytes and port, then its length
        std::uint32_t row;
    };
    const int rows = rowCount();
    std::vector<Entry> entries(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        const CSortKey key = SortKey(row, column);
        Entry& entry = entries[static_cast<std::size_t>(row)];
        // Bytes that are not written stay zero and so compare equal between entries.
        entry.bytes = {};
        entry.row = static_cast<std::uint32_t>(row);
        std::uint64_t value = 0;
        switch (key.kind) {
        case CSortKey::Kind::Unsigned: value = key.unsignedValue; break;
        // Flipping the sign bit moves negative numbers below positive ones in unsigned order: -1
        // becomes 7FFF...FF and 0 becomes 8000...00.
        case CSortKey::Kind::Signed: value = static_cast<std::uint64_t>(key.signedValue) ^ (1ULL << 63); break;
        case CSortKey::Kind::Real: {
            const auto bits = std::bit_cast<std::uint64_t>(key.realValue);
            // A double's bits already rise with its value when it is positive, so setting the top
            // bit places it above the negatives. Negative ones rise with magnitude, so all bits
            // are inverted: -1.0 (BFF0...) becomes 400F..., 0.0 becomes 8000... and 1.0 becomes
            // BFF0....
            value = (bits >> 63) ? ~bits : bits | (1ULL << 63);
            break;
        }
        case CSortKey::Kind::Address:
            std::copy_n(key.address.begin(), key.addressLength, entry.bytes.begin());
            // The length comes last to separate a short key from a longer one that only adds zero
            // bytes; the short one goes first.
            entry.bytes[18] = static_cast<BYTE>(key.addressLength);
            // Skips the number bytes below, which would overwrite the first eight bytes of the
            // address.
            continue;
        }
        // The highest byte goes first, so comparing the arrays from the front compares the
        // numbers.
        for (int i = 0; i < 8; ++i)
            entry.bytes[static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (56 - 8 * i));
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.bytes < b.bytes; });
    m_rank.assign(static_cast<std::size_t>(rows), 0);
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Equal values share a rank: 5, 5, 9 get 0, 0, 1. Distinct ranks would make Less order
        // rows that are in fact equal.
        if (i > 0 && entries[i - 1].bytes != entries[i].bytes)
            ++rank;
        m_rank[entries[i].row] = rank;
    }
    m_rankColumn = column;
}

bool CStatsTableModel::Less(int a, int b, int column) const
{
    // Ranks are rebuilt when another column is asked for or when SetPass has emptied them;
    // otherwise a comparison costs two lookups.
    if (column != m_rankColumn || m_rank.size() != m_order.size())
        RankRows(column);
    // Both arguments must be valid model rows, since they index the ranks unchecked.
    return m_rank[static_cast<std::size_t>(a)] < m_rank[static_cast<std::size_t>(b)];
}

bool CStatsSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // The cast is unchecked: this proxy works only over a CStatsTableModel.
    const auto* model = static_cast<const CStatsTableModel*>(sourceModel());
    return model->Less(left.row(), right.row(), left.column());
}

QVariant CStatsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The bounds test also guards the index into the header arrays below.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    return QString::fromUtf8(m_table == Table::Conversations ? kConversationHeaders[section] : kEndpointHeaders[section]);
}
