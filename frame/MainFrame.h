#pragma once
// CMainFrame: the analyser's main window: toolbar and adapter bar at the top, the packet list in the
// middle, the status bar with the three counters at the bottom, and the ten capture filter switches.
#include "decode/CaptureFilter.h"
#include "framework/StringArray.h"
#include "framework/ByteView.h"
#include "framework/ui/FrameWnd.h"
#include "packetlist/PacketListHost.h"

#include <QString>

#include <functional>

#include <vector>

class CAdapterComboBox;
class CDisplayFilterBar;
class CFindPacketBar;
class CImageButton;
class CKitMenu;
class CPacketExplorerBar;
class CPacketOutputBar;
class QProgressBar;
class QPushButton;
class QTreeWidgetItem;
class QToolBar;

class CMainFrame : public CFrameWnd, public CPacketListHost {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Builds the bars; false when a bar could not be created.
    bool OnCreate();

    // Status counters.
    void SetBufferUsage(int percent) override;
    void SetFilteredCount(int count) override;
    void SetCapturedCount(int count) override;
    void SetMessageText(const CString& text) override { CFrameWnd::SetMessageText(text); }

    // "Displayed: N", shown while a display filter is applied.
    void SetDisplayedCount(int count) override;
    void HideDisplayedCount() override;
    bool IsDisplayedCountShown() const;

    // The display filter bar and the find bar (MainFrameFilter.cpp). The bars' commands go to the view.
    CDisplayFilterBar* GetDisplayFilterBar() const override { return m_pDisplayFilterBar; }
    CFindPacketBar* GetFindBar() const override { return m_pFindBar; }
    QToolBar* GetFindBand() const override { return m_wndFindBand; }

    // Adapter combo box.
    void FillAdapterCombo(const CStringArray& descriptions) override;
    CString GetSelectedAdapter() const override;
    void SelectAdapter(const CString& description) override;
    CAdapterComboBox* GetAdapterCombo() const { return m_cboAdapters; }

    // Capture filter switches.
    const CCaptureFilter& GetCaptureFilter() const override { return m_filter; }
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
    CImageButton* GetProductButton() const { return m_btnProduct; }
    CImageButton* GetFilterButton() const { return m_btnFilter; }
    CImageButton* GetPortsButton() const { return m_btnPorts; }

    // The folder Help looks in for the manual: the executable's folder unless set otherwise.
    void SetProgramDir(const QString& dir) { m_strProgramDir = dir; }
    // The manual's index page: help/index.html beside the executable, else ../share/pacterra/help/index.html
    // from there; empty when neither exists.
    static QString FindHelpFile(const QString& programDir);

    // The docking panes (MainFramePanes.cpp) and the explorer tree of the packet on show (MainFrameTree.cpp).
    CPacketOutputBar* GetOutputBar() const { return m_wndOutputBar; }
    CPacketExplorerBar* GetExplorerBar() const { return m_wndExplorerBar; }
    void ShowPacket(int number, CByteView data, const CPacterraDoc* doc = nullptr, int position = -1,
                    const CTreeColoringRule* rule = nullptr) override;
    void BuildPacketTree(int number, CByteView data, const CPacterraDoc* doc = nullptr, int position = -1,
                         const CTreeColoringRule* rule = nullptr);
    void ClearPacketTree() override;
    void ExpandPacketTree();
    void ClearPacketOutput() override;
    void ShowPacketError(const CString& reason) override;
    void ApplyTreeColors() override;
    void OnShowByteRange(int first, int last);
    void OnViewExplorer();
    void OnViewOutput();
    // Tab and Shift+Tab go round the filter bar, the packet list `list`, the tree and the hex pane.
    void OrderFocus(QWidget* list) { m_pFocusList = list; }

    // Context menus (MainFrameContext.cpp): their commands are routed like the menu bar's; the explorer
    // item's are served here.
    void ShowProgress(int percent, const CString& text, std::function<void()> cancel) override;
    void HideProgress() override;
    QProgressBar* GetProgressBar() const { return m_pProgress; }
    QPushButton* GetProgressCancel() const { return m_pProgressCancel; }

    void SendCommand(UINT id) override { CFrameWnd::SendCommand(id); }
    bool IsCommandEnabled(UINT id) override { return CFrameWnd::IsCommandEnabled(id); }
    void SetFilterText(const CString& expression, bool apply) override;

protected:
    bool OnWindowMessage(CWindowMessageEvent* message) override;
    bool focusNextPrevChild(bool next) override;

    // Filter commands: the popups of the "Packet Filter" and "Ports" buttons, Tools > "Pachet Filter"; each
    // flips its switch of the capture switch table.
    void OnToggleSwitch(bool CCaptureFilter::*member) { m_filter.*member = !(m_filter.*member); }
    // Check marks of a button's popup, just before it drops down; wParam is the popup (a CKitMenu).
    LRESULT OnInitProtocolMenu(WPARAM wParam, LPARAM lParam);
    LRESULT OnInitPortMenu(WPARAM wParam, LPARAM lParam);
    void SetSwitchChecks(CKitMenu* menu, bool ports) const;
    // Commands 1004 and 1005: the buttons open their popups themselves.
    void OnBarButton() {}

    // Help > "Help" and the product button.
    void OnHelpContents();
    void OnProductLink();

    // The ten switches (m_bFilterArp ... m_bPortTelnet), at their defaults at every start.
    CCaptureFilter m_filter;

private:
    bool CreateToolBar();
    bool CreateDialogBar();
    bool CreateStatusBar();
    bool CreateFilterBars();
    void RegisterFilterCommands();
    void SetUpBarButtons();

    QToolBar* m_wndToolBar = nullptr;
    QToolBar* m_wndDlgBar = nullptr; // the adapter bar, the second band
    CAdapterComboBox* m_cboAdapters = nullptr;
    CImageButton* m_btnProduct = nullptr;
    CImageButton* m_btnFilter = nullptr;
    CImageButton* m_btnPorts = nullptr;
    QString m_strProgramDir;
    CDisplayFilterBar* m_pDisplayFilterBar = nullptr;
    QWidget* m_pFocusList = nullptr; // the packet list, in the focus ring
    CFindPacketBar* m_pFindBar = nullptr;
    QToolBar* m_wndFilterBand = nullptr;
    QToolBar* m_wndFindBand = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QPushButton* m_pProgressCancel = nullptr;
    std::function<void()> m_cancelProgress;

    // Docking panes: steps 6, 7 and 9 of the creation, the View commands.
    bool CreatePanes();
    void DockPanes();
    void SetupPaneCommands();
    void SetupTreeMenuCommands();
    CPacketOutputBar* m_wndOutputBar = nullptr;
    CPacketExplorerBar* m_wndExplorerBar = nullptr;
    // The remembered explorer nodes of the packet on show; null when it has no such node.
    QTreeWidgetItem* m_hRootNode = nullptr;
    QTreeWidgetItem* m_hLinkNode = nullptr;
    QTreeWidgetItem* m_hNetworkNode = nullptr;
    QTreeWidgetItem* m_hTransportNode = nullptr;
    QTreeWidgetItem* m_hFlagsNode = nullptr;
    QTreeWidgetItem* m_hDataNode = nullptr;
    // The VLAN tag and IPv6 extension header nodes, opened with the six.
    std::vector<QTreeWidgetItem*> m_arrOtherNodes;
};
