/*
 * Sets up the program's name, icon and message sink, then runs the launcher as a single modal
 * dialog. The constructor installs the sink and the destructor puts the previous one back, so the
 * object must outlive all message boxes shown through it.
 */
#include "launcher/LauncherApp.h"

#include "launcher/LauncherDlg.h"
#include "res/launcher/Resources.h"
#include "res/launcher/resource.h"
#include "framework/ui/Resource.h"
#include "widgets/ImageButton.h"

#include <QApplication>
#include <QIcon>

namespace {
CString& ModuleFileName()
{
    static CString path;
    return path;
}
}

CLauncherApp::CLauncherApp()
{
    // Message boxes take their title from this name.
    AfxSetAppName("Setup");
    QCoreApplication::setApplicationName(QStringLiteral("Setup"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(LauncherVersion().productVersion));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Setup"));
    QGuiApplication::setWindowIcon(QIcon(ResourcePath(ResourceKind::Icon, IDR_MAINFRAME)));
    // The launcher's buttons show the application icon at full size.
    CImageButton::SetDefaultIconSize(32);
    ModuleFileName() = CString(QCoreApplication::applicationFilePath().toLocal8Bit().toStdString());
    m_previousSink = SetMessageSink(&m_sink);
}

CLauncherApp::~CLauncherApp()
{
    SetMessageSink(m_previousSink);
}

bool CLauncherApp::InitInstance()
{
    CLauncherDlg dlg;
    m_sink.SetOwner(&dlg);
    dlg.exec();
    // The dialog is destroyed on return, while the sink lives on and must not keep its address.
    m_sink.SetOwner(nullptr);
    return false;
}

const CString& CLauncherApp::GetModuleFileName()
{
    return ModuleFileName();
}

void CLauncherApp::SetModuleFileName(const CString& path)
{
    ModuleFileName() = path;
}
