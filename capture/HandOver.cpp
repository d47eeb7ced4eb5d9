/*
 * Passes one batch at a time between two threads through a state that goes from Idle to Posted to
 * Handling and back. Deliver blocks until the state is Idle again, which either Drain or a stop
 * brings about.
 */
#include "capture/HandOver.h"

void CHandOver::SignalStop()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStop.store(true, std::memory_order_release);
        // A batch in Handling is left alone: setting Idle here would let Deliver return while
        // Drain still reads it.
        if (m_state == State::Posted) {
            m_state = State::Idle;
            m_pBatch = nullptr;
        }
    }
    m_cv.notify_all();
}

void CHandOver::Deliver(const CPacketBatch& batch, const std::function<void()>& post)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_bStop.load(std::memory_order_relaxed))
            return;
        m_pBatch = &batch;
        m_state = State::Posted;
    }
    // Called without the lock, because a post that ran Drain directly would deadlock on m_mutex.
    post();
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return m_state == State::Idle; });
}

void CHandOver::MarkEnded()
{
    {
        std::lock_guard lock(m_mutex);
        m_bEnded.store(true, std::memory_order_release);
    }
    m_cv.notify_all();
}

void CHandOver::Drain(const std::atomic<CPacketReceiver*>& receiver)
{
    const CPacketBatch* batch;
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Posted)
            return; // already handled, or dropped by a stop
        m_state = State::Handling;
        batch = m_pBatch;
    }
    // The capture thread waits while Handling, so the batch stays valid throughout.
    ++m_nHandlerDepth;
    // With three frames and a stop during the first, the loop ends at i = 1; OnBatchHandled still
    // follows.
    for (int i = 0; i < batch->GetCount() && !IsStopSignalled(); ++i) {
        if (CPacketReceiver* target = receiver.load(std::memory_order_acquire))
            target->OnPacketArrived(batch->GetHeader(i), batch->GetData(i));
    }
    if (CPacketReceiver* target = receiver.load(std::memory_order_acquire))
        target->OnBatchHandled();
    --m_nHandlerDepth;
    {
        std::lock_guard lock(m_mutex);
        m_state = State::Idle;
        m_pBatch = nullptr;
    }
    m_cv.notify_all();
}

bool CHandOver::WaitForEnd(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    // False means the deadline passed before MarkEnded was called.
    return m_cv.wait_until(lock, deadline, [this] { return m_bEnded.load(std::memory_order_relaxed); });
}
