#pragma once
// CFrameWnd: a main window whose menus, toolbars and accelerators carry command ids. Commands are routed
// view, then frame, then application; update handlers run before a menu opens and on an idle timer, and a
// command that nobody serves is disabled.
#include "framework/String.h"
#include "framework/ui/CmdTarget.h"
#include "framework/ui/Resource.h"
#include "framework/ui/WindowMessage.h"

#include <QMainWindow>

#include <map>

class CControlBar;
class CDockSite;
class CStatusBar;
class CView;
class QMenu;
class QTimer;
class QToolBar;

class CFrameWnd : public QMainWindow, public CCmdTarget {
    Q_OBJECT
public:
    explicit CFrameWnd(QWidget* parent = nullptr);
    ~CFrameWnd() override;

    // The action that carries command `id` in menus, toolbars and shortcuts (created on first use).
    QAction* CommandAction(UINT id);
    // Routes a command as a click on its menu item would.
    void SendCommand(UINT id);
    // Runs the update handlers of every command item now.
    void UpdateCommandUI();
    bool IsCommandEnabled(UINT id);

    void SetActiveView(CView* view) { m_pActiveView = view; }
    CView* GetActiveView() const { return m_pActiveView; }

    // Builds the menu bar from a menu template; status prompts come from SetCommandPrompt.
    void LoadMenu(const CMenuTemplate& menus);
    QMenu* FindPopup(const char* text) const;
    void SetCommandPrompt(UINT id, const CString& prompt);
    void SetAccelerator(UINT id, const QKeySequence& keys);

    void ShowControlBar(QWidget* bar, bool show);

    // Docking: the dock bars around the view (created by the first EnableDocking), docking and floating of
    // control bars, and the layout of the central area.
    void EnableDocking(DWORD dwDockStyle);
    CDockSite* GetDockSite() const { return m_pDockSite; }
    // The view in the middle of the dock bars (or the whole central area when docking is off).
    void SetCentralView(QWidget* view);
    void DockControlBar(CControlBar* bar, UINT nDockBarId = 0);
    void FloatControlBar(CControlBar* bar, const QPoint& globalPos);
    void RecalcLayout();
    void DelayRecalcLayout();
    // reposQuery: where the view would lie with the bars as they are (central-area coordinates).
    QRect RepositionBarsQuery();
    // The document title, " - ", and the program's window title.
    void OnUpdateFrameTitle(const CString& docTitle);
    void SetWindowTitleSuffix(const CString& suffix) { m_strTitleSuffix = suffix; }

    CStatusBar* GetStatusBar() const { return m_pStatusBar; }
    // Shows text in the message pane until the next prompt or the idle text replaces it.
    void SetMessageText(const CString& text);

    bool OnCmdMsg(UINT id, CCmdUI* pCmdUI) override;

protected:
    // A window message sent or posted to the frame; WM_COMMAND is routed as a command. True when handled.
    virtual bool OnWindowMessage(CWindowMessageEvent* message);
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    QMenu* createPopupMenu() override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    CStatusBar* m_pStatusBar = nullptr;
    QToolBar* m_pToolBarBand = nullptr; // the bar that View > Toolbar shows and hides

private:
    void AddMenuItems(QMenu* menu, const std::vector<CMenuTemplateItem>& items);
    void UpdateRecentFiles(QMenu* menu);
    void RouteUpdate(UINT id, QAction* action);

    CView* m_pActiveView = nullptr;
    CDockSite* m_pDockSite = nullptr;
    std::map<UINT, QAction*> m_actions;
    std::map<UINT, CString> m_prompts;
    std::vector<QAction*> m_recentActions;
    QAction* m_recentPlaceholder = nullptr;
    QTimer* m_idleTimer;
    CString m_strTitleSuffix;
    bool m_bShownOnce = false;
};
