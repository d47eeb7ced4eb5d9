// CMainFrame: the commands of the explorer item's context menu, and the display filter bar as the context
// menus fill it.
#include "frame/MainFrame.h"

#include "filter/ui/DisplayFilterBar.h"
#include "panes/ExplorerTreeCtrl.h"
#include "panes/PacketExplorerBar.h"
#include "res/analyser/resource.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>

void CMainFrame::SetFilterText(const CString& expression, bool apply)
{
    const QString text = QString::fromLocal8Bit(expression.GetString());
    m_pDisplayFilterBar->SetText(text);
    if (!apply) {
        // Prepared: the user goes on writing where the expression ends.
        m_pDisplayFilterBar->GetCombo()->lineEdit()->setFocus();
        return;
    }
    // As Enter would: only a valid expression is kept among the recent ones, and the view reads the bar.
    if (m_pDisplayFilterBar->GetState() == CDisplayFilterBar::State::Valid)
        m_pDisplayFilterBar->AddRecent(text);
    SendCommand(ID_DISPLAY_FILTER_APPLY);
}

void CMainFrame::SetupTreeMenuCommands()
{
    // Registered before the panes exist: until then there is nothing to apply or copy.
    const auto expression = [this] {
        return m_wndExplorerBar ? m_wndExplorerBar->GetTreeCtrl()->GetSelectedExpression() : CString();
    };
    const auto value = [this] { return m_wndExplorerBar ? m_wndExplorerBar->GetTreeCtrl()->GetSelectedValue() : CString(); };
    const auto fieldName = [this] {
        const CFilterField* field = m_wndExplorerBar ? m_wndExplorerBar->GetTreeCtrl()->GetSelectedField() : nullptr;
        return field ? CString(field->name) : CString();
    };
    const auto copy = [](const CString& text) { QApplication::clipboard()->setText(QString::fromLocal8Bit(text.GetString())); };

    OnCommand(ID_CONTEXT_APPLY_FILTER, [this, expression] { SetFilterText(expression(), true); });
    OnCommand(ID_CONTEXT_PREPARE_FILTER, [this, expression] { SetFilterText(expression(), false); });
    OnCommand(ID_CONTEXT_COPY_VALUE, [value, copy] { copy(value()); });
    OnCommand(ID_CONTEXT_COPY_FIELD_NAME, [fieldName, copy] { copy(fieldName()); });
    // Each item is greyed where the selected item gives it nothing.
    const auto when = [](auto text) { return [text](CCmdUI* ui) { ui->Enable(!text().IsEmpty()); }; };
    OnUpdateCommand(ID_CONTEXT_APPLY_FILTER, when(expression));
    OnUpdateCommand(ID_CONTEXT_PREPARE_FILTER, when(expression));
    OnUpdateCommand(ID_CONTEXT_COPY_VALUE, when(value));
    OnUpdateCommand(ID_CONTEXT_COPY_FIELD_NAME, when(fieldName));
}
