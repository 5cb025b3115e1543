// Game built-ins called from a game scene's script, beside the same calls
// made from Lua 5.4 to C functions on the same play: a loop of 100,000
// rounds of GetUnitPowerNow("u2"), GetMoney() and IsHaveItem("herb"). The
// ratio of the two times is what matters.
#include "engine/CStageManager.h"
#include "game/api/GameDataStore.h"
#include "game/scenes/CGameScene.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CCompileContext.h"
#include "script/runtime/CScriptProgram.h"
#include "stage/StageSubsystem.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {
constexpr int kRounds = 100000;

const char* const kScript = "int $g_sum = 0;\r\n"
                            "method Main() { }\r\n"
                            "method Calls() {\r\n"
                            "  int $i = 0;\r\n"
                            "  while ($i < 100000) {\r\n"
                            "    operate $g_sum += GetUnitPowerNow(\"u2\") + GetMoney();\r\n"
                            "    if (IsHaveItem(\"herb\")) { operate $g_sum++; }\r\n"
                            "    operate $i++;\r\n"
                            "  }\r\n"
                            "  operate SetMapPos($g_sum / 100000, 0);\r\n"
                            "  operate $g_sum = 0;\r\n"
                            "}\r\n";

const char* const kLua = R"(
sum = 0
function calls()
    local i = 0
    while i < 100000 do
        sum = sum + GetUnitPowerNow("u2") + GetMoney()
        if IsHaveItem("herb") then sum = sum + 1 end
        i = i + 1
    end
end
)";

// A world of two units, one item and one country, with its play.
class CBenchWorld : public CGameDataStore {
public:
    CBenchWorld() {
        auto country = std::make_unique<CCountryDefinition>();
        country->id = "home";
        country->initialState.active = true;
        definitions.countries["home"] = std::move(country);
        definitions.countryOrder = {"home"};
        for (const char* id : {"u1", "u2"}) {
            auto unit = std::make_unique<CUnitDefinition>();
            unit->id = id;
            unit->initialState.country = "home";
            unit->initialState.powerMax = unit->initialState.powerNow = 120;
            definitions.units[id] = std::move(unit);
        }
        auto item = std::make_unique<CItemDefinition>();
        item->id = "herb";
        definitions.items["herb"] = std::move(item);
        share.definitions = &definitions;
        play.NewGame(definitions, share);
        play.SetPlayerCountry("home");
        for (const char* id : {"u1", "u2"}) play.SetUnitCountry(id, "home");
        play.player.money = 500;
        play.AddItem("herb");
    }
};

// A game scene whose script is compiled from memory.
class CBenchScene : public CGameScene {
public:
    CBenchScene() : CGameScene(CPath("Script\\Bench.txt"), CCommand("Main")) {}

protected:
    void CompileProgram(const CPath& path, CScriptProgram& program) override {
        (void)path;
        CCompileContext context(this, this, this, GetHostKind());
        CompileText(context, kScript, program);
    }
};

void BM_GameCalls_ours(benchmark::State& state) {
    InstallStageSubsystem();
    CBenchWorld world;
    SetGameDataContext(&world);
    CStageManager manager;
    auto* scene = new CBenchScene();
    manager.StartFirstStage(scene);
    for (auto _ : state) {
        if (!scene->CallSceneFunctionNowByName("Calls")) {
            state.SkipWithError("the scene has no Calls");
            break;
        }
    }
    // The script leaves its sum per round in the map position.
    state.counters["sum/round"] = world.play.mapPosX;
    manager.Stop();
    SetGameDataContext(nullptr);
}

CBenchWorld* g_luaWorld = nullptr;

int LuaGetUnitPowerNow(lua_State* lua) {
    lua_pushinteger(lua, g_luaWorld->play.GetUnitState(luaL_checkstring(lua, 1)).powerNow);
    return 1;
}
int LuaGetMoney(lua_State* lua) {
    lua_pushinteger(lua, g_luaWorld->play.player.money);
    return 1;
}
int LuaIsHaveItem(lua_State* lua) {
    const char* item = luaL_checkstring(lua, 1);
    (void)g_luaWorld->definitions.GetItem(item);
    lua_pushboolean(lua, g_luaWorld->play.HasItem(item));
    return 1;
}

void BM_GameCalls_lua(benchmark::State& state) {
    CBenchWorld world;
    g_luaWorld = &world;
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    lua_register(lua, "GetUnitPowerNow", LuaGetUnitPowerNow);
    lua_register(lua, "GetMoney", LuaGetMoney);
    lua_register(lua, "IsHaveItem", LuaIsHaveItem);
    if (luaL_dostring(lua, kLua) != 0) state.SkipWithError(lua_tostring(lua, -1));
    for (auto _ : state) {
        lua_getglobal(lua, "calls");
        if (lua_pcall(lua, 0, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
    }
    lua_getglobal(lua, "sum");
    state.counters["sum/round"] = static_cast<double>(lua_tointeger(lua, -1)) / state.iterations() / kRounds;
    lua_close(lua);
    g_luaWorld = nullptr;
}

} // namespace

BENCHMARK(BM_GameCalls_ours)->Name("BM_GameCalls/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameCalls_lua)->Name("BM_GameCalls/lua")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
