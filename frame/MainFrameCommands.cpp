// CMainFrame: the filter commands with their popups and check marks, help and the product link.
#include "frame/MainFrame.h"

#include "framework/StringArray.h"
#include "framework/ui/Shell.h"
#include "res/analyser/BuildSettings.h"
#include "res/analyser/resource.h"
#include "widgets/ImageButton.h"
#include "widgets/KitMenu.h"
#include "widgets/LinkLabel.h"

#include <QDir>
#include <QFileInfo>

namespace {
constexpr COLORREF kMenuMaskColour = RGB(255, 0, 255);

CString FromQ(const QString& text)
{
    return CString(text.toLocal8Bit().toStdString());
}

void SetCheck(CKitMenu* menu, UINT id, bool on)
{
    menu->CheckMenuItem(id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// The commands of a popup's switches follow one another in the order of the switch table.
static_assert(ID_FILTER_OTHERS - ID_FILTER_ARP == 4 && ID_TOOLS_OTHERS - ID_TOOLS_ARP == 4
              && ID_PORT_TELNET - ID_PORT_HTTP == 4);

// The switch's place among the switches of its popup.
UINT PlaceInPopup(std::size_t index)
{
    const auto switches = GetCaptureSwitches();
    UINT place = 0;
    for (std::size_t i = 0; i < index; ++i)
        place += switches[i].isPort == switches[index].isPort;
    return place;
}

UINT PopupCommand(std::size_t index)
{
    return (GetCaptureSwitches()[index].isPort ? ID_PORT_HTTP : ID_FILTER_ARP) + PlaceInPopup(index);
}
}

void CMainFrame::RegisterFilterCommands()
{
    const auto switches = GetCaptureSwitches();
    for (std::size_t i = 0; i < switches.size(); ++i) {
        bool CCaptureFilter::*member = switches[i].member;
        OnCommand(PopupCommand(i), [this, member] { OnToggleSwitch(member); });
        // The protocol switches are in the Tools menu too.
        if (switches[i].isPort)
            continue;
        const UINT tools = ID_TOOLS_ARP + PlaceInPopup(i);
        OnCommand(tools, [this, member] { OnToggleSwitch(member); });
        OnUpdateCommand(tools, [this, member](CCmdUI* ui) { ui->SetCheck(m_filter.*member); });
    }

    // Without a handler the bar's buttons would count as commands nobody serves.
    OnCommand(IDC_FILTER, [this] { OnBarButton(); });
    OnCommand(IDC_PORTS, [this] { OnBarButton(); });
    OnCommand(IDC_PRODUCT, [this] { OnProductLink(); });
    OnCommand(ID_HELP, [this] { OnHelpContents(); });
}

void CMainFrame::SetUpBarButtons()
{
    // The product button: the address only as its tooltip; OnProductLink opens it.
    m_btnProduct->SetIconsById(IDI_PRODUCT, 0);
    m_btnProduct->SetTooltipText(kProductUrl, true);
    m_btnProduct->SetHoverCursor(IDC_HAND, true);

    m_btnFilter->SetIconsById(IDI_FILTER, 0);
    m_btnFilter->SetPopupMenu(IDR_FILTER_MENU, this, CKitMenu::DrawFlat, 0, 16, 16, kMenuMaskColour, true);
    m_btnFilter->SetMenuCallback(this, WM_PROTOCOL_MENU_INIT, 0);

    m_btnPorts->SetIconsById(IDI_PORTS, 0);
    m_btnPorts->SetPopupMenu(IDR_PORT_MENU, this, CKitMenu::DrawFlat, 0, 16, 16, kMenuMaskColour, true);
    m_btnPorts->SetMenuCallback(this, WM_PORT_MENU_INIT, 0);
}

LRESULT CMainFrame::OnInitProtocolMenu(WPARAM wParam, LPARAM)
{
    SetSwitchChecks(reinterpret_cast<CKitMenu*>(wParam), false);
    return 0;
}

LRESULT CMainFrame::OnInitPortMenu(WPARAM wParam, LPARAM)
{
    SetSwitchChecks(reinterpret_cast<CKitMenu*>(wParam), true);
    return 0;
}

void CMainFrame::SetSwitchChecks(CKitMenu* menu, bool ports) const
{
    if (!menu)
        return;
    const auto switches = GetCaptureSwitches();
    for (std::size_t i = 0; i < switches.size(); ++i)
        if (switches[i].isPort == ports)
            SetCheck(menu, PopupCommand(i), m_filter.*switches[i].member);
}

QString CMainFrame::FindHelpFile(const QString& programDir)
{
    if (programDir.isEmpty())
        return {};
    const QDir dir(programDir);
    for (const QString& candidate : {dir.filePath(QStringLiteral("help/index.html")),
                                     dir.filePath(QStringLiteral("../share/pacterra/help/index.html"))}) {
        const QFileInfo info(candidate);
        if (info.isFile())
            return QDir::cleanPath(info.absoluteFilePath());
    }
    return {};
}

void CMainFrame::OnHelpContents()
{
    // Fire and forget: a missing manual or opener shows nothing. The path goes as one argument, blanks and all.
    const QString manual = FindHelpFile(m_strProgramDir);
    if (manual.isEmpty())
        return;
    CStringArray args;
    args.Add(FromQ(GetShellPrograms().opener));
    args.Add(FromQ(manual));
    WinExec(args, SW_SHOWDEFAULT);
}

void CMainFrame::OnProductLink()
{
    // The only place that opens the address; a failure stays silent here.
    CLinkLabel::OpenLink(kProductUrl, SW_SHOW);
}
