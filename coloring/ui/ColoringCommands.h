#pragma once
// CColoringCommands: the packet list's colouring. View > Colorize Packet List (kept in the profile),
// View > Coloring Rules... (the editor), View > Reset Colorization, and the row menu's Colorize Conversation.
// It owns the rules: the user's, kept in a file beside the profile, and the temporary ones.
#include "coloring/ColoringRules.h"
#include "filter/ConversationFilter.h"
#include "framework/String.h"
#include "framework/ui/CmdTarget.h"

#include <optional>
#include <string>

class QWidget;

// What the colouring asks of the packet list.
class IColoringHost {
public:
    virtual ~IColoringHost() = default;
    // Repaints the rows after the rules or the switch changed (the filter reads frame.coloring_rule.name too).
    virtual void OnColoringChanged() = 0;
    // The selected packet's conversation at that level, both directions; empty when it has none.
    virtual CString GetConversationFilter(ConversationLevel level) const = 0;
    virtual QWidget* GetWindow() const = 0;
    virtual void SetMessageText(const CString& text) = 0;
};

class CColoringCommands : public CCmdTarget {
public:
    static constexpr const char* kProfileSection = "View";
    static constexpr const char* kColorizeKey = "ColorizePacketList";
    // The rules file, beside the profile.
    static constexpr const char* kRulesFileName = "coloringrules";

    // Reads the switch and the user's rules; an unreadable rules file keeps the defaults and says why.
    explicit CColoringCommands(IColoringHost* host);

    const CColoringRules& GetRules() const { return m_rules; }
    bool IsColorized() const { return m_bColorize; }
    static std::string GetRulesPath();

    // The warning rows' colours of the Colors page (0xRRGGBB): the bad-TCP rule's, while the user keeps the
    // default rules.
    void SetWarningColors(std::uint32_t text, std::uint32_t background);

    void OnColorize();
    // Opens the editor; OK keeps the rules in the file and applies them.
    void OnColoringRules();
    void OnResetColorization();
    // Colours the selected packet's conversation at that level with the next temporary rule.
    void OnColorizeConversation(ConversationLevel level);
    // Replaces the user's rules and writes them to the file; false, with the reason, when the file could not
    // be written (the rules apply all the same).
    bool SetUserRules(std::vector<CColoringRule> rules, std::string* error = nullptr);

private:
    IColoringHost* m_host;
    CColoringRules m_rules;
    bool m_bColorize = true;
    // The user has rules of their own (a rules file): the Colors page's warning colours leave them alone.
    bool m_bOwnRules = false;
    std::uint32_t m_warningText = 0xFFFFFF;
    std::uint32_t m_warningBackground = 0x8B0000;
};
