/*
 * Turns command ids into calls on the host, which has the rows, the bars and the message pane.
 * Find and go-to take the same path: get a query or a number, ask the host for a row, then select
 * it or say why there is none. Only the host pointer is kept, so the host must outlive this
 * object.
 */
#include "filter/ui/FilterCommands.h"

#include "filter/DisplayFilter.h"
#include "filter/ui/DisplayFilterBar.h"
#include "filter/ui/FilterHost.h"
#include "filter/ui/FindPacketBar.h"
#include "filter/ui/GoToPacketDlg.h"
#include "res/analyser/Resources.h"
#include "res/analyser/resource.h"

CFilterCommands::CFilterCommands(IFilterHost* host) : m_host(host)
{
    OnCommand(ID_DISPLAY_FILTER_APPLY, [this] {
        m_host->ApplyDisplayFilter(CString(m_host->GetFilterBar()->GetText().toLocal8Bit().toStdString()));
    });
    OnCommand(ID_DISPLAY_FILTER_CLEAR, [this] { m_host->ClearDisplayFilter(); });
    OnCommand(ID_EDIT_FIND_PACKET, [this] { OnFindPacket(); });
    OnCommand(ID_EDIT_FIND_NEXT, [this] { OnFindNext(true); });
    OnCommand(ID_EDIT_FIND_PREVIOUS, [this] { OnFindNext(false); });
    OnCommand(ID_EDIT_GOTO_PACKET, [this] { OnGoToPacket(); });
}

void CFilterCommands::OnFindPacket()
{
    m_host->GetFindBand()->show();
    m_host->GetFindBar()->Open();
}

bool CFilterCommands::OnFindNext(bool forward)
{
    CDisplayFilter query;
    CFilterError error;
    // The query is compiled anew each time, so an edit in the bar counts from the next search on.
    if (!m_host->GetFindBar()->GetQuery(query, error)) {
        // F3 before anything was asked for opens the bar.
        if (m_host->GetFindBand()->isHidden())
            OnFindPacket();
        m_host->SetMessageText(CString(error.message));
        return false;
    }
    bool wrapped = false;
    const int row = m_host->FindRow(query, forward, &wrapped);
    if (row < 0) {
        m_host->SetMessageText("No packet in the list matches");
        return false;
    }
    m_host->SelectRow(row);
    // A search that did not wrap puts the idle text back, or the message of an earlier search
    // would linger.
    if (wrapped)
        m_host->SetMessageText(forward ? "Search went past the last packet and went on from the first"
                                       : "Search went past the first packet and went on from the last");
    else
        m_host->SetMessageText(kIdleMessage);
    return true;
}

void CFilterCommands::OnGoToPacket()
{
    CGoToPacketDlg dialog(m_host->GetWindow());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog accepts only a number from 1, so the 0 that stands for a bad number does not come
    // from here.
    GoToPacket(dialog.GetNumber());
}

bool CFilterCommands::GoToPacket(int number)
{
    // Zero and negative numbers count as not found without asking the host.
    const int row = number > 0 ? m_host->FindNumber(number) : -1;
    if (row < 0) {
        // Under a filter the packet may exist but be hidden, so the message then says only that it
        // is not displayed.
        CString text;
        text.Format(m_host->IsDisplayFiltered() ? "Packet %d is not among the displayed packets"
                                                : "There is no packet %d",
                    number);
        m_host->SetMessageText(text);
        return false;
    }
    m_host->SelectRow(row);
    return true;
}
