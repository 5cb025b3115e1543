// Whether a mission may be offered: its type's rule, its spot condition
// over the city of its spot, and its own condition.
#include "game/campaign/CPlayData.h"

#include "game/campaign/CampaignErrors.h"
#include "game/defs/CDefinitionDatabase.h"
#include "script/runtime/CExprNode.h"
#include "script/runtime/ScriptCalls.h"
#include "script/value/CVariant.h"

#include <set>
#include <vector>

namespace {
constexpr int32_t kRelationHostile = 2;
constexpr int32_t kRelationAllied = 6;

// A mission's condition may ask whether another mission is valid, and an
// author's condition may ask it of its own mission: nesting is bounded so
// a loop ends in the script's depth box instead of the native stack. So is
// the number of tests one outermost test makes, so conditions that each ask
// twice about the next mission end there too instead of doubling the work
// at every step.
constexpr int kMaxValidityNesting = 256;
constexpr int32_t kMaxValidityTests = 1 << 16;
int g_validityNesting = 0;
int32_t g_validityTests = 0;

class CValidityNesting {
public:
    CValidityNesting() {
        if (g_validityNesting == 0) g_validityTests = 0;
        if (g_validityNesting >= kMaxValidityNesting || ++g_validityTests > kMaxValidityTests) ThrowScriptDepthError();
        CheckNativeStackLeft();
        ++g_validityNesting;
    }
    ~CValidityNesting() { --g_validityNesting; }
    CValidityNesting(const CValidityNesting&) = delete;
    CValidityNesting& operator=(const CValidityNesting&) = delete;
};
} // namespace

bool CPlayData::TestSpotCondition(const std::string& city, int32_t code) {
    switch (code) {
    case 1: return true;
    case 2: return HasCity(city);
    case 3: return !HasCity(city);
    case 4: return IsHostileCity(city);
    case 5: return IsAdjacentToPlayerCity(city);
    case 6: return IsInvadable(city);
    default: CampaignFault(kCampaignSource, 2247);
    }
}

bool CPlayData::IsHostileCity(const std::string& city) {
    if (HasCity(city)) return false;
    return GetCountryState(GetCityState(city).country).relation == kRelationHostile;
}

bool CPlayData::IsAdjacentToPlayerCity(const std::string& city) {
    const std::set<std::string> none;
    return WalkShownLinks(Defs().GetCity(city), none, [&](const CCityDefinition& neighbour) {
        return HasCity(neighbour.id) ? ELinkStep::kStop : ELinkStep::kPass;
    });
}

bool CPlayData::IsInvadable(const std::string& city) {
    if (!IsHostileCity(city)) return false;
    // Over the allied cities, each entered once, to a city of the player's.
    std::set<std::string> visited;
    return WalkShownLinks(Defs().GetCity(city), visited, [&](const CCityDefinition& neighbour) {
        const std::string& owner = GetCityState(neighbour.id).country;
        if (owner == player.country) return ELinkStep::kStop;
        if (GetCountryState(owner).relation != kRelationAllied) return ELinkStep::kPass;
        visited.insert(neighbour.id);
        return ELinkStep::kEnter;
    });
}

bool CPlayData::IsMissionValid(const std::string& mission, CScriptEnvironment& context) {
    const CValidityNesting nesting;
    const CMissionDefinition& definition = Defs().GetMission(mission);
    const std::string& city = Defs().GetSpot(definition.spot).city;
    if (definition.type == kMissionInvade) {
        if (city.empty()) CampaignFault(kCampaignSource, 3804);
        if (!IsInvadable(city)) return false;
    } else if (!definition.repeat && IsMissionClear(mission)) {
        return false;
    }
    if (!city.empty() && !TestSpotCondition(city, definition.state)) return false;
    CVariant result;
    definition.condition.Evaluate(result, context);
    return result.GetCode() == kTypeBool && result.GetBool();
}
