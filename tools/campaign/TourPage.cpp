/*
 * Gathers snapshots of a campaign play and turns them into a script include of parallel arrays.
 * AddSearch only queues lines; the next AddState moves them into the state it takes, so searches
 * belong to the state that follows them. The first state fixes the list of cities, while the list
 * of units grows with each state. Text therefore runs last, when both lists are complete, and
 * gives each state a row of the same width.
 */
#include "TourPage.h"

#include "game/campaign/CPlayData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/ScriptPageText.h"

#include <algorithm>

namespace {
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "<BR>") + line;
    return text;
}
} // namespace

CTourPage::CTourPage(const CDefinitionDatabase& database) : m_database(database) {}

void CTourPage::SetStart(const CPlayData& play) {
    // The start can be replaced only while it is the sole state; once a second one follows, the
    // call does nothing.
    if (m_states.size() > 1) return;
    if (!m_states.empty()) {
        // The searches made before it stay with the start.
        m_pendingSearches.insert(m_pendingSearches.begin(), m_states[0].searches.begin(), m_states[0].searches.end());
        // Emptying the states also makes AddState build the city list anew.
        m_states.clear();
    }
    AddState(play);
}

void CTourPage::AddState(const CPlayData& play, const std::vector<CMissionMark>& marks) {
    if (m_states.empty()) {
        // The cities that stand on a spot, in spot order: the map shows those.
        m_cityIds.clear();
        // Later states reuse this list, so index i means the same city in all of them. A spot
        // whose city the database lacks is left out.
        for (const auto& [id, spot] : m_database.spots) {
            if (m_database.cities.count(spot->city)) m_cityIds.push_back(spot->city);
        }
    }
    CState state;
    state.money = play.player.money;
    state.turn = play.turn;
    for (const std::string& id : m_cityIds) {
        // A city missing from the play still gets an entry, with no owner and walls 0 / 0: Text
        // reads these three vectors by the index of the city list.
        const auto city = play.cities.find(id);
        state.cityOwners.push_back(city == play.cities.end() ? std::string() : city->second.country);
        state.wallNow.push_back(city == play.cities.end() ? 0 : city->second.wallNow);
        state.wallMax.push_back(city == play.cities.end() ? 0 : city->second.wallMax);
    }
    const auto player = play.countries.find(play.player.country);
    if (player != play.countries.end()) {
        for (const std::string& id : player->second.units) {
            const auto unit = play.units.find(id);
            // Ids without a unit in the play are skipped. The others enter the shared list once,
            // in the order first seen, which is also their column order in Text.
            if (unit == play.units.end()) continue;
            state.powers.push_back({id, {unit->second.powerNow, unit->second.powerMax}});
            if (std::find(m_unitIds.begin(), m_unitIds.end(), id) == m_unitIds.end()) m_unitIds.push_back(id);
        }
    }
    for (const CMissionMark& mark : marks) {
        // "古戦場の探索 新 → 可能  主人公・家老"
        state.missions.push_back(m_database.GetMission(mark.id).name + (mark.fresh ? " 新" : "") +
                                 Answer(mark.runnable, mark.team));
    }
    state.searches = std::move(m_pendingSearches);
    // A moved-from vector has no guaranteed content, so the clear is what makes the next state
    // start without searches.
    m_pendingSearches.clear();
    m_states.push_back(std::move(state));
}

// " → 可能  レオン・家老", " → 可能" without a proposed team, or " → 不可".
std::string CTourPage::Answer(bool runnable, const std::list<std::string>& team) const {
    if (!runnable) return " → 不可";
    std::string text;
    for (const std::string& unit : team) text += (text.empty() ? "" : "・") + m_database.GetUnitDisplayName(unit);
    return " → 可能" + (text.empty() ? "" : "  " + text);
}

void CTourPage::AddSearch(const std::string& needs, const CPlayData& play) {
    // The answer is read from the play at once, so the call belongs right after the search, before
    // another changes the selection.
    const bool runnable = play.GetSelectMission() == "runnable";
    m_pendingSearches.push_back(needs + Answer(runnable, play.selectMissionUnits));
}

std::string CTourPage::Text() const {
    std::vector<std::string> cityNames, flags, unitNames, searches, missions;
    std::vector<int32_t> cityX, cityY, money, turns, wallNow, wallMax, powerNow, powerMax;
    for (const std::string& id : m_cityIds) {
        const CSpotDefinition& spot = m_database.GetSpot(m_database.GetCity(id).spot);
        cityNames.push_back(spot.ruby);
        cityX.push_back(spot.x);
        cityY.push_back(spot.y);
    }
    for (const std::string& id : m_unitIds) unitNames.push_back(m_database.GetUnitDisplayName(id));
    for (const CState& state : m_states) {
        money.push_back(state.money);
        turns.push_back(state.turn);
        // States are laid end to end in one flat array: with 3 cities, city 2 of state 1 stands at
        // 1 * 3 + 2 = 5. An owner the database does not know gives an empty flag, which keeps the
        // count right.
        for (size_t i = 0; i < m_cityIds.size(); ++i) {
            const auto owner = m_database.countries.find(state.cityOwners[i]);
            flags.push_back(owner == m_database.countries.end() ? std::string() : ScriptPathText(owner->second->flags[3]));
            wallNow.push_back(state.wallNow[i]);
            wallMax.push_back(state.wallMax[i]);
        }
        // A unit not serving the player in this state shows 0 / 0.
        for (const std::string& id : m_unitIds) {
            // Powers are looked up by id because a state holds only its own units, in its own
            // order. A unit first seen in a later state thus has its column in the earlier rows
            // too.
            const auto power = std::find_if(state.powers.begin(), state.powers.end(),
                                            [&](const auto& entry) { return entry.first == id; });
            powerNow.push_back(power == state.powers.end() ? 0 : power->second.first);
            powerMax.push_back(power == state.powers.end() ? 0 : power->second.second);
        }
        searches.push_back(Lines(state.searches));
        missions.push_back(Lines(state.missions));
    }
    return "// The campaign stop of the tour, written by quenmarch-campaign --page.\r\n" +
           ScriptIntArray("g_campaignTurns", turns) + ScriptIntArray("g_campaignMoney", money) +
           ScriptStringArray("g_campaignCities", cityNames) + ScriptIntArray("g_campaignCityX", cityX) +
           ScriptIntArray("g_campaignCityY", cityY) + ScriptStringArray("g_campaignCityFlags", flags) +
           ScriptIntArray("g_campaignWallNow", wallNow) + ScriptIntArray("g_campaignWallMax", wallMax) +
           ScriptStringArray("g_campaignUnits", unitNames) + ScriptIntArray("g_campaignPowerNow", powerNow) +
           ScriptIntArray("g_campaignPowerMax", powerMax) + ScriptStringArray("g_campaignSearches", searches) +
           ScriptStringArray("g_campaignMissions", missions);
}
