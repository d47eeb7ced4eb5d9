#pragma once
// CIoGraphWindow: the Statistics menu's I/O graph, non-modal beside the main window. Up to five lines, each
// the frames of its own display filter (the first: all frames in scope) per interval, with a colour and an
// on/off box; Y as frames or bytes per interval or bits per second, linear or logarithmic. The counts come
// from one pass over the records on the shared runner's thread, with its progress, Cancel, "Limit to display
// filter", Copy (CSV) and Refresh. A drag zooms, "Reset Zoom" shows all, a click on a point selects the
// first frame of its interval in the packet list; the plot saves as PNG and the lines as CSV.
#include "stats/IoGraph.h"
#include "stats/ui/StatsRunner.h"

#include <QColor>
#include <QWidget>

#include <memory>

class CIoGraphChart;
class IStatsHost;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

class CIoGraphWindow : public QWidget {
    Q_OBJECT
public:
    // The intervals offered, in microseconds. Until the user picks one, each pass takes the shortest that
    // divides the capture into at most kAutoIntervals (1 s shows before the first pass).
    static constexpr std::int64_t kIntervals[] = {1'000, 10'000, 100'000, 1'000'000, 10'000'000, 60'000'000};
    static constexpr int kDefaultInterval = 3;
    static constexpr std::int64_t kAutoIntervals = 100;
    // The index in kIntervals of the interval that suits a capture spanning `spanUs`.
    static int IntervalFor(std::int64_t spanUs);

    CIoGraphWindow(IStatsHost* host, QWidget* parent);
    ~CIoGraphWindow() override;

    // Starts a new pass with the lines and interval as set (a running one is cancelled first).
    void Refresh();
    void CancelPass() { m_runner->Cancel(); }
    bool IsComputing() const { return m_runner->IsRunning(); }
    std::shared_ptr<const CIoGraphPass> GetPass() const { return m_pass; }
    // What Copy puts on the clipboard and Save as CSV writes: a column per line that is on.
    std::string CopyText() const;
    // Write the plot as it shows, or the CSV, through a temporary file: a failed save leaves the old file.
    bool SavePng(const QString& path, QString* error = nullptr) const;
    bool SaveCsv(const QString& path, QString* error = nullptr) const;

    // The controls, for tests.
    CIoGraphChart* GetChart() const { return m_chart; }
    QComboBox* GetIntervalBox() const { return m_interval; }
    QComboBox* GetUnitBox() const { return m_unit; }
    QCheckBox* GetLogBox() const { return m_log; }
    QCheckBox* GetLineBox(int line) const { return m_lines[static_cast<std::size_t>(line)].on; }
    QLineEdit* GetLineEdit(int line) const { return m_lines[static_cast<std::size_t>(line)].expression; }
    QCheckBox* GetLimitBox() const { return m_runner->GetLimitBox(); }
    QProgressBar* GetProgressBar() const { return m_runner->GetProgressBar(); }
    QPushButton* GetCancelButton() const { return m_runner->GetCancelButton(); }
    // The name of a line in the legend and the CSV: its expression, or "all frames".
    QString LineName(int line) const;

private:
    struct CLine {
        QCheckBox* on = nullptr;
        QToolButton* color = nullptr;
        QLineEdit* expression = nullptr;
        QColor value;
    };
    void ShowPass();
    void ShowColor(int line);
    void OnSave(bool png);

    IStatsHost* m_host;
    CStatsRunner* m_runner = nullptr;
    CIoGraphChart* m_chart = nullptr;
    QComboBox* m_interval = nullptr;
    QComboBox* m_unit = nullptr;
    QCheckBox* m_log = nullptr;
    std::array<CLine, kIoGraphLines> m_lines;

    std::shared_ptr<const CIoGraphPass> m_pass;    // shown
    std::shared_ptr<const CIoGraphPass> m_running; // the runner's pass, set on its thread before it finishes
    std::array<QString, kIoGraphLines> m_names;    // of the shown pass's lines
    std::array<QString, kIoGraphLines> m_pendingNames; // of the running pass's
    QString m_invalid;                             // lines whose expressions did not compile
    bool m_intervalChosen = false;                 // by the user: the window no longer picks it
};
