/*
 * Turns hex or text queries into a "frame contains" expression for the filter to compile; input
 * rejected before that leaves the filter untouched and reports a 1-based position.
 */
#include "filter/FindQuery.h"

#include <cctype>
#include <string>

bool CompileFindQuery(FindMode mode, std::string_view query, CDisplayFilter& filter, CFilterError& error)
{
    std::string expression;
    switch (mode) {
    case FindMode::Expression:
        return filter.Compile(query, &error);
    case FindMode::HexBytes: {
        std::string digits;
        for (std::size_t i = 0; i < query.size(); ++i) {
            const char c = query[i];
            // The cast is needed because isxdigit is undefined for negative char values.
            if (std::isxdigit(static_cast<unsigned char>(c))) {
                digits += c;
            } else if (!(c == ' ' || c == ':' || c == '-' || c == '.')) {
                error = {static_cast<int>(i) + 1,
                         "'" + std::string(1, c) + "' is not a hex digit at " + std::to_string(i + 1)};
                return false;
            }
        }
        // Separators are already dropped, so only the total counts: "4 74 5" passes as 4745, while
        // "474" is refused.
        if (digits.empty() || digits.size() % 2) {
            error = {1, digits.empty() ? "no bytes to look for" : "hex bytes need two digits each"};
            return false;
        }
        expression = "frame contains ";
        // Puts a colon before each pair but the first, so 474554 becomes 47:45:54.
        for (std::size_t i = 0; i < digits.size(); i += 2)
            expression += (i ? ":" : "") + digits.substr(i, 2);
        break;
    }
    case FindMode::Text:
        if (query.empty()) {
            error = {1, "no text to look for"};
            return false;
        }
        expression = "frame contains \"";
        for (const char c : query) {
            // Without the backslash, a quote in the text would end the literal early.
            if (c == '"' || c == '\\')
                expression += '\\';
            expression += c;
        }
        expression += '"';
        break;
    }
    return filter.Compile(expression, &error);
}
