#pragma once
// LocateTransport: finds the TCP or UDP header of a frame and what the stream passes need from it, through the
// bounds-checked frame reader and the frame's layout: over IPv4 or IPv6 (after its extension headers), behind
// any 802.1Q/802.1ad tags. Addresses are kept in 16 bytes, an IPv4 address in the first 4.
#include "decode/FrameReader.h"

#include <array>
#include <optional>

namespace tcpflag {
inline constexpr BYTE kFin = 0x01;
inline constexpr BYTE kSyn = 0x02;
inline constexpr BYTE kRst = 0x04;
inline constexpr BYTE kPsh = 0x08;
inline constexpr BYTE kAck = 0x10;
}

using CAddress = std::array<BYTE, 16>;

struct CTransportHeader {
    BYTE protocol = 0;      // 6 (TCP) or 17 (UDP)
    BYTE addressLength = 0; // 4 for IPv4, 16 for IPv6; an IPv4 address's last 12 bytes are 0
    CAddress src{};
    CAddress dst{};
    WORD srcPort = 0;
    WORD dstPort = 0;

    // TCP only, and only when hasTcpFields: the fixed header was captured.
    bool hasTcpFields = false;
    DWORD seq = 0;
    DWORD ack = 0;
    BYTE flags = 0;
    WORD window = 0;
    // The window scale option's shift when a SYN carries one.
    std::optional<BYTE> windowScale;

    // The payload as the headers' lengths give it (what went over the wire), and how many of its bytes the
    // frame holds from payloadOffset on (fewer when the capture cut it; never the Ethernet padding).
    int payloadOffset = 0;
    int payloadLength = 0;
    int capturedPayload = 0;
};

std::optional<CTransportHeader> LocateTransport(const CFrameReader& frame);
