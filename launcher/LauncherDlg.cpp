#include "launcher/LauncherDlg.h"

#include "framework/StringArray.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/Resource.h"
#include "framework/ui/Shell.h"
#include "launcher/LauncherAboutDlg.h"
#include "launcher/LauncherApp.h"
#include "launcher/PictureStatic.h"
#include "res/launcher/Resources.h"
#include "res/launcher/resource.h"

#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>

CLauncherDlg::CLauncherDlg(QWidget* parent)
    : QDialog(parent), m_wndWebLink(this), m_wndMailLink(this), m_btnLibrary(this), m_btnProduct(this),
      m_hIcon(ResourcePath(ResourceKind::Icon, IDR_MAINFRAME))
{
    // A fixed-size window with a title bar and a close box. A normal window rather than a dialog, so that
    // every window manager gives it a task-bar button of its own.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    m_pSysMenu = new QMenu(this);
    QAction* close = m_pSysMenu->addAction(QStringLiteral("Close"));
    close->setData(SC_CLOSE);
    connect(m_pSysMenu, &QMenu::triggered, this, [this](QAction* action) { OnSysCommand(action->data().toUInt()); });
    OnInitDialog();
}

CLauncherDlg::~CLauncherDlg() = default;

void CLauncherDlg::CreateControls()
{
    const CLauncherDlgTemplate& tpl = SetupDialogTemplate();
    setWindowTitle(QString::fromLatin1(tpl.caption));
    const CDialogUnits du(font());
    setFixedSize(du.X(tpl.cx), du.Y(tpl.cy));
    for (const CLauncherDlgItem& item : tpl.items) {
        const QRect rect = du.Rect(item.x, item.y, item.cx, item.cy);
        const QString text = QString::fromLatin1(item.text);
        QWidget* control = nullptr;
        switch (item.id) {
        case IDC_PRODUCT_SETUP: control = &m_btnProduct; break;
        case IDC_LIBRARY_SETUP: control = &m_btnLibrary; break;
        case IDC_HOMEPAGE: control = &m_wndWebLink; break;
        case IDC_MAIL: control = &m_wndMailLink; break;
        default: break;
        }
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            button->setText(text);
            button->setAutoDefault(false);
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            label->setText(text);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        } else if (item.kind == CLauncherDlgItem::Picture) {
            m_pPicture = new CPictureStatic(this);
            m_pPicture->SetBitmap(item.resource);
            control = m_pPicture;
        } else if (item.kind == CLauncherDlgItem::GroupBox) {
            m_pGroupBox = new QGroupBox(text, this);
            control = m_pGroupBox;
        }
        if (!control)
            continue;
        control->setGeometry(rect);
        // Later controls of the template lie above earlier ones.
        control->raise();
    }
    // Tab order: the two buttons, as their template order has it.
    setTabOrder(&m_btnProduct, &m_btnLibrary);
}

void CLauncherDlg::DoDataExchange()
{
    m_wndWebLink.Attach();
    m_wndMailLink.Attach();
    m_btnLibrary.Attach(BS_PUSHBUTTON);
    m_btnProduct.Attach(BS_PUSHBUTTON);
}

bool CLauncherDlg::OnInitDialog()
{
    CreateControls();
    DoDataExchange();

    // The about entry joins the window menu behind a separator, when its text loads.
    CString about;
    if (LoadLauncherString(IDS_ABOUTBOX, about) && !about.IsEmpty()) {
        m_pSysMenu->addSeparator();
        QAction* action = m_pSysMenu->addAction(QString::fromLocal8Bit(about.GetString()));
        action->setData(IDM_ABOUTBOX);
    }

    // The same icon for the title bar and the task bar.
    setWindowIcon(m_hIcon);

    // Raised buttons: no hover look. The hover sound plays only for flat buttons, so it is never heard.
    m_btnProduct.SetIconsById(IDR_MAINFRAME);
    m_btnProduct.SetFlat(false, true);
    m_btnProduct.SetTooltipText("Install Pacterra", true);
    m_btnProduct.SetSound(IDR_WAVE_HOVER, false, true);

    m_btnLibrary.SetIconsById(IDR_MAINFRAME);
    m_btnLibrary.SetFlat(false, true);
    m_btnLibrary.SetTooltipText("Install libpcap", true);
    m_btnLibrary.SetSound(IDR_WAVE_HOVER, false, true);

    m_wndMailLink.SetLinkTarget(kMailLink);
    m_wndMailLink.SetUnderlineMode(CLinkLabel::UnderlineAlways);
    m_wndWebLink.SetLinkTarget(kWebLink);
    m_wndWebLink.SetUnderlineMode(CLinkLabel::UnderlineAlways);

    connect(&m_btnProduct, &QPushButton::clicked, this, &CLauncherDlg::OnProductSetup);
    connect(&m_btnLibrary, &QPushButton::clicked, this, &CLauncherDlg::OnLibrarySetup);

    m_btnProduct.setFocus();
    return true;
}

void CLauncherDlg::contextMenuEvent(QContextMenuEvent* event)
{
    m_pSysMenu->popup(event->globalPos());
    event->accept();
}

void CLauncherDlg::keyPressEvent(QKeyEvent* event)
{
    // The buttons are no default buttons (their look stays plain), so the dialog would not press them.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (CImageButton* button : {&m_btnProduct, &m_btnLibrary}) {
            if (button->hasFocus() && button->isEnabled()) {
                button->click();
                return;
            }
        }
    }
    QDialog::keyPressEvent(event);
}

void CLauncherDlg::OnSysCommand(UINT nID)
{
    switch (nID & 0xFFF0) {
    case IDM_ABOUTBOX: {
        CLauncherAboutDlg about(this);
        about.exec();
        break;
    }
    case SC_CLOSE:
        reject();
        break;
    default:
        break;
    }
}

void CLauncherDlg::OnProductSetup()
{
    StartInstaller(kProductInstaller);
}

void CLauncherDlg::OnLibrarySetup()
{
    StartInstaller(kLibraryInstaller);
}

void CLauncherDlg::StartInstaller(const char* installer)
{
    const CString& program = CLauncherApp::GetModuleFileName();
    const int slash = program.ReverseFind('/');
    if (slash < 0)
        return;
    CStringArray args;
    args.Add(program.Left(slash) + "/" + installer);
    // The result is not examined: a missing installer or a failed start changes nothing.
    WinExec(args, SW_SHOWDEFAULT);
}
