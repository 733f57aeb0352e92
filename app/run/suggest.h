#pragma once
// The nearest of some names to one that matched none: what a newcomer meant to write.
#include <string>
#include <string_view>
#include <vector>

namespace vantorix::app {

// The candidate nearest to WORD, or "" when none is near enough. Case and blanks count for
// little; a candidate that begins with WORD is near ("Ungroup" finds "Ungroup selected object").
std::string nearest(std::string_view word, const std::vector<std::string>& candidates);

// "; did you mean \"X\"?" for the nearest candidate, or "".
std::string didYouMean(std::string_view word, const std::vector<std::string>& candidates);

// "1 word", "2 words": a count with its noun.
std::string counted(long n, std::string_view one, std::string_view many);

}  // namespace vantorix::app
