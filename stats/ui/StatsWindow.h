#pragma once
// CStatsWindow: one of the Statistics menu's windows (Capture Properties, Protocol Hierarchy, Conversations,
// Endpoints), non-modal beside the main window. Its tables come from one pass over the records, run on a
// thread of its own over the records there are when it starts; above kProgressFrom records a progress bar
// with Cancel shows meanwhile. "Limit to display filter" takes only the frames the applied filter matches;
// Copy puts the shown table on the clipboard as CSV (the tables: their visible columns in their current
// order, under the command line's column words); during a capture the window
// refreshes itself about once a second while it is visible.
#include "framework/String.h"
#include "stats/StatsReport.h"
#include "stats/ui/StatsRunner.h"

#include <QWidget>

#include <memory>

class CStatsTableModel;
class IStatsHost;
class QCheckBox;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTreeWidget;

class CStatsWindow : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Properties, Hierarchy, Conversations, Endpoints };
    static constexpr int kProgressFrom = CStatsRunner::kProgressFrom;

    CStatsWindow(Kind kind, IStatsHost* host, QWidget* parent);
    ~CStatsWindow() override;

    Kind GetKind() const { return m_kind; }
    // Starts a new pass (a running one is cancelled first). `extend`: when the records the shown pass counted
    // are still the first ones (a running capture only appends) and the scope is the same, the new pass
    // starts from a copy of the shown one and reads only the records added since.
    void Refresh(bool extend = false);
    // Stops a running pass and waits for its thread: before the records it reads go away.
    void CancelPass() { m_runner->Cancel(); }
    bool IsComputing() const { return m_runner->IsRunning(); }
    // The last finished pass, or none.
    std::shared_ptr<const CStatsPass> GetPass() const { return m_pass; }
    // Shows a finished pass (what a refresh ends with), computed within the scope of the last refresh.
    void ShowPass(std::shared_ptr<const CStatsPass> pass);
    // What Copy puts on the clipboard.
    std::string CopyText() const;
    // The conversation or endpoint tables by level, and the hierarchy tree; for tests.
    CStatsTableModel* GetModel(StatsLevel level) const;
    QTableView* GetTableView(StatsLevel level) const;
    QTabWidget* GetTabs() const { return m_tabs; }
    QTreeWidget* GetTree() const { return m_tree; }
    QCheckBox* GetLimitBox() const { return m_runner->GetLimitBox(); }
    QProgressBar* GetProgressBar() const { return m_runner->GetProgressBar(); }
    QPushButton* GetCancelButton() const { return m_runner->GetCancelButton(); }
    // The display filter expression of "Apply as Filter" for a row of the model (Both, A to B, B to A), or
    // for an endpoint; empty where none can be written.
    CString RowFilter(StatsLevel level, int modelRow, int direction) const;

private:
    void BuildTables();
    void BuildTree();
    void ShowPass();
    void ShowHierarchy();
    void ShowProperties();
    void OnTableMenu(StatsLevel level, const QPoint& pos);
    void OnTreeMenu(const QPoint& pos);
    // A table as shown: its visible columns, in its current order.
    std::string TableCsv(StatsLevel level) const;

    Kind m_kind;
    IStatsHost* m_host;
    CStatsRunner* m_runner = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTreeWidget* m_tree = nullptr;
    CStatsTableModel* m_models[kStatsLevelCount] = {};
    QTableView* m_views[kStatsLevelCount] = {};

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
    CRecordMarks m_marks;                     // of the shown pass's records; empty: not known
    // The running pass's result, written by its thread once it read all its records, and the marks of those.
    std::shared_ptr<CStatsPass> m_running;
    CRecordMarks m_runningMarks;
};
