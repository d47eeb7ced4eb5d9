#pragma once
// CStatsCommands: the Statistics menu. One window of each kind, kept beside the main window over what the
// host gives (the records, the applied display filter); the windows follow the document: replaced or at the
// end of its capture, the ones that show count it again.
#include "framework/ui/CmdTarget.h"
#include "stats/ui/IoGraphWindow.h"
#include "stats/ui/StatsWindow.h"

#include <QPointer>

#include <array>
#include <functional>

class IStatsHost;

class CStatsCommands : public CCmdTarget {
public:
    // `host` outlives the commands; `owner` gives the window the statistics windows are kept beside.
    CStatsCommands(IStatsHost* host, std::function<QWidget*()> owner);
    ~CStatsCommands() override;

    // Opens the window of that kind, or shows it again, and starts its pass.
    CStatsWindow* OpenStatsWindow(CStatsWindow::Kind kind);
    CIoGraphWindow* OpenIoGraph();
    // Stops the windows' passes before the records they read go away.
    void CancelPasses();
    // The document was replaced (New, Open) or its capture ended: the windows that show count it again, so no
    // row stays from records that are gone; hidden ones count it when they are shown.
    void OnDocumentChanged();
    // Names changed: the open tables show them.
    void OnNamesChanged();

private:
    IStatsHost* m_host;
    std::function<QWidget*()> m_owner;
    // Windows of the main window, deleted with these commands (or by the main window first).
    std::array<QPointer<CStatsWindow>, 4> m_windows;
    QPointer<CIoGraphWindow> m_ioGraph;
};
