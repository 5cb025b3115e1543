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
// a loop ends in the script's depth box instead of the native stack.
constexpr int kMaxValidityNesting = 256;
int g_validityNesting = 0;

class CValidityNesting {
public:
    CValidityNesting() {
        if (g_validityNesting >= kMaxValidityNesting) ThrowScriptDepthError();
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
    for (const CRouteLink& link : Defs().GetCity(city).links) {
        if (GetRouteState(link.route->id).visible && GetSpotState(link.neighbour->spot).visible &&
            HasCity(link.neighbour->id)) {
            return true;
        }
    }
    return false;
}

bool CPlayData::IsInvadable(const std::string& city) {
    if (!IsHostileCity(city)) return false;
    // Depth first over the allied cities, each entered once; the walk keeps
    // its own stack so a long chain of allies costs no native stack.
    std::set<std::string> visited;
    std::vector<const CCityDefinition*> pending{&Defs().GetCity(city)};
    while (!pending.empty()) {
        const CCityDefinition* current = pending.back();
        pending.pop_back();
        for (const CRouteLink& link : current->links) {
            const CCityDefinition& neighbour = *link.neighbour;
            if (visited.count(neighbour.id) || !GetRouteState(link.route->id).visible ||
                !GetSpotState(neighbour.spot).visible) {
                continue;
            }
            const std::string& owner = GetCityState(neighbour.id).country;
            if (owner == player.country) return true;
            if (GetCountryState(owner).relation == kRelationAllied) {
                visited.insert(neighbour.id);
                pending.push_back(&neighbour);
            }
        }
    }
    return false;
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
