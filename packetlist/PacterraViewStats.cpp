// The packet list view's Statistics menu: one window of each kind, kept beside the main window, over the
// document's records and the applied display filter.
#include "packetlist/PacterraView.h"

#include "app/PacterraDoc.h"
#include "filter/ui/DisplayFilterBar.h"
#include "packetlist/PacketListHost.h"
#include "packetlist/PacketListModel.h"
#include "res/analyser/resource.h"
#include "stats/ui/StatsHost.h"

// Answers the statistics windows straight from the view's document, engine and counters, with
// nothing cached, so a window that asks again during a capture gets the current figures. It holds
// a plain reference and must not be used after the view is gone.
class CPacterraView::CStatsHost : public IStatsHost {
public:
    explicit CStatsHost(CPacterraView& view) : m_view(view) {}

    const CObList& GetPackets() const override { return *m_view.GetDocument()->GetPacketList(); }
    CString GetAppliedFilter() const override
    {
        // An empty string means that no filter is applied.
        return m_view.IsDisplayFiltered() ? CString(m_view.m_displayFilter.GetText()) : CString();
    }
    bool IsCapturing() const override { return m_view.m_engine.IsCapturing(); }
    CString GetPathName() const override { return m_view.GetDocument()->GetPathName(); }
    CString GetFormatName() const override
    {
        // "pcap (*.pcap)" without its pattern.
        const std::string filter = CaptureFormatFilter(m_view.GetDocument()->GetFormat());
        return CString(filter.substr(0, filter.find(" (")));
    }
    int GetCapturedCount() const override { return m_view.m_arrival.GetCaptured(); }
    int GetFilteredCount() const override { return m_view.m_arrival.GetFiltered(); }
    // The engine's counter, as the library (or the capture program) gave it; unknown until the engine has one.
    std::optional<long long> GetDroppedCount() const override
    {
        DWORD received = 0;
        DWORD dropped = 0;
        if (!m_view.m_engine.GetCaptureStats(received, dropped))
            return std::nullopt;
        return dropped;
    }
    void ApplyFilter(const CString& expression) override
    {
        // Setting the bar's text keeps it in step with a filter chosen in a statistics window
        // rather than typed.
        m_view.m_pFrame->GetDisplayFilterBar()->SetText(QString::fromStdString(expression.str()));
        m_view.ApplyDisplayFilter(expression);
    }
    void SelectRecord(int position) override { m_view.SelectRecord(position); }

private:
    CPacterraView& m_view;
};

void CPacterraView::SetupStatsCommands()
{
    const std::pair<UINT, CStatsWindow::Kind> commands[] = {
        {ID_STATS_PROPERTIES, CStatsWindow::Kind::Properties},
        {ID_STATS_HIERARCHY, CStatsWindow::Kind::Hierarchy},
        {ID_STATS_CONVERSATIONS, CStatsWindow::Kind::Conversations},
        {ID_STATS_ENDPOINTS, CStatsWindow::Kind::Endpoints},
    };
    // The kind is copied into each handler because the table is local and gone when the handler
    // runs. The form "kind = kind" is needed since a structured binding cannot be captured
    // directly before C++20.
    for (const auto& [id, kind] : commands)
        OnCommand(id, [this, kind = kind] { OpenStatsWindow(kind); });
    OnCommand(ID_STATS_IO_GRAPH, [this] { OpenIoGraph(); });
}

namespace {
// Shows a statistics window (made the first time) and starts its pass.
template <typename Window, typename Make>
Window* ShowStatsWindow(QPointer<Window>& window, Make make)
{
    // A QPointer turns null when its window is destroyed, so the next command makes a new window,
    // while one that still exists is brought forward and refreshed.
    if (!window)
        window = make();
    window->show();
    window->raise();
    window->activateWindow();
    window->Refresh();
    return window.data();
}
}

CStatsWindow* CPacterraView::OpenStatsWindow(CStatsWindow::Kind kind)
{
    // The host is made with the first window, of either sort, and shared by the later ones. They
    // receive only its raw pointer, so m_statsHost has to keep it alive for them.
    if (!m_statsHost)
        m_statsHost = std::make_shared<CStatsHost>(*this);
    // The kind's numeric value is the slot in m_statsWindows, so a new kind needs a slot as well
    // as a command.
    return ShowStatsWindow(m_statsWindows[static_cast<std::size_t>(kind)],
                           [&] { return new CStatsWindow(kind, m_statsHost.get(), this->window()); });
}

CIoGraphWindow* CPacterraView::OpenIoGraph()
{
    if (!m_statsHost)
        m_statsHost = std::make_shared<CStatsHost>(*this);
    return ShowStatsWindow(m_ioGraph, [&] { return new CIoGraphWindow(m_statsHost.get(), this->window()); });
}

void CPacterraView::CancelStatsPasses()
{
    // Slots are null for windows never opened or already destroyed. Only the passes are stopped;
    // the windows stay as they are.
    for (auto& window : m_statsWindows)
        if (window)
            window->CancelPass();
    if (m_ioGraph)
        m_ioGraph->CancelPass();
}
