// The map's unit list sorted beside its peer, ratio read side by side:
//   BM_SortUnits: 2,000 units of the player sorted by each of the 14 kinds
//     of the unit list (the Skill kind once per skill walked), the order
//     sent to a panel that records the ids. Ours builds a record per unit
//     with its effective values and sorts pointers; the peer runs the same
//     14 orders as ORDER BY queries over an in-memory SQLite table of the
//     same keys with an index per order, and reads the ids out.
#include "core/Timing.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/CShareCollection.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/scenes/map/MapLists.h"
#include "script/value/CCommand.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Times 14 orders of one synthetic roster, sorted through SortUnitRows on one side and by prepared
// SQLite queries on the other. CSortWorld fills the definitions from a fixed seed, starts a game
// from them and keeps the listed ids; CSqlUnits copies that world into a table. World, table,
// indexes and statements are built before the timed loops, so an iteration covers the 14 orders
// and the collecting of their ids. Both benchmarks set the clock hooks before building the world
// and clear them at the end.
constexpr int kSortUnits = 2000;

template <class T>
T& PutRecord(CDefinitionTable<T>& table, const std::string& id) {
    // An id put in twice gets a fresh record and the old one is destroyed, so a reference returned
    // earlier for that id would dangle.
    auto& slot = table[id];
    slot = std::make_unique<T>();
    slot->id = id;
    return *slot;
}

// 2,000 units with few distinct values (ties as a real roster has them).
struct CSortWorld {
    // share keeps a pointer to defs, so a CSortWorld must stay where it was built: a copy would
    // still point at the old object.
    CDefinitionDatabase defs;
    CShareCollection share;
    CPlayData play;
    std::vector<std::string> ids;

    CSortWorld() {
        // The fixed seed gives both benchmarks the same values. All draws below come from this one
        // sequence, so adding, removing or moving a pick() changes the values drawn after it.
        std::mt19937 random(2000);
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
        const char* const attributes[] = {"剣", "弓", "盾"};
        for (int i = 0; i < 3; ++i) PutRecord(defs.attributes, attributes[i]).attackRow = i < 2 ? i : -1;
        for (int i = 0; i < 5; ++i) {
            CSkillDefinition& skill = PutRecord(defs.skills, "skill" + std::to_string(i));
            skill.name = "才" + std::to_string(i);
            skill.ordinal = i;
        }
        for (const char* ability : {"a", "b", "c"}) PutRecord(defs.abilities, ability).name = ability;
        auto country = std::make_unique<CCountryDefinition>();
        country->id = "自国";
        defs.countryOrder.push_back("自国");
        defs.countries["自国"] = std::move(country);
        for (int i = 0; i < kSortUnits; ++i) {
            // 7919 and 2,000 share no factor, so the remainders hit each number below 2,000 once:
            // the ids are unique but out of step with the ordinals. Ordinal 1 gives 7919 % 2000 =
            // 1919, hence "unit101919". Adding 100000 keeps the ids equally long.
            const std::string id = "unit" + std::to_string(100000 + (i * 7919) % kSortUnits);
            CUnitDefinition& unit = PutRecord(defs.units, id);
            unit.name = "名" + std::to_string(pick(400));
            unit.ordinal = i;
            unit.initialState.abilities = std::list<std::string>{std::string(1, static_cast<char>('a' + pick(3)))};
            // A reference into the definition, so these writes must be done before NewGame is
            // handed defs.
            CUnitStartState& state = unit.initialState;
            state.country = "自国";
            state.attribute = attributes[pick(3)];
            state.attack = pick(100);
            state.defense = pick(100);
            state.speed = pick(100);
            state.critical = pick(100);
            state.powerMax = 100 * (1 + pick(20));
            // At most 90 below a maximum of at least 100, so the power is never under 10 and the
            // usable key turns on active and used alone.
            state.powerNow = state.powerMax - 10 * pick(10);
            state.active = pick(10) != 0;
            state.used = pick(10) == 0;
            state.favorite = pick(5);
            state.slotNum = pick(4);
            for (int s = 0; s < 5; ++s) {
                // About half of the skills are left out. A skill that is present can still have
                // level 0, which the SQL table stores like a missing one.
                if (pick(2)) state.skills.Edit()["skill" + std::to_string(s)] = pick(5);
            }
            for (int t = pick(4); t > 0; --t) state.techs.Edit().push_back("tech" + std::to_string(pick(50)));
            defs.countries["自国"]->initialState.units.insert(id);
        }
        // The pointer is set before NewGame receives share, and the rows are asked for last, once
        // the player belongs to the country that holds the units.
        share.definitions = &defs;
        play.NewGame(defs, share);
        play.player.country = "自国";
        play.player.name = "勇者";
        ids = UnitListRows(play);
    }
};

// A panel that keeps the ids it is told, as a list decor would.
struct CRecordingPanel {
    std::vector<std::string> ids;
    // Clearing on "SortBegin" leaves just the latest order in ids and lets the vector reuse its
    // memory from one sort to the next.
    void operator()(const CCommand& command) {
        if (command.GetName() == "SortBegin") {
            ids.clear();
            return;
        }
        // "SortItem": its first parameter is the id.
        if (command.GetName() != "SortItem" || command.GetParamCount() < 1) return;
        ids.push_back(command.GetParamAt(0)->GetValue()->GetString());
    }
};

void BM_SortUnits_ours(benchmark::State& state) {
    SetClockHooks([] { return uint32_t{1}; }, nullptr);
    CSortWorld world;
    CRecordingPanel panel;
    size_t rows = 0;
    for (auto _ : state) {
        for (int kind = 1; kind <= 14; ++kind) {
            // A new state for each kind, so no setting carries over from the previous sort.
            CListSortState sort;
            sort.sortKind = static_cast<uint16_t>(kind);
            SortUnitRows(world.play, world.ids, sort, panel);
            rows += panel.ids.size();
        }
    }
    benchmark::DoNotOptimize(rows);
    // The row count of the last sort. The SQLite side reports the same counter, so a difference
    // would show that the two sorted different numbers of units.
    state.counters["rows"] = static_cast<double>(panel.ids.size());
    SetClockHooks(nullptr, nullptr);
}

// Reports a failure and carries on. SQLITE_DONE counts as success because a finished INSERT step
// returns it. The message is the connection's latest, so the check has to come before another call
// on db.
void Check(int code, sqlite3* db) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
}

// The same keys as columns; the lists (techs, slot kinds) as text that
// sorts as the lists do.
struct CSqlUnits {
    sqlite3* db = nullptr;
    std::vector<sqlite3_stmt*> orders;

    explicit CSqlUnits(CSortWorld& world) {
        Check(sqlite3_open(":memory:", &db), db);
        Check(sqlite3_exec(db,
                           "CREATE TABLE units(id TEXT, ordinal INT, name TEXT, attack_index INT, power_now INT,"
                           " power_max INT, attack INT, defense INT, speed INT, luck INT, skill INT, techs BLOB,"
                           " slots INT, slot_kinds BLOB, ability TEXT, ability_name TEXT, favorite INT, usable INT)",
                           nullptr, nullptr, nullptr),
              db);
        sqlite3_stmt* insert = nullptr;
        Check(sqlite3_prepare_v2(db, "INSERT INTO units VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert,
                                 nullptr),
              db);
        // One transaction around the inserts; without it each row would be committed on its own.
        Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        for (const std::string& id : world.ids) {
            const CUnitDefinition& unit = world.defs.GetUnit(id);
            const CUnitState& state = world.play.GetUnitState(id);
            std::string techs;
            // The end mark sorts below the letters and digits, so a list compares entry by entry:
            // "tech1" comes before "tech10", and a list before a longer one that starts with it.
            for (const std::string& tech : state.techs) techs += tech + '\x01';
            std::string slots;
            for (const std::string& slot : state.equips) slots += slot + '\x01';
            const auto skill = state.skills.find("skill0");
            int column = 1;
            const auto text = [&](const std::string& value) {
                // Bound as blobs, the values compare byte by byte. SQLITE_TRANSIENT makes SQLite
                // take its own copy. The column counter starts at 1 and moves with each call, so
                // the calls below must keep the order of the CREATE TABLE columns.
                sqlite3_bind_blob(insert, column++, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
            };
            const auto number = [&](int value) { sqlite3_bind_int(insert, column++, value); };
            text(id);
            number(unit.ordinal);
            text(unit.name);
            number(world.defs.GetAttribute(state.attribute).attackRow);
            number(state.powerNow);
            number(state.powerMax);
            number(state.attack);
            number(state.defense);
            number(state.speed);
            number(state.critical);
            number(skill == state.skills.end() ? 0 : skill->second);
            text(techs);
            number(state.slotNum);
            text(slots);
            text(unit.initialState.abilities.Get().front());
            text(world.defs.GetAbility(unit.initialState.abilities.Get().front()).name);
            number(state.favorite);
            number(state.active && !state.used && state.powerNow > 0 ? 1 : 0);
            Check(sqlite3_step(insert), db);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        // The first pass of each kind; the favorite and usable passes lead.
        const char* const keys[] = {
            "ordinal",
            "name",
            "attack_index, name",
            "power_now DESC, attack_index, name",
            "power_max DESC, attack_index, name",
            "attack DESC, attack_index, name",
            "defense DESC, attack_index, name",
            "speed DESC, attack_index, name",
            "luck DESC, attack_index, name",
            "skill DESC, attack_index, name",
            "techs DESC",
            "slots DESC, slot_kinds DESC, attack_index, name",
            "ability, ability_name",
            "favorite DESC",
        };
        int index = 0;
        for (const char* key : keys) {
            // The third key, for example, becomes "usable DESC, favorite DESC, attack_index, name"
            // with index order2. Index and query share this text, and the index exists before the
            // query is prepared, so the planner can read the rows in index order instead of
            // sorting them.
            const std::string columns = std::string("usable DESC, favorite DESC, ") + key;
            const std::string create =
                "CREATE INDEX order" + std::to_string(index++) + " ON units(" + columns + ")";
            Check(sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr), db);
            const std::string query = "SELECT id FROM units ORDER BY " + columns;
            sqlite3_stmt* statement = nullptr;
            Check(sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr), db);
            orders.push_back(statement);
        }
    }
    ~CSqlUnits() {
        // Statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized ones.
        for (sqlite3_stmt* statement : orders) sqlite3_finalize(statement);
        sqlite3_close(db);
    }
};

void BM_SortUnits_sqlite(benchmark::State& state) {
    SetClockHooks([] { return uint32_t{1}; }, nullptr);
    CSortWorld world;
    CSqlUnits sql(world);
    std::vector<std::string> ids;
    size_t rows = 0;
    for (auto _ : state) {
        for (sqlite3_stmt* statement : sql.orders) {
            ids.clear();
            while (sqlite3_step(statement) == SQLITE_ROW) {
                // The column's bytes are valid just until the next step or reset, so they are
                // copied into a string here.
                ids.emplace_back(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                                 static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
            }
            sqlite3_reset(statement);
            rows += ids.size();
        }
    }
    benchmark::DoNotOptimize(rows);
    state.counters["rows"] = static_cast<double>(ids.size());
    SetClockHooks(nullptr, nullptr);
}

} // namespace

BENCHMARK(BM_SortUnits_ours)->Name("BM_SortUnits/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortUnits_sqlite)->Name("BM_SortUnits/sqlite")->Unit(benchmark::kMicrosecond);
