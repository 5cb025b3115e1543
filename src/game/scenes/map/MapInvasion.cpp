// Enemy invasions: in each enemy country's turn its teams are considered
// one by one; a team that invades fights a battle in which the player
// defends, and a defence that fails costs the city a step of its wall, or
// the city itself. With no unit free to defend, the defence is lost without
// a battle.
#include "core/CRandom.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "game/api/GameDataStore.h"
#include "game/campaign/UserData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/scenes/BattleEntry.h"
#include "game/scenes/SceneAccess.h"
#include "game/scenes/SceneServices.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/map/CMapScene.h"
#include "graphics/image/CImage.h"
#include "script/runtime/CScriptEnvironment.h"

#include <set>
#include <vector>

namespace {


// The city no invasion may take.
const char* const kProtectedCity = "仙台";
constexpr int32_t kHostile = 2;

// The chance of an invasion by play mode, in percent, when the team names
// none.
int32_t DefaultRate(int32_t playMode) {
    switch (playMode) {
    case 1: return 30;
    case 2: return 40;
    case 3: return 50;
    default: return 20;
    }
}

} // namespace

uint32_t InvasionSeed(int32_t turn, int32_t countryIndex, int32_t teamPosition, int32_t playSeed) {
    return static_cast<uint32_t>(turn) * 1000u + static_cast<uint32_t>(countryIndex) * 10u +
           static_cast<uint32_t>(teamPosition) + static_cast<uint32_t>(playSeed) - 205440789u;
}

CInvasionChoice DecideEnemyInvasion(CPlayData& play, const std::string& country, const std::string& team,
                                    int32_t teamPosition, const CInvasionRules& rules) {
    CInvasionChoice choice;
    CRandom random;
    random.Seed(InvasionSeed(play.turn, play.countryTurn, teamPosition, play.playSeed));
    const CDefinitionDatabase& definitions = *play.definitions;
    const CTeamDefinition& definition = definitions.GetTeam(team);
    const CCommand& operation = definition.ai;
    if (operation.GetName() == "防衛") return choice;
    if (operation.GetName() != "攻撃") {
        SetErrorCause("the team " + team + " has the operation \"" + operation.GetName() +
                      "\"; a team attacks (攻撃) or defends (防衛)");
        SceneFault(kMapTurnFile, 3019);
    }
    int32_t cycle = 1;
    float rate = static_cast<float>(DefaultRate(play.player.playMode));
    std::string city;
    float powerRate = 50.0F;
    GetParams(operation, {ParamInt("cycle", cycle), ParamPercent("rate", rate), ParamString("city", city),
                          ParamPercent("power_rate", powerRate), ParamEnd()});
    if (cycle <= 0) {
        SetErrorCause("the team " + team + " attacks every " + std::to_string(cycle) + " turns; the cycle is 1 or more");
        SceneFault(kMapTurnFile, 2935);
    }
    if (!city.empty() && !definitions.cities.count(city)) {
        SetErrorCause("the team " + team + " attacks the city " + city + ", which the definitions lack");
        SceneFault(kMapTurnFile, 2939);
    }
    const CCountryState& state = play.GetCountryState(country);
    if (!play.GetTeamState(country, team).active || state.relation != kHostile) return choice;
    if (!definition.condition.IsEmpty() && !rules.conditionHolds(definition.condition)) return choice;
    if (!rules.canFight(team, country)) return choice;
    if (play.turn % cycle != 0) return choice;
    // Draws are 0..2^31-1: the roll is 0..99 and a rate of 0 never passes,
    // one of 100 always does.
    const int32_t roll = random.Next() % 100;
    if (roll >= SaturateToInt32(static_cast<double>(rate))) return choice;

    std::set<std::string> sources;
    for (const std::string& entry : play.GetTeamState(country, team).territories) {
        if (entry == "*") {
            sources = state.cities;
            break;
        }
        if (entry == "+") {
            std::set<std::string> named;
            play.CollectTeamTerritories(country, "攻撃", named);
            for (const std::string& owned : state.cities) {
                if (!named.count(owned)) sources.insert(owned);
            }
            continue;
        }
        sources.insert(entry);
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& from : sources) {
        if (!state.cities.count(from) || !definitions.cities.count(from)) continue;
        std::set<std::string> neighbours;
        play.CollectCityLinks(from, neighbours, false);
        for (const std::string& target : neighbours) {
            if (target == kProtectedCity || (!city.empty() && target != city) || !play.HasCity(target)) continue;
            pairs.emplace_back(from, target);
        }
    }
    if (pairs.empty()) return choice;
    // The pair is the generator's next output, taken unsigned (all 32 bits),
    // modulo their number.
    const auto pick = random.NextWord() % static_cast<uint32_t>(pairs.size());
    play.CheckCountryTeamForms(country);
    choice.invade = true;
    choice.from = pairs[pick].first;
    choice.target = pairs[pick].second;
    return choice;
}

CInvasionRules SceneInvasionRules(CGameScene& scene) {
    CInvasionRules rules;
    rules.conditionHolds = [&scene](const CExpression& condition) { return ConditionHolds(scene, condition); };
    rules.canFight = [&scene](const std::string& team, const std::string& country) {
        CScriptEnvironment environment(&scene, &scene);
        int32_t now = 0, max = 0;
        ScenePlay().GetTeamFormPower(team, country, environment, now, max);
        return now > 0;
    };
    return rules;
}

std::vector<CForeseenInvasion> ForeseeInvasions(const CPlayData& play, CGameScene& scene) {
    std::vector<CForeseenInvasion> coming;
    // The enemies' turns are played on a copy, as they will come after the
    // player's: each country in the turn order recovers its units, then
    // each of its teams decides with the draws its turn will make. The
    // forms a decision sets and the units' recovery stay in the copy.
    CPlayData ahead;
    ahead.Assign(play);
    CInvasionRules rules = SceneInvasionRules(scene);
    rules.canFight = [&scene, &ahead](const std::string& team, const std::string& country) {
        CScriptEnvironment environment(&scene, &scene);
        int32_t now = 0, max = 0;
        ahead.GetTeamFormPower(team, country, environment, now, max);
        return now > 0;
    };
    const std::vector<std::string>& order = ahead.definitions->countryOrder;
    for (size_t index = 1; index < order.size(); ++index) {
        const std::string& country = order[index];
        if (ahead.IsPlayerCountry(country) || !ahead.HasCountryState(country)) continue;
        ahead.countryTurn = static_cast<int32_t>(index);
        const CCountryState& state = ahead.GetCountryState(country);
        if (!state.active) continue;
        ahead.BeginCountryTurn();
        int32_t position = 0;
        for (const auto& [team, teamState] : state.teams) {
            (void)teamState;
            ++position;
            const CInvasionChoice choice = DecideEnemyInvasion(ahead, country, team, position, rules);
            if (!choice.invade) continue;
            CScriptEnvironment environment(&scene, &scene);
            int32_t now = 0, max = 0;
            ahead.GetTeamFormPower(team, country, environment, now, max);
            coming.push_back({country, team, choice.target, now});
        }
    }
    return coming;
}

void CMapScene::StepEnemyInvasion() {
    CPlayData& play = ScenePlay();
    const std::string country = play.GetNowCountryId();
    const CCountryState& state = play.GetCountryState(country);
    const CInvasionRules rules = SceneInvasionRules(*this);
    while (state.active && m_invasionTeamIndex >= 0 && static_cast<size_t>(m_invasionTeamIndex) < state.teams.size()) {
        const std::string team = std::next(state.teams.begin(), m_invasionTeamIndex)->first;
        ++m_invasionTeamIndex;
        const CInvasionChoice choice = DecideEnemyInvasion(play, country, team, m_invasionTeamIndex, rules);
        if (!choice.invade) continue;
        m_invadeTeam = team;
        m_invadeFrom = choice.from;
        m_invadeTarget = choice.target;
        CCommand begin("Action_EnemyInvadeBegin");
        begin.AddStringParam("country", country);
        begin.AddStringParam("team", team);
        begin.AddStringParam("from", choice.from);
        begin.AddStringParam("target", choice.target);
        ChangeMode(begin, kInvasionBattle);
        return;
    }
    ChangeModeByName(kNextEnemy, "Action_EnemyTurnEnd");
}

void CMapScene::StartInvasionBattle() {
    CPlayData& play = ScenePlay();
    const CDefinitionDatabase& definitions = GetGameData().GetDefinitions();
    (void)definitions.GetCity(m_invadeTarget);
    const std::string country = play.GetNowCountryId();
    const CTeamDefinition& team = definitions.GetTeam(m_invadeTeam);
    if (play.GetUsableUnitNum() == 0) {
        // Every unit is busy with this turn's missions or out of power: no
        // piece could be placed, so the battle would only open on its lose
        // menu, where trying again meets the same empty list. The defence
        // is lost as that battle's set-up would record it, without one; the
        // map's script tells the player what the city lost.
        TraceScene(TraceSceneName(*this) + ": no unit can defend " + m_invadeTarget);
        CPlayData::ResetBattleResult(play.battleResult);
        play.battleResult.end = 2;
        play.battleResult.side[0].country = play.GetPlayerCountryId();
        play.battleResult.side[1].country = country;
        EndEnemyInvasion();
        return;
    }
    CBattleSceneFactory* factory = GetBattleSceneFactory();
    std::unique_ptr<CBattleEntry> battle = factory ? factory->CreateBattleScene() : nullptr;
    if (!battle) {
        // No battle can be fought: the defence holds, as a won one does.
        TraceScene(TraceSceneName(*this) + ": no battle scene");
        CPlayData::ResetBattleResult(play.battleResult);
        play.battleResult.end = 1;
        EndEnemyInvasion();
        return;
    }
    battle->SetOldScreen(CaptureScreen());
    FillCityBattle(battle->GetSetup(), m_invadeTarget, team.battleKind, country, false);
    CScriptEnvironment environment(this, this);
    battle->SetupTeamFormation(false, country, m_invadeTeam, std::string(), -1, environment);
    PushBattle(std::move(battle));
}

void CMapScene::FillCityBattle(BattleSetup& setup, const std::string& city, const std::string& kind,
                               const std::string& enemy, bool attack) const {
    const CPlayData& play = ScenePlay();
    setup.battleSet.clear();
    setup.battleKind = kind;
    setup.playerCountry = play.GetPlayerCountryId();
    setup.enemyCountry = enemy;
    // A city file reload may have given the city another field.
    const std::string& reloaded = GetGameData().GetPlay().GetCityState(city).battleField;
    setup.field = reloaded.empty() ? GetGameData().GetDefinitions().GetCity(city).battleField : reloaded;
    setup.turnLimit = 50;
    setup.pieceLimit = 6;
    setup.attackBattle = attack;
    setup.escapable = true;
    setup.loseContinue = false;
    setup.freeTeam = true;
    setup.unitsBusy = true;
    setup.decisive = false;
}

void CMapScene::EndEnemyInvasion() {
    CPlayData& play = ScenePlay();
    const bool success = play.battleResult.end == 2 || play.battleResult.end == 3;
    const std::string country = play.GetNowCountryId();
    if (success) (void)play.CaptureCity(m_invadeTarget, country);
    CCommand end("Action_EnemyInvadeEnd");
    end.AddStringParam("country", country);
    end.AddStringParam("team", m_invadeTeam);
    end.AddStringParam("from", m_invadeFrom);
    end.AddStringParam("target", m_invadeTarget);
    end.AddBoolParam("invade_success", success);
    ForceChangeMode(end, kEnemyInvasion);
}
