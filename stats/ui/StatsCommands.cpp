/*
 * Connects the statistics menu commands to windows that are made on first use and then reused. The
 * QPointers become null when a window is destroyed elsewhere, for instance with its parent, so
 * each use tests them first. A change of document refreshes visible windows only; a hidden one
 * catches up when its command shows it again.
 */
#include "stats/ui/StatsCommands.h"

#include "stats/ui/StatsTableModel.h"

#include "res/analyser/resource.h"

#include <utility>

namespace {
// Shows a statistics window (made the first time) and starts its pass.
template <typename Window, typename Make>
Window* ShowStatsWindow(QPointer<Window>& window, Make make)
{
    if (!window)
        window = make();
    window->show();
    window->raise();
    window->activateWindow();
    window->Refresh();
    return window.data();
}
}

CStatsCommands::CStatsCommands(IStatsHost* host, std::function<QWidget*()> owner)
    : m_host(host), m_owner(std::move(owner))
{
    const std::pair<UINT, CStatsWindow::Kind> commands[] = {
        {ID_STATS_PROPERTIES, CStatsWindow::Kind::Properties},
        {ID_STATS_HIERARCHY, CStatsWindow::Kind::Hierarchy},
        {ID_STATS_CONVERSATIONS, CStatsWindow::Kind::Conversations},
        {ID_STATS_ENDPOINTS, CStatsWindow::Kind::Endpoints},
    };
    // The init capture copies kind, since the array is gone by the time a command runs.
    for (const auto& [id, kind] : commands)
        OnCommand(id, [this, kind = kind] { OpenStatsWindow(kind); });
    OnCommand(ID_STATS_IO_GRAPH, [this] { OpenIoGraph(); });
}

CStatsCommands::~CStatsCommands()
{
    // A window already destroyed with its owner reads as null here, and deleting null does
    // nothing.
    for (auto& window : m_windows)
        delete window.data();
    delete m_ioGraph.data();
}

CStatsWindow* CStatsCommands::OpenStatsWindow(CStatsWindow::Kind kind)
{
    return ShowStatsWindow(m_windows[static_cast<std::size_t>(kind)],
                           [&] { return new CStatsWindow(kind, m_host, m_owner()); });
}

CIoGraphWindow* CStatsCommands::OpenIoGraph()
{
    return ShowStatsWindow(m_ioGraph, [&] { return new CIoGraphWindow(m_host, m_owner()); });
}

void CStatsCommands::CancelPasses()
{
    // Hidden windows are included, because closing one need not end its pass.
    for (auto& window : m_windows)
        if (window)
            window->CancelPass();
    if (m_ioGraph)
        m_ioGraph->CancelPass();
}

void CStatsCommands::OnNamesChanged()
{
    // A window may have no model for a level, hence the inner test.
    for (auto& window : m_windows)
        if (window)
            for (int level = 0; level < kStatsLevelCount; ++level)
                if (CStatsTableModel* model = window->GetModel(static_cast<StatsLevel>(level)))
                    model->RefreshNames();
}

void CStatsCommands::OnDocumentChanged()
{
    for (auto& window : m_windows)
        if (window && window->isVisible())
            window->Refresh();
    if (m_ioGraph && m_ioGraph->isVisible())
        m_ioGraph->Refresh();
}
