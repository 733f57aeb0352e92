#include "app/run/suggest.h"

#include <algorithm>
#include <cctype>

#include "app/run/lexer.h"

namespace vantorix::app {

namespace {
// Lower case, without blanks: "Align Left" and "alignleft" are one to a reader.
std::string folded(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Edits (insert, delete, change, swap of two neighbours) from A to B.
std::size_t distance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}
}  // namespace

std::string nearest(std::string_view word, const std::vector<std::string>& candidates) {
  std::string w = folded(word);
  if (w.empty()) return {};
  std::string best;
  std::size_t bestScore = std::string::npos;
  for (const auto& c : candidates) {
    std::string f = folded(c);
    std::size_t score = f.rfind(w, 0) == 0 ? 0 : distance(w, f) * 2;
    if (score < bestScore) {
      bestScore = score;
      best = c;
    }
  }
  // Near enough: a beginning, or a few edits for the length of the word.
  std::size_t allowed = 2 * std::max<std::size_t>(2, w.size() / 4);
  return bestScore <= allowed ? best : std::string();
}

std::string didYouMean(std::string_view word, const std::vector<std::string>& candidates) {
  std::string n = nearest(word, candidates);
  return n.empty() ? std::string() : "; did you mean " + quoteAlways(n) + "?";
}

std::string counted(long n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace vantorix::app
