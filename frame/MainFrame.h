#pragma once
// CMainFrame: the analyser's main window: toolbar and adapter bar at the top, the packet list in the
// middle, the status bar with the three counters at the bottom, and the ten capture filter switches.
#include "decode/CaptureFilter.h"
#include "framework/StringArray.h"
#include "framework/WordArray.h"
#include "framework/ui/FrameWnd.h"

class CAdapterComboBox;
class CPacketExplorerBar;
class CPacketOutputBar;
class QTreeWidgetItem;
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

    QToolBar* GetToolBar() const { return m_wndToolBar; }
    QToolBar* GetDialogBar() const { return m_wndDlgBar; }

    // The docking panes (MainFramePanes.cpp) and the explorer tree of the packet on show (MainFrameTree.cpp).
    CPacketOutputBar* GetOutputBar() const { return m_wndOutputBar; }
    CPacketExplorerBar* GetExplorerBar() const { return m_wndExplorerBar; }
    void ShowPacket(int number, const CWordArray& data);
    void BuildPacketTree(int number, const CWordArray& data);
    void ClearPacketTree();
    void ExpandPacketTree();
    void ClearPacketOutput();
    void ApplyTreeColors();
    void OnShowByteRange(int first, int last);
    void OnViewExplorer();
    void OnViewOutput();

protected:
    bool OnWindowMessage(CWindowMessageEvent* message) override;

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

    // Docking panes: steps 6, 7 and 9 of the creation, the View commands.
    bool CreatePanes();
    void DockPanes();
    void SetupPaneCommands();
    CPacketOutputBar* m_wndOutputBar = nullptr;
    CPacketExplorerBar* m_wndExplorerBar = nullptr;
    // The remembered explorer nodes of the packet on show; null when it has no such node.
    QTreeWidgetItem* m_hRootNode = nullptr;
    QTreeWidgetItem* m_hLinkNode = nullptr;
    QTreeWidgetItem* m_hNetworkNode = nullptr;
    QTreeWidgetItem* m_hTransportNode = nullptr;
    QTreeWidgetItem* m_hFlagsNode = nullptr;
    QTreeWidgetItem* m_hDataNode = nullptr;
};
