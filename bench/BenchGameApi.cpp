// Game built-ins called from a game scene's script, beside the same calls
// made from Lua 5.4 to C functions on the same play: a loop of 100,000
// rounds of GetUnitPowerNow("u2"), GetMoney() and IsHaveItem("herb").
// Table files: a table of 100,000 rows of 5 values read by our reader and
// by libcsv (into strings), and 100,000 GetCSVValue on the cached table
// beside the same reads of a Lua table. The ratios are what matter.
#include "engine/CStageManager.h"
#include "core/BaseFolder.h"
#include "core/CPath.h"
#include "core/NativePath.h"
#include "game/api/GameDataStore.h"
#include "game/api/TableFiles.h"
#include "game/scenes/CGameScene.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CCompileContext.h"
#include "script/runtime/CScriptProgram.h"
#include "stage/StageSubsystem.h"

extern "C" {
#include <csv.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {
// The scripts below repeat this number as the literal 100000, and BM_CsvLoad_ours asks for k99999,
// the last row of the table. A change here has to be made in all of them, or the per-round
// counters and that lookup no longer fit.
constexpr int kRounds = 100000;

// With the world's values each round of Calls adds 120 + 500 + 1 = 621, so the sum ends at
// 62,100,000, within 32 bits, and SetMapPos gets 621. The map position carries the result out to
// C++, and $g_sum goes back to 0 because it is global and would otherwise run on into the next
// pass. Lookups passes its bare count of hits.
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
                            "}\r\n"
                            "method Lookups() {\r\n"
                            "  int $i = 0;\r\n"
                            "  path $table = Path(\"Table\\\\Bench.csv\");\r\n"
                            "  while ($i < 100000) {\r\n"
                            "    if (Int(GetCSVValue($table, \"k77\", 1)) == 77) { operate $g_sum++; }\r\n"
                            "    operate $i++;\r\n"
                            "  }\r\n"
                            "  operate SetMapPos($g_sum, 0);\r\n"
                            "  operate $g_sum = 0;\r\n"
                            "}\r\n";

// Unlike the engine script, sum is not reset between calls and grows by 62,100,000 a pass; the
// benchmark divides it by passes and rounds to get the same 621.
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
    // The definitions are completed, and the collection is pointed at them, before NewGame, which
    // is given both. Country, money and item are then set on the play itself. The collection holds
    // a raw pointer to a member, so it is good only as long as this object.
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
        CPlayData& play = GetPlay();
        GetCollection().definitions = &definitions;
        play.NewGame(definitions, GetCollection());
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

// The data context is set before the scene starts and stays set until the manager has stopped, so
// the script's calls have the world throughout. The world is declared before the manager so that
// it is destroyed after it.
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
    state.counters["sum/round"] = world.GetPlay().mapPosX;
    manager.Stop();
    SetGameDataContext(nullptr);
}

// A Lua C function gets only its lua_State, so the three functions below find the world here. It
// has to be set before the script runs, and is cleared once the state is closed.
CBenchWorld* g_luaWorld = nullptr;

int LuaGetUnitPowerNow(lua_State* lua) {
    lua_pushinteger(lua, g_luaWorld->GetPlay().GetUnitState(luaL_checkstring(lua, 1)).powerNow);
    return 1;
}
int LuaGetMoney(lua_State* lua) {
    lua_pushinteger(lua, g_luaWorld->GetPlay().player.money);
    return 1;
}
int LuaIsHaveItem(lua_State* lua) {
    const char* item = luaL_checkstring(lua, 1);
    (void)g_luaWorld->definitions.GetItem(item);
    lua_pushboolean(lua, g_luaWorld->GetPlay().HasItem(item));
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
    // Three passes leave sum at 186,300,000; divided by 3 and by 100,000 that is 621, the figure
    // to compare with the engine side. The cast comes first so that the divisions are not done on
    // integers.
    state.counters["sum/round"] = static_cast<double>(lua_tointeger(lua, -1)) / state.iterations() / kRounds;
    lua_close(lua);
    g_luaWorld = nullptr;
}

// The table of the table-file benchmarks, in a folder that is the data
// folder while they run.
class CBenchTable {
public:
    // Row 77 reads "k77", 77, 2.5, "value", 50% and ends in CR LF. The process id in the folder
    // name keeps two runs at the same time apart.
    CBenchTable() {
        m_folder = std::filesystem::temp_directory_path() / ("qm_bench_tables_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder / "Table");
        for (int i = 0; i < kRounds; ++i) {
            text += "\"k" + std::to_string(i) + "\", " + std::to_string(i) + ", 2.5, \"value\", 50%\r\n";
        }
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything reads it. Binary mode leaves the CR LF ends as written.
        std::ofstream(m_folder / "Table" / "Bench.csv", std::ios::binary) << text;
        m_saved = GetBaseFolder();
        SetBaseFolder(NativeTextToEngine(m_folder.string()) + "\\");
        ClearTableCache();
    }
    // The cache goes first, so no table from this folder outlives it, and the old base folder is
    // back before the files are deleted.
    ~CBenchTable() {
        ClearTableCache();
        SetBaseFolder(m_saved);
        std::filesystem::remove_all(m_folder);
    }
    std::string text;

private:
    std::filesystem::path m_folder;
    std::string m_saved;
};

void BM_CsvLoad_ours(benchmark::State& state) {
    CBenchTable table;
    const CPath path("Table\\Bench.csv");
    for (auto _ : state) {
        // Without this only the first pass would read the file; the later ones would find the
        // table in the cache.
        ClearTableCache();
        // Columns count from 0 with the key as column 0, so this asks for the 50% at the end of
        // the last row.
        benchmark::DoNotOptimize(IsTableValue(path, "k99999", 4));
    }
    state.counters["rows"] = kRounds;
}

// The list starts with one empty row because the field callback appends to back(). Each row end
// adds another, so after n rows there are n + 1, the last one empty: 100,001 for this table, which
// is why the reserve adds one and the counter takes one off.
struct CCsvRows {
    std::vector<std::vector<std::string>> rows{1};
};

void BM_CsvLoad_libcsv(benchmark::State& state) {
    CBenchTable table;
    for (auto _ : state) {
        csv_parser parser;
        csv_init(&parser, CSV_APPEND_NULL);
        CCsvRows rows;
        rows.rows.reserve(kRounds + 1);
        auto field = [](void* text, size_t length, void* data) {
            static_cast<CCsvRows*>(data)->rows.back().emplace_back(static_cast<const char*>(text), length);
        };
        auto row = [](int, void* data) { static_cast<CCsvRows*>(data)->rows.emplace_back(); };
        csv_parse(&parser, table.text.data(), table.text.size(), field, row, &rows);
        // csv_fini hands over a last field or row that has no line end after it, so it needs the
        // same callbacks as csv_parse.
        csv_fini(&parser, field, row, &rows);
        csv_free(&parser);
        benchmark::DoNotOptimize(rows.rows.size());
        state.counters["rows"] = static_cast<double>(rows.rows.size() - 1);
    }
}

void BM_CsvLookup_ours(benchmark::State& state) {
    InstallStageSubsystem();
    CBenchWorld world;
    SetGameDataContext(&world);
    CBenchTable table;
    // The table is read before the clock runs: the lookups are measured.
    if (!IsTableValue(CPath("Table\\Bench.csv"), "k77", 1)) state.SkipWithError("the table did not load");
    CStageManager manager;
    auto* scene = new CBenchScene();
    manager.StartFirstStage(scene);
    for (auto _ : state) {
        if (!scene->CallSceneFunctionNowByName("Lookups")) {
            state.SkipWithError("the scene has no Lookups");
            break;
        }
    }
    // Each hit counts 1, so 100,000 hits over 100,000 rounds show as 1; a lower figure means
    // lookups that did not give 77.
    state.counters["found/round"] = world.GetPlay().mapPosX / double{kRounds};
    manager.Stop();
    SetGameDataContext(nullptr);
}

const char* const kLuaLookups = R"(
function lookups()
    local found = 0
    local i = 0
    while i < 100000 do
        if csv["k77"][2] == 77 then found = found + 1 end
        i = i + 1
    end
    return found
end
)";

void BM_CsvLookup_lua(benchmark::State& state) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    lua_newtable(lua);
    // The outer table lies under each row. lua_rawseti pops the value and lua_setfield pops the
    // finished row, so the stack is back to the one table at the end of each round.
    for (int i = 0; i < kRounds; ++i) {
        lua_newtable(lua);
        lua_pushstring(lua, ("k" + std::to_string(i)).c_str());
        lua_rawseti(lua, -2, 1);
        // Lua slots count from 1 here, so slot 2 is the engine's column 1.
        lua_pushinteger(lua, i);
        lua_rawseti(lua, -2, 2);
        lua_pushnumber(lua, 2.5);
        lua_rawseti(lua, -2, 3);
        lua_pushstring(lua, "value");
        lua_rawseti(lua, -2, 4);
        lua_pushnumber(lua, 50.0);
        lua_rawseti(lua, -2, 5);
        lua_setfield(lua, -2, ("k" + std::to_string(i)).c_str());
    }
    lua_setglobal(lua, "csv");
    if (luaL_dostring(lua, kLuaLookups) != 0) state.SkipWithError(lua_tostring(lua, -1));
    double found = 0;
    for (auto _ : state) {
        lua_getglobal(lua, "lookups");
        if (lua_pcall(lua, 0, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
        found = static_cast<double>(lua_tointeger(lua, -1));
        lua_pop(lua, 1);
    }
    state.counters["found/round"] = found / kRounds;
    lua_close(lua);
}

} // namespace

BENCHMARK(BM_CsvLoad_ours)->Name("BM_CsvLoad/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvLoad_libcsv)->Name("BM_CsvLoad/libcsv")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvLookup_ours)->Name("BM_CsvLookup/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvLookup_lua)->Name("BM_CsvLookup/lua")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameCalls_ours)->Name("BM_GameCalls/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameCalls_lua)->Name("BM_GameCalls/lua")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
