#pragma once
// CPassRunner: one pass at a time on a thread of its own. The pass reads what it was given when it started (a
// snapshot of the records), publishes how far it got, and is asked to stop through a flag it checks now and
// then. The word that it ended comes through the event loop of the runner's thread (the window's), as
// finished(); a pass stopped with Stop() or replaced by Start() never sends it. The document's background
// stream analysis and the Statistics windows both run their passes through it.
#include <QObject>

#include <atomic>
#include <functional>
#include <thread>

class CPassRunner : public QObject {
    Q_OBJECT
public:
    // The pass, run on the runner's thread: true when it read everything it was to read, false when `stop`
    // ended it early. `done` follows its progress, in whatever unit the caller counts.
    using Work = std::function<bool(const std::atomic<bool>& stop, std::atomic<int>& done)>;

    explicit CPassRunner(QObject* parent = nullptr) : QObject(parent) {}
    // Stops a running pass: its thread never outlives what it reads.
    ~CPassRunner() override { Stop(); }

    // Starts `work` with its progress at `done`; a pass still running is stopped first.
    void Start(Work work, int done = 0);
    // Asks the running pass to stop and waits for its thread; finished() does not come for it.
    void Stop();
    // Asks the running pass to stop without waiting: finished(false) comes once it has.
    void RequestStop() { m_stop = true; }
    // Waits for the running pass to end; true when it completed. finished() still comes for it.
    bool Wait();

    // From Start() until finished() has come for it or Stop().
    bool IsRunning() const { return m_pending; }
    int GetDone() const { return m_done.load(std::memory_order_relaxed); }

signals:
    // On the runner's thread, once per pass that was not stopped: whether it ran to its end.
    void finished(bool complete);

private:
    void Deliver(unsigned generation);

    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_done{0};
    bool m_complete = false; // written by the pass's thread, read after joining it
    bool m_pending = false;
    unsigned m_generation = 0; // the word of an earlier pass is dropped
};
