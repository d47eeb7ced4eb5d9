/*
 * Connects the colouring menu commands to the rule set and tells the host whenever rows may look
 * different. The constructor loads the switch and the user's rules, then registers the handlers.
 * While no rules of the user's own are in use, the defaults are rebuilt whenever the warning
 * colours change; once a file was loaded or the editor accepted, they are left alone. Temporary
 * rules live only in memory.
 */
#include "coloring/ui/ColoringCommands.h"

#include "coloring/ui/ColoringRulesDlg.h"
#include "framework/MessageBox.h"
#include "framework/Profile.h"
#include "res/analyser/resource.h"

#include <QDir>
#include <QFile>

namespace {
// Indexed by command id minus ID_CONTEXT_COLORIZE_ETH, so the order must follow the ids. IPv6 has
// no entry: the IPv4 command falls back to it.
constexpr ConversationLevel kColorizeLevels[] = {ConversationLevel::Ethernet, ConversationLevel::Ipv4,
                                                 ConversationLevel::Tcp, ConversationLevel::Udp};
}

CColoringCommands::CColoringCommands(IColoringHost* host) : m_host(host)
{
    m_bColorize = GetProfileInt(kProfileSection, kColorizeKey, 1) != 0;
    const std::string path = GetRulesPath();
    // Having no file is the normal case for a user who never edited the rules, so it brings no
    // message.
    if (QFile::exists(QFile::decodeName(path.c_str()))) {
        std::vector<CColoringRule> rules;
        std::string error;
        if (CColoringRules::Load(path, rules, error)) {
            m_rules.SetRules(std::move(rules));
            m_bOwnRules = true;
        } else {
            AfxMessageBox(CString("The coloring rules could not be read, so the default rules are in use.\n" + error),
                          MB_OK | MB_ICONEXCLAMATION);
        }
    }

    OnCommand(ID_VIEW_COLORIZE, [this] { OnColorize(); });
    OnUpdateCommand(ID_VIEW_COLORIZE, [this](CCmdUI* ui) { ui->SetCheck(m_bColorize ? 1 : 0); });
    OnCommand(ID_VIEW_COLORING_RULES, [this] { OnColoringRules(); });
    OnCommand(ID_VIEW_RESET_COLORIZATION, [this] { OnResetColorization(); });
    OnUpdateCommand(ID_VIEW_RESET_COLORIZATION, [this](CCmdUI* ui) { ui->Enable(m_rules.GetTemporaryCount() > 0); });
    OnCommandRange(ID_CONTEXT_COLORIZE_ETH, ID_CONTEXT_COLORIZE_UDP, [this](UINT id) {
        OnColorizeConversation(kColorizeLevels[id - ID_CONTEXT_COLORIZE_ETH]);
    });
    OnUpdateCommandRange(ID_CONTEXT_COLORIZE_ETH, ID_CONTEXT_COLORIZE_UDP, [this](CCmdUI* ui) {
        const ConversationLevel level = kColorizeLevels[ui->m_nID - ID_CONTEXT_COLORIZE_ETH];
        bool any = !m_host->GetConversationFilter(level).IsEmpty();
        // IP stands for either version.
        if (!any && level == ConversationLevel::Ipv4)
            any = !m_host->GetConversationFilter(ConversationLevel::Ipv6).IsEmpty();
        ui->Enable(any);
    });
}

std::string CColoringCommands::GetRulesPath()
{
    return GetProfileFolder() + "/" + kRulesFileName;
}

void CColoringCommands::SetWarningColors(std::uint32_t text, std::uint32_t background)
{
    // Kept even when the user has own rules, because the editor's Restore Defaults is built from
    // these colours.
    m_warningText = text;
    m_warningBackground = background;
    if (!m_bOwnRules)
        m_rules.SetRules(CColoringRules::Defaults(text, background));
    m_host->OnColoringChanged();
}

void CColoringCommands::OnColorize()
{
    m_bColorize = !m_bColorize;
    WriteProfileInt(kProfileSection, kColorizeKey, m_bColorize ? 1 : 0);
    m_host->OnColoringChanged();
}

void CColoringCommands::OnColoringRules()
{
    CColoringRulesDlg dialog(m_rules.GetRules(), CColoringRules::Defaults(m_warningText, m_warningBackground),
                             m_host->GetWindow());
    if (dialog.exec() != QDialog::Accepted)
        return;
    std::string error;
    if (!SetUserRules(dialog.GetRules(), &error))
        AfxMessageBox(CString("The coloring rules apply, but could not be kept for the next start.\n" + error),
                      MB_OK | MB_ICONEXCLAMATION);
}

bool CColoringCommands::SetUserRules(std::vector<CColoringRule> rules, std::string* error)
{
    // Applied before saving, so a failed write still leaves the new rules in use for this session.
    // The save below reads them back from m_rules because the argument has been moved from.
    m_rules.SetRules(std::move(rules));
    m_bOwnRules = true;
    m_host->OnColoringChanged();
    // The profile folder may not exist yet. The result is not tested here: if the folder is still
    // missing, the save fails and gives the reason.
    QDir().mkpath(QFile::decodeName(GetProfileFolder().c_str()));
    std::string why;
    const bool saved = CColoringRules::Save(GetRulesPath(), m_rules.GetRules(), why);
    if (!saved && error)
        *error = why;
    return saved;
}

void CColoringCommands::OnResetColorization()
{
    m_rules.ResetTemporary();
    m_host->OnColoringChanged();
}

void CColoringCommands::OnColorizeConversation(ConversationLevel level)
{
    CString filter = m_host->GetConversationFilter(level);
    // A packet with no IPv4 conversation is tried as IPv6, by the same rule that enables the menu
    // item.
    if (filter.IsEmpty() && level == ConversationLevel::Ipv4)
        filter = m_host->GetConversationFilter(ConversationLevel::Ipv6);
    if (filter.IsEmpty())
        return;
    std::string error;
    // A filter that does not compile only puts its error in the message text; the switch and the
    // rows stay as they are. On success exactly one branch below runs, and OnColorize notifies the
    // host itself, so the rows are refreshed once.
    if (!m_rules.AddTemporary(filter.str(), &error)) {
        m_host->SetMessageText(CString(error));
        return;
    }
    // Colours show only while colouring is on.
    if (!m_bColorize)
        OnColorize();
    else
        m_host->OnColoringChanged();
}
