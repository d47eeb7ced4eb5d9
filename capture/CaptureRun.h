#pragma once
// CCaptureRun: everything one capture run owns: its adapter name, stop event and hand-over, pcap handle,
// thread and outcome. A thread that outlives Stop only ever touches its own run, never a later one.
#include "capture/HandOver.h"
#include "framework/String.h"

#include <pcap/pcap.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class CCaptureRun {
public:
    CCaptureRun(CString adapterName, std::function<void(const CString&)> openHook, CString kernelFilter = {})
        : m_strAdapterName(std::move(adapterName)), m_openHook(std::move(openHook)),
          m_strKernelFilter(std::move(kernelFilter)) {}
    CCaptureRun(const CCaptureRun&) = delete;
    CCaptureRun& operator=(const CCaptureRun&) = delete;

    // Signals the stop event and wakes a read that waits for frames.
    void RequestStop();

    // Capture thread: publishes the open handle (or null before closing it), so that RequestStop can
    // break its read and never touches a closed handle.
    void SetHandle(pcap_t* handle);

    void SetFailure(const CString& reason);
    CString GetFailure() const;
    void SetStats(DWORD received, DWORD dropped);
    bool GetStats(DWORD& received, DWORD& dropped) const;

    const CString m_strAdapterName;
    const std::function<void(const CString&)> m_openHook; // tests: runs on the thread before the open
    const CString m_strKernelFilter;                      // a libpcap filter expression; empty: none
    CHandOver m_handOver;
    std::atomic<bool> m_bCapturing{true};  // what IsCapturing reports while this is the current run
    std::atomic<DWORD> m_nFramesRead{0};
    std::thread m_thread;                  // user-interface thread only

private:
    mutable std::mutex m_mutex;
    pcap_t* m_pHandle = nullptr; // guarded by m_mutex
    CString m_strFailure;        // guarded
    bool m_bHaveStats = false;   // guarded
    DWORD m_nReceived = 0;       // guarded
    DWORD m_nDropped = 0;        // guarded
};
