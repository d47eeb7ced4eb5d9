/*
 * Builds the main window in two stages, then shows the counts, progress and adapter choices that
 * callers hand it. The constructor registers prompts, shortcuts and command handlers; OnCreate
 * makes the menu, the bars, the status bar and the panes. The widget pointers are null until
 * OnCreate has filled them, so the methods that write counters, progress or adapters need it to
 * have succeeded. Clicks on the adapter bar's buttons go out as command ids to the registered
 * handlers, while the popups and the tree report through OnWindowMessage.
 */
#include "frame/MainFrame.h"

#include "capture/AdapterComboBox.h"
#include "capture/RemoteCaptureDlg.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/StatusBar.h"
#include "res/analyser/Artwork.h"
#include "res/analyser/Pictures.h"
#include "res/analyser/PopupMenus.h"
#include "res/analyser/Resources.h"
#include "res/analyser/resource.h"
#include "widgets/ImageButton.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace {
// Both bars form one fixed band at the top: they neither move nor float.
void FixAtTop(QToolBar* bar)
{
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setAllowedAreas(Qt::TopToolBarArea);
}

// The toolbar shows no tooltips: its buttons explain themselves in the status bar.
class CNoToolTips : public QObject {
public:
    using QObject::QObject;
    // Returning true ends the delivery of the event, so the button never gets to open its tooltip;
    // all other events pass through.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

// A lower bound in pixels: OnCreate takes the wider of this and the measured sample text.
constexpr int kCounterPaneWidth = 80;
// The pane after the three counters, shown only while a display filter is applied.
constexpr int kDisplayedPane = 4;
}

// No bar or pane exists yet while the commands are registered here, so their handlers must look up
// widgets when they run and not capture the pointers now.
CMainFrame::CMainFrame(QWidget* parent) : CFrameWnd(parent), m_strProgramDir(QCoreApplication::applicationDirPath())
{
    InitAnalyserPictures();
    RegisterPopupMenus();
    setWindowIcon(AppIcon());
    for (UINT id : std::initializer_list<UINT>{ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW,
                    ID_FILE_PRINT_SETUP, ID_FILE_MRU_FILE1, ID_APP_EXIT, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR,
                    ID_APP_ABOUT, ID_HELP, ID_START_CAPTURE, ID_STOP_CAPTURE, ID_VIEW_ADAPTERS,
                    ID_FILE_EXPORT_DISPLAYED, ID_EDIT_FIND_PACKET, ID_EDIT_FIND_NEXT, ID_EDIT_FIND_PREVIOUS,
                    ID_EDIT_GOTO_PACKET})
        SetCommandPrompt(id, CommandPrompt(id));
    SetAccelerator(ID_FILE_NEW, QKeySequence(Qt::CTRL | Qt::Key_N));
    SetAccelerator(ID_FILE_OPEN, QKeySequence(Qt::CTRL | Qt::Key_O));
    SetAccelerator(ID_FILE_SAVE, QKeySequence(Qt::CTRL | Qt::Key_S));
    SetAccelerator(ID_FILE_PRINT, QKeySequence(Qt::CTRL | Qt::Key_P));
    SetAccelerator(ID_EDIT_FIND_PACKET, QKeySequence(Qt::CTRL | Qt::Key_F));
    SetAccelerator(ID_EDIT_FIND_NEXT, QKeySequence(Qt::Key_F3));
    SetAccelerator(ID_EDIT_FIND_PREVIOUS, QKeySequence(Qt::SHIFT | Qt::Key_F3));
    SetAccelerator(ID_EDIT_GOTO_PACKET, QKeySequence(Qt::CTRL | Qt::Key_G));
    SetAccelerator(ID_ANALYZE_FOLLOW_TCP, QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_T));
    SetAccelerator(ID_ANALYZE_FOLLOW_UDP, QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_U));
    RegisterFilterCommands();
    SetupPaneCommands();
    SetupTreeMenuCommands();
}

CMainFrame::~CMainFrame() = default;

// The order matters: the pane widths and the hidden fourth pane need the status bar, DockPanes
// follows CreatePanes, and SetUpBarButtons uses the buttons that CreateDialogBar made. The first
// step that fails ends the creation, and the later ones do not run.
bool CMainFrame::OnCreate()
{
    LoadMenu(MainMenu());
    if (!CreateToolBar() || !CreateDialogBar() || !CreateFilterBars() || !CreateStatusBar())
        return false;
    if (!CreatePanes())
        return false;
    // Panes 1 to 3 hold the counters; wide enough for seven digits in this font.
    const int width = std::max(kCounterPaneWidth, fontMetrics().horizontalAdvance(QStringLiteral("Captured: 0000000")) + 10);
    // Pane 0 is left out because it carries the messages; the displayed count gets the same width
    // as the three counters, ready for when it is shown.
    for (int pane = 1; pane <= kDisplayedPane; ++pane)
        m_pStatusBar->SetPaneInfo(pane, ID_SEPARATOR, 0, width);
    HideDisplayedCount();
    DockPanes();
    SetUpBarButtons();
    return true;
}

bool CMainFrame::CreateToolBar()
{
    m_wndToolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_wndToolBar->setObjectName(QStringLiteral("toolbar"));
    m_wndToolBar->setIconSize(QSize(16, 15));
    m_wndToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (UINT id : ToolbarButtons()) {
        if (id == ID_SEPARATOR) {
            m_wndToolBar->addSeparator();
            continue;
        }
        // The action belongs to the command, so the icon and text set here are put on that action
        // and not on a separate toolbar item.
        QAction* action = CommandAction(id);
        action->setIcon(QIcon(ToolbarImage(id)));
        // A text the action already has is kept; the status bar prompt only fills an empty one.
        if (action->text().isEmpty())
            action->setText(QString::fromLocal8Bit(CommandPrompt(id).GetString()));
        m_wndToolBar->addAction(action);
        // The button exists only once the action has been added. The filter is a child of its
        // button and is deleted with it.
        if (QWidget* button = m_wndToolBar->widgetForAction(action))
            button->installEventFilter(new CNoToolTips(button));
    }
    FixAtTop(m_wndToolBar);
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    m_pToolBarBand = m_wndToolBar;
    return true;
}

// Lays the controls of the dialog template out on one fixed-size page, converting dialog units to
// pixels with the page's font. Horizontal places come from the template, while heights follow the
// page. Fails when the template has no IDC_ADAPTERS item, since the adapter methods need that box.
bool CMainFrame::CreateDialogBar()
{
    const CDialogTemplate& tpl = AdapterBarTemplate();
    m_wndDlgBar = new QToolBar(QStringLiteral("Adapters"), this);
    m_wndDlgBar->setObjectName(QStringLiteral("adapterBar"));
    auto* page = new QWidget(m_wndDlgBar);
    // A dialog bar is button face throughout, so the flat image buttons blend into it.
    page->setAutoFillBackground(true);
    page->setBackgroundRole(QPalette::Button);
    const CDialogUnits du(page->font());
    // The bar grows beyond the template's height when needed, so that an adapter entry fits with 6
    // pixels to spare.
    page->setFixedSize(du.X(tpl.cx), std::max(du.Y(tpl.cy), CAdapterComboBox::kItemHeight + 6));
    for (const CDialogItem& item : tpl.items) {
        QWidget* control = nullptr;
        if (item.id == IDC_ADAPTERS) {
            m_cboAdapters = new CAdapterComboBox(page);
            control = m_cboAdapters;
            // A drop-down list's height in the template includes its list; the closed box is one item high.
            control->setGeometry(du.X(item.x), 0, du.X(item.cx), page->height());
            continue;
        }
        // The three buttons become image buttons; their set-up follows once the bars stand.
        auto* button = new CImageButton(page);
        button->setText(QString::fromLocal8Bit(item.text));
        button->setGeometry(du.X(item.x), 1, du.X(item.cx), page->height() - 2);
        button->setFocusPolicy(Qt::TabFocus);
        button->Attach(BS_PUSHBUTTON);
        // The click handler captures this copy, as `item` is gone when the loop ends. Below, an id
        // other than IDC_PRODUCT and IDC_FILTER is stored as the ports button, so a further button
        // in the template needs a case of its own.
        const UINT id = item.id;
        // The bar's click command, after the button's own action (its popup).
        connect(button, &QPushButton::clicked, this, [this, id] { SendCommand(id); });
        (id == IDC_PRODUCT ? m_btnProduct : id == IDC_FILTER ? m_btnFilter : m_btnPorts) = button;
        control = button;
    }
    m_wndDlgBar->addWidget(page);
    FixAtTop(m_wndDlgBar);
    addToolBar(Qt::TopToolBarArea, m_wndDlgBar);
    return m_cboAdapters != nullptr;
}

// Five panes are made: the message pane 0, the counters 1 to 3 and the displayed count 4. The
// numbers used by the Set...Count methods and by kDisplayedPane must match this layout.
bool CMainFrame::CreateStatusBar()
{
    m_pStatusBar = new CStatusBar(this);
    const UINT indicators[] = {ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR};
    if (!m_pStatusBar->SetIndicators(indicators, 5))
        return false;
    setStatusBar(m_pStatusBar);
    m_pStatusBar->SetIdleText(kIdleMessage);
    // Long work on the document shows its progress right of the counters, with Cancel.
    m_pProgress = new QProgressBar(m_pStatusBar);
    m_pProgress->setRange(0, 100);
    m_pProgress->setTextVisible(true);
    // Measured with three digits, so the bar keeps its width while the percentage grows from 1 to
    // 100.
    m_pProgress->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("Indexing the file: 100 %")) + 40);
    m_pProgressCancel = new QPushButton(QStringLiteral("Cancel"), m_pStatusBar);
    m_pStatusBar->addPermanentWidget(m_pProgress);
    m_pStatusBar->addPermanentWidget(m_pProgressCancel);
    // Connected once; the handler looks up the callback at the time of the click, so ShowProgress
    // can replace it without connecting again.
    connect(m_pProgressCancel, &QPushButton::clicked, this, [this] {
        if (m_cancelProgress)
            m_cancelProgress();
    });
    // Hides both widgets until there is work to report, and so has to come after they are created.
    HideProgress();
    return true;
}

// May be called again for each step: the newest `cancel` replaces the one before, and an empty one
// makes the Cancel button do nothing. QProgressBar ignores a `percent` outside 0 to 100 and keeps
// its previous value.
void CMainFrame::ShowProgress(int percent, const CString& text, std::function<void()> cancel)
{
    m_cancelProgress = std::move(cancel);
    m_pProgress->setValue(percent);
    // QProgressBar puts the percentage in place of %p: "Indexing the file:" at 40 shows "Indexing
    // the file: 40 %".
    m_pProgress->setFormat(QString::fromLocal8Bit(text.GetString()) + QStringLiteral(" %p %"));
    m_pProgress->show();
    m_pProgressCancel->show();
}

void CMainFrame::HideProgress()
{
    // Releases whatever the callback captured, so nothing of the finished work is kept alive by
    // the window.
    m_cancelProgress = nullptr;
    m_pProgress->hide();
    m_pProgressCancel->hide();
}

void CMainFrame::SetBufferUsage(int percent)
{
    CString text;
    text.Format("Buffer: %d %%", percent);
    m_pStatusBar->SetPaneText(1, text, true);
}

void CMainFrame::SetFilteredCount(int count)
{
    CString text;
    text.Format("Filtered: %d", count);
    m_pStatusBar->SetPaneText(2, text, true);
}

void CMainFrame::SetCapturedCount(int count)
{
    CString text;
    text.Format("Captured: %d", count);
    m_pStatusBar->SetPaneText(3, text, true);
}

// Writes the text before showing the pane, so the count of an earlier filter does not appear
// first.
void CMainFrame::SetDisplayedCount(int count)
{
    CString text;
    text.Format("Displayed: %d", count);
    m_pStatusBar->SetPaneText(kDisplayedPane, text, true);
    m_pStatusBar->ShowPane(kDisplayedPane, true);
}

void CMainFrame::HideDisplayedCount()
{
    m_pStatusBar->ShowPane(kDisplayedPane, false);
}

bool CMainFrame::IsDisplayedCountShown() const
{
    return m_pStatusBar->IsPaneShown(kDisplayedPane);
}

// Replaces the whole list. The choice rests on the first entry alone, so callers have to put real
// adapters ahead of the pipe and remote entries; if one of those two comes first, nothing is
// selected.
void CMainFrame::FillAdapterCombo(const CStringArray& descriptions)
{
    m_cboAdapters->clear();
    for (const CString& description : descriptions)
        m_cboAdapters->addItem(QString::fromLocal8Bit(description.GetString()));
    // The first adapter; without adapters nothing, rather than an entry that asks.
    const bool adapters = !descriptions.IsEmpty() && descriptions[0] != kPipeListEntry
        && descriptions[0] != CRemoteCaptureDlg::kListEntry;
    m_cboAdapters->setCurrentIndex(adapters ? 0 : -1);
}

// Gives an empty string when nothing is selected, and also before the box has been created.
CString CMainFrame::GetSelectedAdapter() const
{
    if (!m_cboAdapters || m_cboAdapters->currentIndex() < 0)
        return {};
    return CString(m_cboAdapters->currentText().toLocal8Bit().toStdString());
}

// Selects the entry with exactly this text and adds it first if it is not in the list, so repeated
// calls make no duplicates. With two adapters followed by the pipe entry, a new description goes
// in at index 2 and the pipe entry moves to 3; without a pipe entry it goes to the end.
void CMainFrame::SelectAdapter(const CString& description)
{
    const QString text = QString::fromLocal8Bit(description.GetString());
    int index = m_cboAdapters->findText(text, Qt::MatchExactly);
    if (index < 0) {
        // Before the entries that ask for a pipe or a remote host.
        index = m_cboAdapters->findText(QString::fromLatin1(kPipeListEntry), Qt::MatchExactly);
        if (index < 0)
            index = m_cboAdapters->count();
        m_cboAdapters->insertItem(index, text);
    }
    m_cboAdapters->setCurrentIndex(index);
}

// The frame's window messages: the popups' check marks and the byte range of a selected tree item.
bool CMainFrame::OnWindowMessage(CWindowMessageEvent* message)
{
    // Returning true marks a message as handled, with m_result as the answer to its sender.
    // Anything not listed here has to go on to CFrameWnd, or the base class would lose its own
    // messages.
    switch (message->m_message) {
    case WM_PROTOCOL_MENU_INIT:
        message->m_result = OnInitProtocolMenu(message->m_wParam, message->m_lParam);
        return true;
    case WM_PORT_MENU_INIT:
        message->m_result = OnInitPortMenu(message->m_wParam, message->m_lParam);
        return true;
    case WM_SHOW_BYTE_RANGE:
        OnShowByteRange(static_cast<int>(message->m_wParam), static_cast<int>(message->m_lParam));
        message->m_result = 0;
        return true;
    default:
        return CFrameWnd::OnWindowMessage(message);
    }
}
