#include "capture/UiThreadQueue.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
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
    if (wake)
        QCoreApplication::postEvent(this, new QEvent(kRunTasks));
}

bool CUiThreadQueue::event(QEvent* event)
{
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
