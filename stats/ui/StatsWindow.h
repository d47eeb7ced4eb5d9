#pragma once
// CStatsWindow: one of the Statistics menu's windows (Capture Properties, Protocol Hierarchy, Conversations,
// Endpoints), non-modal beside the main window. Its tables come from one pass over the records, run on a
// thread of its own over the records there are when it starts; above kProgressFrom records a progress bar
// with Cancel shows meanwhile. "Limit to display filter" takes only the frames the applied filter matches;
// Copy puts the shown table on the clipboard as the command line's CSV; during a capture the window
// refreshes itself about once a second while it is visible.
#include "framework/String.h"
#include "stats/StatsReport.h"

#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>

class CStatsTableModel;
class IStatsHost;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class QTreeWidget;

class CStatsWindow : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Properties, Hierarchy, Conversations, Endpoints };
    static constexpr int kProgressFrom = 100'000;

    CStatsWindow(Kind kind, IStatsHost* host, QWidget* parent);
    ~CStatsWindow() override;

    Kind GetKind() const { return m_kind; }
    // Starts a new pass (a running one is cancelled first). `extend`: when the records the shown pass counted
    // are still the first ones (a running capture only appends) and the scope is the same, the new pass
    // starts from a copy of the shown one and reads only the records added since.
    void Refresh(bool extend = false);
    // Stops a running pass and waits for its thread: before the records it reads go away.
    void CancelPass();
    bool IsComputing() const { return m_worker.joinable(); }
    // The last finished pass, or none.
    std::shared_ptr<const CStatsPass> GetPass() const { return m_pass; }
    // Shows a finished pass (what a refresh ends with); `filterText` is the expression that limited it.
    void ShowPass(std::shared_ptr<const CStatsPass> pass, std::string filterText);
    // What Copy puts on the clipboard.
    std::string CopyText() const;
    // The conversation or endpoint tables by level, and the hierarchy tree; for tests.
    CStatsTableModel* GetModel(StatsLevel level) const;
    QTableView* GetTableView(StatsLevel level) const;
    QTabWidget* GetTabs() const { return m_tabs; }
    QTreeWidget* GetTree() const { return m_tree; }
    QCheckBox* GetLimitBox() const { return m_limit; }
    QProgressBar* GetProgressBar() const { return m_progress; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    // The display filter expression of "Apply as Filter" for a row of the model (Both, A to B, B to A), or
    // for an endpoint; empty where none can be written.
    CString RowFilter(StatsLevel level, int modelRow, int direction) const;

private:
    void BuildTables();
    void BuildTree();
    void OnPoll();
    void ShowPass();
    void ShowHierarchy();
    void ShowProperties();
    void UpdateTitle();
    void OnTableMenu(StatsLevel level, const QPoint& pos);
    void OnTreeMenu(const QPoint& pos);

    Kind m_kind;
    IStatsHost* m_host;
    QCheckBox* m_limit = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_refresh = nullptr;
    QLabel* m_state = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTreeWidget* m_tree = nullptr;
    CStatsTableModel* m_models[kStatsLevelCount] = {};
    QTableView* m_views[kStatsLevelCount] = {};
    QTimer* m_poll = nullptr;
    QTimer* m_live = nullptr;

    // The first and the last record a pass counted, to know them again in a later list.
    struct CRecordMark {
        std::vector<BYTE> bytes;
        CFrameTime time;
        int number = 0;
        int wireLength = 0;
        friend bool operator==(const CRecordMark&, const CRecordMark&) = default;
    };
    using CRecordMarks = std::vector<CRecordMark>;
    static CRecordMarks MarksOf(const IFrameSource& source, int count);

    std::shared_ptr<const CStatsPass> m_pass; // shown
    std::string m_filterText;                 // of the shown pass; empty: none
    CRecordMarks m_marks;                     // of the shown pass's records; empty: not known
    // The running pass: its thread, what it reads, and how it tells.
    std::thread m_worker;
    std::shared_ptr<CStatsPass> m_running;
    std::string m_runningFilter;
    CRecordMarks m_runningMarks;
    int m_runningCount = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_done{0};
    std::atomic<bool> m_finished{false};
};
