// 10,000 "Attack" effects through the battle scene: each builds the two
// pieces' struct values, runs the script's attack formula and its brave
// formula to their end and applies the outcome. "lua" runs the same two
// formulas in Lua 5.4 by lua_pcall, the pieces' fields as tables. The
// ratio is printed.
//
// 100,000 rounds of three battle built-ins (a piece's power, a cell's
// piece, a side's brave) from a loop of the battle script; "lua" runs the
// same loop in Lua 5.4 over C functions reading the same model.
#include "core/BaseFolder.h"
#include "core/NativePath.h"
#include "core/SjisString.h"
#include "engine/CStageManager.h"
#include "game/api/GameDataStore.h"
#include "game/battle/scene/CBattleScene.h"
#include "stage/StageSubsystem.h"

#include "ArchivePacker.h"
#include "BattleBenchTables.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

namespace {
// Times a scripted battle scene against plain Lua on matching work, in two pairs of benchmarks.
// CSceneWorld writes and packs the script, fills the definition tables and starts a CBattleScene,
// which the benchmarks then drive by applying effects or by calling a script method. The Lua half
// of the attack pair needs no scene, since it pushes the pieces' numbers itself; the Lua half of
// the call pair builds the same world and reaches its battle through a global pointer. The two
// script texts and the piece numbers must change together, or the halves no longer do the same
// work.
constexpr int kEffects = 10000;

// With the world's numbers (attack 30, defense 12, power 400) the edge is 20 + 30 - 6 = 44 and the
// damage 400 * 44 / 40 = 440. Critical 40 is below 100 and the option is empty, so the 1.5 factor
// is not applied. The three hates come out as 44, 22 and 44, and damage 440 gives brave 3. The
// floor on the edge stops a strong defense from making damage negative: attack 0 against defense
// 60 would give -10, which becomes 1.
const char* const kFormulas =
    "struct SSystem_Piece { string $id; string $attribute; int $power_now; int $power_max; float $attack;\r\n"
    "  float $defense; float $speed; float $critical; float $volatile_hate; float $accumlate_hate; }\r\n"
    "struct SSystem_AttackResult { int $damage; bool $critical; float $attribute_rate = 1.0; string $knockback;\r\n"
    "  float $brave_rate = 1.0; int $offence_volatile_hate; int $offence_accumlate_hate; int $defense_volatile_hate; }\r\n"
    "function SSystem_AttackResult SystemCallBack_GetAttackResult(string $tech, SSystem_Piece $a, SSystem_Piece $d,\r\n"
    "    string $attribute, command $option) {\r\n"
    "  SSystem_AttackResult $r;\r\n"
    "  float $edge = 20.0 + $a.attack - $d.defense / 2.0;\r\n"
    "  if ($edge < 1.0) { $edge = 1.0; }\r\n"
    "  $r.critical = $option.IsExistParam(\"force_critical\") || $a.critical >= 100.0;\r\n"
    "  float $damage = Float($a.power_now) * $edge / 40.0;\r\n"
    "  if ($r.critical) { $damage = $damage * 1.5; }\r\n"
    "  $r.damage = Int($damage);\r\n"
    "  $r.offence_volatile_hate = $r.damage / 10;\r\n"
    "  $r.offence_accumlate_hate = $r.damage / 20;\r\n"
    "  $r.defense_volatile_hate = $r.damage / 10;\r\n"
    "  return $r;\r\n"
    "}\r\n"
    "function int SystemCallBack_GetBrave(int $damage) {\r\n"
    "  if ($damage >= 300) { return 3; }\r\n"
    "  if ($damage >= 100) { return 2; }\r\n"
    "  if ($damage > 0) { return 1; }\r\n"
    "  return 0;\r\n"
    "}\r\n"
    "int $g_sum = 0;\r\n"
    "string $g_cell = \"\";\r\n"
    "method BattleCalls() {\r\n"
    "  int $i = 0;\r\n"
    "  while ($i < 100000) {\r\n"
    "    operate $g_sum += Battle_GetPiecePowerNow(\"P剣士\") + Battle_GetBrave(true);\r\n"
    "    operate $g_cell = Battle_GetFieldPiece(1, 1);\r\n"
    "    operate $i++;\r\n"
    "  }\r\n"
    "}\r\n"
    "method Main() { }\r\n";

// math.floor returns a Lua integer here, so // 10 is an integer division as on the script's int
// fields. With power at 0 or more the damage cannot be negative, so rounding down and cutting off
// agree. The chunk sets sum to 0 once, when it is loaded; later battle_calls runs add to what is
// there.
const char* const kLuaFormulas = R"(
function attack_result(tech, a, d, attribute, option)
  local r = {damage = 0, critical = false, attribute_rate = 1.0, knockback = "", brave_rate = 1.0}
  local edge = 20.0 + a.attack - d.defense / 2.0
  if edge < 1.0 then edge = 1.0 end
  r.critical = option.force_critical ~= nil or a.critical >= 100.0
  local damage = a.power_now * edge / 40.0
  if r.critical then damage = damage * 1.5 end
  r.damage = math.floor(damage)
  r.offence_volatile_hate = r.damage // 10
  r.offence_accumlate_hate = r.damage // 20
  r.defense_volatile_hate = r.damage // 10
  return r
end
sum = 0
function battle_calls()
  local i = 0
  while i < 100000 do
    sum = sum + power_now("P剣士") + get_brave(true)
    cell = field_piece(1, 1)
    i = i + 1
  end
end
function brave(damage)
  if damage >= 300 then return 3 end
  if damage >= 100 then return 2 end
  if damage > 0 then return 1 end
  return 0
end
)";

// Returns the record by reference, so a caller can set a field in the same expression.
template <class T>
T& Add(CDefinitionTable<T>& table, const std::string& id) {
    return AddBenchRecord(table, id);
}

// One battle scene over the formulas: a left piece attacks a right one.
struct CSceneWorld {
    std::filesystem::path folder;
    // Declared before manager, so it is destroyed after it: members go in reverse order.
    CGameDataStore data;
    CStageManager manager;
    CBattleScene* scene = nullptr;

    // The order matters: the script must be on disk before it is packed, the definitions must be
    // filled before the play state copies from them, and the setup must be complete before the
    // first stage starts.
    CSceneWorld() {
        std::random_device random;
        folder = std::filesystem::temp_directory_path() / ("qm-bench-battle-" + std::to_string(random()));
        std::filesystem::create_directories(folder / "ZELSysGame" / "Script");
        // The stream is a temporary, closed and flushed at the end of this statement, so
        // PackFolder below reads a complete file. Binary mode keeps the \r\n of the text as
        // written.
        std::ofstream(folder / "ZELSysGame" / "Script" / "Battle.txt", std::ios::binary) << kFormulas;
        // Scripts are read from their folder's archive, as the game ships them.
        std::string error;
        if (!PackFolder((folder / "ZELSysGame" / "Script").string(), error)) std::fprintf(stderr, "%s\n", error.c_str());
        SetBaseFolder(NativeTextToEngine(folder.string()));
        InstallStageSubsystem();
        CDefinitionDatabase& definitions = data.definitions;
        Add(definitions.attributes, "火").attackRow = 0;
        Add(definitions.techKinds, "剣").effectKind = 1;
        Add(definitions.techs, "斬撃").techKind = "剣";
        for (const char* id : {"自国", "敵国"}) Add(definitions.countries, id);
        Add(definitions.battleFields, "野").basePanel = "草";
        Add(definitions.battlePanels, "草");
        CPlayData& play = data.GetPlay();
        play.definitions = &definitions;
        play.player.country = "自国";
        // These ids are used again as text: in the setup slots below and, with a leading P, as the
        // piece names in the script and the benchmarks. Renaming a unit means changing those too.
        for (const char* id : {"剣士", "雑兵"}) {
            CUnitDefinition& unit = Add(definitions.units, id);
            unit.ai = CCommand("Random");
            CUnitStartState& state = unit.initialState;
            state.country = std::string(id) == "剣士" ? "自国" : "敵国";
            // Both units get equal numbers. The Lua attack benchmark repeats 400, 30, 12 and 40 in
            // its PushPiece calls, so a change here needs the same change there.
            state.powerMax = state.powerNow = 400;
            state.attack = 30;
            state.defense = 12;
            state.critical = 40;
            state.attribute = "火";
            play.units[id] = state;
        }
        for (const auto& [id, country] : definitions.countries) play.countries[id] = country->initialState;
        // The context is a pointer to this object's own data. It is set before the scene is
        // created and cleared in the destructor, before data is destroyed.
        SetGameDataContext(&data);
        scene = new CBattleScene();
        BattleSetup& setup = scene->GetSetup();
        setup.field = "野";
        setup.playerCountry = "自国";
        setup.enemyCountry = "敵国";
        setup.slots[kFieldColumns + 1].unit = "剣士";
        setup.slots[kFieldColumns + 3].unit = "雑兵";
        manager.StartFirstStage(scene);
    }
    // Stops the stages while the data context is still set, then clears the context, then deletes
    // the folder. The error_code overload keeps a failed delete from throwing out of a destructor.
    ~CSceneWorld() {
        manager.Stop();
        SetGameDataContext(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// The acting piece, set as the turn cycle would.
void SetActing(CBattleScene& scene) {
    CCommand swap("順番入れ替え");
    swap.AddBoolParam("left", true);
    // The swap is applied before SelectActor, so the actor is chosen from the order the swap
    // leaves.
    scene.ApplyBattleEffect(swap);
    scene.GetBattle().SelectActor();
}

void BM_AttackEffects_ours(benchmark::State& state) {
    CSceneWorld world;
    CBattleScene& scene = *world.scene;
    SetActing(scene);
    // The Attack command below carries just an attribute and an option, so the tech and the target
    // are set on the scene beforehand.
    scene.SetCurrentTech("斬撃");
    scene.SetEffectTarget("P雑兵");
    CCommand attack("Attack");
    attack.AddStringParam("attribute", "火");
    attack.AddCommandParam("option", CCommand("Option"));
    // Taken once and used for the whole run, so the piece has to stay at the same place in memory
    // while effects are applied.
    CBattlePiece& target = scene.GetBattle().GetPiece("P雑兵");
    for (auto _ : state) {
        for (int i = 0; i < kEffects; ++i) {
            // One hit of 440 is more than the full 400, so without this refill the second effect
            // would meet a target that is already beaten and time a different path.
            target.powerNow = target.powerMax;
            scene.ApplyBattleEffect(attack);
        }
    }
    benchmark::DoNotOptimize(target.powerNow);
    state.counters["effects"] = kEffects;
}

// Leaves one new table on top of the stack. Each lua_setfield pops the value it stores, so the
// table is back at the top for the next push. The size hint of 10 matches the ten fields, which
// avoids rehashing while they are filled. power serves as both current and maximum power.
void PushPiece(lua_State* lua, const char* id, int power, double attack, double defense, double critical) {
    lua_createtable(lua, 0, 10);
    lua_pushstring(lua, id);
    lua_setfield(lua, -2, "id");
    lua_pushstring(lua, "火");
    lua_setfield(lua, -2, "attribute");
    lua_pushinteger(lua, power);
    lua_setfield(lua, -2, "power_now");
    lua_pushinteger(lua, power);
    lua_setfield(lua, -2, "power_max");
    lua_pushnumber(lua, attack);
    lua_setfield(lua, -2, "attack");
    lua_pushnumber(lua, defense);
    lua_setfield(lua, -2, "defense");
    lua_pushnumber(lua, 8.0);
    lua_setfield(lua, -2, "speed");
    lua_pushnumber(lua, critical);
    lua_setfield(lua, -2, "critical");
    lua_pushnumber(lua, 0.0);
    lua_setfield(lua, -2, "volatile_hate");
    lua_pushnumber(lua, 0.0);
    lua_setfield(lua, -2, "accumlate_hate");
}

void BM_AttackEffects_lua(benchmark::State& state) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_dostring(lua, kLuaFormulas) != 0) state.SkipWithError(lua_tostring(lua, -1));
    int64_t power = 400, ball = 0;
    for (auto _ : state) {
        for (int i = 0; i < kEffects; ++i) {
            // The function goes on the stack first, then its five arguments in order: tech,
            // attacker, defender, attribute and option. lua_pcall(lua, 5, 1, 0) removes all six
            // and leaves the result table.
            lua_getglobal(lua, "attack_result");
            lua_pushstring(lua, "斬撃");
            PushPiece(lua, "P剣士", 400, 30.0, 12.0, 40.0);
            PushPiece(lua, "P雑兵", 400, 30.0, 12.0, 40.0);
            lua_pushstring(lua, "火");
            // The empty option table makes option.force_critical nil, the counterpart of the
            // parameterless Option command.
            lua_createtable(lua, 0, 0);
            if (lua_pcall(lua, 5, 1, 0) != 0) {
                state.SkipWithError(lua_tostring(lua, -1));
                return;
            }
            lua_getfield(lua, -1, "damage");
            const int64_t damage = lua_tointeger(lua, -1);
            // Drops the damage and the result table. The stack must be level after each effect, or
            // 10,000 rounds would pile up values on it.
            lua_pop(lua, 2);
            // Here 400 - 440 is -40, so power becomes 0. power and ball exist to use the results
            // and are handed to DoNotOptimize after the loop.
            power = std::max<int64_t>(0, 400 - damage);
            lua_getglobal(lua, "brave");
            lua_pushinteger(lua, damage);
            if (lua_pcall(lua, 1, 1, 0) != 0) {
                state.SkipWithError(lua_tostring(lua, -1));
                return;
            }
            ball += lua_tointeger(lua, -1);
            lua_pop(lua, 1);
        }
    }
    benchmark::DoNotOptimize(power);
    benchmark::DoNotOptimize(ball);
    lua_close(lua);
    state.counters["effects"] = kEffects;
}
constexpr int kCallRounds = 100000; // as the loops of both scripts run

void BM_BattleCalls_ours(benchmark::State& state) {
    CSceneWorld world;
    CBattleScene& scene = *world.scene;
    for (auto _ : state) {
        // A false result is reported as an error, so a loop that did not run is not mistaken for a
        // very fast one. SkipWithError does not leave the loop by itself, hence the break.
        if (!scene.CallSceneFunctionNowByName("BattleCalls")) {
            state.SkipWithError("the loop did not run");
            break;
        }
    }
    state.counters["calls"] = 3.0 * kCallRounds;
}

// The C functions Lua calls: the same model, the same answers.
CBattle* g_luaBattle = nullptr;

int LuaPowerNow(lua_State* lua) {
    // luaL_checkstring raises a Lua error on an argument of the wrong type, which the lua_pcall
    // around battle_calls catches.
    lua_pushinteger(lua, g_luaBattle->GetPiece(luaL_checkstring(lua, 1)).powerNow);
    return 1;
}
int LuaFieldPiece(lua_State* lua) {
    const CFieldCell& cell = g_luaBattle->GetFieldCell(static_cast<int32_t>(luaL_checkinteger(lua, 1)),
                                                       static_cast<int32_t>(luaL_checkinteger(lua, 2)));
    // Pushed with its length, so Lua makes its own copy and an empty occupant arrives as an empty
    // string.
    lua_pushlstring(lua, cell.occupant.data(), cell.occupant.size());
    return 1;
}
int LuaBrave(lua_State* lua) {
    // Lua's nil and false both select the side for false; other values select the side for true.
    lua_pushinteger(lua, g_luaBattle->GetSide(lua_toboolean(lua, 1) != 0).brave);
    return 1;
}

void BM_BattleCalls_lua(benchmark::State& state) {
    CSceneWorld world;
    g_luaBattle = &world.scene->GetBattle();
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    lua_register(lua, "power_now", LuaPowerNow);
    lua_register(lua, "field_piece", LuaFieldPiece);
    lua_register(lua, "get_brave", LuaBrave);
    if (luaL_dostring(lua, kLuaFormulas) != 0) state.SkipWithError(lua_tostring(lua, -1));
    int64_t sum = 0;
    for (auto _ : state) {
        lua_getglobal(lua, "battle_calls");
        if (lua_pcall(lua, 0, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
        // Reads the running total back, so the loop's work has a visible result; the pop levels
        // the stack for the next iteration.
        lua_getglobal(lua, "sum");
        sum = lua_tointeger(lua, -1);
        lua_pop(lua, 1);
    }
    benchmark::DoNotOptimize(sum);
    lua_close(lua);
    g_luaBattle = nullptr;
    state.counters["calls"] = 3.0 * kCallRounds;
}
} // namespace

// One iteration is 300,000 built-in calls, so a reading of 30 ms means 0.1 microseconds a call,
// loop included.
BENCHMARK(BM_BattleCalls_ours)->Name("BM_BattleCalls/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BattleCalls_lua)->Name("BM_BattleCalls/lua")->Unit(benchmark::kMillisecond);
// One iteration is 10,000 effects, so a reading of 5 ms means 0.5 microseconds an effect.
BENCHMARK(BM_AttackEffects_ours)->Name("BM_AttackEffects/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AttackEffects_lua)->Name("BM_AttackEffects/lua")->Unit(benchmark::kMillisecond);
