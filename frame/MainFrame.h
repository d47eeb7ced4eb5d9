#pragma once
// CMainFrame: the analyser's main window: toolbar and adapter bar at the top, the packet list in the
// middle, the status bar with the three counters at the bottom, and the ten capture filter switches.
#include "decode/CaptureFilter.h"
#include "framework/StringArray.h"
#include "framework/ui/FrameWnd.h"

class CAdapterComboBox;
class QPushButton;
class QToolBar;

class CMainFrame : public CFrameWnd {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Builds the bars; false when a bar could not be created.
    bool OnCreate();

    // Status counters.
    void SetBufferUsage(int percent);
    void SetFilteredCount(int count);
    void SetCapturedCount(int count);

    // Adapter combo box.
    void FillAdapterCombo(const CStringArray& descriptions);
    CString GetSelectedAdapter() const;
    CAdapterComboBox* GetAdapterCombo() const { return m_cboAdapters; }

    // Capture filter switches.
    const CCaptureFilter& GetCaptureFilter() const { return m_filter; }
    bool GetFilterArp() const { return m_filter.m_bFilterArp; }
    bool GetFilterIcmp() const { return m_filter.m_bFilterIcmp; }
    bool GetFilterTcp() const { return m_filter.m_bFilterTcp; }
    bool GetFilterUdp() const { return m_filter.m_bFilterUdp; }
    bool GetFilterOthers() const { return m_filter.m_bFilterOthers; }
    bool GetPortHttp() const { return m_filter.m_bPortHttp; }
    bool GetPortSmtp() const { return m_filter.m_bPortSmtp; }
    bool GetPortPop3() const { return m_filter.m_bPortPop3; }
    bool GetPortFtp() const { return m_filter.m_bPortFtp; }
    bool GetPortTelnet() const { return m_filter.m_bPortTelnet; }
    bool IsPortFilterOn() const { return m_filter.IsPortFilterOn(); }

    // Settings: makes the explorer pane re-read "WorkSpaceColor" and "WorkSpaceTextColor".
    // XXX: nothing to do until the explorer pane exists; the pane's own ApplyTreeColors replaces this.
    virtual void ApplyTreeColors() {}

    QToolBar* GetToolBar() const { return m_wndToolBar; }
    QToolBar* GetDialogBar() const { return m_wndDlgBar; }

protected:
    // The ten switches (m_bFilterArp ... m_bPortTelnet), at their defaults at every start.
    CCaptureFilter m_filter;

private:
    bool CreateToolBar();
    bool CreateDialogBar();
    bool CreateStatusBar();

    QToolBar* m_wndToolBar = nullptr;
    QToolBar* m_wndDlgBar = nullptr; // the adapter bar, the second band
    CAdapterComboBox* m_cboAdapters = nullptr;
    QPushButton* m_btnProduct = nullptr;
    QPushButton* m_btnFilter = nullptr;
    QPushButton* m_btnPorts = nullptr;
};
