// The strategy map's links between cities, the valid missions of a spot and
// the map groups shown or hidden together.
#include "game/campaign/CPlayData.h"

#include "game/defs/CDefinitionDatabase.h"

#include <iterator>
#include <vector>

// Walks depth first with its own stack and lets `visit` decide for each neighbour whether to pass,
// enter or stop. `seen` is a reference that is read again at every link, so a visitor that inserts
// into the same set steers the rest of the walk. True means that the visitor stopped it.
bool CPlayData::WalkShownLinks(const CCityDefinition& start, const std::set<std::string>& seen,
                               FunctionView<ELinkStep(const CCityDefinition&)> visit) {
    std::vector<const CCityDefinition*> pending{&start};
    while (!pending.empty()) {
        const CCityDefinition* current = pending.back();
        pending.pop_back();
        for (const CRouteLink& link : current->links) {
            const CCityDefinition& neighbour = *link.neighbour;
            // The route and the neighbour's spot must both be visible; the spot of the start city
            // is not tested.
            if (seen.count(neighbour.id) || !GetRouteState(link.route->id).visible ||
                !GetSpotState(neighbour.spot).visible) {
                continue;
            }
            switch (visit(neighbour)) {
            case ELinkStep::kPass: break;
            // A visitor that enters a city has to put it in `seen`, or two cities linked both ways
            // would push each other forever.
            case ELinkStep::kEnter: pending.push_back(&neighbour); break;
            case ELinkStep::kStop: return true;
            }
        }
    }
    return false;
}

// Ids already in `out` count as visited. The start is not added beforehand, so a recursive walk
// can reach it again through a link back.
void CPlayData::CollectCityLinks(const std::string& city, std::set<std::string>& out, bool recursive) {
    // Each city enters the set, and the walk, once, so the walk ends.
    (void)WalkShownLinks(Defs().GetCity(city), out, [&](const CCityDefinition& neighbour) {
        out.insert(neighbour.id);
        return recursive ? ELinkStep::kEnter : ELinkStep::kPass;
    });
}

int32_t CPlayData::GetCityLinkNum(const std::string& city) {
    std::set<std::string> links;
    // The set merges several routes to one neighbour into a single entry.
    CollectCityLinks(city, links, false);
    return static_cast<int32_t>(links.size());
}

std::string CPlayData::GetCityLinkId(const std::string& city, int32_t index) {
    std::set<std::string> links;
    CollectCityLinks(city, links, false);
    if (index < 0 || static_cast<size_t>(index) >= links.size()) return std::string();
    // The index follows the set's sorted id order, not the order of the links.
    return *std::next(links.begin(), index);
}

int32_t CPlayData::GetSpotValidMissionNum(const std::string& spot, CScriptEnvironment& context) {
    int32_t count = 0;
    for (const std::string& mission : Defs().GetSpot(spot).missions) {
        const int32_t type = Defs().GetMission(mission).type;
        // Shops and mixes are left out here, while GetSpotValidMissionList keeps them, so the two
        // can differ in size.
        if (type != kMissionShop && type != kMissionMix && IsMissionValid(mission, context)) ++count;
    }
    return count;
}

void CPlayData::GetSpotValidMissionList(const std::string& spot, CScriptEnvironment& context,
                                        std::vector<std::string>& out) {
    out.clear();
    for (const std::string& mission : Defs().GetSpot(spot).missions) {
        if (IsMissionValid(mission, context)) out.push_back(mission);
    }
}

int32_t CPlayData::GetSpotNewValidMissionNum(const std::string& spot, CScriptEnvironment& context) {
    int32_t count = 0;
    for (const std::string& mission : Defs().GetSpot(spot).missions) {
        const int32_t type = Defs().GetMission(mission).type;
        // These tests come first so that the mission's condition is evaluated only where it can
        // still change the count.
        if (type == kMissionShop || type == kMissionMix || !IsMissionNew(mission, type)) continue;
        if (IsMissionValid(mission, context)) ++count;
    }
    return count;
}

std::string CPlayData::ShowMapGroup(const std::string& group, bool visible) {
    for (auto& [id, state] : spots) {
        if (Defs().GetSpot(id).group == group) state.visible = visible;
    }
    std::string first;
    bool found = false;
    for (auto& [id, state] : routes) {
        if (Defs().GetRoute(id).group != group) continue;
        state.visible = visible;
        if (!found) first = id;
        found = true;
    }
    // This is the first matching route in the container's order; spots never supply the id, and a
    // group without routes gives an empty string.
    return first;
}
