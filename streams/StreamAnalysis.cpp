#include "streams/StreamAnalysis.h"

#include "decode/FrameLayout.h"

#include <algorithm>
#include <span>
#include <type_traits>

namespace {
// Maps a sequence number counted modulo 2^32 to the 64-bit position nearest to `reference`, so streams
// longer than 4 GB and numbers that wrap past 2^32 keep counting up.
std::int64_t Unwrap(DWORD relative, std::int64_t reference)
{
    return reference + static_cast<std::int32_t>(relative - static_cast<DWORD>(reference));
}

// Below this time since the segment that went furthest, a segment that fills a hole counts as out of order
// rather than retransmitted, unless the stream's first measured round trip says otherwise.
constexpr std::int64_t kOutOfOrderNanoseconds = 3'000'000;
// A retransmission answers the peer's duplicate ACKs (a fast retransmission) when it follows the last of them
// within this time; later, a timer sent it. 20 ms, as the field's common analysers take it.
constexpr std::int64_t kFastRetransmissionNanoseconds = 20'000'000;
}

namespace {
// What the analysis reads of one TCP segment: its numbers counted from each side's first (64-bit, unwrapped).
struct CTcpSegment {
    int position = 0;
    int direction = 0; // the sender's
    std::int64_t time = 0;
    BYTE flags = 0;
    DWORD rawSeq = 0;
    std::int64_t seq = 0;
    std::int64_t ack = 0; // in the peer's numbers; with the ACK flag only
    std::int64_t length = 0; // the sequence numbers it takes: payload, SYN and FIN
    int payloadLength = 0;
    WORD window = 0;
    std::optional<BYTE> windowScale;

    bool Syn() const { return flags & tcpflag::kSyn; }
    bool Fin() const { return flags & tcpflag::kFin; }
    bool Rst() const { return flags & tcpflag::kRst; }
    bool Ack() const { return flags & tcpflag::kAck; }
    bool Control() const { return flags & (tcpflag::kSyn | tcpflag::kFin | tcpflag::kRst); }
};
}

struct CStreamAnalysis::CTcpDirection {
    // Small members together: a capture holds two of these per TCP stream.
    bool based = false;
    bool sent = false;
    bool hasAck = false;
    bool lastWindowOnSyn = false; // a SYN's window is never scaled
    DWORD base = 0; // the sequence number counted as 0
    std::int64_t nextExpected = 0; // after the furthest segment
    std::int64_t nextExpectedTime = 0;
    std::int64_t dataEnd = 1;
    int dataEndFrame = -1;
    int lastAckFrame = -1;
    std::int64_t lastAck = 0; // in the peer's numbers
    std::int64_t highestAck = 0;
    std::int64_t lastDuplicateAckTime = 0;
    std::uint32_t duplicateAcks = 0; // since lastAckFrame
    WORD previousWindow = 0; // of the previous segment, whatever its flags
    WORD lastWindow = 0; // of the last ACK
    std::optional<BYTE> windowScale;
    CSequenceSpace space;
    // Segments sent and not yet acknowledged, by their next sequence number; [unackedHead, end) are live.
    struct CUnacked {
        std::int64_t next;
        std::int64_t time;
        int frame;
    };
    std::vector<CUnacked> unacked;
    std::size_t unackedHead = 0;
};

// The TCP analysis of one stream. Each finding is a predicate over the state before the segment, named for
// it, with its definition as its comment; Update then takes the segment into the state.
struct CStreamAnalysis::CTcpState : CStreamBase {
    CTcpDirection dir[2];
    CTcpStreamEnds ends;
    std::int64_t firstRtt = -1;

    // The segment's numbers counted from each side's first. Counting starts at the SYN; a side first seen
    // later starts with its first sequence number as 1 (the peer's from the ACK it is sent).
    CTcpSegment Number(const CTransportHeader& header, int position, int direction, std::int64_t time);

    // A zero receive window that is not on a SYN, FIN or RST.
    bool IsZeroWindow(const CTcpSegment& s) const { return s.window == 0 && !s.Control(); }
    // The segment starts beyond the next sequence number its side was to send: what came between was not
    // captured (a RST may carry any number).
    bool IsLostSegment(const CTcpSegment& s) const
    {
        const CTcpDirection& me = dir[s.direction];
        return me.sent && s.seq > me.nextExpected && !s.Rst();
    }
    // No more than one byte, no SYN, FIN or RST, and one sequence number behind what its side sends next: a
    // probe that the connection is still there.
    bool IsKeepAlive(const CTcpSegment& s) const
    {
        const CTcpDirection& me = dir[s.direction];
        return me.sent && s.length <= 1 && !s.Control() && s.seq == me.nextExpected - 1;
    }
    // A segment with data (not a keep-alive) that ends exactly where the window the peer last announced
    // ends, counted from the peer's last ACK. The window is scaled only when both SYNs agreed to scaling, and
    // never a SYN's own.
    bool IsWindowFull(const CTcpSegment& s) const
    {
        const CTcpDirection& me = dir[s.direction];
        const CTcpDirection& peer = dir[1 - s.direction];
        if (s.length <= 0 || s.Control() || IsKeepAlive(s) || !peer.hasAck)
            return false;
        const int shift = peer.windowScale && me.windowScale && !peer.lastWindowOnSyn ? *peer.windowScale : 0;
        return s.seq + s.length == peer.lastAck + (static_cast<std::int64_t>(peer.lastWindow) << shift);
    }
    // RFC 5681 section 2: an ACK that carries no data and no SYN, FIN or RST, acknowledges the same number
    // as the highest its side has sent, and announces the same non-zero window as its side's previous
    // segment. It must also be sent at its side's next sequence number: a keep-alive, one behind it, is no
    // duplicate ACK.
    bool IsDuplicateAck(const CTcpSegment& s) const
    {
        const CTcpDirection& me = dir[s.direction];
        return s.Ack() && me.hasAck && s.payloadLength == 0 && !s.Control() && s.ack == me.highestAck
            && s.window != 0 && s.window == me.previousWindow && s.seq == me.nextExpected;
    }
    // Acknowledges beyond the furthest segment the peer was seen to send.
    bool IsAckLostSegment(const CTcpSegment& s) const
    {
        const CTcpDirection& peer = dir[1 - s.direction];
        return s.Ack() && peer.sent && s.ack > peer.nextExpected;
    }
    // A segment with data (not a keep-alive) that starts behind the next sequence number its side sends: it
    // repeats or fills in numbers before the furthest segment.
    bool IsBehind(const CTcpSegment& s) const
    {
        const CTcpDirection& me = dir[s.direction];
        return me.sent && s.length > 0 && !IsKeepAlive(s) && s.seq < me.nextExpected;
    }
    // Behind, at the number that at least two duplicate ACKs of the peer asked for, and at most
    // kFastRetransmissionNanoseconds after the last of them.
    bool IsFastRetransmission(const CTcpSegment& s) const
    {
        const CTcpDirection& peer = dir[1 - s.direction];
        return IsBehind(s) && peer.duplicateAcks >= 2 && peer.highestAck == s.seq
            && s.time - peer.lastDuplicateAckTime <= kFastRetransmissionNanoseconds;
    }
    // Behind, and either some of its numbers were sent before, or it comes later after the furthest segment
    // than a round trip (the stream's first measured one, else kOutOfOrderNanoseconds): the sender sent again
    // what it had sent. A fast retransmission is one too.
    bool IsRetransmission(const CTcpSegment& s) const
    {
        const CTcpDirection& me = dir[s.direction];
        if (!IsBehind(s))
            return false;
        const std::int64_t threshold = firstRtt > 0 ? firstRtt : kOutOfOrderNanoseconds;
        return IsFastRetransmission(s) || me.space.WasSent(s.seq, s.seq + s.length)
            || s.time - me.nextExpectedTime >= threshold;
    }
    // Behind and no retransmission: numbers never seen that come soon after the furthest segment.
    bool IsOutOfOrder(const CTcpSegment& s) const { return IsBehind(s) && !IsRetransmission(s); }

    // Writes the segment's findings into `a`, then takes it into the state: its numbers sent, its ACK's
    // segments acknowledged, its payload stored (compared with what overlaps it), its side's window and ACK.
    void Update(const CTcpSegment& s, std::span<const BYTE> payload, int payloadOffset, CTcpFrameAnalysis& a,
                const IFrameSource& source, std::vector<BYTE>& scratch);
};

struct CStreamAnalysis::CUdpState : CStreamBase {
    std::int64_t next[2] = {0, 0};
    int endFrame[2] = {-1, -1};
    CSequenceSpace space[2];
};

CStreamAnalysis::CStreamAnalysis() = default;
CStreamAnalysis::~CStreamAnalysis() = default;

void CStreamAnalysis::Update(const IFrameSource& source, int count)
{
    count = std::min(count, source.GetFrameCount());
    // Room for every new frame at once, growing geometrically however small the live batches are.
    const auto reserve = [](auto& table, std::size_t size) {
        if (size > table.capacity())
            table.reserve(std::max(size, 2 * table.capacity()));
    };
    if (count > GetFrameCount()) {
        reserve(m_frames, static_cast<std::size_t>(count));
        reserve(m_tcpAnalyses, m_tcpAnalyses.size() + static_cast<std::size_t>(count - GetFrameCount()));
    }
    for (int position = GetFrameCount(); position < count; ++position) {
        CFrameEntry entry;
        const auto bytes = source.GetBytes(position, m_scratch);
        const CFrameReader reader(bytes.data(), static_cast<int>(bytes.size()));
        if (const auto header = LocateTransport(reader)) {
            if (header->protocol == frame::kProtocolTcp)
                AddTcp(position, *header, bytes, source.GetTime(position), entry, source);
            else
                AddUdp(position, *header, bytes, entry, source);
        }
        m_frames.push_back(entry);
    }
}

template <typename State>
State& CStreamAnalysis::FindOrOpen(CBlocks<State>& streams, const CTransportHeader& header, int position,
                                   CFrameEntry& entry)
{
    constexpr bool tcp = std::is_same_v<State, CTcpState>;
    bool swapped = false;
    const CConversationKey key = CConversationKey::Of(header, swapped);
    bool added = false;
    int& current = m_current[tcp ? 0 : 1].FindOrAdd(
        CConversationKeyHash()(key), static_cast<int>(streams.size()), added,
        [&](int stream) { return streams[static_cast<std::size_t>(stream)].key == key; });
    if constexpr (tcp) {
        // A new SYN (not a repeat of the opening one) on a conversation that has ended opens the next stream.
        if (!added) {
            const CTcpState& state = streams[static_cast<std::size_t>(current)];
            if (header.hasTcpFields && state.ends.OpensNext(header.flags, header.seq)) {
                current = static_cast<int>(streams.size());
                added = true;
            }
        }
    }
    entry.stream = current;
    entry.protocol = tcp ? StreamProtocol::Tcp : StreamProtocol::Udp;
    if (added) {
        State& opened = streams.emplace_back();
        opened.key = key;
        opened.info.addressLength = header.addressLength;
        opened.info.a = {header.src, header.srcPort};
        opened.info.b = {header.dst, header.dstPort};
        opened.info.firstFrame = position;
    }
    State& state = streams[static_cast<std::size_t>(entry.stream)];
    CStreamInfo& info = state.info;
    const bool fromB = !(info.a.port == header.srcPort && info.a.address == header.src);
    entry.direction = fromB ? 1 : 0;
    info.lastFrame = position;
    ++info.frameCount;
    info.payloadBytes[entry.direction] += static_cast<std::uint64_t>(header.payloadLength);
    return state;
}

void CStreamAnalysis::AddUdp(int position, const CTransportHeader& header, std::span<const BYTE> bytes,
                             CFrameEntry& entry, const IFrameSource& source)
{
    CUdpState& state = FindOrOpen(m_udp, header, position, entry);
    const int d = entry.direction;
    // Datagrams follow one another; what the capture cut off a datagram stays missing.
    state.space[d].AddBytes(state.next[d],
                            bytes.subspan(static_cast<std::size_t>(header.payloadOffset),
                                          static_cast<std::size_t>(header.capturedPayload)),
                            position, header.payloadOffset, 0, source, m_compareScratch);
    state.next[d] += header.payloadLength;
    state.endFrame[d] = position;
}

void CStreamAnalysis::AddTcp(int position, const CTransportHeader& header, std::span<const BYTE> bytes,
                             CFrameTime frameTime, CFrameEntry& entry, const IFrameSource& source)
{
    CTcpState& state = FindOrOpen(m_tcp, header, position, entry);
    if (!header.hasTcpFields)
        return;
    entry.analysis = static_cast<std::int32_t>(m_tcpAnalyses.size());
    CTcpFrameAnalysis& a = m_tcpAnalyses.emplace_back();
    const CTcpSegment segment = state.Number(header, position, entry.direction, frameTime.Nanoseconds());
    const auto payload = bytes.subspan(static_cast<std::size_t>(header.payloadOffset),
                                       static_cast<std::size_t>(header.capturedPayload));
    state.Update(segment, payload, header.payloadOffset, a, source, m_compareScratch);
}

CTcpSegment CStreamAnalysis::CTcpState::Number(const CTransportHeader& header, int position, int direction,
                                               std::int64_t time)
{
    CTcpDirection& me = dir[direction];
    CTcpDirection& peer = dir[1 - direction];
    CTcpSegment s;
    s.position = position;
    s.direction = direction;
    s.time = time;
    s.flags = header.flags;
    s.rawSeq = header.seq;
    s.payloadLength = header.payloadLength;
    s.window = header.window;
    s.windowScale = header.windowScale;
    s.length = header.payloadLength + (s.Syn() ? 1 : 0) + (s.Fin() ? 1 : 0);
    if (!me.based) {
        me.base = s.Syn() ? header.seq : header.seq - 1;
        me.based = true;
    }
    s.seq = Unwrap(header.seq - me.base, me.sent ? me.nextExpected : (s.Syn() ? 0 : 1));
    if (s.Ack()) {
        if (!peer.based) {
            peer.base = header.ack - 1;
            peer.based = true;
        }
        s.ack = Unwrap(header.ack - peer.base, peer.sent ? peer.nextExpected : 1);
    }
    return s;
}

void CStreamAnalysis::CTcpState::Update(const CTcpSegment& s, std::span<const BYTE> payload, int payloadOffset,
                                        CTcpFrameAnalysis& a, const IFrameSource& source,
                                        std::vector<BYTE>& scratch)
{
    using namespace tcpanalysis;
    // The findings, all over the state before the segment.
    const bool duplicateAck = IsDuplicateAck(s);
    const auto flag = [](bool on, std::uint32_t value) { return on ? value : 0u; };
    a.flags |= flag(IsZeroWindow(s), kZeroWindow) | flag(IsLostSegment(s), kLostSegment)
        | flag(IsKeepAlive(s), kKeepAlive) | flag(IsWindowFull(s), kWindowFull)
        | flag(duplicateAck, kDuplicateAck) | flag(IsAckLostSegment(s), kAckLostSegment);
    if (IsBehind(s)) {
        if (IsFastRetransmission(s))
            a.flags |= kFastRetransmission | kRetransmission;
        else
            a.flags |= IsRetransmission(s) ? std::uint32_t{kRetransmission} : std::uint32_t{kOutOfOrder};
    }
    a.seqRel = static_cast<std::uint32_t>(s.seq);
    if (s.length > 0) {
        a.hasNextSeq = true;
        a.nextSeqRel = static_cast<std::uint32_t>(s.seq + s.length);
    }

    CTcpDirection& me = dir[s.direction];
    CTcpDirection& peer = dir[1 - s.direction];
    if (s.Ack()) {
        a.hasAck = true;
        a.ackRel = static_cast<std::uint32_t>(s.ack);
        if (duplicateAck) {
            a.duplicateAckNumber = ++me.duplicateAcks;
            a.duplicateAckOf = me.lastAckFrame;
            me.lastDuplicateAckTime = s.time;
        } else {
            me.duplicateAcks = 0;
            me.lastAckFrame = s.position;
        }
        // The segment whose end this ACK names, and every earlier one, are now acknowledged.
        auto& queue = peer.unacked;
        while (peer.unackedHead < queue.size() && queue[peer.unackedHead].next <= s.ack) {
            const auto& segment = queue[peer.unackedHead++];
            if (segment.next == s.ack) {
                a.ackedFrame = segment.frame;
                a.ackRttNanoseconds = s.time - segment.time;
                if (firstRtt < 0)
                    firstRtt = a.ackRttNanoseconds;
            }
        }
        if (peer.unackedHead > 64 && peer.unackedHead * 2 > queue.size()) {
            queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(peer.unackedHead));
            peer.unackedHead = 0;
        }
    }

    me.space.MarkSent(s.seq, s.seq + s.length);
    // The payload's first byte comes after the SYN's sequence number. Bytes that differ from an earlier copy
    // of theirs show only as they are stored: a retransmission whatever the times say.
    const std::int64_t dataStart = s.seq + (s.Syn() ? 1 : 0);
    if (!payload.empty()
        && me.space.AddBytes(dataStart, payload, s.position, payloadOffset, 1, source, scratch)) {
        a.flags |= kRetransmission;
        a.bytesDiffered = true;
    }
    if (s.payloadLength > 0 && dataStart + s.payloadLength > me.dataEnd) {
        me.dataEnd = dataStart + s.payloadLength;
        me.dataEndFrame = s.position;
    }

    const std::int64_t next = s.seq + s.length;
    if (!me.sent || next > me.nextExpected) {
        me.nextExpected = next;
        me.nextExpectedTime = s.time;
        if (s.length > 0)
            me.unacked.push_back({next, s.time, s.position});
    }
    me.sent = true;
    me.previousWindow = s.window;
    if (s.Syn())
        me.windowScale = s.windowScale;
    if (s.Ack()) {
        me.hasAck = true;
        me.lastAck = s.ack;
        me.highestAck = std::max(me.highestAck, s.ack);
        me.lastWindow = s.window;
        me.lastWindowOnSyn = s.Syn();
    }
    ends.Add(s.flags, s.rawSeq, s.direction);
}

std::optional<CStreamId> CStreamAnalysis::GetStream(int position) const
{
    if (position < 0 || position >= GetFrameCount())
        return std::nullopt;
    const CFrameEntry& entry = m_frames[static_cast<std::size_t>(position)];
    if (entry.stream < 0)
        return std::nullopt;
    return CStreamId{entry.protocol, entry.stream};
}

int CStreamAnalysis::GetDirection(int position) const
{
    if (position < 0 || position >= GetFrameCount())
        return kAtoB;
    return m_frames[static_cast<std::size_t>(position)].direction;
}

const CTcpFrameAnalysis* CStreamAnalysis::GetTcpAnalysis(int position) const
{
    if (position < 0 || position >= GetFrameCount())
        return nullptr;
    const CFrameEntry& entry = m_frames[static_cast<std::size_t>(position)];
    return entry.analysis < 0 ? nullptr : &m_tcpAnalyses[static_cast<std::size_t>(entry.analysis)];
}

int CStreamAnalysis::GetStreamCount(StreamProtocol protocol) const
{
    return static_cast<int>(protocol == StreamProtocol::Tcp ? m_tcp.size() : m_udp.size());
}

const CStreamInfo* CStreamAnalysis::GetStreamInfo(CStreamId id) const
{
    if (id.index < 0 || id.index >= GetStreamCount(id.protocol))
        return nullptr;
    const std::size_t i = static_cast<std::size_t>(id.index);
    return id.protocol == StreamProtocol::Tcp ? &m_tcp[i].info : &m_udp[i].info;
}

CDirectionLayout CStreamAnalysis::GetLayout(CStreamId id, int direction) const
{
    CDirectionLayout layout;
    if (!GetStreamInfo(id) || (direction != kAtoB && direction != kBtoA))
        return layout;
    const std::size_t i = static_cast<std::size_t>(id.index);
    if (id.protocol == StreamProtocol::Tcp) {
        const CTcpDirection& d = m_tcp[i].dir[direction];
        return {&d.space, 1, d.dataEnd, d.dataEndFrame};
    }
    const CUdpState& u = m_udp[i];
    return {&u.space[direction], 0, u.next[direction], u.endFrame[direction]};
}
