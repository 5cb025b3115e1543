#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A unit's skill levels by skill id, or the levels a mission needs.
using CSkillLevels = std::map<std::string, int32_t>;

enum class ETeamSearch { kReached, kOutOfReach, kUndecided };

// The work a search may spend (one step a state met with a candidate;
// each step keeps at most one state) before it gives up with kUndecided;
// a campaign's missions need a few hundred steps.
constexpr int64_t kTeamSearchWork = 500'000;

// Whether the `required` units and at most `limit` units in all, the rest
// chosen from `candidates`, reach every level of `need`, a team's level in
// a skill being the sum of its members'. Exact whatever the number of
// candidates; kUndecided only when the search would take more than `work`
// steps.
ETeamSearch SearchTeam(const CSkillLevels& need, const std::vector<const CSkillLevels*>& required,
                       const std::vector<const CSkillLevels*>& candidates, int32_t limit,
                       int64_t work = kTeamSearchWork);
