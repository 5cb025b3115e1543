// A full side thinking: nine right-side pieces with eight techs each (3 × 3
// selection and effect ranges) against six left-side pieces, every piece of
// the side choosing in turn. "ours" is the Total control (with its move
// search of depth 2 where nothing is in reach); "reference" is the tests'
// brute-force evaluator scoring the same candidates. The ratio is printed.
#include "AiReference.h"
#include "game/battle/CBattle.h"
#include "game/battle/BattleControls.h"
#include "game/defs/CDefinitionDatabase.h"

#include "BattleBenchTables.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {
// Builds one small battle and times how long its right side takes to score its options, once
// through the pieces' own controls and once through the reference evaluator. CWorld fills the
// definition tables, places units in the scene's setup block, and only then sets up and starts the
// battle, since the later steps refer to ids made earlier. World keeps a single instance that both
// benchmarks share. CRatioReporter notes the times as they are printed, and main divides them by
// name.
template <class T>
T& Add(CDefinitionTable<T>& table, const std::string& id) {
    return AddBenchRecord(table, id);
}

// Gives the battle its setup block and ignores field, effector and statistics commands, so the
// battle runs with no real scene behind it. CWorld must fill the block before it calls Setup.
class CQuietScene : public CBattleSceneLink {
public:
    const CBattleSetupBlock& GetBattleSetup() const override { return setup; }
    void RunFieldCommand(const CCommand&) override {}
    void SendEffectorCommand(const CCommand&) override {}
    void AddUnitStats(const std::string&) override {}
    void ChooseCommand(const std::string& command) override { chosen = command; }
    void ChooseTarget(int32_t, int32_t) override {}
    CBattleSetupBlock setup;
    std::string chosen;
};

CCommand Weights() {
    CCommand w("重み");
    w.AddStringParam("評価方式", "Total");
    const std::pair<const char*, float> weights[] = {{"対象", 1.0F}, {"前列", 0.5F}, {"中列", 0.2F}, {"現在兵力", -0.5F},
                                                     {"最大兵力", 0.3F}, {"攻", 0.1F}, {"防", -0.1F}, {"行動順", 0.4F},
                                                     {"揮発憎悪", 0.5F}, {"レベル", 0.2F}, {"属性優位", 0.5F}};
    for (auto [name, value] : weights) w.AddFloatParam(name, value);
    return w;
}

// The battle is handed pointers to the other three members. It is declared last and so destroyed
// first, while they still exist; keep that order, and do not copy or move a world.
struct CWorld {
    CDefinitionDatabase database;
    CPlayData play;
    CQuietScene scene;
    CBattle battle;

    CWorld() {
        auto& fire = Add(database.attributes, "火");
        fire.attackRow = 0;
        fire.defenceColumn = 0;
        auto& water = Add(database.attributes, "水");
        water.attackRow = 1;
        water.defenceColumn = 1;
        database.attackAttributeCount = 2;
        database.defenceAttributeCount = 2;
        // Four rates for two attack rows and two defence columns. Another attribute needs larger
        // counts and a longer list.
        database.attributeRates = {1.0, 0.5, 1.5, 1.0};
        Add(database.techKinds, "剣").effectKind = 1;
        database.techKinds["剣"]->attribute = "火";
        Add(database.techKinds, "癒").effectKind = 2;
        const char* ratings[] = {"標準", "敵", "兵力損耗", "標準", "溜め中", "敵", "標準", "兵力損耗"};
        std::vector<std::string> techs;
        for (int i = 0; i < 8; ++i) {
            const std::string id = "技" + std::to_string(i);
            CTechDefinition& tech = Add(database.techs, id);
            tech.techKind = i == 3 ? "癒" : "剣";
            tech.selectionSide = i == 3 ? kSideFriend : kSideEnemy;
            tech.target = i == 3 ? kTargetFriend : kTargetEnemy;
            tech.level = 1 + i % 3;
            for (int y = -1; y <= 1; ++y) {
                for (int x = -1; x <= 1; ++x) {
                    // Shifts the 3 × 3 block ahead of the piece: columns 1 to 3 for even techs and
                    // 2 to 4 for odd ones. Tech 3, the one aimed at friends, stays centred on the
                    // piece.
                    tech.selectionRange.points.push_back({true, x + (i == 3 ? 0 : 2 + i % 2), y});
                    tech.effectRange.points.push_back({true, x, y});
                }
            }
            tech.rating = CCommand(ratings[i]);
            // Techs 2 and 7 are the ones that get this parameter.
            if (std::string(ratings[i]) == "兵力損耗") tech.rating.AddFloatParam("rate", 0.25F);
            techs.push_back(id);
        }
        CCommand ai("Total");
        ai.AddStringParam("選択方式", "Max");
        // All six categories get the same weights, so a difference in score between them does not
        // come from here.
        for (const char* category : {"攻撃", "回復", "支援", "妨害", "変身", "その他"}) ai.AddCommandParam(category, Weights());
        for (const char* country : {"左", "右"}) Add(database.countries, country).name = country;
        for (int i = 0; i < 15; ++i) {
            const bool left = i < 6;
            // Numbering runs on across the sides: L0 to L5, then R6 to R14. The placement loop
            // below relies on this.
            const std::string id = (left ? "L" : "R") + std::to_string(i);
            CUnitDefinition& unit = Add(database.units, id);
            unit.ai = ai;
            CUnitStartState& state = unit.initialState;
            state.country = left ? "左" : "右";
            state.powerMax = 100 + 10 * i;
            // Stays below the maximum for each unit: 60 of 100 for the first, 158 of 240 for the
            // last.
            state.powerNow = 60 + 7 * i;
            state.attack = 10 + i;
            state.defense = 8 + i % 4;
            state.speed = 5 + i % 6;
            state.critical = 10;
            state.attribute = i % 2 ? "火" : "水";
            state.techs.Edit().assign(techs.begin(), techs.end());
        }
        Add(database.battlePanels, "草");
        CBattleFieldDefinition& field = Add(database.battleFields, "野");
        field.basePanel = "草";
        scene.setup.field = "野";
        scene.setup.playerCountry = "左";
        scene.setup.enemyCountry = "右";
        scene.setup.powerMode = 2;
        // Counters start at the first id of each side. The loop uses up exactly six left and nine
        // right ids, ending at 6 and 15.
        int left = 0, right = 6;
        for (int32_t r = 0; r < 3; ++r) {
            for (int32_t c = 0; c < 6; ++c) {
                // Frees column 0 in row 0, column 2 in row 1 and column 1 in row 2.
                if (c < 3 && (c + r) % 3 == 0) continue; // three free cells on the left
                FormationSlot& slot = scene.setup.slots[static_cast<size_t>(r * kFieldColumns + c)];
                slot.unit = c < 3 ? "L" + std::to_string(left++) : "R" + std::to_string(right++);
                slot.temporary = true;
            }
        }
        play.definitions = &database;
        // A constant seed, installed before Setup so that seeds requested from there on are the
        // same in each run.
        battle.SetSeedSource([](uint32_t) { return uint32_t{99}; });
        battle.Setup(&play, &database, &scene);
        battle.StartBattle();
        battle.SelectActor();
        battle.BuildOrder();
    }
};

// Built on the first call. BM_TotalThink calls it before its loop, so construction is not timed.
CWorld& World() {
    static CWorld world;
    return world;
}

// Each right-side piece chooses as if it acted.
void BM_TotalThink(benchmark::State& state, bool ours) {
    CWorld& world = World();
    std::vector<CBattlePiece*> side;
    for (CBattlePiece* piece : world.battle.GetPieceList()) {
        if (!piece->side) side.push_back(piece);
    }
    double sink = 0;
    for (auto _ : state) {
        for (CBattlePiece* piece : side) {
            if (ours) {
                // A fresh candidate for each piece keeps one piece's score from leaking into the
                // next. Nothing is added when the control reports no candidate.
                CPieceCandidate candidate;
                if (piece->control->EvaluateCandidates(candidate, *piece, piece->column, piece->row)) sink += candidate.score;
            } else {
                // Starting from zero means a piece whose candidates all score below zero adds
                // nothing to the sum.
                double best = 0;
                for (const CReferenceCandidate& c : ReferenceCandidates(world.battle, *piece, piece->column, piece->row)) {
                    best = std::max(best, c.score);
                }
                sink += best;
            }
        }
    }
    // Uses the sum, so the compiler cannot drop the scoring as dead work.
    benchmark::DoNotOptimize(sink);
    state.counters["pieces"] = static_cast<double>(side.size());
}

class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // A name reported again overwrites its earlier time, so the last one counts. Times are per
        // iteration in the benchmark's own unit.
        for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};
} // namespace

// These names are the keys main looks up, so rename them together. Both halves use microseconds,
// which lets main divide without converting.
BENCHMARK_CAPTURE(BM_TotalThink, ours, true)->Name("BM_TotalThink/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TotalThink, reference, false)->Name("BM_TotalThink/reference")->Unit(benchmark::kMicrosecond);

// Written out because the ratio needs a custom reporter that can still be read after the run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const struct {
        const char* name;
        const char* peer;
    } pairs[] = {{"BM_TotalThink", "reference"}, {"BM_AttackEffects", "lua"}, {"BM_BattleCalls", "lua"}};
    for (const auto& pair : pairs) {
        const auto ours = reporter.times.find(std::string(pair.name) + "/ours");
        const auto peer = reporter.times.find(std::string(pair.name) + "/" + pair.peer);
        // A pair with a half that did not run, for instance because of a filter, is skipped, as is
        // a zero time that would break the division.
        if (ours == reporter.times.end() || peer == reporter.times.end() || peer->second <= 0) continue;
        // Below 1 means ours is faster: 50 against 200 microseconds prints 0.250.
        std::printf("%s ours / %s = %.3f\n", pair.name, pair.peer, ours->second / peer->second);
    }
    return 0;
}
