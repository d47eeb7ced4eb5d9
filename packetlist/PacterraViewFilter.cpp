// The packet list view's display filter, the selection of a row or a record, and the export of the displayed
// packets.
#include "packetlist/PacterraView.h"

#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "packetlist/PacketListHost.h"
#include "framework/MessageBox.h"
#include "framework/ui/WinApp.h"
#include "packetlist/PacketListModel.h"

#include <QItemSelectionModel>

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

bool CPacterraView::SelectRecord(int position)
{
    const int row = m_pModel->GetDisplayedRow(m_pModel->GetSourceRowOfRecord(position));
    if (row < 0) {
        m_pFrame->SetMessageText("That packet is not displayed: clear the display filter to see it");
        return false;
    }
    SelectRow(row);
    return true;
}

bool CPacterraView::ApplyDisplayFilter(const CString& expression)
{
    if (expression.str().find_first_not_of(" \t\r\n") == std::string::npos) {
        ClearDisplayFilter();
        return true;
    }
    CDisplayFilter filter;
    // frame.coloring_rule.name reads the list's rules.
    filter.SetColoring(&m_coloringCommands->GetRules());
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
