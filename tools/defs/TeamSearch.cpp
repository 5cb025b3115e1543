#include "TeamSearch.h"

#include <algorithm>

namespace {

// What a team still lacks: one level a needed skill, in the order of the
// need, never below 0.
using CLack = std::vector<int64_t>;

int64_t LevelOf(const CSkillLevels& unit, const std::string& skill) {
    const auto found = unit.find(skill);
    return found == unit.end() ? 0 : found->second;
}

bool Met(const CLack& lack) {
    return std::all_of(lack.begin(), lack.end(), [](int64_t level) { return level == 0; });
}

} // namespace

// The candidates are taken one after the other, each joining or not. What
// matters of a partial team is only what it still lacks, so the search
// keeps, for each lack met so far, the fewest candidates that leave it:
// a lack is at most the need in every skill, which bounds the states by
// the need's levels however many candidates there are. A state that
// already fills the room is not carried further.
ETeamSearch SearchTeam(const CSkillLevels& need, const std::vector<const CSkillLevels*>& required,
                       const std::vector<const CSkillLevels*>& candidates, int32_t limit, int64_t work) {
    if (static_cast<int64_t>(required.size()) > limit) return ETeamSearch::kOutOfReach;
    CLack start;
    for (const auto& [skill, level] : need) {
        int64_t have = 0;
        for (const CSkillLevels* unit : required) have += LevelOf(*unit, skill);
        start.push_back(std::max<int64_t>(0, int64_t{level} - have));
    }
    if (Met(start)) return ETeamSearch::kReached;
    const int64_t room = limit - static_cast<int64_t>(required.size());
    std::map<CLack, int64_t> fewest{{start, 0}};
    for (const CSkillLevels* candidate : candidates) {
        CLack gives;
        for (const auto& [skill, level] : need) gives.push_back(std::max<int64_t>(0, LevelOf(*candidate, skill)));
        if (Met(gives)) continue;
        std::vector<std::pair<CLack, int64_t>> joined;
        for (const auto& [lack, used] : fewest) {
            if (used >= room) continue;
            if (--work < 0) return ETeamSearch::kUndecided;
            CLack next(lack.size());
            for (size_t k = 0; k < lack.size(); ++k) next[k] = std::max<int64_t>(0, lack[k] - gives[k]);
            if (Met(next)) return ETeamSearch::kReached;
            if (next != lack) joined.emplace_back(std::move(next), used + 1);
        }
        for (auto& [lack, used] : joined) {
            const auto [at, added] = fewest.emplace(std::move(lack), used);
            if (!added) at->second = std::min(at->second, used);
        }
    }
    return ETeamSearch::kOutOfReach;
}
