#pragma once
// A real TCP transfer over loopback for the capture tests of followed streams: a client sends its request and
// closes its side, the server reads it all, answers and closes. Small socket buffers keep the segments small,
// so no frame reaches the snapshot length.
#include "framework/Types.h"

#include <cstddef>
#include <vector>

// Bytes that differ from offset to offset and from seed to seed.
std::vector<BYTE> TransferPattern(std::size_t size, int seed);

struct CLoopbackTransfer {
    WORD port = 0; // the server's
    bool finished = false;
    std::vector<BYTE> serverGot;
    std::vector<BYTE> clientGot;
};

// Runs the transfer on 127.0.0.1, a port the system picks, waiting up to `timeoutMs` while the event loop runs.
CLoopbackTransfer RunLoopbackTransfer(const std::vector<BYTE>& request, const std::vector<BYTE>& reply,
                                      int timeoutMs);
