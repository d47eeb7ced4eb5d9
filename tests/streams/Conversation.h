#pragma once
// Hand-made TCP conversations as tables of segments, turned into frames by FrameBuilder, and the
// reassembled payload written out with its gaps, for the stream tests.
#include "streams/FollowStream.h"
#include "streams/TransportHeader.h"

#include <string>
#include <vector>

namespace conv {
inline constexpr BYTE S = tcpflag::kSyn;
inline constexpr BYTE SA = tcpflag::kSyn | tcpflag::kAck;
inline constexpr BYTE A = tcpflag::kAck;
inline constexpr BYTE PA = tcpflag::kPsh | tcpflag::kAck;
inline constexpr BYTE FA = tcpflag::kFin | tcpflag::kAck;
inline constexpr BYTE RA = tcpflag::kRst | tcpflag::kAck;

// One TCP segment: the side that sends it (0 the client, 1 the server), its flags, its sequence and
// acknowledgement numbers counted from the sender's and the peer's first sequence numbers, its payload,
// its time in microseconds, its window, how many bytes of the frame were captured (-1: all), and the window
// scale option's shift it carries (-1: none).
struct Segment {
    int side;
    BYTE flags;
    DWORD seq;
    DWORD ack;
    std::string payload;
    long long us = 0;
    WORD window = 8192;
    int captured = -1;
    int windowScale = -1;
};

// The client 192.168.1.10:49152, the server 10.0.0.1:80, with the given first sequence numbers.
void AddTcp(CMemoryFrameSource& source, const std::vector<Segment>& segments, DWORD clientIsn = 1000,
            DWORD serverIsn = 5000, WORD clientPort = 49152);

// Frames 0-9 of a conversation with a lost segment (frame 4), two duplicate ACKs (6, 7) and the fast
// retransmission they ask for (8), 0.1 ms apart after a handshake 1 ms apart.
std::vector<Segment> FastRetransmission();

// A direction's bytes in stream order, each gap written as its marked line.
std::string Reassembled(const CFollowStream& stream, int direction);
}
