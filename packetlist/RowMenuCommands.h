#pragma once
// CRowMenuCommands: the packet list row's context menu: Follow the packet's stream, filter its conversation,
// copy the row. Each item is routed as a command and greyed where it does not apply.
#include "filter/ConversationFilter.h"
#include "framework/ui/CmdTarget.h"

class CPacketListHost;
class CPacketListModel;
class CPacketObj;
class QMenu;
class QWidget;

// What the row menu asks of the packet list.
class IRowMenuHost {
public:
    virtual ~IRowMenuHost() = default;
    // The selected displayed row, or -1.
    virtual int GetSelectedRow() const = 0;
    virtual const CPacketListModel& GetRows() const = 0;
    // The window around the list: its filter bar and its command routing.
    virtual CPacketListHost& GetFrame() const = 0;
};

class CRowMenuCommands : public CCmdTarget {
public:
    explicit CRowMenuCommands(IRowMenuHost* host);

    // The menu for the selected row.
    QMenu* CreateRowMenu(QWidget* parent);
    // The expression selecting the selected packet's conversation at that level, both directions; empty when
    // the packet has no such conversation or the expression would not compile.
    CString GetRowConversationFilter(ConversationLevel level) const;
    // The selected row's cells, tab-separated, and its packet's bytes as the hex pane shows them.
    CString GetRowSummaryText() const;
    CString GetRowHexDump() const;

private:
    // The selected row's record, or null.
    const CPacketObj* GetSelectedRecord() const;

    IRowMenuHost* m_host;
};
