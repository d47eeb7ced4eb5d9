#pragma once
// CProgramStream: a pcap or pcapng stream (the capture program's, ssh's, or a pipe's) as the FILE that
// pcap_fopen_offline reads, with a buffer of our own in front of it. The buffer tells how many whole records are ready; a batch asks the
// library for those, and the FILE gives it their bytes and no more, so that a read never waits for a frame
// that has not come (even when a filter makes the library look past the records it was asked for). While it
// waits it also takes in the program's error stream (bounded), and a stop wakes it.
#include "framework/Types.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class CProgramStream {
public:
    // Takes the read ends (non-blocking) of the program's standard output and error stream (-1: none).
    CProgramStream(int outputFd, int errorFd);
    ~CProgramStream();
    CProgramStream(const CProgramStream&) = delete;
    CProgramStream& operator=(const CProgramStream&) = delete;

    // The stream for pcap_fopen_offline; the library closes it, the descriptors stay ours. It is read from
    // one thread only.
    FILE* OpenFile();
    // After the open: whether the stream's numbers are in the other byte order (pcap_is_swapped).
    void SetSwapped(bool swapped) { m_bSwapped = swapped; }

    // Waits until a whole record is buffered; how many are, at most `max`. 0 when stopped or at the end.
    // The FILE then gives those records and reaches its end after them: the next read of the library
    // takes them all and returns.
    int WaitForRecords(int max);
    // True once the stream has ended and holds no whole record (a cut last record is never read).
    bool AtEnd() const;
    // True once the output has reached its end, whether or not records are left in the buffer.
    bool HasOutputEnded() const { return m_bEnded; }
    // Reads the stream and the error stream to their ends, dropping the data; runs `overdue` once when
    // `deadline` passes first.
    void ReadToEnd(std::chrono::steady_clock::time_point deadline, const std::function<void()>& overdue);
    // The error stream's first line that names the program ("pacterra-capture: ..."), without that name.
    std::string GetReason() const { return m_reason; }
    // Called with the kernel's counters each time the program gives them on its error stream.
    void SetCountersHandler(std::function<void(DWORD received, DWORD dropped)> handler)
    {
        m_onCounters = std::move(handler);
    }
    // Takes in what the error stream holds now, line by line, without waiting; closes it at its end.
    void TakeErrors();

    // Every line of the error stream goes here instead of being read as the capture program's.
    void SetLineHandler(std::function<void(const std::string& line)> handler) { m_onLine = std::move(handler); }
    // The output is a FIFO opened before its writer: its end counts only once a writer has come and gone.
    void SetAwaitWriter() { m_bAwaitWriter = true; }

    // Any thread: from now on waits return as soon as they can.
    void Wake();

private:
    static ssize_t ReadCookie(void* cookie, char* buffer, size_t size);
    // Takes in what the program wrote, waiting when nothing is there (on the error stream too); true after
    // data or the end, false when `deadline` (null: none) passed or, if `stoppable`, a stop came.
    bool Pump(const std::chrono::steady_clock::time_point* deadline, bool stoppable);
    void TakeErrorLine(std::string line);
    // Whole records (pcapng: blocks) from `from` on, at most `max`; `end` is set to where the last of them
    // ends and `swapped` to the byte order there.
    int CountRecords(std::size_t from, int max, std::size_t& end, bool& swapped) const;
    // Finds how long the file header is (pcapng: up to the first interface's block); false while the
    // buffer does not tell yet.
    bool FindHeaderLength();

    std::atomic<bool> m_bStopped{false};
    int m_nOutputFd;
    int m_nErrorFd;
    int m_nWakeFd;
    FILE* m_pFile = nullptr;
    std::vector<char> m_buffer;
    std::size_t m_nBegin = 0;   // unread data: [m_nBegin, m_nEnd)
    std::size_t m_nAllowed = 0; // the FILE gives [m_nBegin, m_nAllowed): the records of the current batch
    std::size_t m_nEnd = 0;
    std::size_t m_nHeaderLeft = 0; // bytes of the file header not yet given, once known
    bool m_bHeaderKnown = false;
    bool m_bPcapng = false;
    bool m_bEnded = false;    // the program's output reached its end
    bool m_bAwaitWriter = false;
    bool m_bSwapped = false;
    std::string m_errorLine;  // the error stream's unfinished line, bounded
    std::string m_reason;
    std::function<void(DWORD, DWORD)> m_onCounters;
    std::function<void(const std::string&)> m_onLine;
};
