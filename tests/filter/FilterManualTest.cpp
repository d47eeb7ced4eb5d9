// The manual's display filter section against the field table: one row per field, in the table's order, with
// its kind and description; and every example in the manual compiles.
#include "filter/DisplayFilter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {
// A manual that cannot be opened gives an empty string and no error here; the tests notice it
// because the table they look for is then empty.
std::string ReadManual()
{
    std::ifstream in(PACTERRA_SOURCE_DIR "/res/analyser/help/index.html");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The part of the manual between `start` and the next "</table>".
std::string TableAfter(const std::string& manual, const std::string& start)
{
    const auto at = manual.find(start);
    // A missing start gives an empty string, which the callers turn into a failure. If only
    // "</table>" is missing, substr cuts the count to what is left and returns the rest of the
    // manual.
    if (at == std::string::npos)
        return {};
    return manual.substr(at, manual.find("</table>", at) - at);
}

std::string Escaped(const std::string& text)
{
    std::string out;
    // Working character by character escapes each one once: "a<b" becomes "a&lt;b", and the new
    // '&' is not escaped again. Quotes stay as they are, so the manual must have them plain in
    // this table.
    for (const char c : text)
        out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
    return out;
}

// These words must equal the second column of the manual's table. A new kind needs a case here;
// without one it gets the empty string and its row no longer matches a manual that names the kind.
const char* KindWord(FilterValueKind kind)
{
    switch (kind) {
    case FilterValueKind::Protocol: return "protocol";
    case FilterValueKind::Number: return "number";
    case FilterValueKind::Ipv4: return "IPv4 address";
    case FilterValueKind::Mac: return "MAC address";
    case FilterValueKind::Flag: return "flag";
    case FilterValueKind::Seconds: return "seconds";
    case FilterValueKind::Ipv6: return "IPv6 address";
    case FilterValueKind::RuleName: return "text";
    }
    return "";
}
}

TEST(FilterManualTest, TheFieldTableListsEveryFieldAsTheCodeHasIt)
{
    const std::string table = TableAfter(ReadManual(), "<table class=\"fields\">");
    ASSERT_FALSE(table.empty());
    std::string expected;
    // Builds each row exactly as the manual must spell it, down to the tags and one row per line.
    for (const CFilterField& field : GetFilterFields())
        expected += std::string("<tr><td><code>") + field.name + "</code></td><td>" + KindWord(field.kind)
            + "</td><td>" + Escaped(field.description) + "</td></tr>\n";
    std::string rows;
    // The dot does not match a line break, so each match stays within one line of the table; rows
    // that open differently are passed over.
    const std::regex row("<tr><td><code>.*</tr>");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator(); ++it)
        rows += it->str() + "\n";
    // One comparison of the whole text catches missing, extra and reordered rows as well as
    // changed words.
    EXPECT_EQ(rows, expected);
}

TEST(FilterManualTest, EveryExampleCompiles)
{
    const std::string table = TableAfter(ReadManual(), "<h3>Examples</h3>");
    // The example must be plain text up to "</code>"; the capture stops at the first '<'. The
    // iterator refers to both the table and this regex, so both are named locals that outlive the
    // loop.
    const std::regex example("<tr><td><code>([^<]*)</code>");
    int count = 0;
    for (auto it = std::sregex_iterator(table.begin(), table.end(), example); it != std::sregex_iterator(); ++it) {
        std::string text = (*it)[1].str();
        // Compile needs the characters a reader sees, so "&gt;" must become ">" first. Each
        // replacement is shorter than its entity and does not contain it, so searching again from
        // the start comes to an end.
        for (const auto& [entity, c] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&quot;", "\""}})
            for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity))
                text.replace(at, std::string(entity).size(), c);
        CDisplayFilter filter;
        CFilterError error;
        EXPECT_TRUE(filter.Compile(text, &error)) << text << ": " << error.message;
        ++count;
    }
    // Without this the test would pass with no examples at all, for instance after the heading was
    // renamed.
    EXPECT_GT(count, 0);
}
