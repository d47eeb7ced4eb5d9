#pragma once
// CProgramStream: the capture program's pcap stream as the FILE that pcap_fopen_offline reads, with a
// buffer of our own in front of it. The buffer tells how many whole records are ready, so that a batch asks
// the library for those only and never waits for a frame that has not come. While it waits it also takes
// in the program's error stream (bounded), and a stop wakes it.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class CProgramStream {
public:
    // Takes the read ends (non-blocking) of the program's standard output and error stream.
    CProgramStream(int outputFd, int errorFd);
    ~CProgramStream();
    CProgramStream(const CProgramStream&) = delete;
    CProgramStream& operator=(const CProgramStream&) = delete;

    // The stream for pcap_fopen_offline; the library closes it, the descriptors stay ours.
    FILE* OpenFile();
    // After the open: whether the stream's numbers are in the other byte order (pcap_is_swapped).
    void SetSwapped(bool swapped) { m_bSwapped = swapped; }

    // Waits until a whole record is buffered; how many are, at most `max`. 0 when stopped or at the end.
    int WaitForRecords(int max);
    // True once the stream has ended and holds no whole record (a cut last record is never read).
    bool AtEnd() const { return m_bEnded && CountRecords(1) == 0; }
    // Reads the stream and the error stream to their ends, dropping the data; runs `overdue` once when
    // `deadline` passes first.
    void ReadToEnd(std::chrono::steady_clock::time_point deadline, const std::function<void()>& overdue);
    // The error stream's first line that names the program ("pacterra-dump: ..."), without that name.
    std::string GetReason() const;

    // Any thread: from now on waits return as soon as they can.
    void Wake();

private:
    static ssize_t ReadCookie(void* cookie, char* buffer, size_t size);
    // Takes in what the program wrote, waiting when nothing is there (on the error stream too); true after
    // data or the end, false when `deadline` (null: none) passed or, if `stoppable`, a stop came.
    bool Pump(const std::chrono::steady_clock::time_point* deadline, bool stoppable);
    // Appends what the error stream holds now; closes it at its end.
    void TakeErrors();
    // Whole records from the start of the buffer, at most `max`.
    int CountRecords(int max) const;

    std::atomic<bool> m_bStopped{false};
    int m_nOutputFd;
    int m_nErrorFd;
    int m_nWakeFd;
    std::vector<char> m_buffer;
    std::size_t m_nBegin = 0; // unread data: [m_nBegin, m_nEnd)
    std::size_t m_nEnd = 0;
    bool m_bEnded = false;    // the program's output reached its end
    bool m_bSwapped = false;
    std::string m_errors;     // what came on the error stream, bounded
};
