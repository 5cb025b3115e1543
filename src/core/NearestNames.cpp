/*
 * Ranks a list of accepted names by edit distance to a given name and words the closest ones as
 * the tail of a fault message. Cheap tests on emptiness, equality and length run first, so the
 * distance table is built just for candidates that can still qualify. DescribeUnknownName leaves
 * the number of names to the default limit of the search.
 */
#include "core/NearestNames.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

// Names longer than this are not compared: a slip is in a short name, and
// the distance table stays small whatever a script holds.
constexpr size_t kLongestCompared = 64;

char Fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Levenshtein distance with an adjacent swap counted as one edit.
size_t Distance(const std::string& a, const std::string& b) {
    // Three rows stand for the whole table: `before` is row i-2, `previous` row i-1, `current` row
    // i. "cuont" against "count" costs 1, because the swapped pair is one edit instead of two
    // substitutions.
    const size_t n = a.size(), m = b.size();
    std::vector<size_t> before(m + 1), previous(m + 1), current(m + 1);
    for (size_t j = 0; j <= m; ++j) previous[j] = j;
    for (size_t i = 1; i <= n; ++i) {
        current[0] = i;
        for (size_t j = 1; j <= m; ++j) {
            const size_t cost = Fold(a[i - 1]) == Fold(b[j - 1]) ? 0 : 1;
            size_t best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            // A swap consumes two letters of each name, so it builds on the row two back and needs
            // i and j above 1.
            if (i > 1 && j > 1 && Fold(a[i - 1]) == Fold(b[j - 2]) && Fold(a[i - 2]) == Fold(b[j - 1]))
                best = std::min(best, before[j - 2] + 1);
            current[j] = best;
        }
        // The two swaps rotate the rows, so after the last round the finished row is in
        // `previous`, not in `current`.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[m];
}

} // namespace

std::vector<std::string> FindNearestNames(const std::string& name, const std::vector<std::string>& accepted,
                                          size_t limit) {
    std::vector<std::pair<size_t, std::string>> found;
    if (name.empty() || name.size() > kLongestCompared) return {};
    // One slip in a short name, about one in three in a longer one.
    const size_t allowed = std::max<size_t>(2, name.size() / 3);
    for (const std::string& candidate : accepted) {
        // An exact match is left out, but a name that differs just in case stays, at distance 0.
        if (candidate.empty() || candidate.size() > kLongestCompared || candidate == name) continue;
        const size_t lengths = candidate.size() > name.size() ? candidate.size() - name.size()
                                                              : name.size() - candidate.size();
        // The distance is at least the difference in length, so this test loses no candidate.
        if (lengths > allowed) continue;
        const size_t distance = Distance(name, candidate);
        if (distance <= allowed) found.emplace_back(distance, candidate);
    }
    // Pairs order by distance and then by name, which fixes the order of ties and puts duplicates
    // side by side for std::unique.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::vector<std::string> names;
    for (size_t i = 0; i < found.size() && names.size() < limit; ++i) names.push_back(found[i].second);
    return names;
}

std::string DescribeUnknownName(const std::string& what, const std::string& name,
                                const std::vector<std::string>& accepted) {
    std::string text = what + " " + name;
    const std::vector<std::string> nearest = FindNearestNames(name, accepted);
    for (size_t i = 0; i < nearest.size(); ++i) text += (i == 0 ? " (nearest: " : ", ") + nearest[i];
    if (!nearest.empty()) text += ")";
    return text;
}
