#pragma once
// IFilterHost: what the display filter, find and go-to commands ask of the packet list: its bars, applying
// and clearing the filter, finding and selecting rows, and the message pane.
#include "framework/String.h"

class CDisplayFilter;
class CDisplayFilterBar;
class CFindPacketBar;
class QWidget;

class IFilterHost {
public:
    virtual ~IFilterHost() = default;

    virtual CDisplayFilterBar* GetFilterBar() const = 0;
    virtual CFindPacketBar* GetFindBar() const = 0;
    // The band around the find bar, hidden until the bar is opened.
    virtual QWidget* GetFindBand() const = 0;
    // Shows only the rows that match `expression` (every row when it is empty); false, with the error in the
    // message pane, when it does not compile.
    virtual bool ApplyDisplayFilter(const CString& expression) = 0;
    virtual void ClearDisplayFilter() = 0;
    virtual bool IsDisplayFiltered() const = 0;
    // The next (previous) displayed row after the selected one (from the first or the last when none is
    // selected) that `query` matches, wrapping round; -1 when none does. Rows still waiting to show count.
    virtual int FindRow(const CDisplayFilter& query, bool forward, bool* wrapped) = 0;
    // The displayed row of packet `number` (rows still waiting to show count), or -1.
    virtual int FindNumber(int number) = 0;
    // Selects the displayed row, scrolls it into view and shows its packet.
    virtual void SelectRow(int row) = 0;
    virtual void SetMessageText(const CString& text) = 0;
    // The main window, which the dialogs belong to.
    virtual QWidget* GetWindow() const = 0;
};
