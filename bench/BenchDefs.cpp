// Loading generated definitions, ours beside peers. BM_LoadUnits: N
// generated units (models, bases, skill lists and pictures named
// after each unit through "[ID]") three ways: our definition files through
// CDefinitionDatabase::LoadAll, the same records as TOML through toml++, and
// as a Lua 5.4 data file. The peers parse and copy the fields into plain
// records; ours also resolves and checks every reference and picture.
// BM_LoadCampaign: a generated map and story (cities, routes, and missions
// and events in the episode file's nested blocks, whose conditions ours
// compiles) against the same records in TOML.
#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/NativePath.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/ProgressDeclarations.h"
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
    // The base stays the text of another unit's id, empty for none: the peers never look it up.
    std::string id, base, model, name, icon;
    int64_t power = 0, attack = 0;
    // Skill id to its number: the generated units end as s1 = 3 and s2 = 1.
    std::map<std::string, int64_t> skills;
};

// The literals here are compiled to CP932 already: definition files take them
// as they are, the peers' files get UTF-8.
void WriteCp932(const fs::path& path, const std::string& cp932) {
    // The first file written makes ZELGame/Define here; a folder that already exists is no error.
    fs::create_directories(path.parent_path());
    // Binary mode keeps the CR LF ends in the literals as they are, where a Windows text stream
    // would write CR CR LF. The stream is a temporary, so the file is flushed and closed when the
    // statement ends, before anything reads it.
    std::ofstream(path, std::ios::binary) << cp932;
}

// Every definition file LoadAll reads, with the few records the others
// name (skills, an attribute, a tech, a battle kind and AI, a country "赤");
// the files a benchmark fills come after.
void WriteBasicFiles(const fs::path& define, const std::string& base) {
    // Records that name pictures start with `base`, the #base_path line, which leads from the
    // Define folder back to the root where p.png lies.
    WriteCp932(define / "Skill.txt", base + "skill id = \"s1\", 名前 = \"剣\", 画像 = \"p.png\", アイコン = \"p.png\"\r\n"
                                            "skill id = \"s2\", 名前 = \"弓\", 画像 = \"p.png\", アイコン = \"p.png\"\r\n");
    // The generated models name this attribute in their 属性 field, so its id must stay the same as
    // theirs.
    WriteCp932(define / "Attribute.txt", base + "attribute id = \"火\", 種類 = \"Both\", 名前 = \"火\", リスト = \"p.png\", "
                                                "ピース = \"p.png\", ピース名前 = \"p.png\", 詳細 = \"p.png\"\r\n");
    WriteCp932(define / "AttributeTable.txt", "100%\r\n");
    WriteCp932(define / "TechKind.txt", base + "tech_kind id = \"剣\", 系統 = \"攻撃\", アイコン = \"p.png\"\r\n");
    // The kind "剣" comes from TechKind.txt above, and each generated model names "斬" as its 技. The
    // rows after the first line end belong to the tech too, and "\\" in the literal is a single
    // backslash in the file. No picture is named, so no base path is needed.
    WriteCp932(define / "Tech.txt", "tech id = \"斬\", 名前 = \"斬\", 種類 = \"剣\", 効果 = @Attack(), 演出 = \"\", "
                                    "選択範囲 = \"Enemy\", 効果範囲 = \"Enemy\", 効果対象 = \"Enemy\"\r\n■○■\r\n\\\r\n●\r\n\\\r\n");
    WriteCp932(define / "BattleKind.txt", base + "battle_kind id = \"野\", 準備曲 = \"p.png\", 交戦曲 = \"p.png\"\r\n");
    WriteCp932(define / "BattleAI.txt", "battle_AI id = \"AI\", 思考 = @Think(a = 1)\r\n");
    // Units and cities name this country in 所属, and it names the battle kind "野" written just
    // before.
    WriteCp932(define / "Country.txt",
               base + "country id = \"赤\", 名前 = \"赤\", 旗_詳細 = \"p.png\", 旗_地図 = \"p.png\", 旗_ミニ地図 = \"p.png\", "
                      "旗_スポット = \"p.png\", 旗_戦闘 = \"p.png\", 旗_行動順 = \"p.png\", 旗_リスト = \"p.png\", "
                      "旗_国ターン = \"p.png\", 国ターン演出 = @T(), 戦闘 = \"野\"\r\n");
    // Both constructors write their own records after this call. WriteCp932 truncates, so calling
    // it later would empty their Unit.txt or City.txt again.
    for (const char* empty : {"BattleState.txt", "Ability.txt", "Item.txt", "ItemMix.txt", "BattleBack.txt",
                              "BattlePanel.txt", "BattleField.txt", "Team.txt", "BattleSet.txt", "SpotArea.txt",
                              "SpotKind.txt", "SpotBack.txt", "Spot.txt", "City.txt", "Route.txt", "Trophy.txt",
                              "Voice.txt", "Unit.txt", "MissionKind.txt", "Mission.txt", "Event.txt", "Episode.txt",
                              "Medal.txt", "Succession.txt", "BGM.txt"}) {
        // Opening the stream creates the file even with nothing to write, so it exists with zero
        // bytes.
        WriteCp932(define / empty, "");
    }
}

// A data folder with every definition file LoadAll reads, the units file
// holding `count` units, and the same units as TOML and Lua files.
class CUnitFolder {
public:
    // Builds the three texts side by side in one loop, so that unit i has the same values in each
    // format; a field added to one must be added to the others to keep the comparison fair.
    explicit CUnitFolder(int count) {
        std::random_device random;
        // The random number keeps the folders of two runs apart, and the count those of two sizes
        // within a run.
        m_root = fs::temp_directory_path() / ("qm-bench-defs-" + std::to_string(random()) + "-" + std::to_string(count));
        const fs::path define = m_root / "ZELGame" / "Define";
        // Needed before the loop below, because an ofstream creates files but not their folder.
        fs::create_directories(m_root / "Icon");
        // The picture the basic records share. It has a name but no bytes, so there is no image
        // data in it to decode.
        std::ofstream(m_root / "p.png") << "";
        // After C++ unescaping the file holds "..\\..\\" with doubled backslashes: two levels up
        // from ZELGame/Define is the root.
        const std::string base = "#base_path \"..\\\\..\\\\\"\r\n";
        WriteBasicFiles(define, base);
        std::string units = base;
        std::string toml;
        // The Lua file is a chunk that assigns one global table, the "units" that LoadLua fetches
        // after running it.
        std::string lua = "units = {\n";
        // Ten models, M0 to M9, to match the i % 10 by which the units below choose theirs.
        for (int m = 0; m < 10; ++m) {
            units += "model id = \"M" + std::to_string(m) + "\", 属性 = \"火\", コマ = @Piece(n = " + std::to_string(m) +
                     "), 部隊 = @Troop(), AI = @AI(), 技 = \"斬\"\r\n";
        }
        for (int i = 0; i < count; ++i) {
            const std::string id = "u" + std::to_string(i);
            // Each unit gets a picture file of its own, so "[ID]" leads to a different path each
            // time: u7 needs Icon/u7.png.
            std::ofstream(m_root / "Icon" / (id + ".png")) << "";
            // Odd units build on the even one just before them: u7 has base u6, while u6 has none.
            // A base therefore stands earlier in the file and has no base itself.
            const std::string based = i % 2 ? "u" + std::to_string(i - 1) : std::string();
            const std::string model = "M" + std::to_string(i % 10);
            // Unit 123 gets model M3, 兵 = 50 + 23 = 73 and 攻 = 3. The ベース field is left out when
            // there is no base, where the peers' records carry an empty string instead.
            units += "unit id = \"" + id + "\", 所属 = \"赤\", 名前 = \"兵" + std::to_string(i) + "\", モデル = \"" + model +
                     "\", アイコン = \"Icon\\\\[ID].png\", 兵 = " + std::to_string(50 + i % 50) + ", 攻 = " +
                     std::to_string(i % 20) + ", スキル = \"s1:3, s2:1\"" + (based.empty() ? "" : ", ベース = \"" + based + "\"") +
                     "\r\n";
            // The peers have no "[ID]" to fill in, so the icon path is written out. It uses a
            // forward slash because a backslash starts an escape in TOML and Lua strings.
            toml += "[[unit]]\nid = \"" + id + "\"\nbase = \"" + based + "\"\nmodel = \"" + model + "\"\nname = \"兵" +
                    std::to_string(i) + "\"\nicon = \"Icon/" + id + ".png\"\npower = " + std::to_string(50 + i % 50) +
                    "\nattack = " + std::to_string(i % 20) + "\nskills = { s1 = 3, s2 = 1 }\n";
            // Each entry ends in a comma, the last one too, which Lua's table syntax allows.
            lua += "  { id = \"" + id + "\", base = \"" + based + "\", model = \"" + model + "\", name = \"兵" +
                   std::to_string(i) + "\", icon = \"Icon/" + id + ".png\", power = " + std::to_string(50 + i % 50) +
                   ", attack = " + std::to_string(i % 20) + ", skills = { s1 = 3, s2 = 1 } },\n";
        }
        // Replaces the empty Unit.txt from WriteBasicFiles.
        WriteCp932(define / "Unit.txt", units);
        // TOML must be UTF-8. Converting the finished text here keeps the conversion out of the
        // timed loads.
        std::ofstream(m_root / "units.toml", std::ios::binary) << Cp932ToUtf8(toml);
        std::ofstream(m_root / "units.lua", std::ios::binary) << Cp932ToUtf8(lua + "}\n");
    }
    ~CUnitFolder() {
        // With an error code remove_all reports failure without throwing, which matters in a
        // destructor. The folders sit in a static map, so this runs at program exit.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    const fs::path& Root() const { return m_root; }

private:
    fs::path m_root;
};

// Creates the folder for a count on first use and keeps it until exit, so the three loaders at
// 5000 units read the same generated data and generation happens once. The reference stays valid
// when other counts are added, since the map holds pointers.
CUnitFolder& FolderFor(int count) {
    static std::map<int, std::unique_ptr<CUnitFolder>> folders;
    auto& folder = folders[count];
    // The lookup above inserts a null pointer for a new count. If the constructor throws, the
    // entry stays null and the next call tries again.
    if (!folder) folder = std::make_unique<CUnitFolder>(count);
    return *folder;
}

void Prepare() {
    // A static initialiser runs once per process, so each benchmark that uses LoadAll can call
    // Prepare without repeating the setup.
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
    // Set on each run, because the campaign benchmark points the same base folder at its own data.
    // The path is given with a closing backslash.
    SetBaseFolder(NativeTextToEngine(folder.Root().string()) + "\\");
    // Lives outside the timed loop, so each pass loads again into the same object and its
    // construction is not measured.
    CDefinitionDatabase database;
    // One load before timing: the first touches fresh memory and the file
    // cache, which a single timed iteration of the large case would measure.
    try {
        (void)database.LoadAll(0, nullptr, nullptr);
    } catch (const CException_Abort&) {
        // Returning before the loop leaves the run marked as an error instead of timing a load
        // that fails.
        state.SkipWithError("the generated units do not load");
        return;
    }
    for (auto _ : state) {
        (void)database.LoadAll(0, nullptr, nullptr);
        benchmark::DoNotOptimize(database.units.size());
    }
    // One item is one unit, so the reported rate is units per second and can be compared between
    // 5000 and 50000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Parses the file, copies each [[unit]] entry into a CPlainUnit keyed by id, and returns the
// number of distinct ids. Reading the file is part of the measured work, as it is for the other
// two.
size_t LoadToml(const std::string& path) {
    std::map<std::string, CPlainUnit> units;
    const toml::table table = toml::parse_file(path);
    // Null when the file has no "unit" array; the result is then 0.
    if (const toml::array* list = table["unit"].as_array()) {
        for (const toml::node& node : *list) {
            // Relies on each element being a table, which the [[unit]] headers written by
            // CUnitFolder ensure.
            const toml::table& entry = *node.as_table();
            CPlainUnit unit;
            // value_or gives the default when a key is missing or holds another type, so a faulty
            // record loads with blanks instead of stopping the parse.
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
            // The pair's key is built before its value, so the id is copied before the unit is
            // moved from. A second unit with the same id would be dropped, the first kept.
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

// Expects the record's table on top of the stack and leaves it there: the field is pushed, copied
// and popped again. A missing field gives an empty string.
std::string LuaString(lua_State* lua, const char* key) {
    lua_getfield(lua, -1, key);
    size_t length = 0;
    const char* text = lua_tolstring(lua, -1, &length);
    // The copy has to come before the pop, because the characters belong to Lua and may be
    // collected once the value is off the stack.
    std::string value = text ? std::string(text, length) : std::string();
    lua_pop(lua, 1);
    return value;
}

// Same stack contract as LuaString; a missing or non-numeric field gives 0.
int64_t LuaInt(lua_State* lua, const char* key) {
    lua_getfield(lua, -1, key);
    const int64_t value = lua_tointeger(lua, -1);
    lua_pop(lua, 1);
    return value;
}

// The units of the Lua file; -1 when it does not load.
int64_t LoadLua(const std::string& path) {
    std::map<std::string, CPlainUnit> units;
    // No standard libraries are opened, as the data file is a plain table constructor and calls
    // nothing.
    lua_State* lua = luaL_newstate();
    if (luaL_dofile(lua, path.c_str()) != LUA_OK) {
        lua_close(lua);
        return -1;
    }
    // Stays at the bottom of the stack through the loop; each pass must pop exactly what it pushes
    // for index -1 to mean "units" again.
    lua_getglobal(lua, "units");
    const lua_Integer count = luaL_len(lua, -1);
    // Lua sequences start at 1, so the count itself is a valid index.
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
        // A nil key asks lua_next for the first pair.
        lua_pushnil(lua);
        while (lua_next(lua, -2) != 0) {
            // lua_tostring may be used on the key because these keys are strings already; it would
            // turn a number key into a string in place and confuse lua_next.
            unit.skills[lua_tostring(lua, -2)] = lua_tointeger(lua, -1);
            // Drops the value but leaves the key, from which lua_next goes on. At the end lua_next
            // pops that key itself.
            lua_pop(lua, 1);
        }
        // Removes the skills table and the unit's table, leaving "units" on top.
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
// A generated campaign at `scale` times its base size (300 cities on their
// spots, 900 routes, 2,000 missions and 6,000 events in the episode file's
// nested blocks), as our definition files and as the same records in TOML.
class CCampaignFolder {
public:
    explicit CCampaignFolder(int scale) {
        std::random_device random;
        m_root = fs::temp_directory_path() / ("qm-bench-campaign-" + std::to_string(random()) + "-" + std::to_string(scale));
        const fs::path define = m_root / "ZELGame" / "Define";
        fs::create_directories(define);
        std::ofstream(m_root / "p.png") << "";
        const std::string base = "#base_path \"..\\\\..\\\\\"\r\n";
        // Comes first, since the files written below replace some of its empty ones.
        WriteBasicFiles(define, base);
        WriteCp932(define / "BattleBack.txt", "battle_back id = \"空\", 背景 = @Sky()\r\n");
        WriteCp932(define / "BattlePanel.txt", "panel id = \"草\"\r\n");
        // The field needs the background "空" and the panel "草" from the two files above; its panel
        // block has three rows of six cells. Each city names it as its 戦場.
        WriteCp932(define / "BattleField.txt", "field id = \"原\", 背景 = \"空\", 基本パネル = \"草\" {\r\npanel {\r\n"
                                               "□□□□□□\r\n□□□□□□\r\n□□□□□□\r\n}\r\n}\r\n");
        WriteCp932(define / "SpotArea.txt", "spot_area id = \"A\"\r\n");
        WriteCp932(define / "SpotKind.txt", "spot_kind id = \"K\"\r\n");
        WriteCp932(define / "SpotBack.txt", "spot_back id = \"B\", ウィンドウ = @W(), 戦闘 = \"空\"\r\n");
        WriteCp932(define / "MissionKind.txt", "mission_kind id = \"探\", 形式 = \"Quest\"\r\n"
                                               "mission_kind id = \"侵\", 形式 = \"Invade\"\r\n");
        const int cities = 300 * scale;
        std::string spots, cityText, routes, toml;
        for (int i = 0; i < cities; ++i) {
            const std::string id = std::to_string(i);
            // Spots lie on a grid 40 wide with steps of 20. Integer division gives the row: spot
            // 85 has x = 5 * 20 = 100 and y = 2 * 20 = 40.
            spots += "spot id = \"s" + id + "\", 名前 = \"[ID]\", 地域 = \"A\", 種類 = \"K\", 背景 = \"B\", x = " +
                     std::to_string(i % 40 * 20) + ", y = " + std::to_string(i / 40 * 20) + "\r\n";
            cityText += "city id = \"c" + id + "\", スポット = \"s" + id + "\", 所属 = \"赤\", 資金 = " +
                        std::to_string(i % 7 * 10) + ", 戦場 = \"原\"\r\n";
            toml += "[[spot]]\nid = \"s" + id + "\"\nname = \"s" + id + "\"\nx = " + std::to_string(i % 40 * 20) +
                    "\ny = " + std::to_string(i / 40 * 20) + "\n[[city]]\nid = \"c" + id + "\"\nspot = \"s" + id +
                    "\"\ncountry = \"赤\"\nmoney = " + std::to_string(i % 7 * 10) + "\nfield = \"原\"\n";
            for (int step = 1; step <= 3; ++step) {
                // Routes lead 7, 14 and 21 cities ahead and wrap at the end: with 300 cities, city
                // 295 at step 1 reaches 302 % 300 = 2. The steps are far smaller than the city
                // count, so no city is joined to itself.
                const std::string other = std::to_string((i + step * 7) % cities);
                routes += "route id = \"r" + id + "_" + std::to_string(step) + "\", １ = \"c" + id + "\", ２ = \"c" + other +
                          "\", 可視 = true\r\n";
                toml += "[[route]]\nid = \"r" + id + "_" + std::to_string(step) + "\"\ncity1 = \"c" + id +
                        "\"\ncity2 = \"c" + other + "\"\nvisible = true\n";
            }
        }
        WriteCp932(define / "Spot.txt", spots);
        WriteCp932(define / "City.txt", cityText);
        WriteCp932(define / "Route.txt", routes);
        // 100 episodes per scale: an opening event, ten missions in an "AND"
        // block and ten in a serial one (each with two events in its body),
        // a wait and nineteen events of a "FREE" block.
        std::string episode = "#base_instruction event script = \"None\"\r\n";
        // Counts on through all episodes, so missions spread over the spots in turn; with 300
        // cities the 301st mission is back at s0.
        int spot = 0;
        // Appends one mission to the episode text, its two events nested in its braces, and the
        // same three records to the TOML. TOML keeps them flat, so there the "key" field ties each
        // event to its mission.
        auto mission = [&](const std::string& id, std::string& text) {
            const std::string at = "s" + std::to_string(spot++ % cities);
            text += "mission id = \"" + id + "\", name = \"[Spot]\", spot = \"" + at +
                    "\", kind = \"探\", state = \"自国\", begin = \"IsEventClear(\\\"" + id + "x\\\")\" {\r\n"
                    "event id = \"" + id + "a\", timing = \"MissionBefore\"\r\n"
                    "event id = \"" + id + "b\", timing = \"MissionMain\", battle = 1\r\n}\r\n";
            // The conditions are in single quotes, TOML's literal strings, so the double quotes
            // inside need no escapes.
            toml += "[[mission]]\nid = \"" + id + "\"\nspot = \"" + at + "\"\nkind = \"探\"\nstate = \"自国\"\n"
                    "begin = 'IsEventClear(\"" + id + "x\")'\n[[event]]\nid = \"" + id + "a\"\ntiming = \"MissionBefore\"\n"
                    "key = \"" + id + "\"\n[[event]]\nid = \"" + id + "b\"\ntiming = \"MissionMain\"\nkey = \"" + id +
                    "\"\nbattle = 1\n";
        };
        auto event = [&](const std::string& id, std::string& text) {
            text += "event id = \"" + id + "\", timing = \"ターン開始\", end = \"IsMissionClear(\\\"" + id + "\\\")\"\r\n";
            toml += "[[event]]\nid = \"" + id + "\"\ntiming = \"ターン開始\"\nend = 'IsMissionClear(\"" + id + "\")'\n";
        };
        // Each episode holds 20 missions and 1 + 20 * 2 + 19 = 60 events, which over 100 episodes
        // makes the 2,000 missions and 6,000 events of scale 1.
        for (int e = 0; e < 100 * scale; ++e) {
            // The prefix keeps ids unique across episodes, and its underscore separates the
            // episode number from what follows: e1_m10, e11_m0.
            const std::string ep = "e" + std::to_string(e) + "_";
            episode += "episode id = \"" + ep + "\" {\r\n";
            event(ep + "open", episode);
            episode += "multi {\r\n";
            for (int j = 0; j < 10; ++j) mission(ep + "m" + std::to_string(j), episode);
            episode += "}\r\nserial {\r\n";
            for (int j = 10; j < 20; ++j) mission(ep + "m" + std::to_string(j), episode);
            episode += "wait turn = 1\r\n}\r\nmulti clear = \"FREE\" {\r\n";
            for (int j = 0; j < 19; ++j) event(ep + "f" + std::to_string(j), episode);
            // Closes the "FREE" block, then the episode.
            episode += "}\r\n}\r\n";
            toml += "[[episode]]\nid = \"" + ep + "\"\n";
        }
        WriteCp932(define / "Episode.txt", episode);
        std::ofstream(m_root / "campaign.toml", std::ios::binary) << Cp932ToUtf8(toml);
    }
    ~CCampaignFolder() {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    const fs::path& Root() const { return m_root; }

private:
    fs::path m_root;
};

// As FolderFor, one campaign per scale, shared by both loaders and kept until exit.
CCampaignFolder& CampaignFor(int scale) {
    static std::map<int, std::unique_ptr<CCampaignFolder>> folders;
    auto& folder = folders[scale];
    if (!folder) folder = std::make_unique<CCampaignFolder>(scale);
    return *folder;
}

void BM_LoadCampaign_ours(benchmark::State& state) {
    Prepare();
    const CCampaignFolder& folder = CampaignFor(static_cast<int>(state.range(0)));
    SetBaseFolder(NativeTextToEngine(folder.Root().string()) + "\\");
    CDefinitionDatabase database;
    // Handed to LoadAll here, where the unit benchmark passes null, and reused by each pass like
    // the database.
    CProgressDeclarations progress;
    try {
        (void)database.LoadAll(0, &progress, nullptr);
    } catch (const CException_Abort&) {
        state.SkipWithError("the generated campaign does not load");
        return;
    }
    for (auto _ : state) {
        (void)database.LoadAll(0, &progress, nullptr);
        benchmark::DoNotOptimize(database.events.size());
    }
    // An item here is one campaign of base size, not one record: a pass at scale 10 counts as 10.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The campaign's records as plain structs; conditions stay texts.
struct CPlainRecord {
    std::map<std::string, std::string> texts;
    std::map<std::string, int64_t> numbers;
};

// Sorts records by kind, then id, without a struct per kind: strings go to `texts` and other
// values to `numbers`. Returns the number of distinct event ids.
size_t LoadCampaignToml(const std::string& path) {
    std::map<std::string, std::map<std::string, CPlainRecord>> tables;
    const toml::table table = toml::parse_file(path);
    for (const auto& [kind, node] : table) {
        const toml::array* list = node.as_array();
        // Top-level values that are not arrays are no record lists and are passed over.
        if (!list) continue;
        auto& records = tables[std::string(kind.str())];
        for (const toml::node& item : *list) {
            CPlainRecord record;
            for (const auto& [key, value] : *item.as_table()) {
                if (const auto* text = value.as_string()) record.texts[std::string(key.str())] = text->get();
                else record.numbers[std::string(key.str())] = value.value_or(int64_t{0});
            }
            // The id is copied into the key before the record is moved. A record without an id
            // would be filed under the empty string, and a repeated id keeps its first record.
            records.emplace(record.texts["id"], std::move(record));
        }
    }
    return tables["event"].size();
}

void BM_LoadCampaign_toml(benchmark::State& state) {
    const CCampaignFolder& folder = CampaignFor(static_cast<int>(state.range(0)));
    const std::string path = (folder.Root() / "campaign.toml").string();
    (void)LoadCampaignToml(path); // untimed, as ours
    for (auto _ : state) benchmark::DoNotOptimize(LoadCampaignToml(path));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

// The two sizes lie a factor of ten apart, so the times show whether loading grows in step with
// the number of units.
BENCHMARK(BM_LoadUnits_ours)->Name("BM_LoadUnits/ours")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadUnits_toml)->Name("BM_LoadUnits/toml")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadUnits_lua)->Name("BM_LoadUnits/lua")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCampaign_ours)->Name("BM_LoadCampaign/ours")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCampaign_toml)->Name("BM_LoadCampaign/toml")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
