// The display filter's parser: a lexer over the text and a recursive descent that builds the node tree.
//
//   expr    := and { ("or" | "||") and }
//   and     := unary { ("and" | "&&") unary }
//   unary   := ("not" | "!") unary | primary
//   primary := "(" expr ")" | FIELD [ CMP VALUE | "in" "{" VALUE... "}" | "contains" BYTES ]
#include "filter/DisplayFilter.h"
#include "filter/FilterSuggest.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>

namespace {
// The keywords and, or, not, in and contains have no kind of their own. They come out as Word and
// the parser knows them by their place, through IsWord, so a quoted "and" is never taken for the
// operator.
enum class Tok { End, Word, String, Eq, Ne, Lt, Le, Gt, Ge, AndAnd, OrOr, Bang, LParen, RParen, LBrace, RBrace };

struct Token {
    Tok kind = Tok::End;
    std::string text; // a word as written; a string's bytes after escapes
    // Counted from 1, as the error messages give it.
    int column = 1;
};

bool IsWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == ':' || c == '-' || c == '/';
}

// Hex digits of one byte; false unless `text` is 1 or 2 of them.
bool ParseHexByte(std::string_view text, unsigned& value)
{
    if (text.empty() || text.size() > 2)
        return false;
    // from_chars stops at the first character that is no digit, so the end pointer is checked as
    // well: "4g" reads 4, stops at g and is refused. The value may have been written even then,
    // and counts only when the result is true.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Splits at `sep`.
std::vector<std::string_view> Split(std::string_view text, char sep)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The step at i == size closes the last part, so n separators give n + 1 parts, empty ones
    // included: "1..2" gives three, an empty text gives one. The callers count the parts and
    // refuse empty ones on that basis.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == sep) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// Decimal, or hex after 0x, with the whole text used up: 0x800 gives 2048. from_chars does not
// know the 0x prefix, so it is cut off first. A bare "0x" stays in base 10, where the x stops the
// reading, and is refused, as is a number too large for 64 bits.
std::optional<std::uint64_t> ParseNumber(std::string_view text)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// a.b.c.d with an optional /prefix: the address and the mask of the prefix.
std::optional<std::pair<std::uint64_t, std::uint64_t>> ParseIpv4(std::string_view text, bool& hasPrefix)
{
    std::uint64_t mask = 0xFFFFFFFF;
    hasPrefix = false;
    if (const auto slash = text.find('/'); slash != std::string_view::npos) {
        const std::string_view prefix = text.substr(slash + 1);
        unsigned bits = 0;
        const auto r = std::from_chars(prefix.data(), prefix.data() + prefix.size(), bits);
        if (prefix.empty() || r.ec != std::errc() || r.ptr != prefix.data() + prefix.size() || bits > 32)
            return std::nullopt;
        // For /8 this is 0xFFFFFFFF << 24 cut to 32 bits, 0xFF000000. The shift runs in 64 bits,
        // so what it pushes above bit 31 has to be cut off.
        mask = bits == 0 ? 0 : (0xFFFFFFFFull << (32 - bits)) & 0xFFFFFFFF;
        hasPrefix = true;
        text = text.substr(0, slash);
    }
    const auto parts = Split(text, '.');
    if (parts.size() != 4)
        return std::nullopt;
    std::uint64_t address = 0;
    for (const std::string_view part : parts) {
        unsigned octet = 0;
        const auto r = std::from_chars(part.data(), part.data() + part.size(), octet);
        // Up to three digits, read as decimal even after a leading zero: 010 is 10, not octal 8.
        if (part.empty() || part.size() > 3 || r.ec != std::errc() || r.ptr != part.data() + part.size() || octet > 255)
            return std::nullopt;
        address = address << 8 | octet;
    }
    return std::make_pair(address & mask, mask);
}

// RFC 4291 text: eight groups of 1 to 4 hex digits with ':' between them, one "::" standing for one or more
// groups of zeros, the last two groups maybe written as a dotted IPv4 address; then an optional /prefix of 0
// to 128. On failure `why` says what is wrong.
bool ParseIpv6(std::string_view text, std::array<BYTE, 16>& address, std::array<BYTE, 16>& mask, bool& hasPrefix,
               std::string& why)
{
    address.fill(0);
    // With no /prefix the mask stays all ones and the whole address counts.
    mask.fill(0xFF);
    hasPrefix = false;
    if (const auto slash = text.find('/'); slash != std::string_view::npos) {
        const std::string_view prefix = text.substr(slash + 1);
        unsigned bits = 0;
        const auto r = std::from_chars(prefix.data(), prefix.data() + prefix.size(), bits);
        if (prefix.empty() || r.ec != std::errc() || r.ptr != prefix.data() + prefix.size() || bits > 128) {
            why = "the /prefix must be a number from 0 to 128";
            return false;
        }
        for (unsigned i = 0; i < 16; ++i) {
            // The number of prefix bits that fall into byte i, 0 to 8; the shift then moves that
            // many ones into the low byte. For /20, bytes 0 and 1 have 8 bits and become 0xFF,
            // byte 2 has 4 and becomes 0xFF00 >> 4 = 0x0FF0, cut to 0xF0, and the others become 0.
            const unsigned left = bits > 8 * i ? std::min(bits - 8 * i, 8u) : 0;
            mask[i] = static_cast<BYTE>(0xFF00 >> left);
        }
        hasPrefix = true;
        text = text.substr(0, slash);
    }
    if (text.find(':') == std::string_view::npos) {
        why = "an IPv6 address has ':' between its groups";
        return false;
    }
    const auto gap = text.find("::");
    // Searching from gap + 1 finds an overlapping pair too, so ":::" is refused as well.
    if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos) {
        why = "'::' may stand only once";
        return false;
    }
    // The groups before and after the "::" (all of them when there is none), as 16-bit words.
    std::vector<WORD> words[2];
    const std::string_view parts[2] = {gap == std::string_view::npos ? text : text.substr(0, gap),
                                       gap == std::string_view::npos ? std::string_view() : text.substr(gap + 2)};
    for (int p = 0; p < 2; ++p) {
        if (parts[p].empty())
            continue;
        const auto groups = Split(parts[p], ':');
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const std::string_view group = groups[g];
            const bool last = g + 1 == groups.size() && (p == 1 || gap == std::string_view::npos);
            if (group.find('.') != std::string_view::npos) {
                bool prefixed = false; // never: the /prefix was taken off above
                const auto ipv4 = last ? ParseIpv4(group, prefixed) : std::nullopt;
                if (!ipv4) {
                    why = last ? "'" + std::string(group) + "' is not a dotted IPv4 address"
                               : "a dotted IPv4 address may only end it";
                    return false;
                }
                words[p].push_back(static_cast<WORD>(ipv4->first >> 16));
                words[p].push_back(static_cast<WORD>(ipv4->first & 0xFFFF));
                continue;
            }
            unsigned value = 0;
            const auto r = std::from_chars(group.data(), group.data() + group.size(), value, 16);
            // A lone ':' at either end, as in ":1:2", leaves an empty group in the split and is
            // caught here.
            if (group.empty() || group.size() > 4 || r.ec != std::errc() || r.ptr != group.data() + group.size()) {
                why = group.empty() ? "a group between ':' is empty"
                                    : "'" + std::string(group) + "' is not a group of 1 to 4 hex digits";
                return false;
            }
            words[p].push_back(static_cast<WORD>(value));
        }
    }
    const std::size_t count = words[0].size() + words[1].size();
    // A "::" stands for at least one group, so no more than seven may be written beside it. "::"
    // alone has none and gives the address of all zeros.
    if (gap == std::string_view::npos ? count != 8 : count > 7) {
        why = gap == std::string_view::npos ? "without '::' it needs eight groups" : "it has too many groups";
        return false;
    }
    // The words after "::" end the address; the zeros between are already there.
    for (std::size_t i = 0; i < words[0].size(); ++i) {
        address[2 * i] = static_cast<BYTE>(words[0][i] >> 8);
        address[2 * i + 1] = static_cast<BYTE>(words[0][i]);
    }
    // Placed by counting back from the eighth group: in fe80::1 one word follows the gap, so it
    // starts at group 7 and fills bytes 14 and 15.
    for (std::size_t i = 0, at = 8 - words[1].size(); i < words[1].size(); ++i, ++at) {
        address[2 * at] = static_cast<BYTE>(words[1][i] >> 8);
        address[2 * at + 1] = static_cast<BYTE>(words[1][i]);
    }
    // Stored masked, because CompareIpv6 masks only the bytes of the frame before it compares.
    for (std::size_t i = 0; i < address.size(); ++i)
        address[i] &= mask[i];
    return true;
}

// Six bytes with ':', '-' or '.' between them, the same separator throughout.
std::optional<std::uint64_t> ParseMac(std::string_view text)
{
    // The separator that cuts the text into six parts is taken as the one meant. A mixed text
    // fails either on the count or because a part still holds another separator, which is no hex
    // digit.
    for (const char sep : {':', '-', '.'}) {
        const auto parts = Split(text, sep);
        if (parts.size() != 6)
            continue;
        std::uint64_t value = 0;
        for (const std::string_view part : parts) {
            unsigned byte = 0;
            if (!ParseHexByte(part, byte))
                return std::nullopt;
            // The first byte ends up highest: 00:1a:2b:3c:4d:5e becomes 0x001A2B3C4D5E. One digit
            // is enough for a byte here, so 0:1a:2b:3c:4d:5e is the same address.
            value = value << 8 | byte;
        }
        return value;
    }
    return std::nullopt;
}

// Hex bytes such as 47:45:54 (two digits each; ':', '-' or '.' between them).
std::optional<std::string> ParseHexBytes(std::string_view text)
{
    for (const char sep : {':', '-', '.'}) {
        const auto parts = Split(text, sep);
        // A text without separators is a single part whichever separator is tried, so it is looked
        // at once, under ':'. That is how one byte such as 47 is accepted.
        if (parts.size() < 2 && sep != ':')
            continue;
        std::string bytes;
        bool ok = true;
        for (const std::string_view part : parts) {
            unsigned byte = 0;
            // A plain word made of two hex digits is a byte, not text: contains ad looks for 0xAD,
            // and contains "ad" for the two letters.
            ok = part.size() == 2 && ParseHexByte(part, byte);
            if (!ok)
                break;
            bytes += static_cast<char>(byte);
        }
        if (ok)
            return bytes;
    }
    return std::nullopt;
}

// Seconds with up to nine decimals ("0.25", "3", "0.000120"), in nanoseconds.
std::optional<std::uint64_t> ParseSeconds(std::string_view text)
{
    const auto dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    // Nine digits on either side keep the result below 10 to the 18th, which fits in 64 bits. ".5"
    // passes with an empty whole part; "." is refused here and "3." below.
    if ((whole.empty() && fraction.empty()) || fraction.size() > 9 || whole.size() > 9)
        return std::nullopt;
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(whole) || !digits(fraction) || (dot != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : whole)
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    std::uint64_t nanoseconds = 0;
    // Missing decimals count as zeros, so the fraction always has nine digits: "25" gives
    // 250000000 nanoseconds, and 0.25 is that value.
    for (std::size_t i = 0; i < 9; ++i)
        nanoseconds = nanoseconds * 10 + (i < fraction.size() ? static_cast<std::uint64_t>(fraction[i] - '0') : 0);
    return value * 1'000'000'000 + nanoseconds;
}

// Words for ParseValue's message about a missing value, such as "expected a number after '==',
// found string".
const char* KindName(FilterValueKind kind)
{
    switch (kind) {
    case FilterValueKind::Number: return "a number";
    case FilterValueKind::Ipv4: return "an IPv4 address";
    case FilterValueKind::Mac: return "a MAC address";
    case FilterValueKind::Seconds: return "a number of seconds";
    case FilterValueKind::Ipv6: return "an IPv6 address";
    default: return "a value";
    }
}
}

// Compiles one expression into the filter it is given. Lex first cuts the whole text into tokens;
// then ParseOr, ParseAnd, ParseUnary and ParseTest, from the loosest binding to the tightest, read
// them in one pass and add nodes to the filter. These methods give the index of the node they
// built, or -1 after an error. Nodes, sets and patterns go straight into the filter, and a failed
// parse leaves some behind, so the target must be one that can be thrown away. An object serves
// one Parse.
class CFilterParser {
public:
    CFilterParser(std::string_view text, CDisplayFilter& out) : m_text(text), m_out(out) {}

    bool Parse(CFilterError& error)
    {
        if (!Lex())
            return Report(error);
        // Lex ends the list with an End token, so front() exists even for a text of blanks.
        if (m_tokens.front().kind == Tok::End) {
            Fail(1, "the expression is empty");
            return Report(error);
        }
        const int root = ParseOr(0);
        // ParseOr stops at the first token it cannot use. What is left over is an error: "tcp udp"
        // stops at udp, and "tcp)" at the bracket.
        if (root >= 0 && Peek().kind != Tok::End) {
            if (Peek().kind == Tok::RParen)
                Fail(Peek().column, "unexpected ')'");
            else
                Fail(Peek().column, "unexpected " + Quote(Peek()), "expected 'and', 'or' or the end");
        }
        // Success is judged by m_failed, not by the root. Whoever returns -1 must therefore have
        // called Fail, or the filter would be accepted with a root of -1.
        if (m_failed)
            return Report(error);
        m_out.m_root = root;
        return true;
    }

private:
    using Node = CDisplayFilter::Node;
    using Op = CDisplayFilter::Op;
    using Cmp = CDisplayFilter::Cmp;
    using Ipv6Value = CDisplayFilter::Ipv6Value;

    bool Report(CFilterError& error) const
    {
        error = m_error;
        return false;
    }

    // Keeps the first error: the one nearest the start is the one to mend first.
    int Fail(int column, const std::string& what, const std::string& hint = {})
    {
        // The -1 returned below lets a parsing method end with "return Fail(...)"; its callers
        // pass a negative index on without reading further.
        if (!m_failed) {
            m_failed = true;
            m_error.column = column;
            m_error.message = what + " at " + std::to_string(column) + (hint.empty() ? "" : "; " + hint);
        }
        return -1;
    }

    static std::string Quote(const Token& token)
    {
        switch (token.kind) {
        case Tok::End: return "end of the expression";
        case Tok::String: return "string";
        default: return "'" + token.text + "'";
        }
    }

    bool Lex()
    {
        std::size_t i = 0;
        // Makes a token of the characters at i and moves i past them. The column is taken before
        // the move.
        const auto add = [&](Tok kind, std::size_t length) {
            m_tokens.push_back({kind, std::string(m_text.substr(i, length)), static_cast<int>(i) + 1});
            i += length;
        };
        while (i < m_text.size()) {
            const char c = m_text[i];
            const char next = i + 1 < m_text.size() ? m_text[i + 1] : '\0';
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
            } else if (c == '"') {
                if (!LexString(i))
                    return false;
            } else if (c == '=' && next == '=') {
                add(Tok::Eq, 2);
            } else if (c == '!' && next == '=') {
                // Has to be tried before the single '!', which would otherwise come out as Bang
                // and leave the '=' to be refused.
                add(Tok::Ne, 2);
            } else if (c == '<' || c == '>') {
                const bool orEqual = next == '=';
                add(c == '<' ? (orEqual ? Tok::Le : Tok::Lt) : (orEqual ? Tok::Ge : Tok::Gt), orEqual ? 2 : 1);
            } else if (c == '&' && next == '&') {
                add(Tok::AndAnd, 2);
            } else if (c == '|' && next == '|') {
                add(Tok::OrOr, 2);
            } else if (c == '!') {
                add(Tok::Bang, 1);
            } else if (c == '(' || c == ')' || c == '{' || c == '}') {
                add(c == '(' ? Tok::LParen : c == ')' ? Tok::RParen : c == '{' ? Tok::LBrace : Tok::RBrace, 1);
            } else if (IsWordChar(c)) {
                std::size_t end = i;
                // Takes the longest run, so a keyword inside a longer word is no keyword: "order"
                // is one word and not "or".
                while (end < m_text.size() && IsWordChar(m_text[end]))
                    ++end;
                add(Tok::Word, end - i);
            } else if (c == '=') {
                Fail(static_cast<int>(i) + 1, "'=' is not an operator", "write '==' to compare");
                return false;
            } else {
                const bool printable = std::isprint(static_cast<unsigned char>(c));
                Fail(static_cast<int>(i) + 1,
                     printable ? std::string("unexpected character '") + c + "'" : "unexpected character");
                return false;
            }
        }
        // The parser relies on this closing token: Peek always has something to look at, and an
        // error at the end of the text gets the column just after it.
        m_tokens.push_back({Tok::End, {}, static_cast<int>(m_text.size()) + 1});
        return true;
    }

    // A quoted string with C escapes: \\ \" \n \r \t \0 \xHH.
    bool LexString(std::size_t& i)
    {
        const int column = static_cast<int>(i) + 1;
        std::string bytes;
        for (++i; i < m_text.size(); ++i) {
            const char c = m_text[i];
            if (c == '"') {
                // Lex goes on from i, so it must be left just past the closing quote.
                ++i;
                m_tokens.push_back({Tok::String, std::move(bytes), column});
                return true;
            }
            if (c != '\\') {
                bytes += c;
                continue;
            }
            // A backslash as the last character leaves the loop and is reported as an unterminated
            // string, at the column of the opening quote.
            if (++i == m_text.size())
                break;
            switch (m_text[i]) {
            case '\\': bytes += '\\'; break;
            case '"': bytes += '"'; break;
            case '\'': bytes += '\''; break;
            case 'n': bytes += '\n'; break;
            case 'r': bytes += '\r'; break;
            case 't': bytes += '\t'; break;
            // One digit only, no octal: \012 is a zero byte followed by the text 12. The string
            // keeps its length apart from its bytes, so a zero byte can be part of a pattern.
            case '0': bytes += '\0'; break;
            case 'x': {
                unsigned value = 0;
                // i + 1 is at most the size of the text, so substr does not throw; at the end it
                // gives fewer than two characters. The size is tested because ParseHexByte would
                // be content with one digit.
                const std::string_view digits = m_text.substr(i + 1, 2);
                if (digits.size() != 2 || !ParseHexByte(digits, value)) {
                    Fail(static_cast<int>(i), "'\\x' needs two hex digits");
                    return false;
                }
                bytes += static_cast<char>(value);
                // This leaves i on the second digit, and the loop's own step moves past it.
                i += 2;
                break;
            }
            default: {
                const char e = m_text[i];
                // i is the index from 0 of the character after the backslash, which is the same
                // number as the column from 1 of the backslash itself.
                Fail(static_cast<int>(i), std::isprint(static_cast<unsigned char>(e))
                                              ? std::string("unknown escape '\\") + e + "'"
                                              : std::string("unknown escape"));
                return false;
            }
            }
        }
        Fail(column, "unterminated string", "close it with '\"'");
        return false;
    }

    const Token& Peek() const { return m_tokens[m_pos]; }
    // Does not move past the End token, so reading on after the end gives End again. The token
    // list no longer changes once Lex is done, which is why callers may keep a reference to a
    // token while they read further.
    const Token& Next() { return m_tokens[m_pos < m_tokens.size() - 1 ? m_pos++ : m_pos]; }
    bool IsWord(const char* word) const { return Peek().kind == Tok::Word && Peek().text == word; }

    // Nodes refer to each other by index, as the vector may move them when it grows. Children are
    // added before their parent, so the root is the last node.
    int Add(Node node)
    {
        m_out.m_nodes.push_back(node);
        return static_cast<int>(m_out.m_nodes.size()) - 1;
    }

    int Binary(Op op, int left, int right)
    {
        Node node{op};
        node.left = left;
        node.right = right;
        return Add(node);
    }

    // Left to right, and looser than and: "a or b or c" becomes (a or b) or c, and "a or b and c"
    // becomes a or (b and c), because ParseAnd takes the whole of "b and c" before the loop looks
    // for the next or.
    int ParseOr(int depth)
    {
        int left = ParseAnd(depth);
        while (left >= 0 && (Peek().kind == Tok::OrOr || IsWord("or"))) {
            Next();
            const int right = ParseAnd(depth);
            left = right < 0 ? -1 : Binary(Op::Or, left, right);
        }
        return left;
    }

    int ParseAnd(int depth)
    {
        int left = ParseUnary(depth);
        while (left >= 0 && (Peek().kind == Tok::AndAnd || IsWord("and"))) {
            Next();
            const int right = ParseUnary(depth);
            // After an error left becomes -1, which ends the loop and is handed up.
            left = right < 0 ? -1 : Binary(Op::And, left, right);
        }
        return left;
    }

    int ParseUnary(int depth)
    {
        const bool opens = Peek().kind == Tok::Bang || IsWord("not") || Peek().kind == Tok::LParen;
        // The depth grows by one for each '(' or not that is still open, and tests side by side do
        // not add to it. It is checked before the next call, which bounds the parser's own
        // recursion.
        if (opens && depth >= CDisplayFilter::kMaxDepth)
            return Fail(Peek().column, "the expression is nested too deeply");
        if (Peek().kind == Tok::Bang || IsWord("not")) {
            Next();
            const int operand = ParseUnary(depth + 1);
            // not takes just the next unary, so "not a and b" means (not a) and b. Its operand is
            // the left child; the right stays -1 and is not read by Eval.
            return operand < 0 ? -1 : Binary(Op::Not, operand, -1);
        }
        if (Peek().kind == Tok::LParen) {
            const Token open = Next();
            const int inner = ParseOr(depth + 1);
            if (inner < 0)
                return -1;
            if (Peek().kind != Tok::RParen)
                return Fail(Peek().column, "missing ')'", "the '(' at " + std::to_string(open.column) + " is not closed");
            Next();
            // Brackets leave no node behind: they only decide which node the caller gets.
            return inner;
        }
        return ParseTest();
    }

    // One test: a field alone, or a field with a comparison, a set or contains. The kind of the
    // field decides what may follow it, so a wrong combination is refused here and Eval need not
    // expect one.
    int ParseTest()
    {
        const Token name = Next();
        if (name.kind != Tok::Word)
            return Fail(name.column, "expected a field or protocol, found " + Quote(name));
        const CFilterField* field = FindFilterField(name.text);
        if (!field) {
            // A word that starts with a digit is more likely a value in the wrong place than a
            // misspelt name, so no name is suggested: "tcp.port == 80 or 443" reports '443' at 19.
            if (std::isdigit(static_cast<unsigned char>(name.text[0])))
                return Fail(name.column, "expected a field or protocol, found " + Quote(name));
            const std::string close = SuggestFilterWord(name.text);
            return Fail(name.column, "unknown field '" + name.text + "'",
                        close.empty() ? std::string() : "did you mean " + close + "?");
        }
        Node node{Op::Present};
        node.field = field;
        // Refers to the token in the list, so it still means the operator after Next has moved on,
        // and the messages below can quote it and give its column.
        const Token& op = Peek();
        const bool isProtocol = field->kind == FilterValueKind::Protocol;
        if (IsWord("contains")) {
            Next();
            if (!isProtocol)
                return Fail(op.column, "'" + name.text + "' cannot be searched with contains",
                            "write frame or a protocol before contains");
            return ParseContains(node);
        }
        std::optional<Cmp> cmp;
        switch (op.kind) {
        case Tok::Eq: cmp = Cmp::Eq; break;
        case Tok::Ne: cmp = Cmp::Ne; break;
        case Tok::Lt: cmp = Cmp::Lt; break;
        case Tok::Le: cmp = Cmp::Le; break;
        case Tok::Gt: cmp = Cmp::Gt; break;
        case Tok::Ge: cmp = Cmp::Ge; break;
        default: break;
        }
        const bool isIn = IsWord("in");
        // The token is left unread: it may be and, or, ')' or the end, which the callers deal
        // with.
        if (!cmp && !isIn)
            return Add(node); // the field alone: is it there?
        // Rule names part from the other fields before ParseValue, which takes words only and
        // would refuse a quoted string.
        if (field->kind == FilterValueKind::RuleName)
            return ParseRuleName(node, op, cmp);
        if (isProtocol)
            return Fail(op.column, "'" + name.text + "' is a protocol and has no value to compare",
                        "write it alone to test for it, or use a field such as " + name.text + "."
                            + FirstFieldOf(field->layer));
        if (field->kind == FilterValueKind::Flag)
            return Fail(op.column, "'" + name.text + "' is a flag and has no value to compare",
                        "write it alone to test for it");
        Next();
        if (isIn)
            return ParseSet(node);
        node.op = Op::Compare;
        node.cmp = *cmp;
        bool hasPrefix = false;
        if (!ParseValue(*field, op, node.value, node.mask, hasPrefix))
            return -1;
        // Under a prefix a comparison only tells whether the address lies in that network, and
        // less or greater has no meaning there. Any written prefix counts, /32 included.
        if (hasPrefix && *cmp != Cmp::Eq && *cmp != Cmp::Ne)
            return Fail(op.column, "a /prefix goes only with == and !=");
        return Add(node);
    }

    // The name after "proto." of the protocol's first field, for hints.
    static std::string FirstFieldOf(FilterLayer layer)
    {
        // The list has a protocol's own fields in table order, so tcp gives "srcport", and the
        // hint reads "use a field such as tcp.srcport".
        for (const CFilterField& f : GetFilterFields())
            if (f.layer == layer && f.kind != FilterValueKind::Protocol)
                return std::string(f.name).substr(std::string(f.name).find('.') + 1);
        return "len";
    }

    // Reads one value of the field's kind. Only an IPv4 address sets the mask: an IPv6 address
    // keeps its mask beside it in m_ipv6Values, and the other kinds leave the mask as the caller
    // set it. The op token is there for the message alone.
    bool ParseValue(const CFilterField& field, const Token& op, std::uint64_t& value, std::uint64_t& mask,
                    bool& hasPrefix)
    {
        const Token token = Next();
        if (token.kind != Tok::Word) {
            Fail(token.column, "expected " + std::string(KindName(field.kind)) + " after " + Quote(op) + ", found "
                                   + Quote(token));
            return false;
        }
        switch (field.kind) {
        case FilterValueKind::Number: {
            const auto number = ParseNumber(token.text);
            if (!number) {
                Fail(token.column, "'" + token.text + "' is not a number");
                return false;
            }
            // A number the field cannot hold would make a test that never changes, so it is
            // refused: "vlan.id == 4096" says that the field holds 0 to 4095.
            if (*number > field.maximum) {
                Fail(token.column, std::to_string(*number) + " is out of range for " + field.name,
                     "it holds 0 to " + std::to_string(field.maximum));
                return false;
            }
            value = *number;
            return true;
        }
        case FilterValueKind::Ipv4: {
            const auto address = ParseIpv4(token.text, hasPrefix);
            if (!address) {
                Fail(token.column, "'" + token.text + "' is not an IPv4 address",
                     "write four numbers 0 to 255 with dots, and a /prefix of 0 to 32 if needed");
                return false;
            }
            value = address->first;
            mask = address->second;
            return true;
        }
        case FilterValueKind::Ipv6: {
            Ipv6Value parsed;
            std::string why;
            if (!ParseIpv6(token.text, parsed.address, parsed.mask, hasPrefix, why)) {
                Fail(token.column, "'" + token.text + "' is not an IPv6 address", why);
                return false;
            }
            // An IPv6 address does not fit in the value, so the value is the index the address is
            // about to get in the list.
            value = m_out.m_ipv6Values.size();
            m_out.m_ipv6Values.push_back(parsed);
            return true;
        }
        case FilterValueKind::Mac: {
            const auto address = ParseMac(token.text);
            if (!address) {
                Fail(token.column, "'" + token.text + "' is not a MAC address",
                     "write six hex bytes with ':', '-' or '.' between them");
                return false;
            }
            value = *address;
            return true;
        }
        case FilterValueKind::Seconds: {
            const auto nanoseconds = ParseSeconds(token.text);
            if (!nanoseconds) {
                Fail(token.column, "'" + token.text + "' is not a number of seconds",
                     "write digits with up to nine decimals, such as 0.25");
                return false;
            }
            value = *nanoseconds;
            return true;
        }
        default:
            // ParseTest turns protocols, flags and rule names away before this point. A new kind
            // of value needs a case of its own, with a call of Fail wherever it returns false.
            return false;
        }
    }

    // A rule's name: a quoted string (or one word), compared with == or != only.
    int ParseRuleName(Node node, const Token& op, std::optional<Cmp> cmp)
    {
        // An empty cmp means that the operator was in, which rule names do not take either.
        if (!cmp || (*cmp != Cmp::Eq && *cmp != Cmp::Ne))
            return Fail(op.column, std::string("'").append(node.field->name).append("' is compared with == or != only"));
        Next();
        const Token token = Next();
        if (token.kind != Tok::String && token.kind != Tok::Word)
            return Fail(token.column, "expected a quoted name after " + Quote(op) + ", found " + Quote(token));
        node.op = Op::Compare;
        node.cmp = *cmp;
        // For a rule name the index of the pattern goes into value, where Compare looks for it;
        // contains keeps its own in index. Both share the one list of patterns.
        node.value = m_out.m_patterns.size();
        m_out.m_patterns.push_back(token.text);
        return Add(node);
    }

    int ParseSet(Node node)
    {
        const Token& open = Next();
        if (open.kind != Tok::LBrace)
            return Fail(open.column, "expected '{' after 'in'", "write the values as {80 443}");
        std::vector<std::uint64_t> values;
        // Each round takes one token through ParseValue, so the loop ends at '}', at the end of
        // the text or at the first bad value. Blanks alone separate the values: a comma was
        // already refused by Lex.
        while (Peek().kind != Tok::RBrace) {
            if (Peek().kind == Tok::End)
                return Fail(Peek().column, "missing '}'", "the '{' at " + std::to_string(open.column) + " is not closed");
            std::uint64_t value = 0;
            std::uint64_t mask = 0;
            bool hasPrefix = false;
            const int column = Peek().column;
            if (!ParseValue(*node.field, open, value, mask, hasPrefix))
                return -1;
            // A set keeps bare values with no room for a mask, so a prefix would be lost.
            if (hasPrefix)
                return Fail(column, "a /prefix cannot stand in a set");
            values.push_back(value);
        }
        if (values.empty())
            return Fail(open.column, "the set is empty");
        Next();
        // Compare finds numbers by binary search, which needs them in order; a value written twice
        // does no harm. For an IPv6 field these are indexes into m_ipv6Values, whose order says
        // nothing about the addresses, and Compare goes through them one by one.
        std::sort(values.begin(), values.end());
        node.op = Op::In;
        node.index = static_cast<int>(m_out.m_sets.size());
        m_out.m_sets.push_back(std::move(values));
        return Add(node);
    }

    int ParseContains(Node node)
    {
        const Token token = Next();
        std::optional<std::string> bytes;
        if (token.kind == Tok::String)
            bytes = token.text;
        else if (token.kind == Tok::Word)
            bytes = ParseHexBytes(token.text);
        if (!bytes)
            return Fail(token.column, "expected a quoted string or hex bytes such as 47:45:54 after 'contains', found "
                                          + Quote(token));
        // An empty pattern is found in any text, so the test would hold for every frame that has
        // the layer.
        if (bytes->empty())
            return Fail(token.column, "the string to look for is empty");
        node.op = Op::Contains;
        node.index = static_cast<int>(m_out.m_patterns.size());
        m_out.m_patterns.push_back(std::move(*bytes));
        return Add(node);
    }

    std::string_view m_text;
    CDisplayFilter& m_out;
    std::vector<Token> m_tokens;
    // Index of the next token to read; it does not go past the End token.
    std::size_t m_pos = 0;
    bool m_failed = false;
    CFilterError m_error;
};

// Builds the new filter in a separate object and moves it into this one only after everything has
// succeeded. A failed parse leaves its half-built nodes in that object, and the old filter goes on
// working.
bool CDisplayFilter::Compile(std::string_view text, CFilterError* error)
{
    CDisplayFilter compiled;
    CFilterError local;
    if (!CFilterParser(text, compiled).Parse(local)) {
        if (error)
            *error = local;
        return false;
    }
    compiled.m_strText = std::string(text);
    // Asked per row as a capture's rows arrive: worked out once.
    compiled.m_bReadsStreams =
        std::any_of(compiled.m_nodes.begin(), compiled.m_nodes.end(),
                    [](const Node& node) { return node.field && IsStreamField(*node.field); });
    // A filter that reads the name of a colouring rule can thus be told from the others without
    // another walk over its nodes.
    compiled.m_bReadsColoring =
        std::any_of(compiled.m_nodes.begin(), compiled.m_nodes.end(),
                    [](const Node& node) { return node.field && node.field->kind == FilterValueKind::RuleName; });
    // The move below replaces every member, so the colouring set by SetColoring is carried over
    // first; otherwise each Compile would lose it.
    compiled.m_pColoring = m_pColoring;
    *this = std::move(compiled);
    return true;
}
