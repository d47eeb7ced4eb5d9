#pragma once
// The receiving end of a capture: the packet list view implements it. Every call comes on the
// user-interface thread.
#include "framework/String.h"
#include "framework/Types.h"

#include <pcap/pcap.h>

// The message number under which a frame arrives (WM_USER + 120).
inline constexpr UINT WM_PACKET_ARRIVED = 0x0400 + 120;

class CPacketReceiver {
public:
    virtual ~CPacketReceiver() = default;

    // WM_PACKET_ARRIVED: one captured frame, in capture order. `header` gives the time stamp, `caplen` and
    // `len`; `data` holds `caplen` bytes from the Ethernet destination address. Both stay valid only until
    // the call returns: keep a copy of what is needed. The capture thread waits until this returns.
    virtual void OnPacketArrived(const pcap_pkthdr* header, const BYTE* data) = 0;

    // The frames of one hand-over have all been through OnPacketArrived (or were dropped by a stop): a
    // receiver that streams them out writes them now.
    virtual void OnBatchHandled() {}

    // A run ended by itself (the adapter could not be opened, is not Ethernet, or a read failed);
    // `reason` is the library's text; empty when a stream came to its end. Posted, so it comes after the
    // frames already handed over.
    virtual void OnCaptureEnded(const CString& reason) { (void)reason; }
};
