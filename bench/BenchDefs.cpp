// Loading N generated units (models, bases, skill lists and pictures named
// after each unit through "[ID]") three ways: our definition files through
// CDefinitionDatabase::LoadAll, the same records as TOML through toml++, and
// as a Lua 5.4 data file. The peers parse and copy the fields into plain
// records; ours also resolves and checks every reference and picture.
#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/NativePath.h"
#include "game/defs/CDefinitionDatabase.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformText.h"
#include "script/compiler/ScriptCompiler.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <toml++/toml.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// One unit as the peers keep it.
struct CPlainUnit {
    std::string id, base, model, name, icon;
    int64_t power = 0, attack = 0;
    std::map<std::string, int64_t> skills;
};

// The literals here are compiled to CP932 already: definition files take them
// as they are, the peers' files get UTF-8.
void WriteCp932(const fs::path& path, const std::string& cp932) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << cp932;
}

// A data folder with every definition file LoadAll reads, the units file
// holding `count` units, and the same units as TOML and Lua files.
class CUnitFolder {
public:
    explicit CUnitFolder(int count) {
        std::random_device random;
        m_root = fs::temp_directory_path() / ("qm-bench-defs-" + std::to_string(random()) + "-" + std::to_string(count));
        const fs::path define = m_root / "ZELGame" / "Define";
        fs::create_directories(m_root / "Icon");
        std::ofstream(m_root / "p.png") << "";
        const std::string base = "#base_path \"..\\\\..\\\\\"\r\n";
        WriteCp932(define / "Skill.txt", base + "skill id = \"s1\", 名前 = \"剣\", 画像 = \"p.png\", アイコン = \"p.png\"\r\n"
                                                "skill id = \"s2\", 名前 = \"弓\", 画像 = \"p.png\", アイコン = \"p.png\"\r\n");
        WriteCp932(define / "Attribute.txt", base + "attribute id = \"火\", 種類 = \"Both\", 名前 = \"火\", リスト = \"p.png\", "
                                                    "ピース = \"p.png\", ピース名前 = \"p.png\", 詳細 = \"p.png\"\r\n");
        WriteCp932(define / "AttributeTable.txt", "100%\r\n");
        WriteCp932(define / "TechKind.txt", base + "tech_kind id = \"剣\", 系統 = \"攻撃\", アイコン = \"p.png\"\r\n");
        WriteCp932(define / "Tech.txt", "tech id = \"斬\", 名前 = \"斬\", 種類 = \"剣\", 効果 = @Attack(), 演出 = \"\", "
                                        "選択範囲 = \"Enemy\", 効果範囲 = \"Enemy\", 効果対象 = \"Enemy\"\r\n■○■\r\n\\\r\n●\r\n\\\r\n");
        WriteCp932(define / "BattleKind.txt", base + "battle_kind id = \"野\", 準備曲 = \"p.png\", 交戦曲 = \"p.png\"\r\n");
        WriteCp932(define / "BattleAI.txt", "battle_AI id = \"AI\", 思考 = @Think(a = 1)\r\n");
        WriteCp932(define / "Country.txt",
                   base + "country id = \"赤\", 名前 = \"赤\", 旗_詳細 = \"p.png\", 旗_地図 = \"p.png\", 旗_ミニ地図 = \"p.png\", "
                          "旗_スポット = \"p.png\", 旗_戦闘 = \"p.png\", 旗_行動順 = \"p.png\", 旗_リスト = \"p.png\", "
                          "旗_国ターン = \"p.png\", 国ターン演出 = @T(), 戦闘 = \"野\"\r\n");
        for (const char* empty : {"BattleState.txt", "Ability.txt", "Item.txt", "ItemMix.txt", "BattleBack.txt",
                                  "BattlePanel.txt", "BattleField.txt", "Team.txt", "BattleSet.txt", "SpotArea.txt",
                                  "SpotKind.txt", "SpotBack.txt", "Spot.txt", "City.txt", "Route.txt"}) {
            WriteCp932(define / empty, "");
        }
        std::string units = base;
        std::string toml;
        std::string lua = "units = {\n";
        for (int m = 0; m < 10; ++m) {
            units += "model id = \"M" + std::to_string(m) + "\", 属性 = \"火\", コマ = @Piece(n = " + std::to_string(m) +
                     "), 部隊 = @Troop(), AI = @AI(), 技 = \"斬\"\r\n";
        }
        for (int i = 0; i < count; ++i) {
            const std::string id = "u" + std::to_string(i);
            std::ofstream(m_root / "Icon" / (id + ".png")) << "";
            const std::string based = i % 2 ? "u" + std::to_string(i - 1) : std::string();
            const std::string model = "M" + std::to_string(i % 10);
            units += "unit id = \"" + id + "\", 所属 = \"赤\", 名前 = \"兵" + std::to_string(i) + "\", モデル = \"" + model +
                     "\", アイコン = \"Icon\\\\[ID].png\", 兵 = " + std::to_string(50 + i % 50) + ", 攻 = " +
                     std::to_string(i % 20) + ", スキル = \"s1:3, s2:1\"" + (based.empty() ? "" : ", ベース = \"" + based + "\"") +
                     "\r\n";
            toml += "[[unit]]\nid = \"" + id + "\"\nbase = \"" + based + "\"\nmodel = \"" + model + "\"\nname = \"兵" +
                    std::to_string(i) + "\"\nicon = \"Icon/" + id + ".png\"\npower = " + std::to_string(50 + i % 50) +
                    "\nattack = " + std::to_string(i % 20) + "\nskills = { s1 = 3, s2 = 1 }\n";
            lua += "  { id = \"" + id + "\", base = \"" + based + "\", model = \"" + model + "\", name = \"兵" +
                   std::to_string(i) + "\", icon = \"Icon/" + id + ".png\", power = " + std::to_string(50 + i % 50) +
                   ", attack = " + std::to_string(i % 20) + ", skills = { s1 = 3, s2 = 1 } },\n";
        }
        WriteCp932(define / "Unit.txt", units);
        std::ofstream(m_root / "units.toml", std::ios::binary) << Cp932ToUtf8(toml);
        std::ofstream(m_root / "units.lua", std::ios::binary) << Cp932ToUtf8(lua + "}\n");
    }
    ~CUnitFolder() {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    const fs::path& Root() const { return m_root; }

private:
    fs::path m_root;
};

CUnitFolder& FolderFor(int count) {
    static std::map<int, std::unique_ptr<CUnitFolder>> folders;
    auto& folder = folders[count];
    if (!folder) folder = std::make_unique<CUnitFolder>(count);
    return *folder;
}

void Prepare() {
    static const bool ready = [] {
        SetHeadless(true);
        InstallScriptCompiler();
        return true;
    }();
    (void)ready;
}

void BM_LoadUnits_ours(benchmark::State& state) {
    Prepare();
    const CUnitFolder& folder = FolderFor(static_cast<int>(state.range(0)));
    SetBaseFolder(NativeTextToEngine(folder.Root().string()) + "\\");
    CDefinitionDatabase database;
    // One load before timing: the first touches fresh memory and the file
    // cache, which a single timed iteration of the large case would measure.
    try {
        (void)database.LoadAll(0, nullptr, nullptr);
    } catch (const CException_Abort&) {
        state.SkipWithError("the generated units do not load");
        return;
    }
    for (auto _ : state) {
        (void)database.LoadAll(0, nullptr, nullptr);
        benchmark::DoNotOptimize(database.units.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

size_t LoadToml(const std::string& path) {
    std::map<std::string, CPlainUnit> units;
    const toml::table table = toml::parse_file(path);
    if (const toml::array* list = table["unit"].as_array()) {
        for (const toml::node& node : *list) {
            const toml::table& entry = *node.as_table();
            CPlainUnit unit;
            unit.id = entry["id"].value_or(std::string());
            unit.base = entry["base"].value_or(std::string());
            unit.model = entry["model"].value_or(std::string());
            unit.name = entry["name"].value_or(std::string());
            unit.icon = entry["icon"].value_or(std::string());
            unit.power = entry["power"].value_or(int64_t{0});
            unit.attack = entry["attack"].value_or(int64_t{0});
            if (const toml::table* skills = entry["skills"].as_table()) {
                for (const auto& [key, value] : *skills) unit.skills[std::string(key.str())] = value.value_or(int64_t{0});
            }
            units.emplace(unit.id, std::move(unit));
        }
    }
    return units.size();
}

void BM_LoadUnits_toml(benchmark::State& state) {
    const CUnitFolder& folder = FolderFor(static_cast<int>(state.range(0)));
    const std::string path = (folder.Root() / "units.toml").string();
    (void)LoadToml(path); // untimed, as ours
    for (auto _ : state) benchmark::DoNotOptimize(LoadToml(path));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

std::string LuaString(lua_State* lua, const char* key) {
    lua_getfield(lua, -1, key);
    size_t length = 0;
    const char* text = lua_tolstring(lua, -1, &length);
    std::string value = text ? std::string(text, length) : std::string();
    lua_pop(lua, 1);
    return value;
}

int64_t LuaInt(lua_State* lua, const char* key) {
    lua_getfield(lua, -1, key);
    const int64_t value = lua_tointeger(lua, -1);
    lua_pop(lua, 1);
    return value;
}

// The units of the Lua file; -1 when it does not load.
int64_t LoadLua(const std::string& path) {
    std::map<std::string, CPlainUnit> units;
    lua_State* lua = luaL_newstate();
    if (luaL_dofile(lua, path.c_str()) != LUA_OK) {
        lua_close(lua);
        return -1;
    }
    lua_getglobal(lua, "units");
    const lua_Integer count = luaL_len(lua, -1);
    for (lua_Integer i = 1; i <= count; ++i) {
        lua_geti(lua, -1, i);
        CPlainUnit unit;
        unit.id = LuaString(lua, "id");
        unit.base = LuaString(lua, "base");
        unit.model = LuaString(lua, "model");
        unit.name = LuaString(lua, "name");
        unit.icon = LuaString(lua, "icon");
        unit.power = LuaInt(lua, "power");
        unit.attack = LuaInt(lua, "attack");
        lua_getfield(lua, -1, "skills");
        lua_pushnil(lua);
        while (lua_next(lua, -2) != 0) {
            unit.skills[lua_tostring(lua, -2)] = lua_tointeger(lua, -1);
            lua_pop(lua, 1);
        }
        lua_pop(lua, 2);
        units.emplace(unit.id, std::move(unit));
    }
    lua_close(lua);
    return static_cast<int64_t>(units.size());
}

void BM_LoadUnits_lua(benchmark::State& state) {
    const CUnitFolder& folder = FolderFor(static_cast<int>(state.range(0)));
    const std::string path = (folder.Root() / "units.lua").string();
    if (LoadLua(path) < 0) { // untimed, as ours
        state.SkipWithError("the Lua file does not load");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(LoadLua(path));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

BENCHMARK(BM_LoadUnits_ours)->Name("BM_LoadUnits/ours")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadUnits_toml)->Name("BM_LoadUnits/toml")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadUnits_lua)->Name("BM_LoadUnits/lua")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
