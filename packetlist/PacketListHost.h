#pragma once
// CPacketListHost: what the packet list view needs from the window around it: the adapter box, the capture
// switches, the status bar's counters and message pane, and the panes that show the packet of a row. The
// main frame implements it, so the list never depends on the frame.
#include "framework/String.h"
#include "framework/StringArray.h"
#include "framework/Types.h"
#include "framework/ByteView.h"

#include <functional>

class CCaptureFilter;
class CDisplayFilterBar;
class CFindPacketBar;
class CPacterraDoc;
class QToolBar;
struct CTreeColoringRule;

class CPacketListHost {
public:
    virtual ~CPacketListHost() = default;

    // The adapter box: fills it, first entry selected; the description selected, or "" for none.
    virtual void FillAdapterCombo(const CStringArray& descriptions) = 0;
    virtual CString GetSelectedAdapter() const = 0;
    // Selects the entry, adding it first when the box does not have it (a pipe or remote host chosen).
    virtual void SelectAdapter(const CString& description) { (void)description; }
    // The ten switches as they are now.
    virtual const CCaptureFilter& GetCaptureFilter() const = 0;

    virtual void SetBufferUsage(int percent) = 0;
    virtual void SetFilteredCount(int count) = 0;
    virtual void SetCapturedCount(int count) = 0;
    // Shows text in the message pane until a prompt or the idle text replaces it.
    virtual void SetMessageText(const CString& text) = 0;

    // The explorer tree and the output pane: the packet numbered `number`, or empty panes. With the
    // document and the record's position in it, the tree shows the record's stream items too; with a rule,
    // the colouring rule that coloured its row.
    virtual void ShowPacket(int number, CByteView data, const CPacterraDoc* doc = nullptr, int position = -1,
                            const CTreeColoringRule* rule = nullptr) = 0;
    virtual void ClearPacketTree() = 0;
    virtual void ClearPacketOutput() = 0;
    // Both panes for a packet whose bytes cannot be read: the tree says why, the output pane is empty.
    virtual void ShowPacketError(const CString& reason) = 0;
    // Reads the tree colours from the profile again.
    virtual void ApplyTreeColors() = 0;

    // The "Displayed: N" pane, shown while a display filter is applied.
    virtual void SetDisplayedCount(int count) = 0;
    virtual void HideDisplayedCount() = 0;
    // The progress bar and Cancel of work on the document that runs on (opening a large file): `percent`
    // done, `text` on the bar, `cancel` run on a click of Cancel. Hidden until shown, and again by HideProgress.
    virtual void ShowProgress(int percent, const CString& text, std::function<void()> cancel) = 0;
    virtual void HideProgress() = 0;
    // The display filter bar, and the find bar with the band that holds it.
    virtual CDisplayFilterBar* GetDisplayFilterBar() const = 0;
    virtual CFindPacketBar* GetFindBar() const = 0;
    virtual QToolBar* GetFindBand() const = 0;

    // Routes a command as a click on its menu item would, and whether its item would be enabled now.
    virtual void SendCommand(UINT id) = 0;
    virtual bool IsCommandEnabled(UINT id) = 0;
    // Writes the expression into the display filter bar; with `apply` also applies it (and keeps it among
    // the recent ones), as Enter in the bar would.
    virtual void SetFilterText(const CString& expression, bool apply) = 0;
};
