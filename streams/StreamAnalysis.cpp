#include "streams/StreamAnalysis.h"

#include "decode/FrameLayout.h"

#include <algorithm>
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
}

struct CStreamAnalysis::CTcpDirection {
    bool based = false;
    DWORD base = 0; // the sequence number counted as 0
    bool sent = false;
    std::int64_t nextExpected = 0; // after the furthest segment
    std::int64_t nextExpectedTime = 0;
    std::int64_t dataEnd = 1;
    int dataEndFrame = -1;
    bool hasAck = false;
    std::int64_t lastAck = 0; // in the peer's numbers
    WORD lastWindow = 0;
    bool lastWindowOnSyn = false; // a SYN's window is never scaled
    int lastAckFrame = -1;
    std::uint32_t duplicateAcks = 0;
    std::optional<BYTE> windowScale;
    bool fin = false;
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

struct CStreamAnalysis::CTcpState : CStreamBase {
    CTcpDirection dir[2];
    bool reset = false;
    std::optional<DWORD> firstSyn; // the opening SYN's sequence number
    std::int64_t firstRtt = -1;

    bool Closed() const { return reset || (dir[0].fin && dir[1].fin); }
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
            const bool opening = header.hasTcpFields && (header.flags & (tcpflag::kSyn | tcpflag::kAck)) == tcpflag::kSyn;
            if (opening && state.Closed() && state.firstSyn != header.seq) {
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
    using namespace tcpanalysis;
    CTcpState& state = FindOrOpen(m_tcp, header, position, entry);
    if (!header.hasTcpFields)
        return;

    CTcpDirection& me = state.dir[entry.direction];
    CTcpDirection& peer = state.dir[1 - entry.direction];
    entry.analysis = static_cast<std::int32_t>(m_tcpAnalyses.size());
    CTcpFrameAnalysis& a = m_tcpAnalyses.emplace_back();

    const BYTE flags = header.flags;
    const bool syn = flags & tcpflag::kSyn;
    const bool fin = flags & tcpflag::kFin;
    const bool rst = flags & tcpflag::kRst;
    const bool ack = flags & tcpflag::kAck;
    const bool control = syn || fin || rst;
    const std::int64_t time = frameTime.Nanoseconds();
    const std::int64_t segmentLength = header.payloadLength + (syn ? 1 : 0) + (fin ? 1 : 0);

    if (syn && !ack && !state.firstSyn)
        state.firstSyn = header.seq;
    if (syn)
        me.windowScale = header.windowScale;
    // Counting starts at the SYN; a side first seen later starts with its first sequence number as 1.
    if (!me.based) {
        me.base = syn ? header.seq : header.seq - 1;
        me.based = true;
    }
    const std::int64_t seq = Unwrap(header.seq - me.base, me.sent ? me.nextExpected : (syn ? 0 : 1));
    std::int64_t ackRel = 0;
    if (ack) {
        if (!peer.based) {
            peer.base = header.ack - 1;
            peer.based = true;
        }
        ackRel = Unwrap(header.ack - peer.base, peer.sent ? peer.nextExpected : 1);
        a.hasAck = true;
        a.ackRel = static_cast<std::uint32_t>(ackRel);
    }
    a.seqRel = static_cast<std::uint32_t>(seq);
    if (segmentLength > 0) {
        a.hasNextSeq = true;
        a.nextSeqRel = static_cast<std::uint32_t>(seq + segmentLength);
    }

    if (header.window == 0 && !control)
        a.flags |= kZeroWindow;
    bool keepAlive = false;
    if (me.sent) {
        if (seq > me.nextExpected && !rst)
            a.flags |= kLostSegment;
        keepAlive = segmentLength <= 1 && !control && seq == me.nextExpected - 1;
        if (keepAlive)
            a.flags |= kKeepAlive;
    }
    // The peer's window counts from its last ACK; its size is scaled only when both SYNs agreed to scaling.
    if (segmentLength > 0 && !control && !keepAlive && peer.hasAck) {
        const int shift = peer.windowScale && me.windowScale && !peer.lastWindowOnSyn ? *peer.windowScale : 0;
        if (seq + segmentLength == peer.lastAck + (static_cast<std::int64_t>(peer.lastWindow) << shift))
            a.flags |= kWindowFull;
    }
    if (ack) {
        // A repeat of the last ACK that sends nothing (a keep-alive sends behind its next sequence number).
        if (me.hasAck && segmentLength == 0 && !control && seq == me.nextExpected && ackRel == me.lastAck
            && header.window == me.lastWindow) {
            a.flags |= kDuplicateAck;
            a.duplicateAckNumber = ++me.duplicateAcks;
            a.duplicateAckOf = me.lastAckFrame;
        } else {
            me.duplicateAcks = 0;
            me.lastAckFrame = position;
        }
        if (peer.sent && ackRel > peer.nextExpected)
            a.flags |= kAckLostSegment;
        // The segment whose end this ACK names, and every earlier one, are now acknowledged.
        auto& queue = peer.unacked;
        while (peer.unackedHead < queue.size() && queue[peer.unackedHead].next <= ackRel) {
            const auto& segment = queue[peer.unackedHead++];
            if (segment.next == ackRel) {
                a.ackedFrame = segment.frame;
                a.ackRttNanoseconds = time - segment.time;
                if (state.firstRtt < 0)
                    state.firstRtt = a.ackRttNanoseconds;
            }
        }
        if (peer.unackedHead > 64 && peer.unackedHead * 2 > queue.size()) {
            queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(peer.unackedHead));
            peer.unackedHead = 0;
        }
    }

    // Numbers that were sent before: a retransmission. Numbers never seen that still lie behind the furthest
    // segment fill a hole: out of order when they come soon after it, else a retransmission of a segment the
    // capture missed. The peer asking for them with two or more duplicate ACKs makes it a fast retransmission.
    const bool repeated = me.space.MarkSent(seq, seq + segmentLength);
    if (me.sent && segmentLength > 0 && !keepAlive && seq < me.nextExpected) {
        const std::int64_t threshold = state.firstRtt > 0 ? state.firstRtt : kOutOfOrderNanoseconds;
        if (peer.duplicateAcks >= 2 && peer.lastAck == seq)
            a.flags |= kFastRetransmission | kRetransmission;
        else if (repeated || time - me.nextExpectedTime >= threshold)
            a.flags |= kRetransmission;
        else
            a.flags |= kOutOfOrder;
    }

    // The payload's first byte comes after the SYN's sequence number.
    const std::int64_t dataStart = seq + (syn ? 1 : 0);
    if (header.capturedPayload > 0) {
        const auto payload = bytes.subspan(static_cast<std::size_t>(header.payloadOffset),
                                           static_cast<std::size_t>(header.capturedPayload));
        if (me.space.AddBytes(dataStart, payload, position, header.payloadOffset, 1, source, m_compareScratch)) {
            a.flags |= kRetransmission;
            a.bytesDiffered = true;
        }
    }
    if (header.payloadLength > 0 && dataStart + header.payloadLength > me.dataEnd) {
        me.dataEnd = dataStart + header.payloadLength;
        me.dataEndFrame = position;
    }

    const std::int64_t next = seq + segmentLength;
    if (!me.sent || next > me.nextExpected) {
        me.nextExpected = next;
        me.nextExpectedTime = time;
        if (segmentLength > 0)
            me.unacked.push_back({next, time, position});
    }
    me.sent = true;
    if (ack) {
        me.hasAck = true;
        me.lastAck = ackRel;
        me.lastWindow = header.window;
        me.lastWindowOnSyn = syn;
    }
    if (fin)
        me.fin = true;
    if (rst)
        state.reset = true;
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
