// The invasion decision against a reference written from the rules over
// random plays, and invasions fought through the stand-in battle.
#include "MapFixture.h"

#include "game/campaign/CPlayRecord.h"
#include "game/campaign/PlayDump.h"
#include "game/campaign/TeamForms.h"
#include "game/scenes/map/StandInBattle.h"
#include "script/runtime/CScriptEnvironment.h"

#include <map>
#include <random>
#include <set>
#include <sstream>

namespace {

class MapInvasionTest : public MapSceneTest {};

// What the random test decides for itself and the reference reads back. The two maps hold an
// answer for each team, so the reference and the rules' callbacks work from the same facts.
struct CRandomWorld {
    std::vector<std::string> countries; // [0] the player's
    std::vector<std::string> cities;
    std::map<std::string, bool> conditionHolds; // by team
    std::map<std::string, bool> canFight;
};

// The reference: the rules as they read, over the definitions and the play.
CInvasionChoice ReferenceDecision(CPlayData& play, const CDefinitionDatabase& defs, const CRandomWorld& world,
                                  const std::string& country, const std::string& team, int32_t position) {
    // Returned by each rule that refuses. The refusals before the roll use no draw, so the roll is
    // the generator's first output and the choice of a pair its second.
    CInvasionChoice none;
    // Unsigned arithmetic, so the subtraction and a negative play seed wrap modulo 2^32. Turn 6,
    // country turn 2, position 1 and play seed 0 give 6021 - 205440789, which is 4089532528. The
    // position gives neighbouring teams of one country different draws.
    const uint32_t seed = static_cast<uint32_t>(play.turn) * 1000u + static_cast<uint32_t>(play.countryTurn) * 10u +
                          static_cast<uint32_t>(position) + static_cast<uint32_t>(play.playSeed) - 205440789u;
    std::mt19937 generator = LoadedGenerator(seed);
    const CTeamDefinition& definition = *defs.teams.at(team);
    if (definition.ai.GetName() == "防衛") return none;
    // The values set here and below stand when the team's command does not give the parameter: a
    // cycle of 1 lets any turn pass, and the rate then depends on the play mode.
    int32_t cycle = 1;
    const int32_t mode = play.player.playMode;
    float rate = mode == 1 ? 30.0F : mode == 2 ? 40.0F : mode == 3 ? 50.0F : 20.0F;
    std::string city;
    GetParams(definition.ai, {ParamInt("cycle", cycle), ParamPercent("rate", rate), ParamString("city", city),
                              ParamEnd()});
    const CCountryState& state = play.countries.at(country);
    // An inactive team stays at home, and so does a team whose country has a relation other than 2
    // to the player.
    if (!state.teams.at(team).active || state.relation != 2) return none;
    if (!definition.condition.IsEmpty() && !world.conditionHolds.at(team)) return none;
    if (!world.canFight.at(team)) return none;
    // With cycle 3, turn 4 leaves 1 and is refused, while turn 6 leaves 0 and goes on to the roll.
    if (play.turn % cycle != 0) return none;
    // The roll's draw keeps 31 bits: a signed 32-bit remainder could be
    // negative and pass under any rate, 0 included.
    const uint32_t roll = (generator() & 0x7FFFFFFFu) % 100u;
    // The roll lies in 0 to 99 and must be below the rate cut to an integer. Rate 30 passes rolls
    // 0 to 29, rate 0 passes none and rate 100 passes them all.
    if (static_cast<int32_t>(roll) >= static_cast<int32_t>(rate)) return none;
    // Cities that the country's attacking teams name outright, this team's own entries included.
    // Inactive teams count as well, since their state is not looked at here. The set is what "+"
    // leaves out.
    std::set<std::string> named;
    for (const auto& [id, other] : state.teams) {
        if (defs.teams.at(id)->ai.GetName() != "攻撃") continue;
        for (const std::string& entry : other.territories) {
            if (entry != "*" && entry != "+") named.insert(entry);
        }
    }
    // A set, because the order matters: the pick below is an index, so both sides must list the
    // pairs in the same sorted order. It also drops a city reached by several entries, which would
    // otherwise be drawn more often.
    std::set<std::string> sources;
    for (const std::string& entry : state.teams.at(team).territories) {
        if (entry == "*") {
            for (const auto& [id, c] : play.cities) {
                if (c.country == country) sources.insert(id);
            }
        } else if (entry == "+") {
            for (const auto& [id, c] : play.cities) {
                if (c.country == country && !named.count(id)) sources.insert(id);
            }
        } else {
            // A city named outright is taken without asking who holds it. The check at the head of
            // the pair loop drops it if the country has lost it or never had it.
            sources.insert(entry);
        }
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& from : sources) {
        if (play.cities.at(from).country != country) continue;
        // A set again, so two routes between the same cities make one pair and not two chances in
        // the draw.
        std::set<std::string> near;
        for (const auto& [id, route] : defs.routes) {
            if (!play.routes.at(id).visible) continue;
            // A route is tried in both directions, since either end may be the attacker's. The
            // test b != from drops a route that leads back to its own city, which the random
            // worlds do contain.
            for (const auto& [a, b] : {std::pair(route->city1, route->city2), std::pair(route->city2, route->city1)}) {
                if (a == from && b != from && play.spots.at(defs.cities.at(b)->spot).visible) near.insert(b);
            }
        }
        for (const std::string& to : near) {
            // 仙台 is no target whoever holds it. A "city" parameter narrows the targets to that one
            // city, so naming 仙台 there leaves nothing to attack.
            if (to == "仙台" || (!city.empty() && to != city)) continue;
            if (play.cities.at(to).country != play.player.country) continue;
            pairs.emplace_back(from, to);
        }
    }
    // Left before the second draw, since a remainder by zero pairs would be undefined. With three
    // pairs and an output of 7 the index is 1, the second pair in order of source and then target.
    if (pairs.empty()) return none;
    // "k := the generator's next output, taken unsigned, mod the number of pairs".
    const auto& pick = pairs[generator() % pairs.size()];
    return {true, pick.first, pick.second};
}

TEST_F(MapInvasionTest, DecisionMatchesTheRulesOverRandomPlays) {
    // A fixed seed, so a failing round comes back with the same number. Adding, removing or moving
    // a draw changes the worlds of the rounds after it.
    std::mt19937 random(20261214);
    CExpression condition;
    // The expression only has to be non-empty, so that a team counts as having a condition.
    // Whether it holds is answered by the rules' callback and not by its text.
    SetCondition(condition, "true");
    int invasions = 0, decisions = 0;
    for (int round = 0; round < 400; ++round) {
        CDefinitionDatabase defs;
        CShareCollection share;
        share.definitions = &defs;
        CRandomWorld world;
        // Two to four countries, so there is at least one besides the player's and the remainder
        // by size() - 1 further down is not by zero.
        const int countryCount = 2 + static_cast<int>(random() % 3);
        for (int i = 0; i < countryCount; ++i) {
            const std::string id = i == 0 ? std::string(kMapPlayer) : "国" + std::to_string(i);
            auto country = std::make_unique<CCountryDefinition>();
            country->id = id;
            country->initialState.active = true;
            // About one in four of the other countries gets relation 5, which must refuse all its
            // teams.
            country->initialState.relation = i == 0 ? 1 : (random() % 4 == 0 ? 5 : 2);
            defs.countryOrder.push_back(id);
            defs.countries[id] = std::move(country);
            world.countries.push_back(id);
        }
        const int cityCount = 3 + static_cast<int>(random() % 6);
        for (int i = 0; i < cityCount; ++i) {
            // The first city is 仙台, so the protected city is in each world and may fall to either
            // side.
            const std::string id = i == 0 ? std::string("仙台") : "町" + std::to_string(i);
            auto spot = std::make_unique<CSpotDefinition>();
            spot->id = id + "地";
            spot->city = id;
            spot->initialState.visible = random() % 6 != 0;
            auto city = std::make_unique<CCityDefinition>();
            city->id = id;
            city->spot = spot->id;
            // The player holds about half the cities.
            const std::string& owner = random() % 2 ? world.countries[0]
                                                    : world.countries[1 + random() % (world.countries.size() - 1)];
            city->initialState.country = owner;
            defs.countries[owner]->initialState.cities.insert(id);
            // std::move is just a cast here: the pointer leaves `spot` in the assignment, after
            // its id has been read as the key.
            defs.spots[spot->id] = std::move(spot);
            defs.cities[id] = std::move(city);
            world.cities.push_back(id);
        }
        // With 3 cities there are 0 to 8 routes. The ends are drawn independently, so a route may
        // join a city to itself and two routes may join the same pair.
        const int routeCount = static_cast<int>(random() % (cityCount * 3));
        for (int r = 0; r < routeCount; ++r) {
            auto route = std::make_unique<CRouteDefinition>();
            route->id = "道" + std::to_string(r);
            route->city1 = world.cities[random() % world.cities.size()];
            route->city2 = world.cities[random() % world.cities.size()];
            route->initialState.visible = random() % 5 != 0;
            // The raw pointers are taken before the route moves into the table. Moving the
            // unique_ptr keeps the route at its address, so they stay valid.
            defs.cities[route->city1]->links.push_back({route.get(), defs.cities[route->city2].get()});
            defs.cities[route->city2]->links.push_back({route.get(), defs.cities[route->city1].get()});
            defs.routes[route->id] = std::move(route);
        }
        // Runs on across the countries, because the teams of all of them share one table and an id
        // used twice would replace the earlier team.
        int teamNumber = 0;
        for (int i = 1; i < countryCount; ++i) {
            const int teams = 1 + static_cast<int>(random() % 3);
            for (int t = 0; t < teams; ++t) {
                const std::string id = "隊" + std::to_string(teamNumber++);
                auto team = std::make_unique<CTeamDefinition>();
                team->id = id;
                team->formations["基本"] = std::make_unique<CFormation>();
                if (random() % 4 == 0) {
                    team->ai = CCommand("防衛");
                } else {
                    team->ai = CCommand("攻撃");
                    // Each parameter is left out part of the time, so the defaults are compared as
                    // well as the given values. The rate runs from 0 to 100 with both ends
                    // included.
                    if (random() % 2) team->ai.AddIntParam("cycle", 1 + static_cast<int32_t>(random() % 3));
                    if (random() % 2) team->ai.AddPercentParam("rate", static_cast<float>(random() % 101));
                    // Drawn from all cities, so it may name one that is out of reach, belongs to
                    // another country or is 仙台.
                    if (random() % 4 == 0) team->ai.AddStringParam("city", world.cities[random() % world.cities.size()]);
                }
                if (random() % 3 == 0) team->condition = condition;
                // An answer is stored even for a team without a condition. Such a team must be
                // decided as if the condition held, so an implementation that asks anyway would
                // differ from the reference.
                world.conditionHolds[id] = random() % 3 != 0;
                world.canFight[id] = random() % 5 != 0;
                CTeamState& state = defs.countries[world.countries[static_cast<size_t>(i)]]->initialState.teams[id];
                state.active = random() % 6 != 0;
                state.form = "基本";
                const int entries = 1 + static_cast<int>(random() % 3);
                for (int e = 0; e < entries; ++e) {
                    // 0 gives "*", 1 gives "+", and from 2 on the cities follow: with 3 cities, 4
                    // is the third. The territories are a set, so a repeated entry leaves the team
                    // with fewer than `entries`.
                    const int pick = static_cast<int>(random() % (world.cities.size() + 2));
                    state.territories.insert(pick == 0 ? std::string("*")
                                             : pick == 1 ? std::string("+")
                                                         : world.cities[static_cast<size_t>(pick - 2)]);
                }
                defs.teams[id] = std::move(team);
            }
        }
        CPlayData play;
        play.NewGame(defs, share);
        play.player.country = kMapPlayer;
        play.player.playMode = static_cast<int32_t>(random() % 4);
        // The cast may give a negative seed, which takes the wrapping sum of the generator's seed
        // through its whole range.
        play.playSeed = static_cast<int32_t>(random());
        play.turn = 1 + static_cast<int32_t>(random() % 12);
        play.countryTurn = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(countryCount - 1));
        CInvasionRules rules;
        // A placeholder that the loop below replaces before any decision is made.
        rules.conditionHolds = [&](const CExpression&) { return false; };
        for (int i = 1; i < countryCount; ++i) {
            const std::string& country = world.countries[static_cast<size_t>(i)];
            int32_t position = 0;
            for (const auto& [team, state] : play.countries.at(country).teams) {
                // Counted from 1 and raised for defending and inactive teams too. It goes into the
                // seed, so skipping a team would change the draws of those after it.
                ++position;
                // The callback is given an expression and no team, and the conditional teams share
                // one expression, so the team is bound here. The copy is needed because a
                // structured binding cannot be captured by reference in C++17.
                rules.conditionHolds = [&, team = team](const CExpression&) { return world.conditionHolds.at(team); };
                rules.canFight = [&](const std::string& which, const std::string&) { return world.canFight.at(which); };
                const CInvasionChoice want = ReferenceDecision(play, defs, world, country, team, position);
                const CInvasionChoice got = DecideEnemyInvasion(play, country, team, position, rules);
                // Stops the test at the first difference, as the cities compared below mean little
                // once the two sides disagree on invading at all.
                ASSERT_EQ(got.invade, want.invade) << "round " << round << " team " << team;
                EXPECT_EQ(got.from, want.from) << "round " << round;
                EXPECT_EQ(got.target, want.target) << "round " << round;
                invasions += got.invade;
                ++decisions;
                // The same play, turn, country and team decide the same.
                const CInvasionChoice again = DecideEnemyInvasion(play, country, team, position, rules);
                EXPECT_EQ(again.target, got.target);
            }
        }
    }
    // Both answers were seen often enough to mean something.
    EXPECT_GT(invasions, 20);
    EXPECT_GT(decisions - invasions, 20);
}

TEST_F(MapInvasionTest, RatesCyclesAndTheProtectedCity) {
    struct Case {
        const char* name;
        int32_t cycle;    // 0: not given
        float rate;       // < 0: not given
        const char* city; // the only target, or ""
        int32_t turn;
        int32_t minimum, maximum; // invasions over 200 seeds
    };
    // The fixed rates and cycles give exact counts. The default rate of 20 percent should give
    // about 40 invasions in 200 seeds, so 20 to 60 leaves room for chance and still tells it from
    // 0 or from 50 percent.
    const Case cases[] = {
        {"rate 0 never", 0, 0.0F, "", 1, 0, 0},
        {"rate 100 always", 0, 100.0F, "", 1, 200, 200},
        {"cycle 3 in turn 4", 3, 100.0F, "", 4, 0, 0},
        {"cycle 3 in turn 6", 3, 100.0F, "", 6, 200, 200},
        {"the protected city only", 0, 100.0F, "仙台", 1, 0, 0},
        {"play mode 0 default 20", 0, -1.0F, "", 1, 20, 60},
    };
    BuildMapWorld(data.definitions, m_attack);
    data.user.share.collection.definitions = &data.definitions;
    for (const Case& c : cases) {
        CCommand attack("攻撃");
        if (c.cycle) attack.AddIntParam("cycle", c.cycle);
        if (c.rate >= 0.0F) attack.AddPercentParam("rate", c.rate);
        if (*c.city) attack.AddStringParam("city", c.city);
        // The team's command is replaced in the one shared world, and the play is started anew
        // after it, so no case sees the state of the one before.
        data.definitions.teams["攻撃隊"]->ai = attack;
        CPlayData& play = Play();
        play.NewGame(data.definitions, data.GetCollection());
        play.turn = c.turn;
        play.countryTurn = 2;
        CInvasionRules rules{[](const CExpression&) { return true; }, [](const std::string&, const std::string&) {
                                 return true;
                             }};
        int count = 0;
        std::set<std::string> targets;
        for (int32_t seed = 0; seed < 200; ++seed) {
            // Spreads the seeds apart. The largest is 199 * 7919 = 1575881, well inside 32 bits.
            play.playSeed = seed * 7919;
            const CInvasionChoice choice = DecideEnemyInvasion(play, kMapEnemy, "攻撃隊", 1, rules);
            count += choice.invade;
            if (choice.invade) targets.insert(choice.from + ">" + choice.target);
        }
        EXPECT_GE(count, c.minimum) << c.name;
        EXPECT_LE(count, c.maximum) << c.name;
        // "仙台" is never a target; the others are reached from the enemy's
        // cities over the routes.
        for (const std::string& pair : targets) {
            EXPECT_TRUE(pair == "敵城>前線" || pair == "敵砦>本城") << pair;
        }
    }
    // A defending team never invades.
    CInvasionRules rules{[](const CExpression&) { return true; }, [](const std::string&, const std::string&) {
                             return true;
                         }};
    // Asked as the second team, on the play the last case left at turn 1. Its command refuses
    // before any roll, so one seed is enough.
    EXPECT_FALSE(DecideEnemyInvasion(Play(), kMapEnemy, "防衛隊", 2, rules).invade);
}

TEST_F(MapInvasionTest, InvasionsAreFoughtAndSettled) {
    m_attack.AddPercentParam("rate", 100.0F);
    m_attack.AddStringParam("city", "前線");
    BuildMapWorld(data.definitions, m_attack);
    StartMap();
    ASSERT_EQ(m_map->GetCurrentMode(), CMapScene::kStrategy);
    // The rows run on one play, so their order matters. The wall of 前線 starts at 1: results 1 and
    // 4 leave it, result 2 brings it to 0 with the city still the player's, and result 3 then
    // gives the city to the enemy.
    const struct {
        int32_t result;
        bool success;
        int32_t wall;
        const char* owner;
    } turns[] = {{1, false, 1, kMapPlayer}, {4, false, 1, kMapPlayer}, {2, true, 0, kMapPlayer},
                 {3, true, 0, kMapEnemy}};
    for (const auto& turn : turns) {
        // Queued before the turn ends, because the battle is started and settled within the frames
        // that follow.
        QueueStandInBattleResult(turn.result);
        ClearTrace();
        Send("End");
        // Send has already run one frame. These three bring the map through the battle and the
        // settlement back to the strategy phase.
        Frames(3);
        const std::string begin =
            "115 -> 116 @Action_EnemyInvadeBegin(country=\"敵国\", team=\"攻撃隊\", from=\"敵城\", target=\"前線\")";
        const std::string end = std::string("1 -> 115 @Action_EnemyInvadeEnd(country=\"敵国\", team=\"攻撃隊\", "
                                            "from=\"敵城\", target=\"前線\", invade_success=") +
                                (turn.success ? "true" : "false") + ")";
        bool began = false, ended = false;
        for (const std::string& line : Modes()) {
            began |= line == begin;
            // Compared from the '@' on. The function and its arguments must match exactly, while
            // the mode numbers in front of it are left open.
            ended |= line.find("@Action_EnemyInvadeEnd(") != std::string::npos && line.substr(line.find('@')) ==
                                                                                       end.substr(end.find('@'));
        }
        EXPECT_TRUE(began) << turn.result;
        EXPECT_TRUE(ended) << turn.result;
        EXPECT_EQ(Play().GetCityState("前線").wallNow, turn.wall) << turn.result;
        EXPECT_EQ(Play().GetCityState("前線").country, turn.owner) << turn.result;
        EXPECT_EQ(m_map->GetCurrentMode(), CMapScene::kStrategy) << turn.result;
    }
    // Once the city has fallen, no city of the player lies next to the
    // team's: no battle that turn.
    const std::vector<CStandInBattleRecord>& battles = GetStandInBattles();
    ASSERT_EQ(battles.size(), 4u);
    // The first battle stands for the others. Its kind comes from the attacking team's definition
    // and its field from the attacked city, so 前線 gives 前線の戦場.
    const BattleSetup& setup = battles[0].setup;
    EXPECT_TRUE(setup.battleSet.empty());
    EXPECT_EQ(setup.battleKind, "防衛戦");
    EXPECT_EQ(setup.playerCountry, kMapPlayer);
    EXPECT_EQ(setup.enemyCountry, kMapEnemy);
    EXPECT_EQ(setup.field, "前線の戦場");
    EXPECT_EQ(setup.turnLimit, 50);
    EXPECT_EQ(setup.pieceLimit, 6);
    EXPECT_FALSE(setup.attackBattle);
    EXPECT_TRUE(setup.escapable);
    EXPECT_FALSE(setup.loseContinue);
    EXPECT_TRUE(setup.freeTeam);
    EXPECT_TRUE(setup.unitsBusy);
    EXPECT_FALSE(setup.decisive);
    EXPECT_TRUE(battles[0].oldScreen);
    // The attacking team is the one side listed; the player's troops are not given as a side.
    ASSERT_EQ(battles[0].sides.size(), 1u);
    EXPECT_FALSE(battles[0].sides[0].playerSide);
    EXPECT_EQ(battles[0].sides[0].team, "攻撃隊");
    EXPECT_EQ(battles[0].sides[0].level, -1);
    ClearTrace();
    // The "city" parameter matters here. 敵砦 and the taken 前線 both border the player's 本城, but the
    // team may attack 前線 alone, and that city is now its own country's.
    Send("End");
    for (const std::string& line : Modes()) EXPECT_EQ(line.find("InvadeBegin"), std::string::npos) << line;
}

// What the turn's end foresees is what the enemies' turns then do: over
// forty turns of plays with their own seeds, the invasions foreseen in the
// strategy phase (country, team and city, in order) are the ones the turn
// begins, each with the troops its form fields once its country's turn has
// recovered them (the enemy soldier is worn to a different count each turn
// first), and the play is left as it was by the foresight.
TEST_F(MapInvasionTest, TheInvasionsForeseenAreThoseTheEnemyTurnsMake) {
    // The attack is given no rate, cycle or city, so each turn hangs on the roll against the play
    // mode's default. That brings both invasions and quiet turns.
    BuildMapWorld(data.definitions, m_attack);
    int foreseenTurns = 0, quietTurns = 0;
    for (int32_t seed = 1; seed <= 4; ++seed) {
        // Results and records of the plays before must not reach the battles of this one.
        ClearStandInBattles();
        Play().NewGame(data.definitions, data.GetCollection());
        Play().playSeed = seed * 7919;
        StartMap();
        for (int turn = 0; turn < 10; ++turn) {
            ASSERT_EQ(m_map->GetCurrentMode(), CMapScene::kStrategy);
            const int32_t turnBefore = Play().turn;
            CUnitState& soldier = Play().GetUnitState("敵兵");
            // Stays within 5 to 64, below his full 80, so there is something to recover. Seed 1
            // gives 18 in turn 0 and 25 in turn 1.
            soldier.powerNow = 5 + (seed * 13 + turn * 7) % 60;
            // A quarter of his full back at each of his country's turns.
            soldier.recover = 25;
            // Kept as a number, since the soldier's own count changes during the turn. A quarter
            // of 80 is 20, so 18 should come back as 38, and the foresight has to count those 20
            // in.
            const int32_t worn = soldier.powerNow;
            const std::string before = DumpPlay(Play());
            const std::vector<CForeseenInvasion> foreseen = ForeseeInvasions(Play(), *m_map);
            // The dump is the play as text, so a change the foresight made to what it covers would
            // show up here.
            EXPECT_EQ(DumpPlay(Play()), before);
            std::vector<std::string> want;
            for (const CForeseenInvasion& invasion : foreseen) {
                // The foresight is compared by country, team and city, so the source is left out:
                // the text reads from=*target="本城". The traced lines are cut to the same form
                // below.
                want.push_back("@Action_EnemyInvadeBegin(country=\"" + invasion.country + "\", team=\"" + invasion.team +
                               "\", from=");
                want.back() += "*target=\"" + invasion.target + "\")";
                // One result for each battle foreseen. Result 1 leaves wall and owner as they are,
                // so the cities remain there to be attacked through the ten turns.
                QueueStandInBattleResult(1);
            }
            (foreseen.empty() ? quietTurns : foreseenTurns)++;
            ClearTrace();
            Send("End");
            Frames(3);
            std::vector<std::string> began;
            for (const std::string& line : Modes()) {
                const size_t at = line.find("@Action_EnemyInvadeBegin(");
                if (at == std::string::npos) continue;
                const size_t from = line.find("from=", at);
                const size_t target = line.find("target=", at);
                // The 5 is the length of "from=". The city after it is replaced by "*" and the
                // text goes on at "target=".
                began.push_back(line.substr(at, from + 5 - at) + "*" + line.substr(target));
            }
            // Compares the order as well, and fails on an invasion that was foreseen and did not
            // come as much as on one that was not foreseen.
            EXPECT_EQ(began, want) << "seed " << seed << ", turn " << turnBefore;
            // The invasion's battle leaves the soldier as his turn left him.
            for (const CForeseenInvasion& invasion : foreseen) {
                // The form holds this soldier alone, so the team's troops are his count. The check
                // below it shows that the recovery was included and not the worn count reported.
                EXPECT_EQ(invasion.troops, Play().GetUnitState("敵兵").powerNow) << "seed " << seed << ", turn " << turnBefore;
                EXPECT_GT(invasion.troops, worn) << "seed " << seed << ", turn " << turnBefore;
            }
        }
    }
    // Without both kinds of turn the comparisons above could pass on empty lists alone.
    EXPECT_GT(foreseenTurns, 0);
    EXPECT_GT(quietTurns, 0);
}

// A team fields the units of its form that its cells allow at the play's
// level (a mark no higher than the play mode + 1), from the first three
// columns of each row, units the play knows, in the form's order; its
// troops are theirs. The table: the play modes against the units fielded.
TEST_F(MapInvasionTest, ATeamFieldsTheUnitsItsFormAllowsAtThePlaysLevel) {
    BuildMapWorld(data.definitions, m_attack);
    // A reference into the definitions, so the cells set below change the team itself. They are
    // set before the first play is started.
    CFormation& form = *data.definitions.teams.at("攻撃隊")->formations.at("基本");
    const auto cell = [&form](int row, int column, const char* unit, int32_t mark) {
        // The slots lie row after row, so row 1, column 1 is index kColumns + 1.
        CFormationSlot& slot = form.slots[static_cast<size_t>(row * CFormation::kColumns + column)];
        slot.unit = unit;
        slot.mark = mark;
    };
    // The star cell opens at play mode 1 and the two-star cell at mode 3. Both units belong to the
    // player's country, which does not keep the enemy's form from fielding them.
    cell(1, 1, "家老", kMarkStar);
    cell(2, 2, "主人公", kMarkTwoStars);
    cell(0, 3, "家老", kMarkPlain);  // the fourth column fields nobody
    cell(1, 0, "幽霊", kMarkPlain);  // a unit the play lacks
    // The troops add up the fielded units: 80 for 敵兵, 130 with the 50 of 家老, and 230 with the 100
    // of 主人公. Modes 1 and 2 field the same units.
    const struct {
        int32_t mode;
        std::vector<std::string> units;
        int32_t troops;
    } cases[] = {{0, {"敵兵"}, 80},
                 {1, {"敵兵", "家老"}, 130},
                 {2, {"敵兵", "家老"}, 130},
                 {3, {"敵兵", "家老", "主人公"}, 230}};
    for (const auto& c : cases) {
        Play().NewGame(data.definitions, data.GetCollection());
        StartMap();
        // Set after NewGame, which begins the play afresh, and read by the calls below.
        Play().player.playMode = c.mode;
        CScriptEnvironment environment(m_map, m_map);
        EXPECT_EQ(TeamFormUnits(Play(), "攻撃隊", kMapEnemy, environment), c.units) << "mode " << c.mode;
        int32_t now = 0, max = 0;
        Play().GetTeamFormPower("攻撃隊", kMapEnemy, environment, now, max);
        // Nobody has been worn down in a new play, so the present and the full power are the same
        // sum.
        EXPECT_EQ(now, c.troops) << "mode " << c.mode;
        EXPECT_EQ(max, c.troops) << "mode " << c.mode;
    }
}

// A defence that no unit can enter is lost without a battle: the city pays
// as for a lost battle. One unit that can still be placed is enough for the
// battle to be fought.
TEST_F(MapInvasionTest, AnInvasionNobodyCanMeetIsLostWithoutABattle) {
    m_attack.AddPercentParam("rate", 100.0F);
    m_attack.AddStringParam("city", "前線");
    BuildMapWorld(data.definitions, m_attack);
    // The player has two units, and one can be placed if it is active, not used this turn and has
    // power left. Each unfought case rules out both, in different ways; each fought case leaves
    // one.
    const struct {
        const char* name;
        bool heroUsed, heroSpent, heroAway, elderUsed;
        bool fought;
    } cases[] = {
        {"both busy", true, false, false, true, false},
        {"one busy, one out of power", false, true, false, true, false},
        {"one busy, one not joined", false, false, true, true, false},
        {"one free", false, false, false, true, true},
        {"one free, one out of power", false, true, false, false, true},
    };
    for (const auto& c : cases) {
        ClearStandInBattles();
        CPlayData& play = Play();
        play.NewGame(data.definitions, data.GetCollection());
        StartMap();
        ASSERT_EQ(m_map->GetCurrentMode(), CMapScene::kStrategy) << c.name;
        CUnitState& hero = play.GetUnitState("主人公");
        CUnitState& elder = play.GetUnitState("家老");
        // Set once the map is in its strategy phase, so the units are in this state when the turn
        // ends.
        hero.used = c.heroUsed;
        hero.powerNow = c.heroSpent ? 0 : hero.powerNow;
        hero.active = !c.heroAway;
        elder.used = c.elderUsed;
        // Queued even where no battle should come. Result 1 would leave the city unharmed, so an
        // unfought case that still loses a wall did not get its outcome from here.
        QueueStandInBattleResult(1);
        const int32_t wall = play.GetCityState("前線").wallNow;
        ClearTrace();
        Send("End");
        Frames(3);
        const std::string settled = std::string("@Action_EnemyInvadeEnd(country=\"敵国\", team=\"攻撃隊\", from=\"敵城\", "
                                                "target=\"前線\", invade_success=") +
                                    (c.fought ? "false" : "true") + ")";
        bool ended = false;
        for (const std::string& line : Modes()) ended |= line.find(settled) != std::string::npos;
        EXPECT_TRUE(ended) << c.name;
        EXPECT_EQ(GetStandInBattles().size(), c.fought ? 1u : 0u) << c.name;
        EXPECT_EQ(Traced("Map: no unit can defend 前線"), !c.fought) << c.name;
        // A fought case reports the queued result 1. An unfought one reports 2, the result that
        // also costs a city one wall when it comes from a battle.
        EXPECT_EQ(play.battleResult.end, c.fought ? 1 : 2) << c.name;
        EXPECT_EQ(play.GetCityState("前線").wallNow, c.fought ? wall : wall - 1) << c.name;
        EXPECT_EQ(m_map->GetCurrentMode(), CMapScene::kStrategy) << c.name;
        manager.Stop();
        // The stopped scene is not to be started again: with m_map null the next case's StartMap
        // makes a new one.
        m_map = nullptr;
    }
}

TEST_F(MapInvasionTest, ABattleLeavesTheStoryPositionAsItWas) {
    m_attack.AddPercentParam("rate", 100.0F);
    BuildMapWorld(data.definitions, m_attack);
    StartMap();
    // A position that can be recognised later, set before the turn ends so that it is the one to
    // be restored.
    data.user.current.adv.name = "前の場面";
    data.user.current.adv.position = 4;
    // Ordered directly and not through Send, whose frame would already carry the map on. This
    // leaves it at the start of the battle, where the position can still be changed.
    m_map->ExecuteSystemOrder(CCommand("End"));
    ASSERT_EQ(m_map->GetCurrentMode(), CMapScene::kInvasionBattle);
    // What the battle does to the position does not outlive it.
    data.user.current.adv.name = "戦闘中";
    data.user.current.adv.position = 9;
    // Two frames are enough for the battle to end and the position to be put back.
    Frames(2);
    EXPECT_EQ(data.user.current.adv.name, "前の場面");
    EXPECT_EQ(data.user.current.adv.position, 4);
    EXPECT_EQ(GetStandInBattles().size(), 1u);
}

} // namespace

namespace {

class MapReloadTest : public MapSceneTest {};

// A play saved in its strategy phase and loaded again plays the same turn:
// the same invasions, decided from the play's seed, with the same battles
// and the same state after them.
TEST_F(MapReloadTest, ALoadedPlayRepeatsTheTurnItWasSavedBefore) {
    // The rate lets the roll pass in each turn, and with no city named the target is drawn between
    // 前線 and 本城. A seed lost in saving could therefore show in the choice.
    m_attack.AddPercentParam("rate", 100.0F);
    BuildMapWorld(data.definitions, m_attack);
    StartMap();
    ASSERT_EQ(m_map->GetCurrentMode(), CMapScene::kStrategy);
    // Set before the file is built, so that the file carries it.
    Play().playSeed = 4242;
    // The file the autosave writes, read back as a load reads it.
    const std::vector<uint8_t> saved = BuildPlayFile(data.user.current, nullptr);
    const auto playTurns = [&] {
        // Both runs get the same six results, enough for two battles in each of the three turns. A
        // difference between the runs must then come from the play itself.
        for (const int32_t result : {2, 3, 1, 2, 3, 1}) QueueStandInBattleResult(result);
        for (int turn = 0; turn < 3; ++turn) {
            Send("End");
            Frames(4);
        }
        const std::vector<CStandInBattleRecord>& battles = GetStandInBattles();
        // The count is returned by value, because the records are cleared before the second run.
        return std::make_pair(Modes(), battles.size());
    };
    ClearTrace();
    const auto [first, firstBattles] = playTurns();
    const std::string firstState = DumpPlay(Play());
    EXPECT_GT(firstBattles, 0u);

    // Stopped before the loaded play is written over the one the scene is running on.
    manager.Stop();
    ClearStandInBattles();
    const CStorySource source{&data.definitions, nullptr};
    ASSERT_EQ(ReadPlayFileBytes(&data.user.share, &source, data.user.current, saved, nullptr), PlayFileCode::kOk);
    ClearTrace();
    // Made here because StartMap would hand over the old scene still in m_map. The script was
    // packed by the first start.
    m_map = new CMapScene();
    manager.StartFirstStage(m_map);
    ASSERT_EQ(m_map->GetCurrentMode(), CMapScene::kStrategy);
    Lines loaded = Modes();
    // The one mode change expected is the entry into the strategy phase by way of the loading
    // function, so a load does not run the start of a turn again.
    ASSERT_EQ(loaded, Lines({"0 -> 108 @Action_LoadStrategy()"}));
    ClearTrace();
    const auto [second, secondBattles] = playTurns();
    // The texts hold the functions with their arguments, so this compares teams, sources, targets
    // and outcomes in order. The dump below covers the state they leave.
    EXPECT_EQ(second, first);
    EXPECT_EQ(secondBattles, firstBattles);
    EXPECT_EQ(DumpPlay(Play()), firstState);
}

} // namespace
