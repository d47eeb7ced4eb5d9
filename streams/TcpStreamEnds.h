#pragma once
// CTcpStreamEnds: how a TCP conversation (the same two addresses and ports) is cut into streams. A stream that
// has ended (a FIN from each side, or a RST) and sees a new SYN that is not a repeat of its opening one is over:
// that SYN opens the next stream on the same addresses and ports. The stream numbering (`tcp.stream`) and the
// TCP rows of the Statistics conversations both follow this one rule, so that a conversation row is a stream.
#include "framework/Types.h"
#include "streams/TransportHeader.h"

#include <optional>

class CTcpStreamEnds {
public:
    // Whether a segment with these flags and sequence number opens the next stream instead of joining this one.
    bool OpensNext(BYTE flags, DWORD seq) const
    {
        const bool opening = (flags & (tcpflag::kSyn | tcpflag::kAck)) == tcpflag::kSyn;
        return opening && Closed() && m_firstSyn != seq;
    }
    // Takes in a segment of the stream sent by side `direction` (0 or 1).
    void Add(BYTE flags, DWORD seq, int direction)
    {
        if ((flags & (tcpflag::kSyn | tcpflag::kAck)) == tcpflag::kSyn && !m_firstSyn)
            m_firstSyn = seq;
        if (flags & tcpflag::kFin)
            m_fin[direction != 0 ? 1 : 0] = true;
        if (flags & tcpflag::kRst)
            m_reset = true;
    }
    bool Closed() const { return m_reset || (m_fin[0] && m_fin[1]); }

private:
    std::optional<DWORD> m_firstSyn; // the opening SYN's sequence number
    bool m_fin[2] = {false, false};
    bool m_reset = false;
};
