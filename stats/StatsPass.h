#pragma once
// CStatsPass: one pass over the frames in file order that fills the statistics' tables: the protocol
// hierarchy, the conversations and endpoints of each level (Ethernet, IPv4, IPv6, TCP, UDP) and the frames
// per time interval. Keys are fixed-size binary values (addresses and ports), never texts.
//
// Times are each frame's capture time relative to the first frame of the source (filter or not), in whole
// microseconds; bytes are wire lengths. Update() reads the frames from where the last call stopped, so one
// pass serves a loaded file and a capture that keeps growing.
#include "filter/DisplayFilter.h"
#include "filter/PassAnalysis.h"
#include "stats/PairTable.h"
#include "streams/ConversationKey.h"
#include "streams/FrameSource.h"
#include "streams/TcpStreamEnds.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

enum class StatsLevel { Ethernet, Ipv4, Ipv6, Tcp, Udp };
inline constexpr int kStatsLevelCount = 5;

// The layers of the hierarchy, named by the display filter's protocol words.
enum class StatsProtocol : BYTE { Eth, Vlan, Ip, Ipv6, Arp, Tcp, Udp, Icmp, Icmpv6, Data };

struct CStatsCounts {
    std::uint64_t frames = 0;
    std::uint64_t bytes = 0;

    void Add(int wireLength)
    {
        ++frames;
        bytes += static_cast<std::uint64_t>(wireLength);
    }
    friend bool operator==(const CStatsCounts&, const CStatsCounts&) = default;
};

struct CHierarchyNode {
    StatsProtocol protocol = StatsProtocol::Eth;
    int parent = -1;
    int depth = 0;
    CStatsCounts all;
    CStatsCounts end; // frames whose last decoded layer is this one
    std::vector<int> children;
};

// Directions of a conversation: from A (the lower endpoint) to B, and back.
inline constexpr int kStatsAtoB = 0;
inline constexpr int kStatsBtoA = 1;

struct CConversationStats {
    CConversationKey key; // key.low is A, key.high is B; the ports are 0 for the address levels
    std::array<CStatsCounts, 2> direction{};
    std::int64_t firstUs = 0; // relative time of the first and last frame
    std::int64_t lastUs = 0;
    int firstFrame = 0; // position

    CStatsCounts Total() const
    {
        return {direction[0].frames + direction[1].frames, direction[0].bytes + direction[1].bytes};
    }
};

struct CEndpointStats {
    CEndpoint endpoint;
    BYTE addressLength = 0;
    CStatsCounts all; // a frame from an endpoint to itself counts once here, and both as sent and received
    CStatsCounts tx;
    CStatsCounts rx;
};

struct CStatsOptions {
    // Only the frames it matches are in scope; none: every frame.
    std::shared_ptr<const CDisplayFilter> filter;
    // The I/O intervals' length; 0: none are counted.
    std::int64_t intervalUs = 0;
};

class CStatsPass {
public:
    // Intervals beyond this many are not kept: the pass says so instead of using the memory.
    static constexpr std::int64_t kMaxIntervals = 10'000'000;

    explicit CStatsPass(CStatsOptions options = {});

    // Reads the frames from GetFrameCount() up to `count` (at most the source's count). `cancel`, when set
    // meanwhile, stops it early: false then, and the frames read so far stay counted. `done` follows the
    // frames read, for a progress bar on another thread.
    bool Update(const IFrameSource& source, int count, const std::atomic<bool>* cancel = nullptr,
                std::atomic<int>* done = nullptr);
    void Update(const IFrameSource& source) { Update(source, source.GetFrameCount()); }

    const CStatsOptions& GetOptions() const { return m_options; }
    // Frames read, and of them those in scope.
    int GetFrameCount() const { return m_frames; }
    const CStatsCounts& GetScope() const { return m_scope; }
    // Relative times of the first and last frame in scope (none while there is none).
    std::optional<std::int64_t> GetFirstUs() const { return m_firstUs; }
    std::int64_t GetLastUs() const { return m_lastUs; }
    // The source's first frame's time, the base of every relative time.
    const CFrameTime& GetBaseTime() const { return m_base; }

    // The hierarchy's nodes; the roots (Ethernet) have parent -1.
    const std::vector<CHierarchyNode>& GetHierarchy() const { return m_nodes; }
    std::vector<int> GetHierarchyRoots() const;

    // The conversations in the order they were first seen, built when asked: the pass keeps them compact.
    std::vector<CConversationStats> GetConversations(StatsLevel level) const;
    std::size_t GetConversationCount(StatsLevel level) const;
    // The endpoints, summed from the conversations (fewer than the frames) when asked: a frame then costs one
    // lookup per level instead of three.
    std::vector<CEndpointStats> GetEndpoints(StatsLevel level) const;

    // Frames per interval from the first frame's time, empty intervals included.
    const std::vector<CStatsCounts>& GetIntervals() const { return m_intervals; }
    // The first frame position of each interval (-1 for an empty one).
    const std::vector<int>& GetIntervalFirstFrames() const { return m_intervalFirst; }
    // A frame lay beyond kMaxIntervals intervals and was left out of them.
    bool IsIntervalOverflow() const { return m_intervalOverflow; }

private:
    template <std::size_t Size>
    using CTable = stats_detail::CPairTable<Size>;
    // An endpoint is its address, then for TCP and UDP its port: Ethernet 6 bytes, IPv4 4, IPv6 16, TCP and
    // UDP over IPv4 6, over IPv6 18.
    struct CTransportLevel {
        CTable<6> overIpv4;
        CTable<18> overIpv6;
        std::vector<std::uint32_t> order; // the rows in first-seen order: the row, kOverIpv6 set for IPv6's
        // TCP's: how each row's stream has ended, by row (IPv4's, IPv6's), so that a row is a stream.
        std::array<std::vector<CTcpStreamEnds>, 2> ends;
    };
    static constexpr std::uint32_t kOverIpv6 = 0x80000000u;

    // A frame in scope whose conversations are still to be counted.
    struct CPending {
        int position = 0;
        int wireLength = 0;
        std::int64_t relUs = 0;
        bool ethernet = false;
        std::size_t addressLength = 0;        // 4, 16, or 0 for no IP addresses
        CTransportLevel* transport = nullptr; // TCP's or UDP's, or none
        bool tcpFields = false; // TCP with its fixed header captured: its flags and sequence number
        BYTE tcpFlags = 0;
        DWORD tcpSeq = 0;
        CTable<6>::Key ethernetKey;
        CTable<4>::Key ipv4Key;
        CTable<16>::Key ipv6Key;
        CTable<6>::Key overIpv4Key;
        CTable<18>::Key overIpv6Key;
    };
    static constexpr int kBatch = 16;

    // Counts all but the conversations, and works out their keys into `pending`.
    void AddFrame(const CFilterFrame& frame, int position, std::int64_t relUs, CPending& pending);
    void PrefetchRows(const CPending& pending) const;
    void AddConversations(const CPending& pending);
    // Counts the frame in its row of the transport table; for TCP a new row when it opens the next stream.
    template <typename Table>
    void AddTransport(CTransportLevel& level, Table& table, const typename Table::Key& key, const CPending& pending,
                      bool overIpv6);
    void AddHierarchy(const CFilterFrame& frame, int wireLength);
    // Calls `visit(table, row, addressLength)` for each conversation of the level in first-seen order.
    template <typename Visit>
    void VisitConversations(StatsLevel level, Visit visit) const;

    CStatsOptions m_options;
    CPassAnalysis m_streams; // for a filter that reads stream fields
    int m_frames = 0;
    CStatsCounts m_scope;
    CFrameTime m_base;
    std::optional<std::int64_t> m_firstUs;
    std::int64_t m_lastUs = 0;
    std::vector<CHierarchyNode> m_nodes;
    CTable<6> m_ethernet;
    CTable<4> m_ipv4;
    CTable<16> m_ipv6;
    std::array<CTransportLevel, 2> m_transport; // TCP, UDP
    std::vector<CStatsCounts> m_intervals;
    std::vector<int> m_intervalFirst;
    bool m_intervalOverflow = false;
    std::vector<BYTE> m_scratch;
};

// `value` divided by `divisor` (above 0), rounded down also for negative values.
constexpr std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor)
{
    const std::int64_t q = value / divisor;
    return (value % divisor != 0 && value < 0) ? q - 1 : q;
}

// The interval of a relative time: a time on an edge belongs to the later interval, one before the first
// frame's time to the first.
constexpr std::int64_t IntervalIndex(std::int64_t relUs, std::int64_t intervalUs)
{
    const std::int64_t index = FloorDiv(relUs, intervalUs);
    return index < 0 ? 0 : index;
}
