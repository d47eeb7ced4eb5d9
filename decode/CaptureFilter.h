#pragma once
// CCaptureFilter: the ten capture-time filter switches and the two tests that judge an arriving frame by them.
// The frame reads fixed offsets only (EtherType 12-13, protocol 23, ports 34-37 whatever the IPv4 header
// length). A frame too short for those bytes is judged as if they were absent.
#include "framework/Types.h"

#include <span>

class CCaptureFilter {
public:
    // Protocol switches: on discards that kind of frame.
    bool m_bFilterArp = false;
    bool m_bFilterIcmp = false;
    bool m_bFilterTcp = false;
    bool m_bFilterUdp = false;
    // Every EtherType other than IPv4 and ARP; on by default.
    bool m_bFilterOthers = true;
    // Port switches: when any is on, only TCP/UDP frames on a selected port are kept.
    bool m_bPortHttp = false;
    bool m_bPortSmtp = false;
    bool m_bPortPop3 = false;
    bool m_bPortFtp = false;
    bool m_bPortTelnet = false;

    bool IsPortFilterOn() const;
    // True: discard the frame.
    bool IsProtocolFiltered(const BYTE* bytes, int length) const;
    bool IsPortFiltered(const BYTE* bytes, int length) const;
};

// The ten switches as one table, in the order of the window's popups (the five protocol switches, then the
// five ports): the window's commands and check marks, pacterra-dump's options and the fuzzer read it.
struct CCaptureSwitch {
    bool CCaptureFilter::*member;
    bool isPort;
    // pacterra-dump's option, and the value it gives the switch.
    const char* option;
    bool optionValue;
};

std::span<const CCaptureSwitch> GetCaptureSwitches();
