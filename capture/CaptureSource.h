#pragma once
// Where a capture run's pcap handle comes from: the device opened here (CDeviceSource, for a process that holds
// the capture rights itself), or the pcap stream of the capture program that holds them (CProgramSource, how
// the window and pacterra-dump --capture capture), or a stream from elsewhere read the same way: a pipe or
// FIFO (CPipeSource) or ssh (CSshSource, capture/RemoteCapture.h).
// The engine reads them all through the same batch loop; they differ in how the handle is obtained, how many
// frames are ready, how a stop wakes the read, and what closing involves.
#include "framework/String.h"
#include "framework/Types.h"

#include <pcap/pcap.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CCaptureProgram;
class CProgramStream;

class CCaptureSource {
public:
    virtual ~CCaptureSource() = default;

    // Capture thread: the handle to read, or null with the reason; an empty reason when it was stopped first.
    virtual pcap_t* Open(CString& reason) = 0;
    // Capture thread: how many frames the next read may ask for, at most `room`. May wait until at least one
    // is ready; 0 when a stop woke it or the stream ended.
    virtual int Ready(int room) = 0;
    // Capture thread, after a read gave no frame: true when no frame can ever come again.
    virtual bool AtEnd() const = 0;
    // Capture thread: closes the handle. `reason` holds the read's error (if any) of a run that ended by
    // itself and may be replaced by a better one.
    virtual void Close(CString& reason) = 0;

    // Any thread: wakes a read that waits, for a stop. Once stopped, Open opens nothing.
    virtual void Stop() = 0;
    // User-interface thread: the stop wait is over and the run has not ended: end it by force.
    virtual void Abandon() {}

    // Capture thread, now and then while frames come: brings the counters up to date.
    virtual void UpdateStats() = 0;
    // Any thread: the library's latest counters (final once Close took them); false while it has none.
    bool GetStats(DWORD& received, DWORD& dropped) const;

protected:
    void SetStats(DWORD received, DWORD dropped);

    mutable std::mutex m_mutex;
    bool m_bStopped = false; // guarded by m_mutex
    pcap_t* m_pHandle = nullptr; // guarded; published while the loop reads

private:
    bool m_bHaveStats = false; // guarded
    DWORD m_nReceived = 0;     // guarded
    DWORD m_nDropped = 0;      // guarded
};

// The device itself; needs the capture rights in this process.
class CDeviceSource : public CCaptureSource {
public:
    // `kernelFilter`: a libpcap expression set on the handle before any frame is read; empty: none.
    CDeviceSource(CString device, CString kernelFilter)
        : m_strDevice(std::move(device)), m_strKernelFilter(std::move(kernelFilter))
    {
    }

    pcap_t* Open(CString& reason) override;
    int Ready(int room) override { return room; }
    bool AtEnd() const override { return false; }
    void Close(CString& reason) override;
    void Stop() override;
    void UpdateStats() override;

private:
    const CString m_strDevice;
    const CString m_strKernelFilter;
};

// The capture program's stream: the program runs for the run and is ended with it. The ways to get a stream
// from elsewhere (a pipe, ssh) differ only in what gives the stream and what its end means.
class CProgramSource : public CCaptureSource {
public:
    // `places`: where to look for the program, in order. The program sets `kernelFilter` on the device.
    CProgramSource(CString device, CString kernelFilter, std::vector<CString> places, int stopWaitMs);
    ~CProgramSource() override;

    pcap_t* Open(CString& reason) override;
    int Ready(int room) override;
    bool AtEnd() const override;
    void Close(CString& reason) override;
    void Stop() override;
    void Abandon() override;
    void UpdateStats() override;

protected:
    // Starts what gives the stream: the read ends of its output and error stream (-1: none). False with the
    // reason. Called under m_mutex: it must not wait.
    virtual bool StartStream(CString& reason, int& outputFd, int& errorFd);
    // Before the open: how the stream's error lines are taken.
    virtual void SetUpStream(CProgramStream& stream);
    // After the open: false with the reason when the stream's frames cannot be taken.
    virtual bool CheckOpened(pcap_t* handle, CString& reason);
    // The reason a run that ended by itself gives: `readError` is the read's error, if any.
    virtual CString EndReason(int waitStatus, const CString& readError) const;
    // Starts `program` with `args` for the stream; the run then ends it as it ends the capture program.
    bool StartProgram(const CString& program, const std::vector<std::string>& args, CString& reason, int& outputFd,
                      int& errorFd);

    const CString m_strDevice;
    const CString m_strKernelFilter;
    const int m_nStopWaitMs;
    std::unique_ptr<CProgramStream> m_pStream;        // set under m_mutex by the open

private:
    // The program's arguments: the engine's open parameters.
    std::vector<std::string> Arguments() const;

    const std::vector<CString> m_places;
    std::chrono::steady_clock::time_point m_stopTime; // guarded by m_mutex
    std::unique_ptr<CCaptureProgram> m_pProgram;      // set under m_mutex by the open; none for a pipe
};

// A pcap or pcapng stream from another program: standard input ("-"), a FIFO or a file. Its end ends the run
// without a reason. The kernel filter is applied here, to the stream's own link type.
class CPipeSource : public CProgramSource {
public:
    CPipeSource(CString path, CString kernelFilter) : CProgramSource(std::move(path), std::move(kernelFilter), {}, 0) {}

    // Whether an adapter name names a stream rather than a device: "-" or a path.
    static bool IsPipeName(const CString& name);

protected:
    bool StartStream(CString& reason, int& outputFd, int& errorFd) override;
    void SetUpStream(CProgramStream& stream) override;
    bool CheckOpened(pcap_t* handle, CString& reason) override;
    CString EndReason(int waitStatus, const CString& readError) const override;

private:
    bool m_bFifo = false;
};
