// The packet list view's display filter, find and go-to, and the export of the displayed packets.
#include "packetlist/PacterraView.h"

#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "filter/ui/DisplayFilterBar.h"
#include "filter/ui/FindPacketBar.h"
#include "filter/ui/GoToPacketDlg.h"
#include "packetlist/PacketListHost.h"
#include "framework/MessageBox.h"
#include "framework/ui/WinApp.h"
#include "packetlist/PacketListModel.h"
#include "res/analyser/Resources.h"
#include "res/analyser/resource.h"

#include <QItemSelectionModel>
#include <QToolBar>

namespace {
CString FromQ(const QString& text)
{
    return CString(text.toLocal8Bit().toStdString());
}
}

void CPacterraView::SetupFilterCommands()
{
    OnCommand(ID_DISPLAY_FILTER_APPLY, [this] { ApplyDisplayFilter(FromQ(m_pFrame->GetDisplayFilterBar()->GetText())); });
    OnCommand(ID_DISPLAY_FILTER_CLEAR, [this] { ClearDisplayFilter(); });
    OnCommand(ID_EDIT_FIND_PACKET, [this] { OnFindPacket(); });
    OnCommand(ID_EDIT_FIND_NEXT, [this] { OnFindNext(true); });
    OnCommand(ID_EDIT_FIND_PREVIOUS, [this] { OnFindNext(false); });
    OnCommand(ID_EDIT_GOTO_PACKET, [this] { OnGoToPacket(); });
    OnCommand(ID_FILE_EXPORT_DISPLAYED, [this] { OnExportDisplayed(); });
    OnUpdateCommand(ID_FILE_EXPORT_DISPLAYED, [this](CCmdUI* ui) { ui->Enable(m_pModel->GetDisplayedCount() > 0); });
}

bool CPacterraView::IsDisplayFiltered() const
{
    return m_pModel->GetDisplayFilter() != nullptr;
}

int CPacterraView::GetSelectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CPacterraView::SelectRow(int row)
{
    const QModelIndex index = m_pModel->index(row, 0);
    setCurrentIndex(index);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
    if (m_shownRow.row() != row)
        OnClickList();
}

bool CPacterraView::ApplyDisplayFilter(const CString& expression)
{
    if (expression.str().find_first_not_of(" \t\r\n") == std::string::npos) {
        ClearDisplayFilter();
        return true;
    }
    CDisplayFilter filter;
    CFilterError error;
    if (!filter.Compile(expression.GetString(), &error)) {
        m_pFrame->SetMessageText(CString(error.message));
        return false;
    }
    // Rows still waiting are judged with the rest; the selected packet keeps its place if it matches.
    m_pModel->Flush();
    const int selected = m_pModel->GetSourceRow(GetSelectedRow());
    m_displayFilter = std::move(filter);
    m_pModel->SetDisplayFilter(&m_displayFilter);
    const int row = m_pModel->GetDisplayedRow(selected);
    m_shownRow = QPersistentModelIndex();
    if (row >= 0) {
        SelectRow(row);
    } else {
        // The packet shown is no longer in the list: the panes beside it let it go too.
        m_pFrame->ClearPacketTree();
        m_pFrame->ClearPacketOutput();
    }
    m_pFrame->SetDisplayedCount(m_pModel->GetDisplayedCount());
    return true;
}

void CPacterraView::ClearDisplayFilter()
{
    if (!IsDisplayFiltered())
        return;
    m_pModel->Flush();
    const int selected = m_pModel->GetSourceRow(GetSelectedRow());
    m_pModel->SetDisplayFilter(nullptr);
    m_displayFilter = CDisplayFilter();
    m_shownRow = QPersistentModelIndex();
    if (selected >= 0)
        SelectRow(selected);
    m_pFrame->HideDisplayedCount();
}

void CPacterraView::OnFindPacket()
{
    m_pFrame->GetFindBand()->show();
    m_pFrame->GetFindBar()->Open();
}

bool CPacterraView::OnFindNext(bool forward)
{
    CDisplayFilter query;
    CFilterError error;
    if (!m_pFrame->GetFindBar()->GetQuery(query, error)) {
        // F3 before anything was asked for opens the bar.
        if (m_pFrame->GetFindBand()->isHidden())
            OnFindPacket();
        m_pFrame->SetMessageText(CString(error.message));
        return false;
    }
    m_pModel->Flush();
    int from = GetSelectedRow();
    if (from < 0)
        from = forward ? -1 : m_pModel->GetDisplayedCount();
    bool wrapped = false;
    const int row = m_pModel->FindRow(query, from, forward, &wrapped);
    if (row < 0) {
        m_pFrame->SetMessageText("No packet in the list matches");
        return false;
    }
    SelectRow(row);
    if (wrapped)
        m_pFrame->SetMessageText(forward ? "Search went past the last packet and went on from the first"
                                         : "Search went past the first packet and went on from the last");
    else
        m_pFrame->SetMessageText(kIdleMessage);
    return true;
}

void CPacterraView::OnGoToPacket()
{
    CGoToPacketDlg dialog(window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    GoToPacket(dialog.GetNumber());
}

bool CPacterraView::GoToPacket(int number)
{
    m_pModel->Flush();
    const int row = number > 0 ? m_pModel->FindNumber(number) : -1;
    if (row < 0) {
        CString text;
        text.Format(IsDisplayFiltered() ? "Packet %d is not among the displayed packets" : "There is no packet %d",
                    number);
        m_pFrame->SetMessageText(text);
        return false;
    }
    SelectRow(row);
    return true;
}

std::vector<const CPacketObj*> CPacterraView::GetDisplayedRecords() const
{
    std::vector<const CPacketObj*> records;
    records.reserve(static_cast<std::size_t>(m_pModel->GetDisplayedCount()));
    for (int row = 0; row < m_pModel->GetDisplayedCount(); ++row)
        if (const CPacketObj* record = m_pModel->GetRecordAt(row))
            records.push_back(record);
    return records;
}

// The displayed records as a file of their own, in any format the document saves.
void CPacterraView::OnExportDisplayed()
{
    m_pModel->Flush();
    const CPacterraDoc* doc = GetDocument();
    CString title = doc->GetTitle();
    const int dot = title.ReverseFind('.');
    if (dot > 0)
        title = title.Left(dot);
    CString type;
    const CString path = AfxGetApp()->PromptSaveName(title + " (displayed)", doc->GetSaveType(), type);
    if (path.IsEmpty())
        return;
    const std::vector<const CPacketObj*> records = GetDisplayedRecords();
    if (doc->SavePackets(records, path, type)) {
        CString text;
        text.Format("%d packets exported to %s", static_cast<int>(records.size()), path.GetString());
        m_pFrame->SetMessageText(text);
    }
}
