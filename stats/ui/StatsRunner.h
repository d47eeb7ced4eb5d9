#pragma once
// CStatsRunner: what every Statistics window shares. Its bar: "Limit to display filter", a progress bar with
// Cancel (above kProgressFrom records), a state text, Copy and Refresh. One pass at a time, on a thread of its
// own (a CPassRunner), over the records there are when it starts, within the applied filter when the box is checked. And a
// refresh about once a second during a capture while the window shows.
#include "framework/PassRunner.h"
#include "framework/String.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class CDisplayFilter;
class IFrameSource;
class IStatsHost;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

class CStatsRunner : public QObject {
    Q_OBJECT
public:
    static constexpr int kProgressFrom = 100'000;

    // A window's pass: reads the first `count` frames of `source`, those `scope` matches (none: all), and keeps
    // what it computes for the window to take when finished() comes. Runs on the runner's thread; false when
    // `stop` ended it early. `done` follows the frames read.
    using Pass = std::function<bool(const IFrameSource& source, int count, std::shared_ptr<const CDisplayFilter> scope,
                                    const std::atomic<bool>& stop, std::atomic<int>& done)>;
    // Runs on the window's thread before the pass starts, with the records and the expression it will be
    // limited to (empty: none); returns the record the pass starts at, when it goes on from an earlier one.
    using Prepare = std::function<int(const IFrameSource& source, int count, const std::string& filterText)>;

    // Builds the bar's widgets as children of `window`.
    CStatsRunner(IStatsHost* host, QWidget* window);
    ~CStatsRunner() override;

    QHBoxLayout* GetBar() const { return m_bar; }
    // Starts `pass` (a running one is cancelled first), after `prepare` if given.
    void Start(Pass pass, const Prepare& prepare = {});
    // Stops a running pass and waits for its thread: before the records it reads go away.
    void Cancel();
    bool IsRunning() const { return m_passes->IsRunning(); }
    // The expression the last finished pass was limited to; empty: none.
    const std::string& GetFilterText() const { return m_filterText; }
    // Sets the window's title to `name` and the expression used, and the box's state to the applied filter.
    void UpdateTitle(const QString& name);
    void SetState(const QString& text);

    QCheckBox* GetLimitBox() const { return m_limit; }
    QProgressBar* GetProgressBar() const { return m_progress; }
    QPushButton* GetCancelButton() const { return m_cancel; }

signals:
    // The box changed or Refresh was pressed; or, `live`, a capture runs: the window starts a pass.
    void refreshRequested(bool live);
    void copyRequested();
    // A pass read all its frames: the window shows what it computed.
    void finished();

private:
    void OnEnded(bool complete);
    void ShowIdle(const QString& state);

    IStatsHost* m_host;
    QWidget* m_window;
    QHBoxLayout* m_bar = nullptr;
    QCheckBox* m_limit = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_state = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_refresh = nullptr;
    QTimer* m_poll = nullptr;
    QTimer* m_live = nullptr;

    CPassRunner* m_passes = nullptr;
    std::string m_filterText;
    std::string m_runningFilter;
};
