#pragma once
// CStreamAnalysis: one pass over the frames in file order that numbers the TCP and UDP conversations and
// analyses every TCP frame's sequence and acknowledgement numbers. Its tables are indexed by frame position
// and sit beside the records, which it never changes. Update() extends them with the frames the source has
// gained since the last call, so the same pass serves a loaded file and a live capture.
//
// Streams are numbered per protocol (TCP 0, 1, 2... and UDP 0, 1, 2...) in the order of their first frame.
// Side A of a stream is the endpoint that sent its first frame. A TCP conversation that has ended (a FIN from
// each side, or a RST) and is opened again by a new SYN on the same addresses and ports is a new stream.
#include "streams/ConversationKey.h"
#include "streams/ConversationTable.h"
#include "streams/FrameSource.h"
#include "streams/SequenceSpace.h"
#include "streams/TcpFrameAnalysis.h"
#include "streams/TcpStreamEnds.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

enum class StreamProtocol : BYTE { Tcp, Udp };

struct CStreamId {
    StreamProtocol protocol = StreamProtocol::Tcp;
    int index = 0;

    friend bool operator==(const CStreamId&, const CStreamId&) = default;
};

// Directions of a stream: from A to B, and back.
inline constexpr int kAtoB = 0;
inline constexpr int kBtoA = 1;

struct CStreamInfo {
    BYTE addressLength = 0;
    CEndpoint a; // sent the first frame
    CEndpoint b;
    int firstFrame = 0;
    int lastFrame = 0;
    int frameCount = 0;
    // Payload bytes per direction as the headers give them (captured or not).
    std::array<std::uint64_t, 2> payloadBytes{};
};

// One direction of a stream laid out for reassembly: the first copies of its captured bytes, and the range
// [first, end) of positions that carried payload, so that what no piece covers is missing.
struct CDirectionLayout {
    const CSequenceSpace* space = nullptr;
    std::int64_t first = 0;
    std::int64_t end = 0;
    int endFrame = -1; // the frame that reached `end`
};

class CStreamAnalysis {
public:
    CStreamAnalysis();
    ~CStreamAnalysis();
    CStreamAnalysis(const CStreamAnalysis&) = delete;
    CStreamAnalysis& operator=(const CStreamAnalysis&) = delete;

    // Analyses the frames from GetFrameCount() up to source.GetFrameCount(). The source must hold the frames
    // analysed before at the same positions (overlapping retransmissions are compared with them).
    void Update(const IFrameSource& source) { Update(source, source.GetFrameCount()); }
    // The same up to position `count` at most: a pass off the window's thread runs over the count fixed when it
    // started, and live batches extend it later.
    void Update(const IFrameSource& source, int count);
    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }

    // The stream of the frame at `position` and its direction, if it belongs to one.
    std::optional<CStreamId> GetStream(int position) const;
    int GetDirection(int position) const;
    // The TCP analysis of the frame at `position`, for TCP frames whose fixed header was captured.
    const CTcpFrameAnalysis* GetTcpAnalysis(int position) const;

    int GetStreamCount(StreamProtocol protocol) const;
    const CStreamInfo* GetStreamInfo(CStreamId id) const;
    CDirectionLayout GetLayout(CStreamId id, int direction) const;

private:
    struct CFrameEntry {
        std::int32_t stream = -1;
        StreamProtocol protocol = StreamProtocol::Tcp;
        BYTE direction = 0;
        std::int32_t analysis = -1; // index into m_tcpAnalyses
    };
    struct CTcpDirection;
    struct CTcpState;
    struct CUdpState;
    struct CStreamBase {
        CStreamInfo info;
        CConversationKey key;
    };
    // Stream states in blocks that never move: growing never copies the states already there.
    template <typename T>
    class CBlocks {
    public:
        std::size_t size() const { return m_size; }
        T& operator[](std::size_t i) { return m_blocks[i / kBlock][i % kBlock]; }
        const T& operator[](std::size_t i) const { return m_blocks[i / kBlock][i % kBlock]; }
        T& emplace_back()
        {
            if (m_size % kBlock == 0)
                m_blocks.push_back(std::make_unique<T[]>(kBlock));
            return (*this)[m_size++];
        }

    private:
        static constexpr std::size_t kBlock = 1024;
        std::vector<std::unique_ptr<T[]>> m_blocks;
        std::size_t m_size = 0;
    };

    void AddTcp(int position, const CTransportHeader& header, std::span<const BYTE> bytes, CFrameTime time,
                CFrameEntry& entry, const IFrameSource& source);
    void AddUdp(int position, const CTransportHeader& header, std::span<const BYTE> bytes, CFrameEntry& entry,
                const IFrameSource& source);
    // The stream of the header's conversation, opened if need be, with its counts updated; its info and state.
    template <typename State>
    State& FindOrOpen(CBlocks<State>& streams, const CTransportHeader& header, int position,
                      CFrameEntry& entry);

    std::vector<CFrameEntry> m_frames;
    std::vector<CTcpFrameAnalysis> m_tcpAnalyses;
    CConversationTable m_current[2]; // by protocol: each conversation's latest stream
    CBlocks<CTcpState> m_tcp;
    CBlocks<CUdpState> m_udp;
    std::vector<BYTE> m_scratch;
    std::vector<BYTE> m_compareScratch;
};
