// Wrong expressions: each names what is wrong and its column, and none compiles.
#include "filter/DisplayFilter.h"
#include "filter/FilterSuggest.h"

#include <gtest/gtest.h>

#include <string>

// Checks the failure side of Compile row by row: it must return false, leave the filter empty, and
// fill the error with a 1-based column and a message that repeats that column. The messages are
// compared as whole strings, so a change of wording in the compiler has to be made here too. The
// same goes for a new or renamed field that becomes the closest match for one of the misspelled
// names.
TEST(FilterErrorsTest, WrongExpressionsSayWhatAndWhere)
{
    // The expression is a std::string because the two nesting rows at the end are built at run
    // time; a const char* would point into a temporary that is already gone when the loop reads
    // it.
    struct Case { std::string expression; int column; std::string message; };
    const Case cases[] = {
        {"tcp.prot == 80", 1, "unknown field 'tcp.prot' at 1; did you mean tcp.port?"},
        {"udp.srcprt == 53", 1, "unknown field 'udp.srcprt' at 1; did you mean udp.srcport?"},
        {"tcp and ipp", 9, "unknown field 'ipp' at 9; did you mean ip?"},
        {"xyzzy", 1, "unknown field 'xyzzy' at 1"},
        {"", 1, "the expression is empty at 1"},
        {"   ", 1, "the expression is empty at 1"},
        {"80 == tcp.port", 1, "expected a field or protocol, found '80' at 1"},
        {"not", 4, "expected a field or protocol, found end of the expression at 4"},
        {"tcp and", 8, "expected a field or protocol, found end of the expression at 8"},
        {"tcp.port == ", 13, "expected a number after '==', found end of the expression at 13"},
        {"tcp.port == 8o", 13, "'8o' is not a number at 13"},
        {"ip.ttl == 300", 11, "300 is out of range for ip.ttl at 11; it holds 0 to 255"},
        {"tcp.flags.syn == 2", 18, "2 is out of range for tcp.flags.syn at 18; it holds 0 to 1"},
        {"frame.len == 99999999999999999999999", 14, "'99999999999999999999999' is not a number at 14"},
        {"ip.addr == 10.0.0.256", 12,
         "'10.0.0.256' is not an IPv4 address at 12; write four numbers 0 to 255 with dots, and a /prefix of 0 to "
         "32 if needed"},
        {"ip.addr == 10.0.0.0/33", 12,
         "'10.0.0.0/33' is not an IPv4 address at 12; write four numbers 0 to 255 with dots, and a /prefix of 0 "
         "to 32 if needed"},
        {"ip.src > 10.0.0.0/8", 8, "a /prefix goes only with == and != at 8"},
        {"eth.src == 00:11:22:33:44", 12,
         "'00:11:22:33:44' is not a MAC address at 12; write six hex bytes with ':', '-' or '.' between them"},
        {"eth.src == 00:11-22:33:44:55", 12,
         "'00:11-22:33:44:55' is not a MAC address at 12; write six hex bytes with ':', '-' or '.' between them"},
        {"(tcp or udp", 12, "missing ')' at 12; the '(' at 1 is not closed"},
        {"tcp)", 4, "unexpected ')' at 4"},
        {"tcp udp", 5, "unexpected 'udp' at 5; expected 'and', 'or' or the end"},
        {"tcp.analysis.retransmission == 1", 29,
         "'tcp.analysis.retransmission' is a flag and has no value to compare at 29; write it alone to test for it"},
        {"tcp.analysis.zero_window contains 00", 26,
         "'tcp.analysis.zero_window' cannot be searched with contains at 26; write frame or a protocol before "
         "contains"},
        {"tcp.analysis.ack_rtt > 0.5s", 24,
         "'0.5s' is not a number of seconds at 24; write digits with up to nine decimals, such as 0.25"},
        {"tcp.analysis.ack_rtt > 0.0000000001", 24,
         "'0.0000000001' is not a number of seconds at 24; write digits with up to nine decimals, such as 0.25"},
        {"tcp.analysis.ack_rtt > 1.", 24,
         "'1.' is not a number of seconds at 24; write digits with up to nine decimals, such as 0.25"},
        {"tcp.analysis.retransmision", 1,
         "unknown field 'tcp.analysis.retransmision' at 1; did you mean tcp.analysis.retransmission?"},
        {"ip.src = 1.2.3.4", 8, "'=' is not an operator at 8; write '==' to compare"},
        {"tcp and $", 9, "unexpected character '$' at 9"},
        {"tcp == 6", 5,
         "'tcp' is a protocol and has no value to compare at 5; write it alone to test for it, or use a field "
         "such as tcp.srcport"},
        {"ip.src contains \"a\"", 8,
         "'ip.src' cannot be searched with contains at 8; write frame or a protocol before contains"},
        {"frame contains \"abc", 16, "unterminated string at 16; close it with '\"'"},
        {"frame contains \"\\q\"", 17, "unknown escape '\\q' at 17"},
        {"frame contains \"\\x4\"", 17, "'\\x' needs two hex digits at 17"},
        {"frame contains \"\"", 16, "the string to look for is empty at 16"},
        {"frame contains GET", 16,
         "expected a quoted string or hex bytes such as 47:45:54 after 'contains', found 'GET' at 16"},
        {"tcp.port in 80", 13, "expected '{' after 'in' at 13; write the values as {80 443}"},
        {"tcp.port in {}", 13, "the set is empty at 13"},
        {"tcp.port in {80 443", 20, "missing '}' at 20; the '{' at 13 is not closed"},
        {"ip.src in {10.0.0.0/8}", 12, "a /prefix cannot stand in a set at 12"},
        {"ipv6.addr == 2001:db8:::1", 14, "'2001:db8:::1' is not an IPv6 address at 14; '::' may stand only once"},
        {"ipv6.addr == 1::2::3", 14, "'1::2::3' is not an IPv6 address at 14; '::' may stand only once"},
        {"ipv6.src == 1:2:3:4:5:6:7", 13, "'1:2:3:4:5:6:7' is not an IPv6 address at 13; without '::' it needs eight groups"},
        {"ipv6.src == 1:2:3:4:5:6:7:8:9", 13,
         "'1:2:3:4:5:6:7:8:9' is not an IPv6 address at 13; without '::' it needs eight groups"},
        {"ipv6.src == 1:2:3:4::5:6:7:8", 13, "'1:2:3:4::5:6:7:8' is not an IPv6 address at 13; it has too many groups"},
        {"ipv6.src == 2001:db8::12345", 13,
         "'2001:db8::12345' is not an IPv6 address at 13; '12345' is not a group of 1 to 4 hex digits"},
        {"ipv6.src == 2001:db8::g", 13, "'2001:db8::g' is not an IPv6 address at 13; 'g' is not a group of 1 to 4 hex digits"},
        {"ipv6.src == 1:2::3:", 13, "'1:2::3:' is not an IPv6 address at 13; a group between ':' is empty"},
        {"ipv6.src == :1::", 13, "':1::' is not an IPv6 address at 13; a group between ':' is empty"},
        {"ipv6.src == 10.0.0.1", 13, "'10.0.0.1' is not an IPv6 address at 13; an IPv6 address has ':' between its groups"},
        {"ipv6.src == ::ffff:1.2.3.256", 13,
         "'::ffff:1.2.3.256' is not an IPv6 address at 13; '1.2.3.256' is not a dotted IPv4 address"},
        {"ipv6.src == ::1.2.3.4:5", 13, "'::1.2.3.4:5' is not an IPv6 address at 13; a dotted IPv4 address may only end it"},
        {"ipv6.src == fe80::/129", 13, "'fe80::/129' is not an IPv6 address at 13; the /prefix must be a number from 0 to 128"},
        {"ipv6.src == fe80::/", 13, "'fe80::/' is not an IPv6 address at 13; the /prefix must be a number from 0 to 128"},
        {"ipv6.src == ", 13, "expected an IPv6 address after '==', found end of the expression at 13"},
        {"ipv6.src > fe80::/10", 10, "a /prefix goes only with == and != at 10"},
        {"ipv6.src in {fe80::/10}", 14, "a /prefix cannot stand in a set at 14"},
        {"vlan.id == 4096", 12, "4096 is out of range for vlan.id at 12; it holds 0 to 4095"},
        {"ipv6.adr == ::1", 1, "unknown field 'ipv6.adr' at 1; did you mean ipv6.addr?"},
        {"icmpv6.typ", 1, "unknown field 'icmpv6.typ' at 1; did you mean icmpv6.type?"},
        {"vlan.idd == 1", 1, "unknown field 'vlan.idd' at 1; did you mean vlan.id?"},
        {std::string(101, '(') + "tcp" + std::string(101, ')'), 101, "the expression is nested too deeply at 101"},
        {std::string(101, '!') + "tcp", 101, "the expression is nested too deeply at 101"},
    };
    // The checks are EXPECT and not ASSERT, so one wrong row does not hide the rows after it; each
    // prints its expression, since the line number is the same for every row.
    for (const Case& c : cases) {
        // A new filter and error for each row keep a column or message from an earlier row from
        // passing as the result of this one.
        CDisplayFilter filter;
        CFilterError error;
        EXPECT_FALSE(filter.Compile(c.expression, &error)) << c.expression;
        // A failed compile must not leave a half-built filter behind: the parts of "tcp and"
        // before the mistake are valid by themselves, yet nothing of them may remain.
        EXPECT_TRUE(filter.IsEmpty()) << c.expression;
        // The column is checked apart from the message because it is a field of its own in the
        // error, and the two could drift apart if only the text were compared.
        EXPECT_EQ(error.column, c.column) << c.expression;
        EXPECT_EQ(error.message, c.message) << c.expression;
    }
}

// The limit is inclusive: exactly kMaxDepth levels compile. Together with the rows above that
// refuse 101 levels at column 101, this keeps kMaxDepth from going over 100 unless those rows
// change too.
TEST(FilterErrorsTest, NestingUpToTheLimitStillCompiles)
{
    CDisplayFilter filter;
    // Taken from the class and not written as a number, so this test follows the limit when it is
    // lowered.
    const int depth = CDisplayFilter::kMaxDepth;
    // The error argument can be left out when the caller needs only the yes or no.
    EXPECT_TRUE(filter.Compile(std::string(depth, '(') + "tcp" + std::string(depth, ')')));
    // A '!' uses up a level just as a '(' does, although it has no closing partner. The same
    // filter object is compiled a second time here, so an earlier success must not stand in the
    // way of the next compile.
    EXPECT_TRUE(filter.Compile(std::string(depth, '!') + "tcp"));
}

// Covers the distance function first and then the suggestion built for a misspelled name, where an
// empty string means that no name is close enough.
TEST(FilterErrorsTest, SuggestionsNeedACloseName)
{
    // Two neighbouring letters that change places count as one edit: "ro" becomes "or". Counting
    // single-letter replacements alone would give 2 and make this common typing slip look further
    // away than it is.
    EXPECT_EQ(FilterEditDistance("tcp.prot", "tcp.port"), 1);
    // Against an empty word the distance is the length of the other one, here three insertions.
    EXPECT_EQ(FilterEditDistance("", "abc"), 3);
    // Three edits: k becomes s, e becomes i, and a g is added at the end.
    EXPECT_EQ(FilterEditDistance("kitten", "sitting"), 3);
    // One swap, "cr" to "rc", leads to ip.src.
    EXPECT_EQ(SuggestFilterWord("ip.scr"), "ip.src");
    // One added letter gives icmp.type, while icmpv6.type would need three, so the nearer name has
    // to win.
    EXPECT_EQ(SuggestFilterWord("icmp.typ"), "icmp.type");
    // Two edits away from a three-letter word is anything: no suggestion.
    EXPECT_EQ(SuggestFilterWord("ab"), "");
    // The distance is at least the difference in length, so 200 letters are far from a name of
    // ordinary length, and the answer must be empty here too.
    EXPECT_EQ(SuggestFilterWord(std::string(200, 'a')), "");
}
