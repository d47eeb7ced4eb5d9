#pragma once
// CCaptureEngine: the adapters the capture library offers, and capture runs on one of them.
//
// One thread per run reads frames and hands them, in batches, synchronously to the receiver on the
// user-interface thread (the thread that created the engine; it must run a Qt event loop). Every public
// operation is for the user-interface thread. The engine stops a running capture before it goes away.
#include "capture/AdapterInfo.h"
#include "capture/CaptureDevice.h"
#include "capture/PacketReceiver.h"
#include "capture/RemoteCapture.h"
#include "framework/ObList.h"
#include "framework/String.h"
#include "framework/StringArray.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CCaptureRun;
class CDeviceListSource;
class CUiThreadQueue;

class CCaptureEngine {
public:
    // The capture library's open parameters.
    static constexpr int kSnapshotLength = CaptureDevice::kSnapshotLength;
    static constexpr int kReadTimeoutMs = CaptureDevice::kReadTimeoutMs;
    static constexpr int kBufferSize = CaptureDevice::kBufferSize;
    static constexpr int kStopWaitMs = 3000;

    CCaptureEngine();
    virtual ~CCaptureEngine();
    CCaptureEngine(const CCaptureEngine&) = delete;
    CCaptureEngine& operator=(const CCaptureEngine&) = delete;

    // Adapter list.
    // Rebuilds the list from the library; false, after telling the user why, when it offers no adapter.
    bool EnumerateAdapters();
    void FreeAdapters();
    // Appends every adapter's description, in list order.
    void GetAdapterDescriptions(CStringArray& target) const;
    // The device name of the adapter with exactly this description (the last one if several), or "".
    CString GetAdapterName(CString description) const;

    // Capture.
    // How later runs get their frames: with no places (the default) the engine opens the device itself,
    // which needs the capture rights in this process; else it runs the capture program, the first of these
    // files that exists, and reads its stream (CCaptureProgram::Places() is where the window looks). Stop
    // ends the program too: SIGTERM, then SIGKILL once the stop wait is over.
    void SetCaptureProgram(std::vector<CString> places) { m_programPlaces = std::move(places); }
    const std::vector<CString>& GetCaptureProgram() const { return m_programPlaces; }
    // For later runs on ssh://[USER@]HOST[:PORT]/INTERFACE: the identity file, remote command, ssh options
    // and ssh program, and the remote filter (empty: the kernel filter); host, port, user and interface come
    // from the name. The run reads ssh's stream as it reads the capture program's.
    void SetRemoteSettings(CRemoteTarget settings) { m_remoteSettings = std::move(settings); }
    // Where frames go; null means frames are read and dropped.
    void SetNotifyWindow(CPacketReceiver* receiver);
    // Begins a run on the named device, or on a pcap or pcapng stream: "-" (standard input) or the path of a
    // FIFO or file (CPipeSource), whose end ends the run with an empty reason. True when its thread was
    // created. Whether the device opens (or the capture program runs) is known only later: a run that ends by
    // itself leaves the engine idle and posts OnCaptureEnded. Never waits for the thread of an earlier run
    // that is still going.
    bool Start(CString adapterName);
    // A kernel capture filter (libpcap's expression language) for later runs, applied to the handle before
    // any frame is read; empty: none. A run whose filter does not compile on its device ends by itself.
    void SetKernelFilter(const CString& expression) { m_strKernelFilter = expression; }
    // libpcap's message for an expression that does not compile for Ethernet; empty when it compiles.
    static CString CheckKernelFilter(const CString& expression);
    // Ends the current run: waits at most kStopWaitMs for its thread, or not at all from inside the
    // receiver. At most the frame in hand is delivered after it. Always true.
    bool Stop();
    bool IsCapturing() const;
    // The reason the current (or last) run ended by itself; empty if it did not.
    CString GetLastError() const;

    // Frames the current (or last) run has read, delivered or not.
    DWORD GetFramesRead() const;
    // The library's counters of the current (or last) run: while it runs, as of its last few hundred
    // milliseconds of frames (through the capture program: as it last gave them, about once a second); once
    // its thread ended, as they were at the end. False until there are any.
    bool GetCaptureStats(DWORD& received, DWORD& dropped) const;
    // True while the thread of the current (or last) run has not finished, even after Stop gave up waiting.
    bool IsThreadRunning() const;

    // Seams for tests: a fake adapter list (null: the library's), and a hook that runs on the capture
    // thread just before the open of every later run.
    void SetDeviceListSource(CDeviceListSource* source);
    CDeviceListSource* GetDeviceListSource() const { return m_pDeviceSource; }
    void SetOpenHook(std::function<void(const CString&)> hook) { m_openHook = std::move(hook); }

private:
    static void CaptureThreadProc(CCaptureEngine* engine, std::shared_ptr<CCaptureRun> run);
    void CaptureLoop(const std::shared_ptr<CCaptureRun>& run);
    void EndRun(const std::shared_ptr<CCaptureRun>& run, const CString& reason);
    void OnRunEnded(const std::shared_ptr<CCaptureRun>& run);
    // Joins the threads of earlier runs that have ended; `all` waits for every thread, the current run's too.
    void JoinEndedRuns(bool all);

    std::shared_ptr<CCaptureRun> m_pRun;                    // current or last run
    std::vector<std::shared_ptr<CCaptureRun>> m_earlierRuns; // runs whose thread is not joined yet
    std::atomic<CPacketReceiver*> m_pReceiver{nullptr};
    std::function<void(const CString&)> m_openHook;
    CString m_strKernelFilter;
    std::vector<CString> m_programPlaces;
    CRemoteTarget m_remoteSettings;
    std::unique_ptr<CUiThreadQueue> m_pUiQueue;
    CDeviceListSource* m_pDeviceSource;
    CObList m_adapters{10}; // owned CAdapterInfo records, in the library's order
};
