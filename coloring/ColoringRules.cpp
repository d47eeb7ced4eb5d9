/*
 * Picks the row colours for a frame by running its display filters in order: the temporary rules
 * first, then the user's, and the first match decides. Each rule carries its compiled filter, so
 * matching compiles nothing. Changes to either list end in UpdateReads, which keeps the stream
 * analysis flag in step. The text form goes out through Format and Save and comes back through
 * Load and Parse, which build new rules and hand them over only when the whole text was good.
 */
#include "coloring/ColoringRules.h"

#include "framework/AtomicFile.h"
#include "framework/RegularFile.h"
#include "streams/ExpertInfo.h"

#include <QFile>

#include <algorithm>
#include <charconv>

namespace {
// The temporary rules' colours: pale backgrounds that stay apart from each other and from the defaults.
constexpr std::uint32_t kTemporaryBackgrounds[CColoringRules::kMaxTemporary] = {
    0xFFC0C0, 0xC0FFC0, 0xC0C0FF, 0xFFFFA0, 0xFFC0FF, 0xA0FFFF, 0xFFD8A0, 0xD8C0FF, 0xC0E8A0, 0xE0E0E0,
};
// Four tabs make five fields. The filter is last, so it may hold tabs of its own.
constexpr std::size_t kFields = 5;

std::string ColorText(std::uint32_t color)
{
    static const char digits[] = "0123456789abcdef";
    std::string text = "#";
    // Six hex digits from the highest down: 0xF4A090 gives "#f4a090". Bits above the low 24 are
    // dropped.
    for (int shift = 20; shift >= 0; shift -= 4)
        text += digits[(color >> shift) & 0xF];
    return text;
}

bool ParseColor(std::string_view text, std::uint32_t& color)
{
    if (text.size() != 7 || text[0] != '#')
        return false;
    // from_chars stops at the first character that is no hex digit, so the end pointer is checked
    // too: "#12345g" parses five digits and is still refused.
    const auto r = std::from_chars(text.data() + 1, text.data() + text.size(), color, 16);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// The filter of the rule that takes over the warning rows: the TCP analysis' warnings.
std::string BadTcpFilter()
{
    std::string filter;
    for (const CExpertKind& kind : GetExpertKinds())
        if (kind.severity == ExpertSeverity::Warning)
            filter += (filter.empty() ? "" : " or ") + std::string(kind.field);
    return filter;
}
}

CColoringRule::CColoringRule(std::string ruleName, std::string ruleFilter, std::uint32_t fg, std::uint32_t bg, bool on)
    : name(std::move(ruleName)), filter(std::move(ruleFilter)), foreground(fg), background(bg), enabled(on)
{
    Compile();
}

void CColoringRule::Compile()
{
    // The filter is compiled into a local object, so a rule whose new text fails does not go on
    // matching with its previous filter; it gets an empty one.
    CFilterError failure;
    CDisplayFilter fresh;
    error.clear();
    if (!fresh.Compile(filter, &failure))
        error = failure.message;
    else if (fresh.ReadsColoring())
        error = "a colouring rule cannot test frame.coloring_rule.name";
    compiled = error.empty() ? std::move(fresh) : CDisplayFilter();
}

CColoringRules::CColoringRules() : m_rules(Defaults())
{
    UpdateReads();
}

// The order is the priority: a reset segment that also carries an analysis warning takes the first
// rule's colours, not those of "TCP RST". The filters are compiled anew on each call.
std::vector<CColoringRule> CColoringRules::Defaults(std::uint32_t warningText, std::uint32_t warningBackground)
{
    return {
        {kBadTcpName, BadTcpFilter(), warningText, warningBackground},
        {"TCP RST", "tcp.flags.rst == 1", 0x000000, 0xF4A090},
        {"TCP SYN/FIN", "tcp.flags.syn == 1 or tcp.flags.fin == 1", 0x000000, 0xC8C8C8},
        {"ICMP errors", "icmp.type in {3 4 5 11 12} or icmpv6.type in {1 2 3 4}", 0xFFFFFF, 0x5A3A8C},
        // Switched off and marked until the program knows the DNS fields.
        {"DNS errors", "dns.flags.rcode != 0", 0xFFFFFF, 0xA0408C},
        {"ARP", "arp", 0x000000, 0xFAF0D7},
        {"Broadcast", "eth.dst == ff:ff:ff:ff:ff:ff", 0x606060, 0xFFFFFF},
        {"Multicast", "ip.dst == 224.0.0.0/4 or ipv6.dst == ff00::/8", 0x606060, 0xF4F8FF},
    };
}

void CColoringRules::SetRules(std::vector<CColoringRule> rules)
{
    // The texts may have been changed since the rules were built, so their compiled filters are
    // not relied on. UpdateReads has to come after the loop because it looks at the results.
    m_rules = std::move(rules);
    for (CColoringRule& rule : m_rules)
        rule.Compile();
    UpdateReads();
}

bool CColoringRules::AddTemporary(const std::string& filter, std::string* error)
{
    // The counter runs from 0 to 9 and picks both the name and the background: 0 gives
    // "Conversation 1" and the first colour.
    CColoringRule rule("Conversation " + std::to_string(m_nNextTemporary + 1), filter, 0x000000,
                       kTemporaryBackgrounds[m_nNextTemporary]);
    // Tested before anything changes, so a filter that fails uses up no colour and displaces no
    // rule.
    if (rule.IsBroken()) {
        if (error)
            *error = rule.error;
        return false;
    }
    if (static_cast<int>(m_temporary.size()) == kMaxTemporary)
        m_temporary.erase(m_temporary.begin());
    // The newest conversation wins over the older ones.
    m_temporary.insert(m_temporary.begin(), std::move(rule));
    // Wraps from 9 to 0, which keeps the index inside the colour table.
    m_nNextTemporary = (m_nNextTemporary + 1) % kMaxTemporary;
    UpdateReads();
    return true;
}

void CColoringRules::ResetTemporary()
{
    m_temporary.clear();
    m_nNextTemporary = 0;
    UpdateReads();
}

// Must run after each change to either list. Rules that are off or broken are left out, since
// Match skips them and the analysis cannot change their result.
void CColoringRules::UpdateReads()
{
    const auto reads = [](const CColoringRule& rule) { return rule.IsActive() && rule.compiled.ReadsStreamAnalysis(); };
    m_bReadsStreams = std::any_of(m_rules.begin(), m_rules.end(), reads)
                      || std::any_of(m_temporary.begin(), m_temporary.end(), reads);
}

// Results below kMaxTemporary are positions in the temporary list, the others are user rules
// shifted by it: m_rules[2] is returned as 12. Temporary rules need no IsActive test, because
// AddTemporary admits only enabled ones that compile. An index holds only until the rules change.
int CColoringRules::Match(const CFilterFrame& frame) const
{
    for (std::size_t i = 0; i < m_temporary.size(); ++i)
        if (m_temporary[i].compiled.Matches(frame))
            return static_cast<int>(i);
    for (std::size_t i = 0; i < m_rules.size(); ++i)
        if (m_rules[i].IsActive() && m_rules[i].compiled.Matches(frame))
            return kMaxTemporary + static_cast<int>(i);
    return -1;
}

const CColoringRule& CColoringRules::GetRule(int index) const
{
    // at() throws for an index without a rule, including the -1 of no match, which turns into a
    // huge unsigned position.
    return index < kMaxTemporary ? m_temporary.at(static_cast<std::size_t>(index))
                                 : m_rules.at(static_cast<std::size_t>(index - kMaxTemporary));
}

int CColoringRules::RuleOf(const CFilterFrame& frame) const
{
    return Match(frame);
}

std::string_view CColoringRules::RuleName(int rule) const
{
    // The view points into the rule's own string, so it must not be kept across a change of the
    // rules.
    return GetRule(rule).name;
}

std::string CColoringRules::Format(const std::vector<CColoringRule>& rules)
{
    // Parse skips this line because of its '#'. Broken rules are written like the others, with the
    // user's switch and not their active state.
    std::string text = "# Pacterra coloring rules: on|off, name, text colour, background, display filter\n";
    for (const CColoringRule& rule : rules) {
        text += rule.enabled ? "on" : "off";
        text += '\t' + rule.name + '\t' + ColorText(rule.foreground) + '\t' + ColorText(rule.background) + '\t'
                + rule.filter + '\n';
    }
    return text;
}

bool CColoringRules::Parse(std::string_view text, std::vector<CColoringRule>& rules, std::string& error)
{
    std::vector<CColoringRule> parsed;
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Blank and comment lines count too, so the number in an error is the line's place in the
        // file.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#')
            continue;
        std::vector<std::string_view> fields;
        // For "on, ARP, #000000, #faf0d7, arp" split by tabs, the fourth tab stores the colour and
        // then "arp" as the fifth field, which ends the loop. With fewer tabs it breaks off early
        // and the count test below refuses the line.
        for (std::size_t start = 0; fields.size() + 1 < kFields;) {
            const auto tab = line.find('\t', start);
            if (tab == std::string_view::npos)
                break;
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
            if (fields.size() + 1 == kFields)
                fields.push_back(line.substr(start)); // the filter: the rest of the line
        }
        const auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (fields.size() != kFields)
            return fail("expected on or off, a name, two #rrggbb colours and a filter, separated by tabs");
        if (fields[0] != "on" && fields[0] != "off")
            return fail("the first field must be on or off");
        if (fields[1].empty())
            return fail("the rule has no name");
        std::uint32_t foreground = 0, background = 0;
        if (!ParseColor(fields[2], foreground) || !ParseColor(fields[3], background))
            return fail("colours are written #rrggbb");
        // The constructor compiles the filter. One that does not compile marks its rule but does
        // not fail the parse.
        parsed.emplace_back(std::string(fields[1]), std::string(fields[4]), foreground, background, fields[0] == "on");
    }
    // Reached only when no line failed, so the caller's rules are never half replaced.
    rules = std::move(parsed);
    return true;
}

bool CColoringRules::Load(const std::string& path, std::vector<CColoringRule>& rules, std::string& error)
{
    QFile file;
    QString reason;
    if (!OpenRegularFile(path, file, reason)) {
        error = path + ": " + reason.toStdString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got and reports no failure itself, so the file's error state is
    // what tells a broken read from a short file.
    if (file.error() != QFileDevice::NoError) {
        error = path + ": " + file.errorString().toStdString();
        return false;
    }
    std::string why;
    if (!Parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), rules, why)) {
        error = path + ", " + why;
        return false;
    }
    return true;
}

bool CColoringRules::Save(const std::string& path, const std::vector<CColoringRule>& rules, std::string& error)
{
    CAtomicFile file(path);
    const std::string text = Format(rules);
    // The tests run left to right: commit is reached only after the full length was written, so a
    // short write never replaces the old file.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())
        || !file.commit()) {
        error = path + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}
