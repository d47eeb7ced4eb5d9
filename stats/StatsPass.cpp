#include "stats/StatsPass.h"

#include <algorithm>
#include <cstring>

using namespace frame;

namespace {
// A frame's layers from Ethernet down, as the explorer tree shows them: Ethernet, a level per VLAN tag, the
// network layer, the transport layer, or "data" under the layer whose EtherType or protocol is not decoded.
// Returns how many it wrote.
int LayersOf(const CFrameLayout& layout, StatsProtocol* layers)
{
    const int length = layout.GetCapturedLength();
    int n = 0;
    if (length <= 0)
        return 0;
    layers[n++] = StatsProtocol::Eth;
    for (int tag = 0; tag < layout.VlanTagCount(); ++tag)
        layers[n++] = StatsProtocol::Vlan;
    const auto network = layout.GetNetwork();
    if (network == CFrameLayout::Network::None) {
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
    if (upper && length > layout.TransportOffset())
        layers[n++] = StatsProtocol::Data;
    return n;
}

std::uint64_t HashOf(const CConversationKey& key)
{
    return CConversationKeyHash{}(key);
}

CStatsCounts Sum(const CStatsCounts& a, const CStatsCounts& b)
{
    return {a.frames + b.frames, a.bytes + b.bytes};
}
}

CStatsPass::CStatsPass(CStatsOptions options) : m_options(std::move(options)) {}

bool CStatsPass::Update(const IFrameSource& source, int count, const std::atomic<bool>* cancel,
                        std::atomic<int>* done)
{
    count = std::min(count, source.GetFrameCount());
    if (m_frames == 0 && count > 0)
        m_base = source.GetTime(0);
    const std::int64_t baseNs = m_base.Nanoseconds();
    const CDisplayFilter* filter = m_options.filter && !m_options.filter->IsEmpty() ? m_options.filter.get() : nullptr;
    for (; m_frames < count; ++m_frames) {
        // Cancel and progress every 4096 frames: cheap enough, and fine enough for a bar.
        if ((m_frames & 0xFFF) == 0) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return false;
            if (done)
                done->store(m_frames, std::memory_order_relaxed);
        }
        const int position = m_frames;
        const auto bytes = source.GetBytes(position, m_scratch);
        const CFilterFrame frame(bytes.data(), static_cast<int>(bytes.size()), source.GetNumber(position),
                                 source.GetWireLength(position));
        if (filter && !filter->Matches(frame))
            continue;
        const std::int64_t relUs = FloorDiv(source.GetTime(position).Nanoseconds() - baseNs, 1000);
        AddFrame(frame, position, relUs);
    }
    if (done)
        done->store(m_frames, std::memory_order_relaxed);
    return true;
}

std::vector<int> CStatsPass::GetHierarchyRoots() const
{
    std::vector<int> roots;
    for (int i = 0; i < static_cast<int>(m_nodes.size()); ++i)
        if (m_nodes[static_cast<std::size_t>(i)].parent < 0)
            roots.push_back(i);
    return roots;
}

void CStatsPass::AddFrame(const CFilterFrame& frame, int position, std::int64_t relUs)
{
    const int wireLength = frame.GetWireLength();
    m_scope.Add(wireLength);
    if (!m_firstUs || relUs < *m_firstUs)
        m_firstUs = relUs;
    m_lastUs = std::max(m_lastUs, relUs);
    if (m_options.intervalUs > 0) {
        const std::int64_t index = IntervalIndex(relUs, m_options.intervalUs);
        if (index >= kMaxIntervals) {
            m_intervalOverflow = true;
        } else {
            if (index >= static_cast<std::int64_t>(m_intervals.size())) {
                m_intervals.resize(static_cast<std::size_t>(index) + 1);
                m_intervalFirst.resize(static_cast<std::size_t>(index) + 1, -1);
            }
            m_intervals[static_cast<std::size_t>(index)].Add(wireLength);
            int& first = m_intervalFirst[static_cast<std::size_t>(index)];
            if (first < 0)
                first = position;
        }
    }
    AddHierarchy(frame, wireLength);

    const CFrameReader& reader = frame.Reader();
    const CFrameLayout& layout = frame.Layout();
    if (const BYTE* macs = reader.Bytes(kDstMac, 2 * kMacLength))
        AddPair(StatsLevel::Ethernet, kMacLength, macs + kSrcMac, macs + kDstMac, 0, 0, wireLength, position, relUs);
    const int n = layout.NetworkOffset();
    BYTE addressLength = 0;
    const BYTE* addresses = nullptr; // source, then destination
    if (layout.GetNetwork() == CFrameLayout::Network::Ipv4
        && (addresses = reader.Bytes(n + kIpSource - kEthernetLength, 8))) {
        addressLength = 4;
        AddPair(StatsLevel::Ipv4, addressLength, addresses, addresses + 4, 0, 0, wireLength, position, relUs);
    } else if (layout.GetNetwork() == CFrameLayout::Network::Ipv6
               && (addresses = reader.Bytes(n + kIpv6Source, 2 * kIpv6AddressLength))) {
        addressLength = kIpv6AddressLength;
        AddPair(StatsLevel::Ipv6, addressLength, addresses, addresses + kIpv6AddressLength, 0, 0, wireLength,
                position, relUs);
    }
    const auto transport = layout.GetTransport();
    const int t = layout.TransportOffset();
    if (addresses && (transport == CFrameLayout::Transport::Tcp || transport == CFrameLayout::Transport::Udp)
        && reader.Has(t, 4)) {
        const auto level = transport == CFrameLayout::Transport::Tcp ? StatsLevel::Tcp : StatsLevel::Udp;
        AddPair(level, addressLength, addresses, addresses + addressLength, *reader.U16(t), *reader.U16(t + 2),
                wireLength, position, relUs);
    }
}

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

void CStatsPass::AddPair(StatsLevel levelId, BYTE addressLength, const BYTE* src, const BYTE* dst, WORD srcPort,
                         WORD dstPort, int wireLength, int position, std::int64_t relUs)
{
    CLevel& level = m_levels[static_cast<std::size_t>(levelId)];
    CEndpoint from;
    CEndpoint to;
    std::memcpy(from.address.data(), src, addressLength);
    std::memcpy(to.address.data(), dst, addressLength);
    from.port = srcPort;
    to.port = dstPort;

    // A is the lower endpoint: the lower address, and for equal addresses the lower port.
    CConversationKey key;
    key.protocol = static_cast<BYTE>(levelId);
    key.addressLength = addressLength;
    const bool fromB = to < from;
    key.low = fromB ? to : from;
    key.high = fromB ? from : to;
    bool added = false;
    const int next = static_cast<int>(level.conversations.size());
    const int index = level.conversationIndex.FindOrAdd(HashOf(key), next, added, [&](int i) {
        return level.conversations[static_cast<std::size_t>(i)].key == key;
    });
    if (added) {
        CConversationStats conversation;
        conversation.key = key;
        conversation.firstUs = relUs;
        conversation.lastUs = relUs;
        conversation.firstFrame = position;
        level.conversations.push_back(conversation);
    }
    CConversationStats& conversation = level.conversations[static_cast<std::size_t>(index)];
    conversation.direction[fromB ? kStatsBtoA : kStatsAtoB].Add(wireLength);
    conversation.firstUs = std::min(conversation.firstUs, relUs);
    conversation.lastUs = std::max(conversation.lastUs, relUs);
}

std::vector<CEndpointStats> CStatsPass::GetEndpoints(StatsLevel levelId) const
{
    const CLevel& level = m_levels[static_cast<std::size_t>(levelId)];
    std::vector<CEndpointStats> endpoints;
    CConversationTable index;
    const auto find = [&](const CEndpoint& endpoint, BYTE addressLength) -> CEndpointStats& {
        CConversationKey key;
        key.addressLength = addressLength;
        key.low = endpoint;
        bool added = false;
        const int found = index.FindOrAdd(HashOf(key), static_cast<int>(endpoints.size()), added, [&](int i) {
            const CEndpointStats& stats = endpoints[static_cast<std::size_t>(i)];
            return stats.endpoint == endpoint && stats.addressLength == addressLength;
        });
        if (added) {
            CEndpointStats& stats = endpoints.emplace_back();
            stats.endpoint = endpoint;
            stats.addressLength = addressLength;
        }
        return endpoints[static_cast<std::size_t>(found)];
    };
    for (const CConversationStats& conversation : level.conversations) {
        const CStatsCounts& ab = conversation.direction[kStatsAtoB];
        const CStatsCounts& ba = conversation.direction[kStatsBtoA];
        const CStatsCounts total = conversation.Total();
        CEndpointStats& a = find(conversation.key.low, conversation.key.addressLength);
        a.tx = Sum(a.tx, ab);
        a.rx = Sum(a.rx, ba);
        a.all = Sum(a.all, total);
        // An endpoint talking to itself: every frame it sent it received, and counts once.
        if (conversation.key.low == conversation.key.high) {
            a.tx = Sum(a.tx, ba);
            a.rx = Sum(a.rx, ab);
            continue;
        }
        CEndpointStats& b = find(conversation.key.high, conversation.key.addressLength);
        b.tx = Sum(b.tx, ba);
        b.rx = Sum(b.rx, ab);
        b.all = Sum(b.all, total);
    }
    return endpoints;
}
