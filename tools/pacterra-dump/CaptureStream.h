#pragma once
// The capture program's stream mode, for the analyser's window, which holds no capture rights itself:
//
//   pacterra-dump --stream DEVICE
//
// opens DEVICE as the analyser's engine does and writes every frame, unfiltered, as a pcap stream on standard
// output, flushed after every batch it reads. It ends on SIGTERM or SIGINT, when its reader goes away, or
// with a one-line reason on the error stream and exit status 1 (before any pcap header when the device does
// not open). Once the device is open, the kernel's counters (CaptureDevice::CountersLine) go on the error
// stream about once a second, and once more as its last words before any reason.
#include <iosfwd>
#include <string>

// Returns the exit status.
int RunCaptureStream(const std::string& device, std::ostream& err);
