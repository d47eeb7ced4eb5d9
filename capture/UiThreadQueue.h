#pragma once
// CUiThreadQueue: runs tasks posted from any thread on the thread that created it (the user-interface
// thread), from its event loop. Posting never waits. Tasks still queued when it is destroyed are dropped.
#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

class CUiThreadQueue : public QObject {
public:
    CUiThreadQueue() = default;

    void Post(std::function<void()> task);

protected:
    bool event(QEvent* event) override;

private:
    // The tasks travel under our own lock rather than inside the event, so every thread sees them whole.
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks; // guarded by m_mutex
};
