#include "capture/UiThreadQueue.h"

#include <QCoreApplication>
#include <QEvent>

// Qt's event queue synchronises with locks ThreadSanitizer cannot see; tell it about the hand-over of the
// event itself (our tasks travel under our own lock).
#if defined(__SANITIZE_THREAD__)
#define PACTERRA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PACTERRA_TSAN 1
#endif
#endif
#ifdef PACTERRA_TSAN
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace {
void TsanRelease([[maybe_unused]] void* address)
{
#ifdef PACTERRA_TSAN
    __tsan_release(address);
#endif
}

void TsanAcquire([[maybe_unused]] void* address)
{
#ifdef PACTERRA_TSAN
    __tsan_acquire(address);
#endif
}

const QEvent::Type kRunTasks = static_cast<QEvent::Type>(QEvent::User + 120);
}

void CUiThreadQueue::Post(std::function<void()> task)
{
    bool wake;
    {
        std::lock_guard lock(m_mutex);
        wake = m_tasks.empty();
        m_tasks.push_back(std::move(task));
    }
    // One wake-up event covers every task queued before it runs.
    if (wake) {
        auto* event = new QEvent(kRunTasks);
        TsanRelease(this);
        QCoreApplication::postEvent(this, event);
    }
}

bool CUiThreadQueue::event(QEvent* event)
{
    TsanAcquire(this);
    if (event->type() != kRunTasks)
        return QObject::event(event);
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(m_mutex);
        tasks.swap(m_tasks);
    }
    for (auto& task : tasks)
        task();
    return true;
}
