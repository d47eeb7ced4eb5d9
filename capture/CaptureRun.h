#pragma once
// CCaptureRun: everything one capture run owns: its adapter name, stop event and hand-over, the source of
// its pcap handle, thread and outcome. A thread that outlives Stop only ever touches its own run, never a
// later one.
#include "capture/CaptureSource.h"
#include "capture/HandOver.h"
#include "framework/String.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CCaptureRun {
public:
    CCaptureRun(CString adapterName, std::unique_ptr<CCaptureSource> source,
                std::function<void(const CString&)> openHook)
        : m_strAdapterName(std::move(adapterName)), m_pSource(std::move(source)), m_openHook(std::move(openHook))
    {
    }
    CCaptureRun(const CCaptureRun&) = delete;
    CCaptureRun& operator=(const CCaptureRun&) = delete;

    // Signals the stop event and wakes a read that waits for frames.
    void RequestStop();

    void SetFailure(const CString& reason);
    CString GetFailure() const;

    const CString m_strAdapterName;
    const std::unique_ptr<CCaptureSource> m_pSource;
    const std::function<void(const CString&)> m_openHook; // tests: runs on the thread before the open
    CHandOver m_handOver;
    std::atomic<bool> m_bCapturing{true};  // what IsCapturing reports while this is the current run
    std::atomic<DWORD> m_nFramesRead{0};
    std::thread m_thread;                  // user-interface thread only

private:
    mutable std::mutex m_mutex;
    CString m_strFailure; // guarded by m_mutex
};
