/*
 * Ties command ids to shared QActions and sends each command along the active view, the frame and
 * the application until one of them serves it. Menus, shortcuts and the recent-file list reuse the
 * action that CommandAction keeps for an id, and a trigger goes through SendCommand. The same
 * route asks for an item's state when it is given a CCmdUI, and RouteUpdate copies the answer to
 * the action. Docking, floating and layout requests pass to the dock site, which exists only after
 * EnableDocking; before that they do nothing.
 */
#include "framework/ui/FrameWnd.h"

#include "framework/FileName.h"
#include "framework/ui/ControlBar.h"
#include "framework/ui/DockSite.h"
#include "framework/ui/StatusBar.h"
#include "framework/ui/StdIds.h"
#include "framework/ui/View.h"
#include "framework/ui/WinApp.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>
#include <QToolBar>

namespace {
// Texts are UTF-8; a file name in a title or the recent-file list that is not shows as Latin-1.
QString qstr(const CString& s)
{
    return FileNameText(s);
}
}

CFrameWnd::CFrameWnd(QWidget* parent) : QMainWindow(parent), m_idleTimer(new QTimer(this))
{
    setAcceptDrops(true);
    // Buttons and shortcuts follow their update handlers while the program idles.
    m_idleTimer->setInterval(200);
    connect(m_idleTimer, &QTimer::timeout, this, &CFrameWnd::UpdateCommandUI);
    m_idleTimer->start();

    // These handlers read the bar pointers when they run, so a derived frame may set them after
    // this constructor; until then the two items are disabled.
    OnCommand(ID_VIEW_TOOLBAR, [this] {
        if (m_pToolBarBand)
            ShowControlBar(m_pToolBarBand, !m_pToolBarBand->isVisible());
    });
    OnUpdateCommand(ID_VIEW_TOOLBAR, [this](CCmdUI* ui) {
        ui->Enable(m_pToolBarBand != nullptr);
        ui->SetCheck(m_pToolBarBand && m_pToolBarBand->isVisible());
    });
    OnCommand(ID_VIEW_STATUS_BAR, [this] {
        if (m_pStatusBar)
            ShowControlBar(m_pStatusBar, !m_pStatusBar->isVisible());
    });
    OnUpdateCommand(ID_VIEW_STATUS_BAR, [this](CCmdUI* ui) {
        ui->Enable(m_pStatusBar != nullptr);
        ui->SetCheck(m_pStatusBar && m_pStatusBar->isVisible());
    });
}

CFrameWnd::~CFrameWnd() = default;

// The frame owns the one action of an id, so its state, text and shortcut agree wherever it
// appears, and taking it out of a menu does not delete it.
QAction* CFrameWnd::CommandAction(UINT id)
{
    if (auto it = m_actions.find(id); it != m_actions.end())
        return it->second;
    auto* action = new QAction(this);
    action->setData(id);
    action->setShortcutContext(Qt::WindowShortcut);
    // A prompt set before the action existed is applied here; SetCommandPrompt covers the other
    // order.
    if (auto it = m_prompts.find(id); it != m_prompts.end())
        action->setStatusTip(qstr(it->second));
    connect(action, &QAction::triggered, this, [this, id] { SendCommand(id); });
    addAction(action); // shortcuts work even when the action is in no visible menu
    m_actions[id] = action;
    return action;
}

void CFrameWnd::SendCommand(UINT id)
{
    // A command that is disabled right now does nothing, as a greyed item cannot be clicked.
    if (!IsCommandEnabled(id))
        return;
    OnCmdMsg(id, nullptr);
}

bool CFrameWnd::IsCommandEnabled(UINT id)
{
    // With a CCmdUI the route asks for the state instead of running the command. An id that nobody
    // serves counts as disabled.
    CCmdUI ui(id);
    return OnCmdMsg(id, &ui) && ui.m_bEnabled;
}

bool CFrameWnd::OnCmdMsg(UINT id, CCmdUI* pCmdUI)
{
    if (m_pActiveView && m_pActiveView->OnCmdMsg(id, pCmdUI))
        return true;
    // The qualified call reaches the frame's own handlers; unqualified, it would enter this
    // override again without end.
    if (CCmdTarget::OnCmdMsg(id, pCmdUI))
        return true;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, pCmdUI);
}

void CFrameWnd::RouteUpdate(UINT id, QAction* action)
{
    CCmdUI ui(id);
    const bool served = OnCmdMsg(id, &ui);
    action->setEnabled(served && ui.m_bEnabled);
    // A negative value leaves the check state alone. Making a plain command checkable would let
    // each click toggle it.
    if (ui.m_nCheck >= 0) {
        action->setCheckable(true);
        action->setChecked(ui.m_nCheck != 0);
    }
    if (ui.m_bTextChanged)
        action->setText(qstr(ui.m_strText));
}

void CFrameWnd::UpdateCommandUI()
{
    // An update handler may create further actions on the way: inserting into a std::map leaves
    // the running iteration valid.
    for (const auto& [id, action] : m_actions)
        RouteUpdate(id, action);
}

void CFrameWnd::SetCommandPrompt(UINT id, const CString& prompt)
{
    m_prompts[id] = prompt;
    if (auto it = m_actions.find(id); it != m_actions.end())
        it->second->setStatusTip(qstr(prompt));
}

void CFrameWnd::SetAccelerator(UINT id, const QKeySequence& keys)
{
    // CommandAction creates the action if needed, so a shortcut also works for a command without a
    // menu item.
    CommandAction(id)->setShortcut(keys);
}

void CFrameWnd::LoadMenu(const CMenuTemplate& menus)
{
    menuBar()->clear();
    for (const CMenuTemplateItem& def : menus) {
        QMenu* menu = menuBar()->addMenu(qstr(def.text));
        AddMenuItems(menu, def.items);
    }
}

void CFrameWnd::AddMenuItems(QMenu* menu, const std::vector<CMenuTemplateItem>& items)
{
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // Recent files go in first, so that the loop below updates them too. Separators, submenus
        // and the placeholder carry no data and are skipped.
        UpdateRecentFiles(menu);
        for (QAction* action : menu->actions())
            if (action->data().isValid())
                RouteUpdate(action->data().toUInt(), action);
    });
    for (const CMenuTemplateItem& item : items) {
        if (item.flags & MF_SEPARATOR) {
            menu->addSeparator();
        } else if (item.flags & MF_POPUP) {
            // The recursive call connects the submenu's own aboutToShow, so its items are updated
            // when it opens itself.
            AddMenuItems(menu->addMenu(qstr(item.text)), item.items);
        } else {
            // The shortcut after the tab is shown by the action's own shortcut.
            QString text = qstr(item.text);
            // "&Open", a tab and "Ctrl+O" become "&Open"; a text without a tab stays whole.
            text = text.left(text.indexOf(QLatin1Char('\t')) < 0 ? text.size() : text.indexOf(QLatin1Char('\t')));
            QAction* action = CommandAction(item.id);
            // The first item with an id names the action. A later item with the same id does not
            // replace that text, nor one that an update handler has set.
            if (action->text().isEmpty())
                action->setText(text);
            if (item.id == ID_FILE_MRU_FILE1) {
                // The recent files take this item's place when the menu opens.
                auto* placeholder = new QAction(QStringLiteral("Recent File"), menu);
                placeholder->setEnabled(false);
                menu->addAction(placeholder);
                m_recentPlaceholder = placeholder;
                continue;
            }
            menu->addAction(action);
        }
    }
}

QMenu* CFrameWnd::FindPopup(const char* text) const
{
    // The match is exact, including any ampersand in the menu text, and covers top-level menus
    // only.
    const QString wanted = QString::fromLocal8Bit(text);
    for (QAction* action : menuBar()->actions())
        if (action->menu() && action->text() == wanted)
            return action->menu();
    return nullptr;
}

void CFrameWnd::UpdateRecentFiles(QMenu* menu)
{
    // Each menu built by AddMenuItems calls this on opening; only the one that holds the
    // placeholder goes on.
    if (!m_recentPlaceholder || !menu->actions().contains(m_recentPlaceholder))
        return;
    // Removal only takes the actions out of the menu, and CommandAction hands the same ones back
    // below. Without this step a shortened list would leave old entries behind.
    for (QAction* action : m_recentActions)
        menu->removeAction(action);
    m_recentActions.clear();
    CWinApp* app = AfxGetApp();
    const int count = app ? app->GetRecentFiles().GetSize() : 0;
    // The placeholder is hidden, not removed, because the entries are inserted before it and so
    // keep their order.
    m_recentPlaceholder->setVisible(count == 0);
    for (int i = 0; i < count; ++i) {
        const QString path = qstr(app->GetRecentFiles()[i]);
        QAction* action = CommandAction(ID_FILE_MRU_FILE1 + static_cast<UINT>(i));
        // The first file, /docs/a.txt, shows as "&1 a.txt"; its whole path appears only in the
        // status tip.
        action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
        action->setStatusTip(QStringLiteral("Open %1").arg(path));
        menu->insertAction(m_recentPlaceholder, action);
        m_recentActions.push_back(action);
    }
}

void CFrameWnd::ShowControlBar(QWidget* bar, bool show)
{
    bar->setVisible(show);
    // A CControlBar takes room in the dock site, so the view must be fitted again; other widgets
    // need no layout there.
    if (m_pDockSite && qobject_cast<CControlBar*>(bar))
        m_pDockSite->RecalcLayout();
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle)
{
    if (!m_pDockSite) {
        m_pDockSite = new CDockSite(this);
        // A view placed before docking moves into the middle of the dock bars.
        QWidget* view = centralWidget() ? takeCentralWidget() : nullptr;
        // The old view had to be taken out first: setCentralWidget deletes the widget it replaces.
        setCentralWidget(m_pDockSite);
        if (view)
            m_pDockSite->SetView(view);
    }
    m_pDockSite->EnableDocking(dwDockStyle);
}

void CFrameWnd::SetCentralView(QWidget* view)
{
    if (m_pDockSite)
        m_pDockSite->SetView(view);
    else
        setCentralWidget(view);
}

void CFrameWnd::DockControlBar(CControlBar* bar, UINT nDockBarId)
{
    if (m_pDockSite)
        m_pDockSite->DockControlBar(bar, nDockBarId);
}

void CFrameWnd::FloatControlBar(CControlBar* bar, const QPoint& globalPos)
{
    if (m_pDockSite)
        m_pDockSite->FloatControlBar(bar, globalPos);
}

void CFrameWnd::RecalcLayout()
{
    if (m_pDockSite)
        m_pDockSite->RecalcLayout();
}

void CFrameWnd::DelayRecalcLayout()
{
    if (m_pDockSite)
        m_pDockSite->DelayRecalcLayout();
}

QRect CFrameWnd::RepositionBarsQuery()
{
    // Without a dock site the view has the whole central widget; with neither, the result is an
    // empty rectangle.
    return m_pDockSite ? m_pDockSite->RepositionBarsQuery() : (centralWidget() ? centralWidget()->rect() : QRect());
}

void CFrameWnd::OnUpdateFrameTitle(const CString& docTitle)
{
    setWindowTitle(qstr(docTitle) + QStringLiteral(" - ") + qstr(m_strTitleSuffix));
}

void CFrameWnd::SetMessageText(const CString& text)
{
    if (m_pStatusBar)
        m_pStatusBar->SetPaneText(0, text);
}

bool CFrameWnd::OnWindowMessage(CWindowMessageEvent* message)
{
    if (message->m_message != WM_COMMAND)
        return false;
    // The low word of wParam holds the command id. The message counts as handled even when the
    // command is disabled.
    SendCommand(LOWORD(message->m_wParam));
    return true;
}

bool CFrameWnd::event(QEvent* event)
{
    // The type test must come first, as the static_cast is valid only for events of that type.
    // Messages left unhandled go on to QMainWindow.
    if (event->type() == CWindowMessageEvent::EventType() && OnWindowMessage(static_cast<CWindowMessageEvent*>(event)))
        return true;
    return QMainWindow::event(event);
}

void CFrameWnd::showEvent(QShowEvent* event)
{
    // Buttons show their state from the first paint, not from the first idle tick.
    UpdateCommandUI();
    QMainWindow::showEvent(event);
    // The keyboard starts in the view, not in whichever pane comes first in the focus chain.
    if (!m_bShownOnce && m_pActiveView) {
        // Set only when there is an active view, so a first show without one does not use up the
        // focus step.
        m_bShownOnce = true;
        if (QWidget* view = m_pActiveView->GetWidget())
            view->setFocus(Qt::OtherFocusReason);
    }
}

QMenu* CFrameWnd::createPopupMenu()
{
    // The bars stay where they are: no menu that hides them (View > Toolbar and Status Bar do that).
    return nullptr;
}

void CFrameWnd::closeEvent(QCloseEvent* event)
{
    CWinApp* app = AfxGetApp();
    // False from SaveModified keeps the window open. Without an application object the window
    // closes without asking.
    if (app && !app->SaveModified()) {
        event->ignore();
        return;
    }
    event->accept();
}

void CFrameWnd::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CFrameWnd::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    CWinApp* app = AfxGetApp();
    // dragEnterEvent admits any URL, so the test for a local file is made here. Of several dropped
    // files only the first is opened.
    if (urls.isEmpty() || !app || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    activateWindow();
    app->OpenDocumentFile(FileNameFromUrl(urls.first()));
}
