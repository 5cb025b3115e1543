// Three hundred turns on the sample definitions with a fixed seed, the left
// side thinking with a Total control of its own: per turn the actor, its
// command, the order with its waits, brave, the field, the states and what
// the model told the scene, against the golden trace.
#include "BattleFixture.h"
#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/CFile.h"
#include "core/ErrorCause.h"
#include "core/NativePath.h"
#include "core/Timing.h"
#include "game/battle/BattleControls.h"
#include "game/battle/BattleDefinitionCheck.h"
#include "game/battle/scene/DefinitionSources.h"
#include "game/campaign/CShareCollection.h"
#include "game/campaign/ForceOdds.h"
#include "game/defs/ProgressDeclarations.h"
#include "script/compiler/ScriptCompiler.h"

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <fstream>
#include <sstream>

#ifndef QM_SAMPLE_DATA
#error "QM_SAMPLE_DATA names the sample data folder"
#endif

namespace {
uint32_t SampleSeed(uint32_t) { return 7u; }

// Stand-ins for the effects the scene resolves through its script: an
// attack takes 3 power from each piece it reaches, anything else on pieces
// gives 5; an empty cell reached by a summons or a move is left alone.
void ApplyStandIn(CBattle& battle, const CTechDefinition& tech, int32_t column, int32_t row, bool side) {
    std::vector<std::string> pieces;
    std::vector<CFieldPoint> cells;
    battle.ComputeEffectRange(tech, column, row, side, &pieces, cells);
    for (const std::string& id : pieces) {
        if (!battle.FindPiece(id)) continue;
        battle.AddPiecePower(id, tech.effect.GetName() == "Attack" ? -3 : 5);
    }
}

// The battle on the fort field, or on the set `battleSet` when one is named;
// with `ownSeed` the battle draws from its own seed, not from the fixed one.
std::string Trace(CDefinitionDatabase& database, CPlayData& play, const std::string& battleSet = "",
                  bool ownSeed = false) {
    CRecordingScene scene;
    CBattleSetupBlock& setup = scene.setup;
    setup.battleSet = battleSet;
    setup.field = "砦";
    setup.playerCountry = play.player.country;
    setup.enemyCountry = "青国";
    setup.turnLimit = -1;
    setup.powerMode = 2;
    auto slot = [&](const char* unit, int32_t column, int32_t row, bool temporary) {
        setup.slots[static_cast<size_t>(row * kFieldColumns + column)] = FormationSlot{unit, temporary, 1};
    };
    slot("家老", 1, 0, false);
    slot("主人公", 2, 1, false);
    slot("影", 3, 1, true);
    slot("弓兵", 4, 0, true);
    slot("旅人", 5, 2, true);
    slot("影", 7, 1, true);
    CBattle battle;
    if (!ownSeed) battle.SetSeedSource(&SampleSeed);
    battle.Setup(&play, &database, &scene);
    // The sample's plain techs cost more brave than a side can hold; every
    // piece also knows a free attack and the techs of the other effect kinds.
    // The left side thinks as the AI 基本 would.
    uint32_t seed = 100;
    for (CBattlePiece* piece : battle.GetPieceList()) {
        for (const char* tech : {"打撃", "一閃", "変化", "召喚", "前進"}) piece->techs.push_back(tech);
        if (!piece->side) continue;
        auto control = std::make_unique<CPieceControlTotal>(battle, &scene, seed++);
        ParsePieceAiSettings(*control, database.battleAIs.at("基本")->think);
        piece->control = std::move(control);
    }
    battle.RemoveOffFieldPieces();
    battle.StartBattle();
    battle.RecordTurnStart();
    battle.SelectActor();
    battle.BuildOrder();
    std::ostringstream out;
    for (int n = 0; n < 300; ++n) {
        battle.AddBraveBall(true, battle.turnBrave);
        battle.AddBraveBall(false, battle.turnBrave);
        CBattlePiece& actor = *battle.GetActingPiece();
        const std::string actorId = actor.id;
        scene.chosen.clear();
        std::string command;
        int32_t column = actor.column, row = actor.row;
        if (actor.preparing) {
            command = actor.preparedTech;
            column = actor.preparedColumn;
            row = actor.preparedRow;
        } else {
            actor.control->Think();
            command = scene.chosen;
            if (command != "全軍前進" && command != "待機") {
                actor.control->ChooseTarget();
                auto& total = static_cast<CPieceControl&>(*actor.control);
                column = total.GetTargetColumn();
                row = total.GetTargetRow();
            }
        }
        std::string waitTech = "待機";
        if (command == "全軍前進") {
            battle.ShiftField(actor.side);
        } else if (command == "移動") {
            if (battle.IsCellFree(column, row)) battle.PlacePiece(column, row, actorId);
        } else if (command != "待機") {
            int32_t brave = 0;
            const bool prepared = battle.UseTech(command, column, row, brave);
            if (!prepared) ApplyStandIn(battle, database.GetTech(command), column, row, actor.side);
            waitTech = command;
        }
        battle.EndTurnWait(waitTech);
        out << "turn " << battle.turn << " " << actorId << " " << command << " " << column << "," << row;
        out << " brave " << battle.GetSide(true).brave << "/" << battle.GetSide(true).braveBall << " "
            << battle.GetSide(false).brave << "/" << battle.GetSide(false).braveBall << "\n";
        for (const CBattlePiece* piece : battle.GetPieceList()) {
            out << "  " << piece->id << " " << piece->column << "," << piece->row << " p" << piece->powerNow << " w"
                << piece->wait << (piece->preparing ? " prep" : "") << " s";
            for (const CStateBlock& block : piece->states) out << block.size();
            out << "\n";
        }
        for (const std::string& call : scene.calls) out << "  > " << call << "\n";
        scene.calls.clear();
        const std::string broken = battle.CheckInvariants();
        if (!broken.empty()) return out.str() + "broken: " + broken;
        bool anyCanAct = false;
        for (const CBattlePiece* piece : battle.GetPieceList()) {
            anyCanAct = anyCanAct || (piece->powerNow > 0 && piece->column >= 0 && piece->column <= 5);
        }
        if (!anyCanAct) break;
        battle.NextTurn();
        out << "  order";
        for (const COrderEntry& entry : battle.GetOrder()) out << " " << entry.pieceId << ":" << entry.wait;
        out << "\n";
    }
    battle.RecordResult(4);
    battle.WriteBackPower();
    for (const CBattleResultSide& side : battle.GetRecord().side) {
        out << "record " << side.country;
        for (const CBattleUnitEntry& entry : side.endUnits) out << " " << entry.unit << "=" << entry.power;
        out << "\n";
    }
    return out.str();
}
} // namespace

// The sample's definitions, and a new play started on them.
struct CSamplePlay {
    CDefinitionDatabase database;
    CProgressDeclarations progress;
    CShareCollection share;
    CPlayData play;

    bool Load() {
        InstallScriptCompiler();
        SetBaseFolder(NativeTextToEngine(QM_SAMPLE_DATA) + "\\");
        InstallDefinitionSources();
        if (database.LoadAll(0, &progress, nullptr) != 0) return false;
        share.definitions = &database;
        play.NewGame(database, share);
        return true;
    }
};

TEST(CSampleBattle, ThreeHundredTurnsMatchTheGoldenTrace) {
    SetClockHooks([] { return uint32_t{20260101}; }, nullptr);
    CSamplePlay sample;
    ASSERT_TRUE(sample.Load());
    CDefinitionDatabase& database = sample.database;
    CShareCollection& share = sample.share;
    const std::string trace = Trace(database, sample.play);
    SetClockHooks(nullptr, nullptr);
    EXPECT_EQ(trace.find("broken"), std::string::npos);
    const std::string golden = std::string(QM_GOLDEN_DIR) + "/SampleBattle.trace";
    if (std::getenv("QM_UPDATE_GOLDEN")) {
        std::ofstream(golden, std::ios::binary) << trace;
    }
    std::ifstream in(golden, std::ios::binary);
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(trace, want.str()) << "set QM_UPDATE_GOLDEN=1 to write " << golden;
    // Played twice, the battle is the same.
    CPlayData again;
    again.NewGame(database, share);
    SetClockHooks([] { return uint32_t{20260101}; }, nullptr);
    EXPECT_EQ(Trace(database, again), trace);
    SetClockHooks(nullptr, nullptr);
}

// A battle draws from what it is: its set, the play's turn, the battles
// the play has finished and the play's seed. The clock, the money, the
// village's wall and another battle's data tuned leave its trace as it
// was; its own number or turn in the play gives it other draws.
TEST(CSampleBattle, ABattleDrawsFromWhatItIsNotFromTheRestOfThePlay) {
    CSamplePlay sample;
    ASSERT_TRUE(sample.Load());
    CDefinitionDatabase& database = sample.database;
    // Two plays begun alike, at the fourth turn after three battles.
    auto begin = [&](CPlayData& play) {
        SetClockHooks([] { return uint32_t{1000}; }, nullptr);
        play.NewGame(database, sample.share);
        play.turn = 4;
        play.battleNumber = 3;
    };
    CPlayData play;
    begin(play);
    const std::string trace = Trace(database, play, "将討ち", true);
    ASSERT_NE(trace.find("turn 3 "), std::string::npos) << trace;
    EXPECT_EQ(trace.find("broken"), std::string::npos);
    // The other fought later, with more money, a village's wall raised, time
    // idled away and the first battle's foe tuned.
    CPlayData tuned;
    begin(tuned);
    SetClockHooks([] { return uint32_t{987654}; }, nullptr);
    tuned.player.money += 500;
    tuned.lazyCount += 3;
    ASSERT_TRUE(tuned.cities.count("山村"));
    tuned.cities.at("山村").wallNow += 40;
    tuned.cities.at("山村").wallMax += 40;
    int tunedFoes = 0;
    for (const CFormationSlot& slot : database.battleSets.at("初陣")->ownFormation.slots) {
        if (slot.unit.empty()) continue;
        CUnitStartState& foe = database.units.at(slot.unit)->initialState;
        foe.powerNow = foe.powerMax = foe.powerMax + 20;
        foe.attack += 3;
        ++tunedFoes;
    }
    ASSERT_GT(tunedFoes, 0);
    database.battleSets.at("初陣")->turnLimit = 9;
    EXPECT_EQ(Trace(database, tuned, "将討ち", true), trace);
    SetClockHooks(nullptr, nullptr);
    CRecordingScene scene;
    scene.setup.battleSet = "将討ち";
    scene.setup.field = "砦";
    scene.setup.enemyCountry = "赤国";
    const uint32_t seed = BattleSeedOf(tuned, scene.setup);
    std::set<uint32_t> seeds{seed};
    tuned.battleNumber = 4;
    seeds.insert(BattleSeedOf(tuned, scene.setup));
    tuned.battleNumber = 3;
    tuned.turn = 5;
    seeds.insert(BattleSeedOf(tuned, scene.setup));
    tuned.turn = 4;
    scene.setup.battleSet = "速攻";
    seeds.insert(BattleSeedOf(tuned, scene.setup));
    scene.setup.battleSet = "将討ち";
    tuned.playSeed ^= 1;
    seeds.insert(BattleSeedOf(tuned, scene.setup));
    EXPECT_EQ(seeds.size(), 5u);
}

// Every sample tech that picks its target on the enemy's side reaches that
// side from some cell of its user's own side: a diagram drawn the wrong way
// round offers a command that can never be used.
TEST(CSampleBattle, EveryEnemyTechReachesTheEnemySide) {
    CSamplePlay sample;
    ASSERT_TRUE(sample.Load());
    CDefinitionDatabase& database = sample.database;
    CPlayData& play = sample.play;
    CRecordingScene scene;
    scene.setup.field = "砦";
    scene.setup.playerCountry = play.player.country;
    scene.setup.enemyCountry = "青国";
    CBattle battle;
    battle.SetSeedSource(&SampleSeed);
    battle.Setup(&play, &database, &scene);
    int enemyTechs = 0;
    for (const auto& [id, tech] : database.techs) {
        if (!tech || tech->selectionSide != kSideEnemy) continue;
        ++enemyTechs;
        bool reaches = false;
        for (int32_t column = 0; column < 3 && !reaches; ++column) {
            for (int32_t row = 0; row < 3 && !reaches; ++row) {
                std::vector<CFieldPoint> cells;
                battle.ComputeSelectRange(*tech, column, row, true, cells);
                for (const CFieldPoint& cell : cells) reaches = reaches || cell.column >= 3;
            }
        }
        EXPECT_TRUE(reaches) << id << " selects no enemy cell from any cell of its own side";
    }
    EXPECT_GE(enemyTechs, 4);
}

// A side holds only so much brave: a sample tech that costs more can never
// be used, by the player or by an enemy's control, and the menu offers it in
// vain. Every tech the definitions hold, and every tech a player piece of a
// new game knows, costs at most what a side can hold.
TEST(CSampleBattle, EveryTechIsAffordableWithTheSidesMostBrave) {
    CSamplePlay sample;
    ASSERT_TRUE(sample.Load());
    CDefinitionDatabase& database = sample.database;
    CRecordingScene scene;
    scene.setup.field = "砦";
    scene.setup.playerCountry = sample.play.player.country;
    scene.setup.enemyCountry = "青国";
    scene.setup.slots[1] = FormationSlot{"家老", false, 1};
    scene.setup.slots[kFieldColumns + 2] = FormationSlot{"主人公", false, 1};
    CBattle battle;
    battle.SetSeedSource(&SampleSeed);
    battle.Setup(&sample.play, &database, &scene);
    battle.AddBrave(true, INT32_MAX);
    const int32_t most = battle.GetSide(true).brave;
    ASSERT_GT(most, 0);
    int techs = 0;
    for (const auto& [id, tech] : database.techs) {
        if (!tech) continue;
        ++techs;
        EXPECT_LE(tech->brave, most) << id << " costs more brave than a side can hold";
    }
    EXPECT_GE(techs, 10);
    int known = 0;
    for (const CBattlePiece* piece : battle.GetPieceList()) {
        if (!piece->side) continue;
        for (const std::string& id : piece->techs) {
            ++known;
            EXPECT_LE(database.GetTech(id).brave, most) << piece->id << "'s " << id;
        }
    }
    EXPECT_GE(known, 6);
}

namespace {
// The attacks each hero of a new game knows, by unit id.
std::map<std::string, std::vector<const CTechDefinition*>> HeroAttacks(CSamplePlay& sample,
                                                                       const std::vector<std::string>& heroes) {
    CRecordingScene scene;
    scene.setup.field = "砦";
    scene.setup.playerCountry = sample.play.player.country;
    scene.setup.enemyCountry = "青国";
    for (size_t i = 0; i < heroes.size(); ++i) {
        scene.setup.slots[i * kFieldColumns] = FormationSlot{heroes[i], false, 1};
    }
    CBattle battle;
    battle.SetSeedSource(&SampleSeed);
    battle.Setup(&sample.play, &sample.database, &scene);
    std::map<std::string, std::vector<const CTechDefinition*>> attacks;
    for (const CBattlePiece* piece : battle.GetPieceList()) {
        for (const std::string& id : piece->techs) {
            const CTechDefinition& tech = sample.database.GetTech(id);
            if (tech.selectionSide == kSideEnemy && tech.effect.GetName() == "Attack") {
                attacks[piece->unitId].push_back(&tech);
            }
        }
    }
    return attacks;
}

// The foes of the enemy's front column as a battle places them from a form.
std::vector<std::pair<std::string, int32_t>> FrontFoes(const CFormation& form) {
    std::vector<std::pair<std::string, int32_t>> foes;
    for (int32_t row = 0; row < kFieldRows; ++row) {
        const CFormationSlot& slot = form.slots[static_cast<size_t>(row * CFormation::kColumns)];
        if (!slot.unit.empty()) foes.emplace_back(slot.unit, row);
    }
    return foes;
}
} // namespace

// A foe the battle needs beaten that stands in the enemy's front column
// and never steps out of it must be within the reach of whichever hero the
// player sends, from a cell that hero may be placed on: one who can strike
// it from nowhere fights on without a blow until the turn limit loses the
// battle. Checked for every battle set that is won by beating foes (all of
// them, or its named target) and every form of a team that defends a city,
// on that city's field; a battle won by holding out or by taking a cell
// needs no foe beaten.
TEST(CSampleBattle, EveryHeroCanStrikeTheFrontFoesItsBattleNeedsBeaten) {
    CSamplePlay sample;
    ASSERT_TRUE(sample.Load());
    CDefinitionDatabase& database = sample.database;
    const std::vector<std::string> heroes = {"主人公", "家老"};
    const auto attacks = HeroAttacks(sample, heroes);
    ASSERT_EQ(attacks.size(), heroes.size());

    struct Case {
        std::string name, battleSet, field;
        const CFormation* form;
        std::string target; // empty: every foe
    };
    std::vector<Case> cases;
    for (const auto& [id, set] : database.battleSets) {
        if (!set || !set->team.empty()) continue;
        const std::string terms = set->victoryTerms.GetName();
        std::string target;
        if (terms == "撃破戦" || terms == "電撃戦") {
            GetParams(set->victoryTerms, {ParamString("target", target), ParamEnd()});
        } else if (terms != "Annihilate") {
            continue;
        }
        cases.push_back({"battle set " + id, id, set->field, &set->ownFormation, target});
    }
    std::set<std::string> cityFields;
    for (const auto& [id, city] : database.cities) {
        if (city && !city->battleField.empty()) cityFields.insert(city->battleField);
    }
    for (const auto& [id, team] : database.teams) {
        if (!team || team->ai.GetName() != "防衛") continue;
        for (const auto& [formId, form] : team->formations) {
            for (const std::string& field : cityFields) {
                cases.push_back({"team " + id + " form " + formId + " on " + field, "", field, form.get(), ""});
            }
        }
    }
    ASSERT_GE(cases.size(), 6u);
    int checked = 0;
    for (const Case& c : cases) {
        CRecordingScene scene;
        scene.setup.battleSet = c.battleSet;
        scene.setup.field = c.field;
        scene.setup.playerCountry = sample.play.player.country;
        scene.setup.enemyCountry = "赤国";
        CBattle battle;
        battle.SetSeedSource(&SampleSeed);
        battle.Setup(&sample.play, &database, &scene);
        for (const auto& [unit, row] : FrontFoes(*c.form)) {
            if (!c.target.empty() && unit != c.target) continue;
            ++checked;
            for (const std::string& hero : heroes) {
                bool reaches = false;
                for (int32_t column = 0; column < 3 && !reaches; ++column) {
                    for (int32_t from = 0; from < kFieldRows && !reaches; ++from) {
                        if (!battle.GetFieldWallId(from, column).empty()) continue;
                        for (const CTechDefinition* tech : attacks.at(hero)) {
                            std::vector<CFieldPoint> cells;
                            battle.ComputeSelectRange(*tech, column, from, true, cells);
                            for (const CFieldPoint& cell : cells) reaches = reaches || cell == CFieldPoint{3, row};
                        }
                    }
                }
                EXPECT_TRUE(reaches) << c.name << ": " << hero << " strikes " << unit << " in row " << row
                                     << " from no cell it may stand on";
            }
        }
    }
    EXPECT_GE(checked, 6);
}

// The check refuses a whole-number add on the power a piece gains or loses
// at each turn (the battle reckons both on 1.0, so it would be that many
// full powers) and lets shares through; the sample's states all pass.
TEST(CSampleBattle, TheTurnPowerCheckRefusesWholeNumberAdds) {
    CSamplePlay sample;
    ASSERT_TRUE(sample.Load());
    EXPECT_EQ(BoxCodes([&] { CheckBattleDefinitions(sample.database); }), "ok");
    struct Case {
        const char* effect;
        const char* kind;
        const char* add; // a whole number, a percent, or none
        const char* rate;
        bool refused;
    };
    const Case cases[] = {
        {"戦闘計算", "ターン兵力回復", "5", nullptr, true},   {"ステータス", "ターン兵力減少", "3", nullptr, true},
        {"戦闘計算", "ターン兵力減少", "-3", nullptr, true},  {"戦闘計算", "ターン兵力回復", "5%", nullptr, false},
        {"ステータス", "ターン兵力減少", "-3%", nullptr, false}, {"戦闘計算", "ターン兵力減少", nullptr, "90%", false},
        {"戦闘計算", "ターン兵力回復", "0", nullptr, false},  {"ステータス", "攻", "3", nullptr, false},
    };
    CBattleStateDefinition& state = *sample.database.battleStates.at("再生");
    for (const Case& c : cases) {
        CCommand effect(c.effect);
        effect.AddStringParam("kind", c.kind);
        if (c.add) {
            const std::string add = c.add;
            if (add.back() == '%') effect.AddPercentParam("add", std::stof(add.substr(0, add.size() - 1)));
            else effect.AddIntParam("add", std::stoi(add));
        }
        if (c.rate) effect.AddPercentParam("rate", std::stof(c.rate));
        state.effect = effect;
        CMessageBoxScript boxes;
        try {
            CheckBattleDefinitions(sample.database);
        } catch (const CException_Abort&) {
        }
        const bool refused = !boxes.Shown().empty();
        EXPECT_EQ(refused, c.refused) << c.effect << " " << c.kind << " " << (c.add ? c.add : "-");
        if (refused) {
            const std::string& text = boxes.Shown().front().text;
            EXPECT_EQ(boxes.Shown().front().caption, "Sintax Error");
            EXPECT_NE(text.find("BattleState.txt: state 再生"), std::string::npos) << text;
            const std::string& cause = GetErrorCause();
            EXPECT_NE(cause.find(std::string("the add of ") + c.kind + " is the whole number " + c.add), std::string::npos)
                << cause;
        }
    }
}

// The range the map's unit list gives a hero (射程 n: the foes up to n
// columns ahead of its own) is what its attacks that cost no brave reach,
// from every cell of its side, in the battle's first turns when the side
// holds none: an archer whose range said two but whose free blow reached
// the next column only stood in the second column and could only wait.
TEST(CSampleBattle, AHerosFreeAttacksReachAsFarAsItsListedRange) {
    CSamplePlay sample;
    ASSERT_TRUE(sample.Load());
    struct Case {
        std::string unit;
        int32_t range; // as the unit list shows it
    };
    const std::vector<Case> cases = {{"主人公", 1}, {"弓兵", 2}};
    std::vector<std::string> heroes;
    for (const Case& c : cases) {
        heroes.push_back(c.unit);
        // ミラ joins on a mission; here she is the player's from the start.
        sample.play.SetUnitCountry(c.unit, sample.play.player.country);
    }
    const auto attacks = HeroAttacks(sample, heroes);
    CRecordingScene scene;
    scene.setup.field = "砦";
    scene.setup.playerCountry = sample.play.player.country;
    scene.setup.enemyCountry = "青国";
    CBattle battle;
    battle.SetSeedSource(&SampleSeed);
    battle.Setup(&sample.play, &sample.database, &scene);
    for (const Case& c : cases) {
        ASSERT_EQ(attacks.count(c.unit), 1u) << c.unit;
        int free = 0;
        for (const CTechDefinition* tech : attacks.at(c.unit)) free += tech->brave < 1 ? 1 : 0;
        EXPECT_GE(free, 1) << c.unit << " has no attack that costs no brave";
        for (int32_t column = 0; column < 3; ++column) {
            for (int32_t row = 0; row < kFieldRows; ++row) {
                std::set<int32_t> reached;
                for (const CTechDefinition* tech : attacks.at(c.unit)) {
                    if (tech->brave >= 1) continue;
                    std::vector<CFieldPoint> cells;
                    battle.ComputeSelectRange(*tech, column, row, true, cells);
                    for (const CFieldPoint& cell : cells) {
                        if (cell.row == row) reached.insert(cell.column);
                    }
                }
                for (int32_t foe = 3; foe < kFieldColumns; ++foe) {
                    EXPECT_EQ(reached.count(foe) == 1, foe - column <= c.range)
                        << c.unit << " from (" << column << ", " << row << ") at column " << foe;
                }
            }
        }
    }
}

// The troops the map says a battle set's foes bring are those its battle
// places: for every set of the sample, under each power mode, with random
// rates, turns and worn units, the sum of the foe pieces a battle builds
// from the set's formation (its own, or its team's) as the scene fills it.
TEST(CSampleBattle, ASetsTroopsAreThoseItsBattlePlaces) {
    CSamplePlay sample;
    ASSERT_TRUE(sample.Load());
    CDefinitionDatabase& database = sample.database;
    std::mt19937 random(95);
    auto rate = [&] { return 0.25 + static_cast<double>(random() % 200) / 80.0; };
    int compared = 0;
    for (auto& [id, set] : database.battleSets) {
        for (int round = 0; round < 8; ++round) {
            CPlayData play;
            play.NewGame(database, sample.share);
            play.turn = static_cast<int32_t>(random() % 12);
            play.allPowerRate = rate();
            play.modeRate = rate();
            for (auto& [country, state] : play.countries) state.powerRate = rate();
            for (auto& [unit, state] : play.units) state.powerNow = static_cast<int32_t>(random() % (state.powerMax + 1));
            set->forceMode = 1 + round % 4;
            std::string foe = set->country.empty() ? play.GetTeamCountryId(set->team) : set->country;
            if (foe.empty()) break;
            const CFormation* formation = &set->ownFormation;
            if (!set->team.empty()) {
                const std::string name = set->formationId.empty() ? play.GetTeamState(foe, set->team).form
                                                                   : set->formationId;
                formation = database.GetTeam(set->team).formations.at(name).get();
            }
            CRecordingScene scene;
            CBattleSetupBlock& setup = scene.setup;
            setup.battleSet = id;
            setup.field = set->field.empty() ? "砦" : set->field;
            setup.playerCountry = play.player.country;
            setup.enemyCountry = foe;
            setup.turnLimit = -1;
            setup.powerMode = set->forceMode;
            setup.fieldLength = formation->width;
            setup.slots[static_cast<size_t>(kFieldColumns + 1)] = FormationSlot{"主人公", false, 1};
            bool conditional = false;
            for (int32_t row = 0; row < CFormation::kRows; ++row) {
                for (int32_t column = 0; column < formation->width; ++column) {
                    const CFormationSlot& slot = formation->slots[static_cast<size_t>(row * CFormation::kColumns + column)];
                    if (slot.unit.empty() || play.turn + 1 < slot.mark) continue;
                    conditional |= !slot.condition.IsEmpty();
                    setup.slots[static_cast<size_t>(row * kFieldColumns + 3 + column)] =
                        FormationSlot{slot.unit, slot.battleSet, slot.mark};
                }
            }
            if (conditional) break; // the battle alone can tell which slot holds
            CBattle battle;
            battle.Setup(&play, &database, &scene);
            battle.RemoveOffFieldPieces();
            int64_t placed = 0;
            for (const CBattlePiece* piece : battle.GetPieceList()) {
                if (!piece->side) placed += piece->powerNow;
            }
            EXPECT_EQ(BattleSetTroops(play, id), placed) << id << " in mode " << set->forceMode;
            ++compared;
        }
    }
    EXPECT_GE(compared, 80);
}

// How a force stands against a foe's: even or stronger at no less than its
// troops, far weaker under half of them (or with none), weaker between.
TEST(CSampleBattle, AForceUnderHalfTheFoesIsFarWeaker) {
    struct Case {
        int64_t ours, theirs;
        ForceOdds odds;
    };
    const Case cases[] = {
        {100, 100, ForceOdds::Even},     {120, 100, ForceOdds::Even},    {99, 100, ForceOdds::Weaker},
        {50, 100, ForceOdds::Weaker},    {49, 100, ForceOdds::FarWeaker}, {60, 230, ForceOdds::FarWeaker},
        {0, 100, ForceOdds::FarWeaker},  {0, 0, ForceOdds::Even},         {5, 0, ForceOdds::Even},
        {1, 3, ForceOdds::FarWeaker},    {2, 3, ForceOdds::Weaker},       {INT64_MAX / 2 + 1, INT64_MAX, ForceOdds::Weaker},
    };
    for (const Case& c : cases) EXPECT_EQ(CompareForces(c.ours, c.theirs), c.odds) << c.ours << " against " << c.theirs;
}

namespace {
std::string ReadSampleFile(const std::string& relative) {
    std::ifstream in(std::string(QM_SAMPLE_DATA) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The quoted words between `from` and the next "};" of `text`.
std::vector<std::string> QuotedAfter(const std::string& text, const std::string& from) {
    std::vector<std::string> words;
    const size_t begin = text.find(from);
    if (begin == std::string::npos) return words;
    const size_t end = text.find("};", begin);
    for (size_t at = text.find('"', begin); at < end;) {
        const size_t close = text.find('"', at + 1);
        if (close == std::string::npos || close > end) break;
        words.push_back(text.substr(at + 1, close - at - 1));
        at = text.find('"', close + 1);
    }
    return words;
}
} // namespace

// The map weighs a mission's foes by the battle set it is paired with in
// Map.txt: each pair is the set the mission's story page fights
// (its @Battle), and every mission whose page fights a set has its pair,
// so a story that moves to another battle cannot leave the warning
// weighing the old one.
TEST(CSampleBattle, EachMissionIsWeighedByTheBattleItsStoryFights) {
    CSamplePlay sample;
    ASSERT_TRUE(sample.Load());
    const std::vector<std::string> table =
        QuotedAfter(ReadSampleFile("ZELSysGame/Script/Map.txt"), "$g_missionBattles[] = {");
    ASSERT_EQ(table.size() % 2, 0u);
    std::map<std::string, std::string> paired;
    for (size_t i = 0; i + 1 < table.size(); i += 2) {
        EXPECT_TRUE(sample.database.missions.count(table[i])) << table[i];
        EXPECT_TRUE(sample.database.battleSets.count(table[i + 1])) << table[i + 1];
        paired[table[i]] = table[i + 1];
    }
    const std::string marker = "@Battle(id=\"";
    std::map<std::string, std::string> fought;
    for (const auto& [id, event] : sample.database.events) {
        if (event->timing != 203 || event->script.GetText().empty()) continue;
        const std::string story = ReadSampleFile("ZELGame/Story/" + event->script.GetFileName());
        const std::string page = event->page == "[ID]" ? id : event->page;
        size_t begin = story.find(":page \"" + page + "\"");
        ASSERT_NE(begin, std::string::npos) << page;
        const size_t end = story.find(":page \"", begin + 1);
        for (size_t at = story.find(marker, begin); at < end; at = story.find(marker, at + 1)) {
            const size_t close = story.find('"', at + marker.size());
            fought[event->key] = story.substr(at + marker.size(), close - at - marker.size());
        }
    }
    EXPECT_GE(fought.size(), 6u);
    EXPECT_EQ(paired, fought);
}
