#pragma once
// CFieldLengths: the four lengths that the field byte ranges need, asked by packet number, and the layout of
// the packet for the headers that move (VLAN tags, IPv6 extension headers). The capture document answers them
// by fetching the packet each time; CFrameFieldLengths answers them from one frame.
#include "decode/FrameLayout.h"

class CFieldLengths {
public:
    virtual ~CFieldLengths() = default;
    // HL of an IPv4 packet (tagged or not), or 0.
    virtual int GetIpHeaderLength(int number) const = 0;
    // HL - 20 of an IPv4 packet (negative for an IHL under 5), or 0.
    virtual int GetIpOptionsLength(int number) const = 0;
    // THL - 20 of a TCP header over IPv4 or IPv6, or 0.
    virtual int GetTcpOptionsLength(int number) const = 0;
    // The TCP or UDP payload: its length, with its first and last byte; 0 (and 0, 0) when there is none.
    virtual int GetDataByteRange(int number, int& first, int& last) const = 0;
    // The layout of the packet; that of an empty frame when there is no such packet.
    virtual CFrameLayout GetFrameLayout(int number) const = 0;
};
