/*
 * Turns scripted TCP segments into Ethernet frames for a memory source, and flattens one direction
 * of a followed stream back into text. Segments number their bytes relative to each side's initial
 * sequence number, so the same script works with different starting values. Side 0 is the client,
 * side 1 the server on port 80.
 */
#include "Conversation.h"

#include "FrameBuilder.h"
#include "streams/FollowText.h"

namespace conv {
void AddTcp(CMemoryFrameSource& source, const std::vector<Segment>& segments, DWORD clientIsn, DWORD serverIsn,
            WORD clientPort)
{
    const DWORD isn[2] = {clientIsn, serverIsn};
    for (const Segment& s : segments) {
        auto builder = FrameBuilder::Tcp().withTcpFlags(s.flags).withWindow(s.window).withPayload(s.payload);
        builder.withSeqAck(isn[s.side] + s.seq, s.flags & tcpflag::kAck ? isn[1 - s.side] + s.ack : 0);
        if (s.windowScale >= 0)
            builder.withWindowScale(static_cast<BYTE>(s.windowScale));
        if (s.side == 0)
            builder.withIps({192, 168, 1, 10}, {10, 0, 0, 1}).withPorts(clientPort, 80);
        else
            builder.withIps({10, 0, 0, 1}, {192, 168, 1, 10}).withPorts(80, clientPort);
        // Padded to the Ethernet minimum as on the wire: the padding is no payload.
        auto frame = builder.build();
        if (frame.size() < 60)
            frame = builder.withPadding(static_cast<int>(60 - frame.size())).build();
        // Cut after building, so the headers still describe the full segment; a negative value
        // keeps the whole frame.
        if (s.captured >= 0)
            frame.resize(static_cast<std::size_t>(s.captured));
        // Microseconds become seconds plus nanoseconds: 3100 gives 0 and 3,100,000.
        source.Add(frame, {s.us / 1'000'000, static_cast<std::int32_t>(s.us % 1'000'000 * 1000)});
    }
}

// "cccc" at 9 arrives before "bbbb" at 5, so the server acknowledges 5 three times; once the hole
// is filled, it jumps to 13 (9 + 4).
std::vector<Segment> FastRetransmission()
{
    return {{0, S, 0, 0, "", 0},
            {1, SA, 0, 1, "", 1000},
            {0, A, 1, 1, "", 2000},
            {0, PA, 1, 1, "aaaa", 3000},
            {0, PA, 9, 1, "cccc", 3100},
            {1, A, 1, 5, "", 3200},
            {1, A, 1, 5, "", 3300},
            {1, A, 1, 5, "", 3400},
            {0, PA, 5, 1, "bbbb", 3500},
            {1, A, 1, 13, "", 3600}};
}

std::string Reassembled(const CFollowStream& stream, int direction)
{
    std::string text;
    const auto& chunks = stream.GetChunks();
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].direction != direction)
            continue;
        // A gap adds its descriptive text in place, keeping missing data visible between its
        // neighbours.
        if (chunks[i].gap) {
            text += CFollowText::GapText(chunks[i].length);
            continue;
        }
        std::vector<BYTE> bytes;
        stream.Read(i, 0, chunks[i].length, bytes);
        text.append(bytes.begin(), bytes.end());
    }
    return text;
}
}
