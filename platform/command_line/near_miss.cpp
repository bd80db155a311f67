/*
 * Picks the one known name a mistyped word is close enough to, in two passes over the same list.
 * nearMiss first looks for a single name the word begins, then falls back to the edit distance
 * computed by slips, where a tie for nearest yields nothing. didYouMean wraps that result for a
 * message.
 */
#include "command_line/near_miss.h"

#include <algorithm>

namespace platform {

namespace {

std::string_view withoutDashes(std::string_view word) {
  // A word of dashes alone finds npos; the min turns that into an empty view, where substr(npos)
  // would throw.
  return word.substr(std::min(word.find_first_not_of('-'), word.size()));
}

// Typing slips from a to b: letters missed, added or changed, and two
// neighbours swapped (optimal string alignment distance).
size_t slips(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      // d[i][j] is the cost of turning the first i letters of a into the first j of b.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

}  // namespace

std::string nearMiss(std::string_view word, const std::vector<std::string_view>& names) {
  const std::string_view typed = withoutDashes(word);
  // The cap bounds the distance table, which grows with the word's length.
  if (typed.empty() || typed.size() > 64) return "";
  // The word as the start of exactly one name.
  std::string_view started;
  int starts = 0;
  for (std::string_view name : names)
    if (withoutDashes(name).starts_with(typed)) started = name, ++starts;
  if (starts == 1 && typed.size() >= 2) return std::string(started);

  std::string_view best;
  size_t bestSlips = SIZE_MAX;
  bool tie = false;
  for (std::string_view name : names) {
    const std::string_view body = withoutDashes(name);
    const size_t n = slips(typed, body);
    // The second test drops names that would share nothing with the word: a one-letter name is one
    // slip from any letter.
    if (n > (body.size() >= 6 ? 2u : 1u) || n >= body.size()) continue;
    if (n < bestSlips) best = name, bestSlips = n, tie = false;
    else if (n == bestSlips && name != best) tie = true;
  }
  return best.empty() || tie ? "" : std::string(best);
}

std::string didYouMean(std::string_view word, const std::vector<std::string_view>& names) {
  std::string meant = nearMiss(word, names);
  return meant.empty() ? "" : ": did you mean " + meant + "?";
}

}  // namespace platform
