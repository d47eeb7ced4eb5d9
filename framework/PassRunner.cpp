/*
 * Runs a pass on a worker thread and queues its result back to the runner's thread, where Deliver
 * joins the worker and emits finished().
 */
#include "framework/PassRunner.h"

void CPassRunner::Start(Work work, int done)
{
    Stop();
    m_stop = false;
    m_done = done;
    m_complete = false;
    m_pending = true;
    const unsigned generation = ++m_generation;
    m_worker = std::thread([this, work = std::move(work), generation] {
        m_complete = work(m_stop, m_done);
        QMetaObject::invokeMethod(this, [this, generation] { Deliver(generation); }, Qt::QueuedConnection);
    });
}

void CPassRunner::Stop()
{
    ++m_generation;
    m_pending = false;
    if (!m_worker.joinable())
        return;
    m_stop = true;
    m_worker.join();
}

bool CPassRunner::Wait()
{
    if (m_worker.joinable())
        m_worker.join();
    return m_complete;
}

void CPassRunner::Deliver(unsigned generation)
{
    // A first Start() makes the generation 2 and a Stop() makes it 3, so a call already queued
    // with 2 is dropped.
    if (generation != m_generation || !m_pending)
        return;
    if (m_worker.joinable())
        m_worker.join();
    m_pending = false;
    emit finished(m_complete);
}
