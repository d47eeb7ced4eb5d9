#pragma once
// The field or protocol name nearest to a word the user mistyped, for "did you mean ...?".
#include <string>
#include <string_view>

// The closest name of the field table within two edits (a swap of neighbours is one), or "" when none is
// that close.
std::string SuggestFilterWord(std::string_view word);
// Edits between two words: insertions, deletions, substitutions and swaps of neighbouring characters.
int FilterEditDistance(std::string_view a, std::string_view b);
