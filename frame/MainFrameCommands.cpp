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
}

void CMainFrame::RegisterFilterCommands()
{
    OnCommand(ID_FILTER_ARP, [this] { OnPopupArp(); });
    OnCommand(ID_FILTER_ICMP, [this] { OnPopupIcmp(); });
    OnCommand(ID_FILTER_TCP, [this] { OnPopupTcp(); });
    OnCommand(ID_FILTER_UDP, [this] { OnPopupUdp(); });
    OnCommand(ID_FILTER_OTHERS, [this] { OnPopupOthers(); });
    OnCommand(ID_PORT_HTTP, [this] { OnPortHttp(); });
    OnCommand(ID_PORT_SMTP, [this] { OnPortSmtp(); });
    OnCommand(ID_PORT_POP3, [this] { OnPortPop3(); });
    OnCommand(ID_PORT_FTP, [this] { OnPortFtp(); });
    OnCommand(ID_PORT_TELNET, [this] { OnPortTelnet(); });

    OnCommand(ID_TOOLS_ARP, [this] { OnFilterArp(); });
    OnCommand(ID_TOOLS_ICMP, [this] { OnFilterIcmp(); });
    OnCommand(ID_TOOLS_TCP, [this] { OnFilterTcp(); });
    OnCommand(ID_TOOLS_UDP, [this] { OnFilterUdp(); });
    OnCommand(ID_TOOLS_OTHERS, [this] { OnFilterOthers(); });
    OnUpdateCommand(ID_TOOLS_ARP, [this](CCmdUI* ui) { OnUpdateFilterArp(ui); });
    OnUpdateCommand(ID_TOOLS_ICMP, [this](CCmdUI* ui) { OnUpdateFilterIcmp(ui); });
    OnUpdateCommand(ID_TOOLS_TCP, [this](CCmdUI* ui) { OnUpdateFilterTcp(ui); });
    OnUpdateCommand(ID_TOOLS_UDP, [this](CCmdUI* ui) { OnUpdateFilterUdp(ui); });
    OnUpdateCommand(ID_TOOLS_OTHERS, [this](CCmdUI* ui) { OnUpdateFilterOthers(ui); });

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
    auto* menu = reinterpret_cast<CKitMenu*>(wParam);
    if (!menu)
        return 0;
    SetCheck(menu, ID_FILTER_ARP, m_filter.m_bFilterArp);
    SetCheck(menu, ID_FILTER_ICMP, m_filter.m_bFilterIcmp);
    SetCheck(menu, ID_FILTER_TCP, m_filter.m_bFilterTcp);
    SetCheck(menu, ID_FILTER_UDP, m_filter.m_bFilterUdp);
    SetCheck(menu, ID_FILTER_OTHERS, m_filter.m_bFilterOthers);
    return 0;
}

LRESULT CMainFrame::OnInitPortMenu(WPARAM wParam, LPARAM)
{
    auto* menu = reinterpret_cast<CKitMenu*>(wParam);
    if (!menu)
        return 0;
    SetCheck(menu, ID_PORT_HTTP, m_filter.m_bPortHttp);
    SetCheck(menu, ID_PORT_SMTP, m_filter.m_bPortSmtp);
    SetCheck(menu, ID_PORT_POP3, m_filter.m_bPortPop3);
    SetCheck(menu, ID_PORT_FTP, m_filter.m_bPortFtp);
    SetCheck(menu, ID_PORT_TELNET, m_filter.m_bPortTelnet);
    return 0;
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
    // The only place that opens the address; a failure stays silent here, so nobody waits for the result.
    CLinkLabel::OpenLink(kProductUrl, SW_SHOW, this, nullptr);
}
