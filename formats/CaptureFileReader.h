#pragma once
// Reading pcap and pcapng files with libpcap's offline reader, frame by frame in file order, with full
// (nanosecond) time stamps. Only Ethernet is understood.
#include "formats/TimeStamp.h"
#include "framework/String.h"
#include "framework/Types.h"

#include <cstdint>
#include <cstdio>
#include <functional>

// One frame as read: `captured` bytes at `data` (valid only during the call), `length` on the wire.
struct CCaptureFrame {
    CTimeStamp time;
    std::uint32_t captured = 0;
    std::uint32_t length = 0;
    const BYTE* data = nullptr;
};

class CCaptureFileReader {
public:
    enum Outcome {
        Complete, // every frame read
        Cut,      // the frames before a fault were read: a torn record, a lying block, a non-Ethernet interface
        Refused,  // not a capture the library can open, or not Ethernet: no frame read
    };
    struct CResult {
        Outcome outcome = Complete;
        int frames = 0;
        CString reason; // why the file was cut or refused
    };

    // Reads the file open in `file` from its start; the reader takes it over and closes it. `onFrame` runs for
    // every frame in order and may throw, which ends the reading.
    static CResult Read(std::FILE* file, const std::function<void(const CCaptureFrame&)>& onFrame);
};
