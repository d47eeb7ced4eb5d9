/*
 * Counts a capture's frames in one forward pass that can stop and resume, and builds conversation
 * and endpoint lists from its tables on request. Update takes frames in batches: AddFrame books
 * totals, intervals and hierarchy at once and leaves the conversation keys in a CPending,
 * PrefetchRows fetches the rows those keys will hit, and AddConversations does the table work in
 * file order. That order matters, because the row a TCP frame lands in depends on the control
 * segments before it. m_frames marks how far the pass has come and moves by whole batches, so a
 * cancelled pass leaves no frame half counted.
 */
#include "stats/StatsPass.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

using namespace frame;

namespace {
// A frame's layers from Ethernet down, as the explorer tree shows them: Ethernet, a level per VLAN tag, the
// network layer, the transport layer, or "data" under the layer whose EtherType or protocol is not decoded.
// Returns how many it wrote.
int LayersOf(const CFrameLayout& layout, StatsProtocol* layers)
{
    const int length = layout.GetCapturedLength();
    int n = 0;
    // A frame without captured bytes gets no layers and so touches no hierarchy node, though
    // AddFrame has already counted it in m_scope.
    if (length <= 0)
        return 0;
    layers[n++] = StatsProtocol::Eth;
    for (int tag = 0; tag < layout.VlanTagCount(); ++tag)
        layers[n++] = StatsProtocol::Vlan;
    const auto network = layout.GetNetwork();
    if (network == CFrameLayout::Network::None) {
        // Data needs a captured byte past the link headers: with an EtherType and a network offset
        // of 14, a 14-byte capture ends at Ethernet and a 15-byte one gets Data below it.
        if (layout.InnerEtherType() && length > layout.NetworkOffset())
            layers[n++] = StatsProtocol::Data;
        return n;
    }
    layers[n++] = network == CFrameLayout::Network::Ipv4 ? StatsProtocol::Ip
        : network == CFrameLayout::Network::Ipv6         ? StatsProtocol::Ipv6
                                                         : StatsProtocol::Arp;
    switch (layout.GetTransport()) {
    case CFrameLayout::Transport::Tcp: layers[n++] = StatsProtocol::Tcp; return n;
    case CFrameLayout::Transport::Udp: layers[n++] = StatsProtocol::Udp; return n;
    case CFrameLayout::Transport::Icmp: layers[n++] = StatsProtocol::Icmp; return n;
    case CFrameLayout::Transport::Icmpv6: layers[n++] = StatsProtocol::Icmpv6; return n;
    case CFrameLayout::Transport::None: break;
    }
    // An upper layer with bytes captured but not decoded (a later IPv6 fragment's data too); IPv6's "no next
    // header" carries none.
    const bool upper = network == CFrameLayout::Network::Ipv4
        ? layout.IsIpComplete()
        : network == CFrameLayout::Network::Ipv6
            && ((layout.GetIpv6Stop() == CFrameLayout::Ipv6Stop::UpperLayer
                 && layout.Ipv6UpperLayer() != kIpv6NoNextHeader)
                || layout.GetIpv6Stop() == CFrameLayout::Ipv6Stop::LaterFragment);
    // ARP satisfies neither branch above, so its list ends at Arp even when more bytes were
    // captured.
    if (upper && length > layout.TransportOffset())
        layers[n++] = StatsProtocol::Data;
    return n;
}

// An endpoint from a table's `size` bytes: the address, then the port (big-endian) when there is room for one.
CEndpoint EndpointOf(const BYTE* bytes, BYTE addressLength, std::size_t size)
{
    CEndpoint endpoint;
    std::memcpy(endpoint.address.data(), bytes, addressLength);
    // The size tells whether a port follows: 6 bytes with a 4-byte address hold one, 6 bytes with
    // a 6-byte address do not. Port bytes 0x01 0xBB become 443.
    if (size >= addressLength + 2u)
        endpoint.port = static_cast<WORD>(bytes[addressLength] << 8 | bytes[addressLength + 1]);
    return endpoint;
}

CStatsCounts Sum(const CStatsCounts& a, const CStatsCounts& b)
{
    return {a.frames + b.frames, a.bytes + b.bytes};
}
}

// The stream analysis learns of the filter here, before Update attaches the first frame to it.
CStatsPass::CStatsPass(CStatsOptions options) : m_options(std::move(options))
{
    m_streams.Require(m_options.filter.get());
}

// Continues from m_frames, so calling it again with a larger count reads just the new frames; a
// count at or below m_frames reads nothing and returns true. After a cancel the same call can be
// repeated, and it goes on at the batch where it stopped.
bool CStatsPass::Update(const IFrameSource& source, int count, const std::atomic<bool>* cancel,
                        std::atomic<int>* done)
{
    count = std::min(count, source.GetFrameCount());
    // The base is the source's first frame whether or not the filter matches it, and later calls
    // keep it, so times from separate updates stay comparable.
    if (m_frames == 0 && count > 0)
        m_base = source.GetTime(0);
    const std::int64_t baseNs = m_base.Nanoseconds();
    // An empty filter is treated like none, which spares each frame both the stream analysis and
    // the match.
    const CDisplayFilter* filter = m_options.filter && !m_options.filter->IsEmpty() ? m_options.filter.get() : nullptr;
    // Frames go in batches: each frame's keys are worked out and their slots and rows fetched while the
    // others are, and the tables then count the batch in file order (the same result as one at a time).
    std::array<CPending, kBatch> batch;
    // Starting 4096 behind makes the first turn of the loop check at once, so a cancel set
    // beforehand stops the pass before it reads a frame.
    int checked = m_frames - 4096;
    while (m_frames < count) {
        // Cancel and progress every 4096 frames: cheap enough, and fine enough for a bar.
        if (m_frames - checked >= 4096) {
            checked = m_frames;
            if (cancel && cancel->load(std::memory_order_relaxed))
                return false;
            if (done)
                done->store(m_frames, std::memory_order_relaxed);
        }
        const int end = std::min(count, m_frames + kBatch);
        std::size_t pending = 0;
        for (int position = m_frames; position < end; ++position) {
            // m_scratch is handed out again for the next position, so a CPending must hold copies
            // of the keys and TCP fields and no pointer into these bytes.
            const auto bytes = source.GetBytes(position, m_scratch);
            CFilterFrame frame(bytes.data(), static_cast<int>(bytes.size()), source.GetNumber(position),
                               source.GetWireLength(position));
            if (filter) {
                // Attach runs for each frame, matching or not, and before Matches, which may read
                // the stream fields it supplies.
                m_streams.Attach(frame, source, position, count);
                if (!filter->Matches(frame))
                    continue;
            }
            // Rounds down, not toward zero, for frames stamped before the first one: -1 ns becomes
            // -1 us, where plain division would give 0 and put it level with the first frame.
            const std::int64_t relUs = FloorDiv(source.GetTime(position).Nanoseconds() - baseNs, 1000);
            AddFrame(frame, position, relUs, batch[pending++]);
        }
        // This is a loop of its own because naming a row means reading its slot: by now the slots
        // of the whole batch have been requested, and the first ones have had time to arrive.
        for (std::size_t i = 0; i < pending; ++i)
            PrefetchRows(batch[i]);
        for (std::size_t i = 0; i < pending; ++i)
            AddConversations(batch[i]);
        // Moves past filtered frames too, and does so after the tables have counted the batch, so
        // m_frames never covers a frame that is still pending.
        m_frames = end;
    }
    if (done)
        done->store(m_frames, std::memory_order_relaxed);
    return true;
}

// LayersOf begins each non-empty list with Eth, so frames share a single root; the result is empty
// until a frame with captured bytes has been counted.
std::vector<int> CStatsPass::GetHierarchyRoots() const
{
    std::vector<int> roots;
    for (int i = 0; i < static_cast<int>(m_nodes.size()); ++i)
        if (m_nodes[static_cast<std::size_t>(i)].parent < 0)
            roots.push_back(i);
    return roots;
}

// Counts what needs no lookup in the pair tables and prepares the rest in `pending`. The batch's
// entries are reused without being cleared, so the fields that say what is valid (ethernet,
// addressLength, transport) must be set before any early return, or AddConversations would count
// an earlier frame's keys again.
void CStatsPass::AddFrame(const CFilterFrame& frame, int position, std::int64_t relUs, CPending& pending)
{
    const int wireLength = frame.GetWireLength();
    m_scope.Add(wireLength);
    // Capture times need not rise with position, so both ends of the time span are tracked by
    // comparison.
    if (!m_firstUs || relUs < *m_firstUs)
        m_firstUs = relUs;
    m_lastUs = std::max(m_lastUs, relUs);
    if (m_options.intervalUs > 0) {
        const std::int64_t index = IntervalIndex(relUs, m_options.intervalUs);
        // A frame this far out is left out of the intervals alone; the totals, hierarchy and
        // conversations still count it. Checking before the resize also bounds the memory that one
        // distant timestamp can claim.
        if (index >= kMaxIntervals) {
            m_intervalOverflow = true;
        } else {
            if (index >= static_cast<std::int64_t>(m_intervals.size())) {
                // Growing fills the gap with empty intervals. With one-second intervals and one
                // entry so far, a frame at 2,500,000 us has index 2: the lists grow to three
                // entries, and index 1 keeps zero counts and a first frame of -1.
                m_intervals.resize(static_cast<std::size_t>(index) + 1);
                m_intervalFirst.resize(static_cast<std::size_t>(index) + 1, -1);
            }
            m_intervals[static_cast<std::size_t>(index)].Add(wireLength);
            int& first = m_intervalFirst[static_cast<std::size_t>(index)];
            // Positions rise through the pass, so the first one stored is the lowest in the
            // interval, not necessarily the earliest in time.
            if (first < 0)
                first = position;
        }
    }
    AddHierarchy(frame, wireLength);

    // The conversations' keys, their slots fetched now and the tables counted once the batch is read.
    pending.position = position;
    pending.wireLength = wireLength;
    pending.relUs = relUs;
    const CFrameReader& reader = frame.Reader();
    const CFrameLayout& layout = frame.Layout();
    pending.ethernet = false;
    if (const BYTE* macs = reader.Bytes(kDstMac, 2 * kMacLength)) {
        pending.ethernet = true;
        m_ethernet.MakeKey(macs + kSrcMac, macs + kDstMac, pending.ethernetKey);
        m_ethernet.PrefetchSlot(pending.ethernetKey);
    }
    const int n = layout.NetworkOffset();
    pending.addressLength = 0;
    pending.transport = nullptr;
    const BYTE* addresses = nullptr; // source, then destination
    // `addresses` is assigned inside the conditions and stays null when the network layer is
    // another one or its addresses were cut off; the transport part below relies on that.
    // kIpSource counts from the start of an untagged frame, hence the Ethernet length taken off,
    // while kIpv6Source counts from the IPv6 header.
    if (layout.GetNetwork() == CFrameLayout::Network::Ipv4
        && (addresses = reader.Bytes(n + kIpSource - kEthernetLength, 8))) {
        pending.addressLength = 4;
        m_ipv4.MakeKey(addresses, addresses + 4, pending.ipv4Key);
        m_ipv4.PrefetchSlot(pending.ipv4Key);
    } else if (layout.GetNetwork() == CFrameLayout::Network::Ipv6
               && (addresses = reader.Bytes(n + kIpv6Source, 2 * kIpv6AddressLength))) {
        pending.addressLength = kIpv6AddressLength;
        m_ipv6.MakeKey(addresses, addresses + kIpv6AddressLength, pending.ipv6Key);
        m_ipv6.PrefetchSlot(pending.ipv6Key);
    }
    const auto transport = layout.GetTransport();
    if (!addresses || (transport != CFrameLayout::Transport::Tcp && transport != CFrameLayout::Transport::Udp))
        return;
    // Both ports must be captured: with one missing the frame still counts for its Ethernet and IP
    // pairs, but for no TCP or UDP conversation.
    const BYTE* ports = reader.Bytes(layout.TransportOffset(), 4);
    if (!ports)
        return;
    // The endpoints as the tables key them: the address, then the port as on the wire.
    const std::size_t length = pending.addressLength;
    BYTE src[kIpv6AddressLength + 2];
    BYTE dst[kIpv6AddressLength + 2];
    std::memcpy(src, addresses, length);
    std::memcpy(src + length, ports, 2);
    std::memcpy(dst, addresses + length, length);
    std::memcpy(dst + length, ports + 2, 2);
    // Index 0 is TCP and index 1 UDP, here and wherever m_transport is read. Set once the ports
    // are known, since a non-null pointer promises AddConversations a transport key.
    pending.transport = &m_transport[transport == CFrameLayout::Transport::Tcp ? 0 : 1];
    // As the stream pass reads them: the fixed header captured and a header length that covers it.
    const BYTE* tcp = transport == CFrameLayout::Transport::Tcp ? reader.Bytes(layout.TransportOffset(), kTcpFixedLength)
                                                                : nullptr;
    // The upper four bits of byte 12 give the header length in 4-byte words: 0x50 means 5 words,
    // or 20 bytes. When this is false, tcpFlags and tcpSeq may be left over from an earlier frame
    // and must not be read.
    pending.tcpFields = tcp && (tcp[12] >> 4) * 4 >= kTcpFixedLength;
    if (pending.tcpFields) {
        pending.tcpFlags = tcp[13];
        pending.tcpSeq = static_cast<DWORD>(tcp[4]) << 24 | static_cast<DWORD>(tcp[5]) << 16
            | static_cast<DWORD>(tcp[6]) << 8 | tcp[7];
    }
    if (length == 4) {
        pending.transport->overIpv4.MakeKey(src, dst, pending.overIpv4Key);
        pending.transport->overIpv4.PrefetchSlot(pending.overIpv4Key);
    } else {
        pending.transport->overIpv6.MakeKey(src, dst, pending.overIpv6Key);
        pending.transport->overIpv6.PrefetchSlot(pending.overIpv6Key);
    }
}

// Only a hint: a pair not yet in its table has no row to fetch, and a row fetched for another key
// with the same hash costs time but changes no count.
void CStatsPass::PrefetchRows(const CPending& pending) const
{
    if (pending.ethernet)
        m_ethernet.PrefetchRow(pending.ethernetKey);
    if (pending.addressLength == 4)
        m_ipv4.PrefetchRow(pending.ipv4Key);
    else if (pending.addressLength == kIpv6AddressLength)
        m_ipv6.PrefetchRow(pending.ipv6Key);
    if (pending.transport && pending.addressLength == 4)
        pending.transport->overIpv4.PrefetchRow(pending.overIpv4Key);
    else if (pending.transport)
        pending.transport->overIpv6.PrefetchRow(pending.overIpv6Key);
}

// Must run in file order, because row numbers, first frames and the port-reuse rule all follow
// from the order of the calls. One frame can count at three levels: Ethernet, IP, and TCP or UDP.
void CStatsPass::AddConversations(const CPending& pending)
{
    const int wireLength = pending.wireLength;
    const int position = pending.position;
    const std::int64_t relUs = pending.relUs;
    bool added = false;
    if (pending.ethernet)
        m_ethernet.Add(pending.ethernetKey, wireLength, position, relUs, added);
    if (pending.addressLength == 4)
        m_ipv4.Add(pending.ipv4Key, wireLength, position, relUs, added);
    else if (pending.addressLength == kIpv6AddressLength)
        m_ipv6.Add(pending.ipv6Key, wireLength, position, relUs, added);
    CTransportLevel* level = pending.transport;
    if (!level)
        return;
    if (pending.addressLength == 4)
        AddTransport(*level, level->overIpv4, pending.overIpv4Key, pending, false);
    else
        AddTransport(*level, level->overIpv6, pending.overIpv6Key, pending, true);
}

// Finds or opens the conversation's row and counts the frame in it. For TCP, `ends` runs parallel
// to the table's rows, so each new row, whether from FindRow or Reopen, must get its entry before
// ends[row] is used. UDP keeps no such state, and a UDP pair keeps one row throughout.
template <typename Table>
void CStatsPass::AddTransport(CTransportLevel& level, Table& table, const typename Table::Key& key,
                              const CPending& pending, bool overIpv6)
{
    bool added = false;
    std::uint32_t row = table.FindRow(key, pending.position, pending.relUs, added);
    const bool tcp = &level == &m_transport[0];
    if (tcp) {
        // The port-reuse rule of the stream numbering: a row is one `tcp.stream`.
        // Only a SYN, FIN or RST changes how a stream ends, or opens the next: the rest never read the state.
        auto& ends = level.ends[overIpv6 ? 1 : 0];
        const bool control = pending.tcpFields && (pending.tcpFlags & (tcpflag::kSyn | tcpflag::kFin | tcpflag::kRst));
        // Example: a pair's first SYN creates row 0. If a later SYN opens the next stream, Reopen
        // adds row 1 and the key leads there from now on; row 0 keeps its counts and end state,
        // and this SYN is counted in row 1.
        if (!added && control && ends[row].OpensNext(pending.tcpFlags, pending.tcpSeq)) {
            row = table.Reopen(key, pending.position, pending.relUs);
            added = true;
        }
        if (added)
            ends.emplace_back();
        // Comes after OpensNext, which has to judge the segment against the state left by the
        // earlier ones.
        if (control)
            ends[row].Add(pending.tcpFlags, pending.tcpSeq, key.fromB ? 1 : 0);
    }
    table.Count(row, key, pending.wireLength, pending.relUs);
    // IPv4 and IPv6 rows are numbered separately, so the flag bit tells IPv4's row 3 from IPv6's
    // row 3. Row numbers must stay below that bit.
    if (added)
        level.order.push_back(row | (overIpv6 ? kOverIpv6 : 0));
}

// Walks the frame's layers from the root down, adding nodes that are missing. An Ethernet, IPv4,
// TCP frame adds to `all` in three nodes but to `end` in the TCP node alone, so the `end` counts
// add up to the frames that had layers. Nodes refer to each other by index because m_nodes may
// move them as it grows.
void CStatsPass::AddHierarchy(const CFilterFrame& frame, int wireLength)
{
    StatsProtocol layers[2 + kMaxVlanTags + 2];
    const int count = LayersOf(frame.Layout(), layers);
    int parent = -1;
    for (int i = 0; i < count; ++i) {
        // A node has few children: a look along them is quicker than any map.
        int node = -1;
        if (parent < 0) {
            for (int root = 0; root < static_cast<int>(m_nodes.size()) && node < 0; ++root)
                if (m_nodes[static_cast<std::size_t>(root)].parent < 0
                    && m_nodes[static_cast<std::size_t>(root)].protocol == layers[i])
                    node = root;
        } else {
            // The search is confined to this parent's children, so TCP under IPv4 and TCP under
            // IPv6 are separate nodes, as are the first and second VLAN tag.
            for (int child : m_nodes[static_cast<std::size_t>(parent)].children)
                if (m_nodes[static_cast<std::size_t>(child)].protocol == layers[i]) {
                    node = child;
                    break;
                }
        }
        if (node < 0) {
            node = static_cast<int>(m_nodes.size());
            CHierarchyNode added;
            added.protocol = layers[i];
            added.parent = parent;
            added.depth = i;
            m_nodes.push_back(added);
            if (parent >= 0)
                m_nodes[static_cast<std::size_t>(parent)].children.push_back(node);
        }
        m_nodes[static_cast<std::size_t>(node)].all.Add(wireLength);
        if (i + 1 == count)
            m_nodes[static_cast<std::size_t>(node)].end.Add(wireLength);
        parent = node;
    }
}

// Calls `visit(table, row, addressLength)` for each conversation of the level, in the order the
// rows were opened. The tables differ in type, so `visit` has to be generic. TCP and UDP follow
// `order`, which interleaves the IPv4 and IPv6 tables as the conversations appeared.
template <typename Visit>
void CStatsPass::VisitConversations(StatsLevel level, Visit visit) const
{
    const auto all = [&visit](const auto& table, BYTE addressLength) {
        for (std::size_t i = 0; i < table.size(); ++i)
            visit(table, i, addressLength);
    };
    switch (level) {
    case StatsLevel::Ethernet: all(m_ethernet, kMacLength); return;
    case StatsLevel::Ipv4: all(m_ipv4, 4); return;
    case StatsLevel::Ipv6: all(m_ipv6, kIpv6AddressLength); return;
    case StatsLevel::Tcp:
    case StatsLevel::Udp: {
        const CTransportLevel& transport = m_transport[level == StatsLevel::Tcp ? 0 : 1];
        for (std::uint32_t row : transport.order) {
            if (row & kOverIpv6)
                visit(transport.overIpv6, row & ~kOverIpv6, kIpv6AddressLength);
            else
                visit(transport.overIpv4, row, BYTE{4});
        }
        return;
    }
    }
}

// Must agree with the number of visits VisitConversations makes, since the lists are reserved from
// it. For TCP and UDP `order` has one entry per row of either table, reopened conversations
// included.
std::size_t CStatsPass::GetConversationCount(StatsLevel level) const
{
    switch (level) {
    case StatsLevel::Ethernet: return m_ethernet.size();
    case StatsLevel::Ipv4: return m_ipv4.size();
    case StatsLevel::Ipv6: return m_ipv6.size();
    case StatsLevel::Tcp:
    case StatsLevel::Udp: return m_transport[level == StatsLevel::Tcp ? 0 : 1].order.size();
    }
    return 0;
}

std::vector<CConversationStats> CStatsPass::GetConversations(StatsLevel level) const
{
    std::vector<CConversationStats> conversations;
    conversations.reserve(GetConversationCount(level));
    VisitConversations(level, [&](const auto& table, std::size_t i, BYTE addressLength) {
        // The table's type gives the size of an endpoint, ports included, and thereby where the
        // second one starts: for TCP over IPv4 it is 6, so A is bytes 0 to 5 of the key and B
        // bytes 6 to 11.
        constexpr std::size_t size = std::remove_cvref_t<decltype(table)>::kEndpointBytes;
        const auto& row = table[i];
        CConversationStats& conversation = conversations.emplace_back();
        conversation.key.protocol = static_cast<BYTE>(level);
        conversation.key.addressLength = addressLength;
        conversation.key.low = EndpointOf(row.key.data(), addressLength, size);
        conversation.key.high = EndpointOf(row.key.data() + size, addressLength, size);
        for (int d = 0; d < 2; ++d)
            conversation.direction[static_cast<std::size_t>(d)] = {row.frames[d], row.bytes[d]};
        conversation.firstUs = row.firstUs;
        conversation.lastUs = row.lastUs;
        conversation.firstFrame = row.firstFrame;
    });
    return conversations;
}

namespace {
// The endpoints of one kind summed from the conversations of one table into a list reserved for two per
// conversation (so that none moves), in batches that fetch their slots and rows ahead as the pass does.
template <std::size_t Size>
class CEndpointSums {
public:
    CEndpointSums(std::vector<CEndpointStats>& endpoints, BYTE addressLength)
        : m_endpoints(endpoints), m_addressLength(addressLength)
    {
    }

    // Three rounds per batch: hash and request the slots, request the rows those slots name, then
    // count. An endpoint first met within the batch has no row to request yet, and Count adds it.
    void Add(const stats_detail::CPairTable<Size>& table)
    {
        constexpr std::size_t kBatch = 16;
        std::uint32_t hashes[kBatch][2];
        for (std::size_t first = 0; first < table.size(); first += kBatch) {
            const std::size_t count = std::min(kBatch, table.size() - first);
            for (std::size_t i = 0; i < count; ++i)
                for (std::size_t end = 0; end < 2; ++end) {
                    hashes[i][end] = stats_detail::HashBytes<Size>(table[first + i].key.data() + end * Size);
                    m_index.PrefetchSlot(hashes[i][end]);
                }
            for (std::size_t i = 0; i < count; ++i)
                for (std::size_t end = 0; end < 2; ++end) {
                    const std::uint32_t row = m_index.Candidate(hashes[i][end]);
                    if (row != stats_detail::CKeyIndex::kEmpty)
                        __builtin_prefetch(&m_endpoints[row], 1);
                }
            for (std::size_t i = 0; i < count; ++i)
                Count(table[first + i], hashes[i]);
        }
    }

private:
    // The index stores the list's current size as the new endpoint's row, so the emplace_back must
    // follow before anything else is added. Rows are positions in the whole shared list, not in
    // this object's part of it.
    CEndpointStats& Find(const BYTE* key, std::uint32_t hash)
    {
        bool added = false;
        const CEndpoint endpoint = EndpointOf(key, m_addressLength, Size);
        const std::uint32_t row = m_index.Find(hash, static_cast<std::uint32_t>(m_endpoints.size()), added,
                                               [&](std::uint32_t i) { return m_endpoints[i].endpoint == endpoint; });
        if (!added)
            return m_endpoints[row];
        CEndpointStats& stats = m_endpoints.emplace_back();
        stats.endpoint = endpoint;
        stats.addressLength = m_addressLength;
        return stats;
    }

    // Example: A sent 5 frames and B 2. A gets tx 5, rx 2, all 7, and B gets tx 2, rx 5, all 7.
    void Count(const typename stats_detail::CPairTable<Size>::Row& row, const std::uint32_t* hashes)
    {
        const CStatsCounts ab{row.frames[kStatsAtoB], row.bytes[kStatsAtoB]};
        const CStatsCounts ba{row.frames[kStatsBtoA], row.bytes[kStatsBtoA]};
        const CStatsCounts total = Sum(ab, ba);
        CEndpointStats& a = Find(row.key.data(), hashes[0]);
        a.tx = Sum(a.tx, ab);
        a.rx = Sum(a.rx, ba);
        a.all = Sum(a.all, total);
        // An endpoint talking to itself: every frame it sent it received, and counts once.
        if (std::memcmp(row.key.data(), row.key.data() + Size, Size) == 0) {
            // MakeKey files frames between equal endpoints as A to B, so 3 of them give ab 3 and
            // ba 0: tx and rx both end at 3, and `all`, already added above, stays at 3 instead of
            // 6.
            a.tx = Sum(a.tx, ba);
            a.rx = Sum(a.rx, ab);
            return;
        }
        CEndpointStats& b = Find(row.key.data() + Size, hashes[1]);
        b.tx = Sum(b.tx, ba);
        b.rx = Sum(b.rx, ab);
        b.all = Sum(b.all, total);
    }

    stats_detail::CKeyIndex m_index;
    std::vector<CEndpointStats>& m_endpoints;
    BYTE m_addressLength;
};

template <std::size_t Size>
void AppendEndpoints(const stats_detail::CPairTable<Size>& table, BYTE addressLength,
                     std::vector<CEndpointStats>& endpoints)
{
    // Each call starts with an empty index but appends to the same list, so the IPv6 endpoints
    // take rows after the IPv4 ones and are never compared with them.
    CEndpointSums<Size>(endpoints, addressLength).Add(table);
}
}

// Sums the endpoints anew from the conversation rows on each call, so the result covers the frames
// read so far. A TCP pair that was reopened has several rows, and they all add to the same two
// endpoints.
std::vector<CEndpointStats> CStatsPass::GetEndpoints(StatsLevel level) const
{
    // IPv4's endpoints before IPv6's for TCP and UDP: an IPv4 endpoint is never an IPv6 one.
    std::vector<CEndpointStats> endpoints;
    // At most two per conversation; reserving that much touches no more memory than is written.
    endpoints.reserve(2 * GetConversationCount(level));
    switch (level) {
    case StatsLevel::Ethernet: AppendEndpoints(m_ethernet, kMacLength, endpoints); break;
    case StatsLevel::Ipv4: AppendEndpoints(m_ipv4, 4, endpoints); break;
    case StatsLevel::Ipv6: AppendEndpoints(m_ipv6, kIpv6AddressLength, endpoints); break;
    case StatsLevel::Tcp:
    case StatsLevel::Udp: {
        const CTransportLevel& transport = m_transport[level == StatsLevel::Tcp ? 0 : 1];
        AppendEndpoints(transport.overIpv4, 4, endpoints);
        AppendEndpoints(transport.overIpv6, kIpv6AddressLength, endpoints);
        break;
    }
    }
    return endpoints;
}
