/*
 * Checks which colouring rule a packet gets, how rules that do not compile are treated, and how a
 * rule list survives being written to disk. Frames are built as raw bytes, wrapped in a
 * CFilterFrame and passed to Match, and the index that comes back is turned into a rule name for
 * comparison. One test goes the other way and lets a display filter ask for the name of the rule
 * that coloured a frame. Each test builds its own rule list, so their order does not matter.
 */
#include "coloring/ColoringRules.h"

#include "FrameBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The rule a frame gets, by name; "" for none.
std::string RuleName(const CColoringRules& rules, const std::vector<BYTE>& bytes)
{
    const CFilterFrame frame(bytes.data(), static_cast<int>(bytes.size()), 1, static_cast<int>(bytes.size()));
    const int rule = rules.Match(frame);
    // Match answers with a negative index when no rule takes the frame, so it must be checked
    // before GetRule. The index counts temporary rules too, which lets the same helper serve both
    // kinds.
    return rule < 0 ? std::string() : rules.GetRule(rule).name;
}

// Bits of the TCP flags byte, which can be joined: kRst | kAck is 0x14.
constexpr BYTE kSyn = 0x02, kRst = 0x04, kAck = 0x10;

// Builds and fills the list in one expression, so that a test can hold the result as const.
CColoringRules Rules(std::vector<CColoringRule> list)
{
    CColoringRules rules;
    rules.SetRules(std::move(list));
    return rules;
}
}

TEST(ColoringRules, TheFirstActiveRuleThatMatchesColoursTheFrame)
{
    // The first two rules must be passed over: one is switched off, the other names a field that
    // does not exist. A rule that leaves out the last value is on, as "resets" and "web" show.
    const CColoringRules rules = Rules({
        {"off", "tcp", 0, 0, false},
        {"broken", "tcp.prot == 80", 0, 0, true},
        {"resets", "tcp.flags.rst == 1", 0, 0},
        {"web", "tcp.port == 80", 0, 0},
        {"arp", "arp", 0, 0},
    });
    // The first frame has both the RST flag and port 80, so it fits "resets" and "web" and shows
    // that list order decides. The third would be named "off" if disabled rules were tried. The
    // UDP frame also goes to port 80, the builder's default, yet tcp.port must not match it.
    const struct {
        std::vector<BYTE> frame;
        const char* rule;
    } cases[] = {
        {FrameBuilder::Tcp().withPorts(80, 1234).withTcpFlags(kRst).build(), "resets"},
        {FrameBuilder::Tcp().withPorts(1234, 80).withTcpFlags(kAck).build(), "web"},
        {FrameBuilder::Tcp().withPorts(22, 1234).withTcpFlags(kAck).build(), ""},
        {FrameBuilder::Arp().build(), "arp"},
        {FrameBuilder::Udp().build(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RuleName(rules, c.frame), c.rule);
}

TEST(ColoringRules, ARuleWhoseFilterDoesNotCompileIsKeptOffAndMarked)
{
    const CColoringRules rules = Rules({{"future", "dns.qry.nameX == 1", 0x112233, 0x445566, true}});
    // Stops the test on a wrong count, because the next line indexes the first element.
    ASSERT_EQ(rules.GetRules().size(), 1u);
    const CColoringRule& rule = rules.GetRules()[0];
    EXPECT_TRUE(rule.IsBroken());
    EXPECT_FALSE(rule.IsActive());
    // Format of an empty list yields just the text that precedes the rules; cutting off that
    // length leaves the rule's own line. It still begins with "on": being broken does not clear
    // the user's switch.
    EXPECT_NE(rule.error.find("unknown field"), std::string::npos) << rule.error;
    // Written back as the user had it, so it works once the field exists.
    EXPECT_EQ(CColoringRules::Format(rules.GetRules()).substr(CColoringRules::Format({}).size()),
              "on\tfuture\t#112233\t#445566\tdns.qry.nameX == 1\n");
    // A rule may not ask which rule coloured the frame.
    const CColoringRule self("self", "frame.coloring_rule.name == \"x\"", 0, 0);
    EXPECT_TRUE(self.IsBroken());
}

TEST(ColoringRules, TheDefaultsColourTheUsualCasesAndBadTcpTakesTheWarningColours)
{
    // The two arguments are the warning colours, foreground first, and end up in the rule at the
    // head of the list.
    const auto defaults = CColoringRules::Defaults(0x0000FF, 0xFFFF00);
    ASSERT_FALSE(defaults.empty());
    EXPECT_EQ(defaults[0].name, CColoringRules::kBadTcpName);
    EXPECT_EQ(defaults[0].foreground, 0x0000FFu);
    EXPECT_EQ(defaults[0].background, 0xFFFF00u);
    EXPECT_TRUE(defaults[0].compiled.ReadsStreamAnalysis());
    const CColoringRules rules = Rules(defaults);
    EXPECT_TRUE(rules.ReadsStreamAnalysis());
    // The stream analysis rule heads the list, yet a bare frame with RST falls through to "TCP
    // RST". The ARP frame is sent to the broadcast address, so its case also fixes that "ARP"
    // stands before "Broadcast". The multicast case changes only the IP addresses; the destination
    // MAC stays the builder's unicast default.
    const struct {
        std::vector<BYTE> frame;
        const char* rule;
    } cases[] = {
        {FrameBuilder::Tcp().withTcpFlags(kRst | kAck).build(), "TCP RST"},
        {FrameBuilder::Tcp().withTcpFlags(kSyn).build(), "TCP SYN/FIN"},
        {FrameBuilder::Tcp().withTcpFlags(kAck).build(), ""},
        {FrameBuilder::Icmp().withIcmp(3, 1).build(), "ICMP errors"},
        {FrameBuilder::Icmp().withIcmp(8, 0).build(), ""},
        {FrameBuilder::Arp().withMacs({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 0, 0, 0, 0, 1}).build(), "ARP"},
        {FrameBuilder::Udp().withMacs({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 0, 0, 0, 0, 1}).build(), "Broadcast"},
        {FrameBuilder::Udp().withIps({10, 0, 0, 1}, {239, 1, 2, 3}).build(), "Multicast"},
        {FrameBuilder::Udp().withIps({10, 0, 0, 1}, {10, 0, 0, 2}).build(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RuleName(rules, c.frame), c.rule);
}

TEST(ColoringRules, TemporaryRulesComeFirstNewestFirstTenAtMost)
{
    // This permanent rule also matches the test frame, so a temporary rule must win by position,
    // and it must show again after the reset.
    CColoringRules rules = Rules({{"tcp", "tcp", 0, 0}});
    const auto web = FrameBuilder::Tcp().withPorts(1234, 80).build();
    ASSERT_TRUE(rules.AddTemporary("tcp.port == 80"));
    EXPECT_EQ(RuleName(rules, web), "Conversation 1");
    ASSERT_TRUE(rules.AddTemporary("tcp"));
    // Both temporary rules match the frame; the later one wins and takes the next number.
    EXPECT_EQ(RuleName(rules, web), "Conversation 2");
    // The newest rule now sits at index 0 and "Conversation 1" at index 1, so this compares the
    // backgrounds of two successive temporary rules.
    EXPECT_NE(rules.GetRule(rules.Match(CFilterFrame(web.data(), static_cast<int>(web.size()), 1, 60))).background,
              rules.GetRule(1).background);
    std::string error;
    EXPECT_FALSE(rules.AddTemporary("tcp.port ==", &error));
    EXPECT_FALSE(error.empty());
    // With the two added above this makes 14 additions. Each one must succeed even at the limit,
    // while the count stays capped.
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(rules.AddTemporary("udp"));
    EXPECT_EQ(rules.GetTemporaryCount(), CColoringRules::kMaxTemporary);
    rules.ResetTemporary();
    EXPECT_EQ(rules.GetTemporaryCount(), 0);
    EXPECT_EQ(RuleName(rules, web), "tcp");
}

TEST(ColoringRules, TheFilterFieldNamesTheRuleThatColouredTheFrame)
{
    // The reset frame goes to the default port 80 and so fits both rules, but it must carry only
    // the first one's name. The quotes in the second name check that escapes in a filter string
    // are undone before comparing.
    const CColoringRules rules = Rules({{"TCP RST", "tcp.flags.rst == 1", 0, 0}, {"Web \"pages\"", "tcp.port == 80", 0, 0}});
    const auto reset = FrameBuilder::Tcp().withTcpFlags(kRst).build();
    const auto web = FrameBuilder::Tcp().withPorts(1234, 80).build();
    const auto udp = FrameBuilder::Udp().build();
    // A frame without a rule has no name at all, so for the UDP frame even != is false; only "not"
    // on the bare field matches it.
    const struct {
        const char* expression;
        bool reset, web, udp;
    } cases[] = {
        {"frame.coloring_rule.name == \"TCP RST\"", true, false, false},
        {"frame.coloring_rule.name == \"Web \\\"pages\\\"\"", false, true, false},
        {"frame.coloring_rule.name != \"TCP RST\"", false, true, false},
        {"frame.coloring_rule.name", true, true, false},
        {"not frame.coloring_rule.name", false, false, true},
    };
    for (const auto& c : cases) {
        CDisplayFilter filter;
        // The rules are set before compiling, and they live outside the loop, so they outlast each
        // filter that holds their address.
        filter.SetColoring(&rules);
        CFilterError error;
        ASSERT_TRUE(filter.Compile(c.expression, &error)) << c.expression << ": " << error.message;
        EXPECT_TRUE(filter.ReadsColoring());
        const auto matches = [&](const std::vector<BYTE>& f) {
            return filter.Matches(f.data(), static_cast<int>(f.size()), 1, static_cast<int>(f.size()));
        };
        EXPECT_EQ(matches(reset), c.reset) << c.expression;
        EXPECT_EQ(matches(web), c.web) << c.expression;
        EXPECT_EQ(matches(udp), c.udp) << c.expression;
    }
    // Without rules the field is absent.
    CDisplayFilter alone;
    // Compiling works without a rule list; the field is simply missing when the filter runs.
    ASSERT_TRUE(alone.Compile("frame.coloring_rule.name"));
    EXPECT_FALSE(alone.Matches(reset.data(), static_cast<int>(reset.size()), 1, 60));
    CFilterError error;
    // Names can be tested for equality but not ordered, and the message has to say which operators
    // are allowed.
    EXPECT_FALSE(alone.Compile("frame.coloring_rule.name > \"a\"", &error));
    EXPECT_NE(error.message.find("== or !="), std::string::npos) << error.message;
}

TEST(ColoringRules, TheRulesFileKeepsEveryRuleAndABadFileChangesNothing)
{
    // Chosen to strain the file format: a name beyond ASCII, a disabled rule, a filter that does
    // not compile, and a colour such as 0x000001 whose leading zeros must survive.
    const std::vector<CColoringRule> original = {
        {"Bad\u00e9 TCP", "tcp.analysis.flags", 0xFFFFFF, 0x8B0000, true},
        {"off", "udp.port in {53 5353}", 0x000001, 0xABCDEF, false},
        {"future", "no.such.field", 0x010203, 0x040506, true},
    };
    QTemporaryDir dir;
    const std::string path = dir.filePath("rules").toStdString();
    std::string error;
    ASSERT_TRUE(CColoringRules::Save(path, original, error)) << error;
    std::vector<CColoringRule> loaded;
    ASSERT_TRUE(CColoringRules::Load(path, loaded, error)) << error;
    // The loop indexes both lists by the same number, so the sizes must agree first.
    ASSERT_EQ(loaded.size(), original.size());
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(loaded[i].name, original[i].name);
        EXPECT_EQ(loaded[i].filter, original[i].filter);
        EXPECT_EQ(loaded[i].foreground, original[i].foreground);
        EXPECT_EQ(loaded[i].background, original[i].background);
        EXPECT_EQ(loaded[i].enabled, original[i].enabled);
        // The saved line has no column for this, so it has to be worked out again from the filter
        // text.
        EXPECT_EQ(loaded[i].IsBroken(), original[i].IsBroken());
    }

    // One fault per text: a missing filter column, an unknown on/off word, a colour with five
    // digits, an empty name. The second text shows that comment and blank lines count towards the
    // reported line number.
    const struct {
        const char* text;
        const char* why;
    } bad[] = {
        {"on\tname\t#000000\t#ffffff\n", "line 1: expected"},
        {"# comment\n\nmaybe\tname\t#000000\t#ffffff\ttcp\n", "line 3: the first field"},
        {"on\tname\t#00000\t#ffffff\ttcp\n", "line 1: colours"},
        {"on\t\t#000000\t#ffffff\ttcp\n", "line 1: the rule has no name"},
    };
    for (const auto& b : bad) {
        // Parse gets a filled list, so a failure that emptied or extended it would show in the
        // size.
        std::vector<CColoringRule> kept = loaded;
        EXPECT_FALSE(CColoringRules::Parse(b.text, kept, error)) << b.text;
        EXPECT_NE(error.find(b.why), std::string::npos) << error;
        EXPECT_EQ(kept.size(), loaded.size());
    }
    // Neither a missing file nor a folder is read; a file that cannot be written leaves the old one whole.
    EXPECT_FALSE(CColoringRules::Load(dir.filePath("missing").toStdString(), loaded, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(CColoringRules::Load(dir.path().toStdString(), loaded, error));
    // Two failed loads must leave the three rules from the earlier success in place.
    EXPECT_EQ(loaded.size(), original.size());
    EXPECT_FALSE(CColoringRules::Save(dir.filePath("no/such/folder/rules").toStdString(), original, error));
    EXPECT_FALSE(error.empty());
}
