// Whether a mission can be started now, and the smallest fitting team.
#include "game/campaign/CPlayData.h"

#include "game/defs/CDefinitionDatabase.h"

#include <algorithm>
#include <limits>

namespace {
// Serves as the opening score limit, high enough that the first level of the search is not cut off
// by an ordinary score.
constexpr int32_t kNoScore = std::numeric_limits<int32_t>::max();
// Counts fitting teams met after the first-fit exits, whether or not they beat the best one.
constexpr int32_t kSolutionBudget = 10000;
// Steps are members tried by Search; the cap drops to the next constant once a fitting team is
// known.
constexpr int32_t kStepsWithoutBest = 10000000;
constexpr int32_t kStepsWithBest = 1000000;

// The match fields cover only skills that are both needed and held. matchSum orders the candidates
// and bounds what a later member can add.
struct CMissionCandidate {
    std::string unit;
    std::vector<int32_t> skillLevels;
    bool required = false;
    int32_t matchCount = 0;
    int32_t matchSum = 0;
    int32_t matchMaxIndex = -1;
    int32_t matchMax = 0;
    int32_t matchMinIndex = -1;
    int32_t matchMin = std::numeric_limits<int32_t>::max();
};

// `score` is weighted and ranks teams, while `deficit` is the plain number of missing levels, so
// it can be compared with matchSum.
struct CFit {
    bool fits = true;
    int64_t score = 0;
    int64_t deficit = 0;
};

// The first four skills weigh half: a missing level costs 200 (400), a level
// above the need 2 (4), a level in a skill not asked for 1 (2).
CFit Evaluate(const std::vector<int64_t>& total, const std::vector<int32_t>& need) {
    // For need {3, 0} and total {1, 2}, two missing levels cost 400 and two unasked levels cost 2:
    // score 402, deficit 2, no fit.
    CFit fit;
    for (size_t i = 0; i < need.size(); ++i) {
        const int64_t w = i < 4 ? 1 : 2;
        if (need[i] <= 0) fit.score += w * total[i];
        else if (need[i] > total[i]) {
            fit.fits = false;
            fit.deficit += need[i] - total[i];
            fit.score += 200 * w * (need[i] - total[i]);
        } else if (need[i] < total[i]) fit.score += 2 * w * (total[i] - need[i]);
    }
    return fit;
}

// Holds references to the candidates and the needs, so both must outlive it and stay unchanged.
// m_total is always the sum of the levels of the members in m_selection, which Add and Remove
// update together.
class CTeamSearch {
public:
    CTeamSearch(const std::vector<CMissionCandidate>& candidates, const std::vector<int32_t>& need, int32_t unitLimit,
                bool wantTeam)
        : m_candidates(candidates), m_need(need), m_unitLimit(unitLimit), m_wantTeam(wantTeam),
          m_total(need.size(), 0) {}

    void Add(size_t i) {
        for (size_t k = 0; k < m_total.size(); ++k) m_total[k] += m_candidates[i].skillLevels[k];
        m_selection.push_back(i);
    }
    // `i` must be the member added last, because the selection simply drops its end.
    void Remove(size_t i) {
        for (size_t k = 0; k < m_total.size(); ++k) m_total[k] -= m_candidates[i].skillLevels[k];
        m_selection.pop_back();
    }
    CFit Fit() const { return Evaluate(m_total, m_need); }
    void Take(int64_t score) {
        m_best = m_selection;
        m_bestScore = score;
        m_hasBest = true;
    }

    // True when the whole search must stop.
    bool Search(size_t start, int64_t limit) {
        // Members are added in rising index order, so no team is tried twice. `limit` is the score
        // of the team one level up. On a true return the current selection is not unwound; the
        // result is in m_best.
        const size_t n = m_candidates.size();
        for (size_t i = start; i < n; ++i) {
            Add(i);
            ++m_steps;
            const CFit fit = Fit();
            if (fit.fits) {
                // Fewer members win first, and the score only decides between teams of equal size.
                const bool better = !m_hasBest || m_selection.size() < m_best.size() ||
                                    (m_selection.size() == m_best.size() && fit.score < m_bestScore);
                if (better) {
                    Take(fit.score);
                    // A plain yes or no needs just the first fit. When the team itself is wanted,
                    // only a score of 0, where every need is met with no surplus, ends the search
                    // here.
                    if (!m_wantTeam || fit.score == 0) return true;
                }
                // A fitting team is not extended, since more members could only make it larger.
                if (--m_budget == 0 || m_steps >= kStepsWithBest) return true;
            } else {
                if (m_steps >= (m_hasBest ? kStepsWithBest : kStepsWithoutBest)) return true;
                const int64_t room = std::min<int64_t>(int64_t{m_unitLimit} - static_cast<int64_t>(m_selection.size()),
                                                       static_cast<int64_t>(n - i));
                // Goes deeper only if this member lowered the score, a place is free, and the
                // longer team would not exceed the best one in size. The last test relies on the
                // descending matchSum order: with a deficit of 10, a next matchSum of 4 and room
                // for 2, at most 8 levels can follow, so the branch is dropped.
                const bool extend = fit.score < limit && static_cast<int64_t>(m_selection.size()) < m_unitLimit &&
                                    (!m_hasBest || m_selection.size() < m_best.size()) && i + 1 < n &&
                                    fit.deficit <= int64_t{m_candidates[i + 1].matchSum} * room;
                if (extend && Search(i + 1, fit.score)) return true;
            }
            Remove(i);
        }
        return false;
    }

    const std::vector<CMissionCandidate>& m_candidates;
    const std::vector<int32_t>& m_need;
    int32_t m_unitLimit;
    bool m_wantTeam;
    std::vector<int64_t> m_total;
    std::vector<size_t> m_selection;
    std::vector<size_t> m_best;
    int64_t m_bestScore = kNoScore;
    bool m_hasBest = false;
    int32_t m_budget = kSolutionBudget;
    int32_t m_steps = 0;
};
} // namespace

CMissionNeeds MissionNeeds(const CMissionDefinition& mission) {
    CMissionNeeds needs;
    needs.type = mission.type;
    needs.needMoney = mission.needMoney;
    needs.needUnits.assign(mission.needUnits.begin(), mission.needUnits.end());
    needs.needSkills = mission.needSkills;
    needs.unitLimit = mission.unitLimit;
    return needs;
}

bool CPlayData::CheckMissionRunnable(const CMissionNeeds& needs, std::list<std::string>* members,
                                     int32_t& searchSteps, int32_t& solutionsSeen) {
    // Cleared first so that the early returns report no work. Those returns also leave `members`
    // as the caller passed it.
    searchSteps = 0;
    solutionsSeen = 0;
    if (needs.needMoney != 0 && player.money < needs.needMoney) return false;
    std::vector<std::string> required(needs.needUnits.begin(), needs.needUnits.end());
    // Sorting serves both the removal of duplicates, which would otherwise add a unit's levels
    // twice, and the binary search below.
    std::sort(required.begin(), required.end());
    required.erase(std::unique(required.begin(), required.end()), required.end());
    for (const std::string& unit : required) {
        if (!HasUnit(unit) || !IsUsable(GetUnitState(unit))) return false;
    }
    const CCountryState& country = GetPlayerCountryState();
    // Without skill needs, usable required units are enough; with no required units either, one
    // usable unit of the player's country will do.
    if (needs.needSkills.empty()) {
        if (!required.empty()) return true;
        for (const std::string& id : country.units) {
            if (IsUsable(GetUnitState(id))) return true;
        }
        return false;
    }
    const CDefinitionDatabase& defs = Defs();
    const size_t skillCount = defs.skills.size();
    std::vector<int32_t> need(skillCount, 0);
    // Levels are stored by skill ordinal, so ordinals have to lie between 0 and skillCount - 1.
    for (const auto& [skill, level] : needs.needSkills) need[static_cast<size_t>(defs.GetSkill(skill).ordinal)] = level;
    auto levelsOf = [&](const CUnitState& unit) {
        std::vector<int32_t> levels(skillCount, 0);
        for (const auto& [skill, level] : unit.skills) levels[static_cast<size_t>(defs.GetSkill(skill).ordinal)] = level;
        return levels;
    };
    std::vector<CMissionCandidate> candidates;
    for (const std::string& unit : required) {
        candidates.push_back({unit, levelsOf(GetUnitState(unit)), true});
    }
    for (const std::string& id : country.units) {
        const CUnitState& unit = GetUnitState(id);
        if (!IsUsable(unit) || std::binary_search(required.begin(), required.end(), id)) continue;
        std::vector<int32_t> levels = levelsOf(unit);
        bool helps = false;
        // Units with no level in a needed skill are left out, which keeps the search small.
        for (size_t k = 0; k < skillCount; ++k) helps = helps || (need[k] > 0 && levels[k] > 0);
        if (helps) candidates.push_back({id, std::move(levels), false});
    }
    std::vector<int64_t> pool(skillCount, 0);
    for (CMissionCandidate& c : candidates) {
        for (size_t k = 0; k < skillCount; ++k) {
            // The pool takes every skill, before the test that limits the match fields to needed
            // ones.
            pool[k] += c.skillLevels[k];
            if (need[k] == 0 || c.skillLevels[k] == 0) continue;
            const int32_t level = c.skillLevels[k];
            ++c.matchCount;
            c.matchSum = SaturateToInt32(int64_t{c.matchSum} + level);
            if (level > c.matchMax) {
                c.matchMax = level;
                c.matchMaxIndex = static_cast<int32_t>(k);
            }
            if (level < c.matchMin) {
                c.matchMin = level;
                c.matchMinIndex = static_cast<int32_t>(k);
            }
        }
    }
    // Required units must come first because the loop below adds them by index. Falling matchSum
    // is what the cut in Search depends on. At equal sums the more even unit leads, so levels 3
    // and 3 come before a single 6, and the unit id makes the order repeatable.
    std::stable_sort(candidates.begin(), candidates.end(), [](const CMissionCandidate& a, const CMissionCandidate& b) {
        if (a.required != b.required) return a.required;
        if (a.matchSum != b.matchSum) return a.matchSum > b.matchSum;
        if (a.matchMax != b.matchMax) return a.matchMax < b.matchMax;
        if (a.matchMaxIndex != b.matchMaxIndex) return a.matchMaxIndex < b.matchMaxIndex;
        return a.unit < b.unit;
    });
    // If all candidates together fall short, no smaller team can succeed, and the search is
    // spared.
    if (!Evaluate(pool, need).fits) return false;
    CTeamSearch search(candidates, need, needs.unitLimit, members != nullptr);
    for (size_t i = 0; i < required.size(); ++i) search.Add(i);
    bool stop = false;
    if (!required.empty()) {
        const CFit fit = search.Fit();
        // The required units cannot be left out, so when they already fit there is no smaller team
        // to look for.
        if (fit.fits) {
            search.Take(fit.score);
            stop = true;
        }
    }
    if (!stop) search.Search(required.size(), kNoScore);
    if (members) {
        members->clear();
        for (size_t i : search.m_best) members->push_back(candidates[i].unit);
    }
    searchSteps = search.m_steps;
    // Fits that end the search at once, and a team made of the required units alone, are not
    // counted.
    solutionsSeen = kSolutionBudget - search.m_budget;
    // Runnable when a fitting team (with every required unit) stays within
    // the member limit.
    return search.m_hasBest && static_cast<int64_t>(search.m_best.size()) <= needs.unitLimit;
}

bool CPlayData::IsMissionRunnable(const std::string& mission, const CMissionNeeds& needs, int32_t& searchSteps) {
    (void)Defs().GetMission(mission);
    // Results are kept by mission id alone. While an entry exists, `needs` and the player's
    // current state are not looked at again.
    auto found = runnableCache.find(mission);
    if (found == runnableCache.end()) {
        CRunnableCacheEntry& entry = runnableCache[mission];
        entry.mission = mission;
        int32_t solutions = 0;
        entry.runnable = CheckMissionRunnable(needs, nullptr, entry.searchSteps, solutions);
        found = runnableCache.find(mission);
    }
    // On a cache hit this is the step count of the search that filled the entry.
    searchSteps = found->second.searchSteps;
    return found->second.runnable;
}
