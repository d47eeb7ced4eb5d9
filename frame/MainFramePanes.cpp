// The main frame's two docking panes: their creation and docking, the View commands that show and hide
// them, and the services that reach the output pane.
#include "frame/MainFrame.h"

#include "filter/ui/DisplayFilterBar.h"
#include "framework/ui/BarStyles.h"
#include "framework/ui/WindowStyles.h"
#include "panes/ExplorerTreeCtrl.h"
#include "panes/HexOutputWnd.h"
#include "panes/PacketExplorerBar.h"
#include "panes/PacketOutputBar.h"
#include "res/analyser/resource.h"

#include <QApplication>
#include <QComboBox>

// Makes the output bar first and stops at the first failure, so the explorer bar exists only if
// the output bar was created. DockPanes uses both pointers without a check and must run after this
// has succeeded.
bool CMainFrame::CreatePanes()
{
    m_wndOutputBar = new CPacketOutputBar;
    if (!m_wndOutputBar->Create("Output", this, QSize(200, 150), true, 101, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM))
        return false;
    m_wndExplorerBar = new CPacketExplorerBar;
    return m_wndExplorerBar->Create("Packet explorer", this, QSize(230, 200), true, 102,
                                    WS_CHILD | WS_VISIBLE | CBRS_LEFT);
}

void CMainFrame::DockPanes()
{
    m_wndExplorerBar->EnableDocking(CBRS_ALIGN_ANY);
    m_wndOutputBar->EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(m_wndExplorerBar);
    DockControlBar(m_wndOutputBar);
}

// Moves the focus round a fixed ring of four stops: filter box, packet list, explorer tree, hex
// view. It finds the stop that holds the focus, then walks on to the next one able to take it.
bool CMainFrame::focusNextPrevChild(bool next)
{
    // The focus chain follows the order the widgets were made in; the panes' ring is kept here instead.
    QWidget* const ring[] = {m_pDisplayFilterBar->GetCombo(), m_pFocusList, m_wndExplorerBar->GetTreeCtrl(),
                             &m_wndOutputBar->GetOutputWnd()->GetHexCtrl()};
    const int count = static_cast<int>(std::size(ring));
    QWidget* focus = QApplication::focusWidget();
    for (int i = 0; focus && i < count; ++i) {
        // The focus may sit in a child of a stop, so a stop that is an ancestor of the focused
        // widget matches too.
        if (!ring[i] || (ring[i] != focus && !ring[i]->isAncestorOf(focus)))
            continue;
        for (int step = 1; step < count; ++step) {
            // Going back adds count - step so the index stays positive: from stop 0 of 4, step 1
            // gives 3 and step 2 gives 2. Going forward from stop 3 wraps to 0.
            QWidget* target = ring[(i + (next ? step : count - step)) % count];
            if (target && target->isVisible() && target->isEnabled() && target->window() == window()) {
                target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
        break;
    }
    // Also reached when nothing has the focus, when it lies outside the ring, or when no other
    // stop can take it.
    return CFrameWnd::focusNextPrevChild(next);
}

void CMainFrame::SetupPaneCommands()
{
    OnCommand(ID_VIEW_EXPLORER, [this] { OnViewExplorer(); });
    OnUpdateCommand(ID_VIEW_EXPLORER, [this](CCmdUI* ui) {
        // isHidden tells whether the pane itself was hidden, so the check mark does not depend on
        // the frame being visible.
        ui->SetCheck(m_wndExplorerBar && !m_wndExplorerBar->isHidden());
    });
    OnCommand(ID_VIEW_OUTPUT, [this] { OnViewOutput(); });
    OnUpdateCommand(ID_VIEW_OUTPUT, [this](CCmdUI* ui) { ui->SetCheck(m_wndOutputBar && !m_wndOutputBar->isHidden()); });
}

void CMainFrame::OnViewExplorer()
{
    // The current hidden state is passed as the wanted visible state, which makes the command a
    // toggle.
    ShowControlBar(m_wndExplorerBar, m_wndExplorerBar->isHidden());
}

void CMainFrame::OnViewOutput()
{
    ShowControlBar(m_wndOutputBar, m_wndOutputBar->isHidden());
}

void CMainFrame::ClearPacketOutput()
{
    m_wndOutputBar->ClearData();
}

void CMainFrame::ApplyTreeColors()
{
    m_wndExplorerBar->ApplyTreeColors();
}

void CMainFrame::OnShowByteRange(int first, int last)
{
    m_wndOutputBar->SetSelection(first, last);
}

