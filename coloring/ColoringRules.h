#pragma once
// CColoringRules: the packet list's colouring rules. Each rule is a name, a display filter and two colours
// with an on/off switch; the first rule on whose filter a frame matches colours its row. Up to ten temporary
// rules (one conversation each, from the row menu) come before the user's rules and are never saved.
//
// A rule whose filter does not compile is kept with its text and its switch, but stays off and is marked with
// the error, so a rules file written for fields this build lacks loses nothing and works once they exist.
//
// The rules file is text, one rule per line, fields separated by tabs:
//     on|off  NAME  #rrggbb (text)  #rrggbb (background)  FILTER
// Blank lines and lines starting with '#' are skipped.
#include "decode/FilterFrame.h"
#include "filter/DisplayFilter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CColoringRule {
    std::string name;
    std::string filter;
    std::uint32_t foreground = 0x000000; // 0xRRGGBB
    std::uint32_t background = 0xFFFFFF;
    bool enabled = true; // the user's switch
    // Why the filter does not compile; empty when it does.
    std::string error;
    CDisplayFilter compiled;

    CColoringRule() = default;
    CColoringRule(std::string ruleName, std::string ruleFilter, std::uint32_t fg, std::uint32_t bg, bool on = true);
    // Compiles the filter again; a failure keeps the error, and the rule stays off while it lasts.
    void Compile();
    bool IsBroken() const { return !error.empty(); }
    bool IsActive() const { return enabled && !IsBroken(); }
};

class CColoringRules : public IFrameColoring {
public:
    static constexpr int kMaxTemporary = 10;

    CColoringRules();

    // The rules shipped with the program; the bad-TCP rule in the warning rows' colours.
    static std::vector<CColoringRule> Defaults(std::uint32_t warningText = 0xFFFFFF,
                                               std::uint32_t warningBackground = 0x8B0000);
    // The name of the rule that carries the warning rows' colours.
    static constexpr const char* kBadTcpName = "Bad TCP";

    const std::vector<CColoringRule>& GetRules() const { return m_rules; }
    // Replaces the user's rules; every filter is compiled again.
    void SetRules(std::vector<CColoringRule> rules);

    // Temporary rules: the next of the ten colour pairs for `filter` (false: it does not compile). When all ten
    // are in use, the oldest gives way.
    bool AddTemporary(const std::string& filter, std::string* error = nullptr);
    void ResetTemporary();
    int GetTemporaryCount() const { return static_cast<int>(m_temporary.size()); }

    // The rule that colours the frame (an index for GetRule), or -1. Rules that read the stream analysis see
    // the frame's when the frame has one.
    int Match(const CFilterFrame& frame) const;
    // The rule of an index Match gave.
    const CColoringRule& GetRule(int index) const;
    // Whether a rule in use reads the stream analysis: its result may change when the analysis comes.
    bool ReadsStreamAnalysis() const { return m_bReadsStreams; }

    // IFrameColoring: the filter field frame.coloring_rule.name.
    int RuleOf(const CFilterFrame& frame) const override;
    std::string_view RuleName(int rule) const override;

    // The rules as the file holds them, and back; Parse fails only on a line it cannot split into the five
    // fields or whose colours are not #rrggbb, and then names the line.
    static std::string Format(const std::vector<CColoringRule>& rules);
    static bool Parse(std::string_view text, std::vector<CColoringRule>& rules, std::string& error);
    // The file, read whole; a missing, unreadable or malformed file leaves `rules` as they were and says why.
    static bool Load(const std::string& path, std::vector<CColoringRule>& rules, std::string& error);
    // Written atomically: the old file stays unless the new one was written, flushed and renamed over it.
    static bool Save(const std::string& path, const std::vector<CColoringRule>& rules, std::string& error);

private:
    void UpdateReads();

    std::vector<CColoringRule> m_rules;
    std::vector<CColoringRule> m_temporary;
    int m_nNextTemporary = 0; // which of the ten colour pairs comes next
    bool m_bReadsStreams = false;
};
