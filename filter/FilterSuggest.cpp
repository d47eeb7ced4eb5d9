/*
 * Scores a mistyped word against each field name with a table of edit distances and keeps the
 * nearest one that is close enough for its length.
 */
#include "filter/FilterSuggest.h"

#include "filter/FilterFields.h"

#include <algorithm>
#include <vector>

int FilterEditDistance(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    // d[i][j] holds the distance between the first i characters of a and the first j of b; an
    // empty prefix costs the other's length.
    for (std::size_t i = 0; i <= n; ++i)
        d[i][0] = static_cast<int>(i);
    for (std::size_t j = 0; j <= m; ++j)
        d[0][j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap costs one edit: "pc" against "cp" gives d[0][0] + 1 = 1, where two
            // substitutions would give 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

std::string SuggestFilterWord(std::string_view word)
{
    // Words far longer than any name are not worth a table of edits.
    if (word.size() > 40)
        return {};
    std::string best;
    int bestDistance = 3;
    for (const CFilterField& field : GetFilterFields()) {
        const std::string_view name = field.name;
        const int distance = FilterEditDistance(word, name);
        // Short words need a closer match, or every three-letter typo would suggest something.
        if (distance < bestDistance && distance * 3 <= static_cast<int>(std::max(name.size(), word.size()))) {
            bestDistance = distance;
            best = name;
        }
    }
    return best;
}
