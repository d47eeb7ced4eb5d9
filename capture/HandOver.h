#pragma once
// CHandOver: the synchronous hand-over between one run's capture thread and the user-interface thread,
// together with the run's stop event.
//
// The capture thread hands a batch over and waits until the user-interface thread has run the receiver for
// each frame, so the receiver sees what one synchronous message per frame would give it. Stop completes a
// hand-over that is still pending by itself: the frames nobody has handled yet are dropped, like frames
// still in the kernel, and the capture thread goes on at once without needing the event loop. A stop
// signalled while the receiver runs ends the batch after the frame in hand.
#include "capture/PacketBatch.h"
#include "capture/PacketReceiver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class CHandOver {
public:
    CHandOver() = default;
    CHandOver(const CHandOver&) = delete;
    CHandOver& operator=(const CHandOver&) = delete;

    // Any thread: signals the stop event (it stays signalled) and drops a batch not yet taken up.
    void SignalStop();
    bool IsStopSignalled() const { return m_bStop.load(std::memory_order_acquire); }

    // Capture thread: hands `batch` over, calls `post` so that the user-interface thread runs Drain, and
    // waits until the batch is handled or dropped. Hands nothing over once the stop event is signalled.
    void Deliver(const CPacketBatch& batch, const std::function<void()>& post);
    // Capture thread, last action of the run.
    void MarkEnded();

    // User-interface thread: runs the receiver (read again before every frame; null drops the frame) for
    // each frame of the pending batch, in order, until the stop event is signalled.
    void Drain(const std::atomic<CPacketReceiver*>& receiver);
    // User-interface thread: waits until the capture thread has ended, at most until `deadline`.
    bool WaitForEnd(std::chrono::steady_clock::time_point deadline);
    bool HasEnded() const { return m_bEnded.load(std::memory_order_acquire); }
    // User-interface thread: true while the receiver runs for a frame of this run.
    bool IsInHandler() const { return m_nHandlerDepth > 0; }

private:
    enum class State { Idle, Posted, Handling };

    std::mutex m_mutex;
    std::condition_variable m_cv;
    State m_state = State::Idle;              // guarded by m_mutex
    const CPacketBatch* m_pBatch = nullptr;   // the batch in hand while Posted or Handling; guarded
    std::atomic<bool> m_bStop{false};         // the stop event; written under m_mutex
    std::atomic<bool> m_bEnded{false};        // written under m_mutex
    int m_nHandlerDepth = 0;                  // user-interface thread only
};
