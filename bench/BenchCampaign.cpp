// One campaign turn start (the player's turn: income with the item income
// rate, recovery of the player's units; then the recovery of every other
// country's units) over 20 countries, 300 cities and N units carrying four
// items each, every unit at half power before the turn. Three ways: our play
// state (CPlayData::BeginPlayerTurn and BeginCountryTurn), the same rules as
// prepared statements on an indexed in-memory SQLite database, and flat
// arrays with the effects resolved beforehand.
#include "CampaignWorld.h"
#include "core/CException.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/CShareCollection.h"
#include "game/defs/CDefinitionDatabase.h"
#include "script/value/CCommand.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {
using namespace campaign_bench;

// Runs one turn start on interchangeable worlds, each built from a unit count and offering
// HalfPower, which resets the units, and Turn, which takes the player's money and returns the new
// sum. BM_TurnStart is a template over that shape, so a further world needs just these members.
// CSqlite and CPlain derive the same data from index arithmetic: unit u and city c belong to the
// country given by their remainder by kCountries, and country 0 is the player. City elapse
// counters carry over from turn to turn, while unit power is reset before each. Check aborts on an
// SQLite error, so no failed statement is timed.
void Check(int code, sqlite3* db) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// The same world and rules in SQLite: the effects are columns of a state
// table, the rules prepared statements.
struct CSqlite {
    sqlite3* db = nullptr;
    // Prepared once in the constructor, after the tables are filled. Each takes the country as its
    // one parameter, ?1, so Step can run any of them.
    sqlite3_stmt* incomeRate = nullptr;
    sqlite3_stmt* elapse = nullptr;
    sqlite3_stmt* paid = nullptr;
    sqlite3_stmt* resetPaid = nullptr;
    sqlite3_stmt* refresh = nullptr;
    sqlite3_stmt* recover = nullptr;

    void Exec(const char* sql) { Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db); }
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        Check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), db);
        return statement;
    }

    explicit CSqlite(int units) {
        Check(sqlite3_open(":memory:", &db), db);
        Exec("CREATE TABLE units(id INTEGER PRIMARY KEY, country INT, power_now INT, power_max INT, recover INT,"
             " used INT, down INT);"
             "CREATE INDEX units_country ON units(country);"
             "CREATE TABLE equips(unit INT, slot INT, item INT);"
             "CREATE INDEX equips_unit ON equips(unit);"
             "CREATE TABLE effects(item INTEGER PRIMARY KEY, command TEXT, kind TEXT, add_flat REAL, add_percent REAL,"
             " rate REAL);"
             "CREATE TABLE cities(id INTEGER PRIMARY KEY, country INT, money INT, need INT, elapse INT);"
             "CREATE INDEX cities_country ON cities(country);");
        // One transaction around all inserts, instead of one for each row.
        Exec("BEGIN");
        sqlite3_stmt* unit = Prepare("INSERT INTO units VALUES(?, ?, 0, ?, 10, 0, 0)");
        sqlite3_stmt* equip = Prepare("INSERT INTO equips VALUES(?, ?, ?)");
        sqlite3_stmt* effect = Prepare("INSERT INTO effects VALUES(?, ?, ?, ?, ?, 0)");
        for (int u = 0; u < units; ++u) {
            sqlite3_bind_int(unit, 1, u);
            sqlite3_bind_int(unit, 2, u % kCountries);
            // Maximum power runs from 1000 to 1499. The SQL text fixes the rest of the row: power
            // 0, recover 10, not used, down 0.
            sqlite3_bind_int(unit, 3, 1000 + u % 500);
            Check(sqlite3_step(unit), db);
            sqlite3_reset(unit);
            for (int k = 0; k < kItemsPerUnit; ++k) {
                // Each unit and slot pair gets its own item number, so items are not shared and
                // the primary key of effects holds. With four items a unit, unit 3 in slot 2
                // carries item 14.
                const int item = u * kItemsPerUnit + k;
                sqlite3_bind_int(equip, 1, u);
                sqlite3_bind_int(equip, 2, k);
                sqlite3_bind_int(equip, 3, item);
                Check(sqlite3_step(equip), db);
                sqlite3_reset(equip);
                const EEffect kind = EffectOf(item);
                sqlite3_bind_int(effect, 1, item);
                // SQLITE_STATIC lets SQLite keep the pointer without copying, which is right here
                // because string literals live as long as the program.
                sqlite3_bind_text(effect, 2, kind == EEffect::kIncome ? "strategy" : "status", -1, SQLITE_STATIC);
                sqlite3_bind_text(effect, 3, kind == EEffect::kIncome ? "income" : kind == EEffect::kRecover ? "recover" : "attack",
                                  -1, SQLITE_STATIC);
                sqlite3_bind_double(effect, 4, kind == EEffect::kRecover ? RecoverAdd(item) : kind == EEffect::kAttack ? 5 : 0);
                sqlite3_bind_double(effect, 5, kind == EEffect::kIncome ? 1 : 0);
                Check(sqlite3_step(effect), db);
                sqlite3_reset(effect);
            }
        }
        sqlite3_stmt* city = Prepare("INSERT INTO cities VALUES(?, ?, ?, ?, 0)");
        for (int c = 0; c < kCities; ++c) {
            sqlite3_bind_int(city, 1, c);
            sqlite3_bind_int(city, 2, c % kCountries);
            sqlite3_bind_int(city, 3, 100 + c);
            // City 20 belongs to country 0, brings 120 and needs 1 + 20 % 3 = 3 turns, so it pays
            // at every third turn start.
            sqlite3_bind_int(city, 4, 1 + c % 3);
            Check(sqlite3_step(city), db);
            sqlite3_reset(city);
        }
        for (sqlite3_stmt* statement : {unit, equip, effect, city}) sqlite3_finalize(statement);
        Exec("COMMIT");
        // total() gives 0.0 when no row matches, where sum() would give NULL, so a country without
        // income items ends up with a rate of exactly 1.
        incomeRate = Prepare("SELECT total(f.add_percent) FROM units u JOIN equips e ON e.unit = u.id"
                             " JOIN effects f ON f.item = e.item WHERE u.country = ?1 AND f.command = 'strategy'"
                             " AND f.kind = 'income'");
        elapse = Prepare("UPDATE cities SET elapse = elapse + 1 WHERE country = ?1");
        paid = Prepare("SELECT total(money) FROM cities WHERE country = ?1 AND elapse >= need");
        resetPaid = Prepare("UPDATE cities SET elapse = 0 WHERE country = ?1 AND elapse >= need");
        refresh = Prepare("UPDATE units SET used = 0, down = max(down - 1, 0) WHERE country = ?1");
        // The gain is a percentage of maximum power, cut to an integer, and min() caps the result.
        // A unit with maximum 1000 at 500 and no recover item gains (10 + 0) * 0.01 * 1000 = 100
        // and ends at 600. The WHERE clause leaves units at full power alone.
        recover = Prepare(
            "UPDATE units SET power_now = min(power_max, power_now + CAST((recover + (SELECT total(f.add_flat)"
            " FROM equips e JOIN effects f ON f.item = e.item WHERE e.unit = units.id AND f.command = 'status'"
            " AND f.kind = 'recover')) * 0.01 * power_max AS INTEGER)) WHERE country = ?1 AND power_now < power_max");
    }
    ~CSqlite() {
        // Statements are finalized first, since sqlite3_close refuses to close a connection that
        // still has some.
        for (sqlite3_stmt* statement : {incomeRate, elapse, paid, resetPaid, refresh, recover}) sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    // Runs a statement for one country and returns the first column of its first row, or 0 for an
    // UPDATE, which yields no row. The value is read before the reset, which discards the row; the
    // reset is needed because a statement that is still running cannot be bound again.
    double Step(sqlite3_stmt* statement, int country) {
        sqlite3_bind_int(statement, 1, country);
        const int code = sqlite3_step(statement);
        Check(code, db);
        const double value = code == SQLITE_ROW ? sqlite3_column_double(statement, 0) : 0.0;
        sqlite3_reset(statement);
        return value;
    }
    // Integer division, as in CPlain: 1001 becomes 500. Every unit is then below its maximum, so
    // the recover statement has work for all of them.
    void HalfPower() { Exec("UPDATE units SET power_now = power_max / 2"); }
    int64_t Turn(int64_t money) {
        const double rate = 1.0 + Step(incomeRate, 0) * 0.01;
        // The counters go up first, then the due cities are summed, then reset. Resetting before
        // the sum would clear the very counters that the sum tests.
        Step(elapse, 0);
        const double total = Step(paid, 0);
        Step(resetPaid, 0);
        // The fraction is dropped after adding the old money: a total of 150 at rate 1.01 with
        // 1000 in hand gives 1151.5, stored as 1151.
        money = static_cast<int64_t>(total * rate + static_cast<double>(money));
        for (int c = 0; c < kCountries; ++c) {
            Step(refresh, c);
            Step(recover, c);
        }
        return money;
    }
};

// Flat arrays: effects resolved to numbers beforehand, units by country.
struct CPlain {
    struct CUnit {
        int32_t powerNow = 0, powerMax = 0, recover = 10, down = 0;
        bool used = false;
        int32_t items[kItemsPerUnit] = {};
    };
    struct CCity {
        int32_t money = 0, need = 1, elapse = 0;
    };
    // Units and cities are referred to by index, not by pointer, so the lists below stay valid
    // while these vectors grow.
    std::vector<CUnit> units;
    std::vector<std::vector<int32_t>> countryUnits;
    std::vector<std::vector<int32_t>> countryCities;
    std::vector<CCity> cities;
    // Indexed by item number and sized for all items, with 0 where an item lacks that effect. Sums
    // can then run over a unit's items without testing their kind.
    std::vector<double> itemRecover, itemIncome;

    explicit CPlain(int count) : countryUnits(kCountries), countryCities(kCountries) {
        itemRecover.resize(static_cast<size_t>(count) * kItemsPerUnit);
        itemIncome.resize(itemRecover.size());
        for (size_t i = 0; i < itemRecover.size(); ++i) {
            const EEffect kind = EffectOf(static_cast<int>(i));
            // Attack items get 0 in both arrays. The SQLite world stores a row for them, which its
            // queries filter out.
            itemRecover[i] = kind == EEffect::kRecover ? RecoverAdd(static_cast<int>(i)) : 0;
            itemIncome[i] = kind == EEffect::kIncome ? 1 : 0;
        }
        for (int u = 0; u < count; ++u) {
            CUnit unit;
            unit.powerMax = 1000 + u % 500;
            for (int k = 0; k < kItemsPerUnit; ++k) unit.items[k] = u * kItemsPerUnit + k;
            units.push_back(unit);
            countryUnits[static_cast<size_t>(u % kCountries)].push_back(u);
        }
        for (int c = 0; c < kCities; ++c) {
            // Fields in declaration order: money, need, elapse.
            cities.push_back({100 + c, 1 + c % 3, 0});
            countryCities[static_cast<size_t>(c % kCountries)].push_back(c);
        }
    }
    void HalfPower() {
        for (CUnit& unit : units) unit.powerNow = unit.powerMax / 2;
    }
    // Does the work of the refresh and recover statements in one pass over the country's units.
    void Recover(int country) {
        for (int32_t u : countryUnits[static_cast<size_t>(country)]) {
            CUnit& unit = units[static_cast<size_t>(u)];
            unit.used = false;
            if (unit.down > 0) --unit.down;
            // Tested after used and down are updated, so a unit at full power is still refreshed
            // and skips just the recovery.
            if (unit.powerNow >= unit.powerMax) continue;
            double add = 0;
            for (int32_t item : unit.items) add += itemRecover[static_cast<size_t>(item)];
            // The conversion cuts the gain to an integer before it is added, as the CAST does in
            // the SQL, and min() caps the result at the maximum.
            unit.powerNow = std::min(unit.powerMax, unit.powerNow + static_cast<int32_t>((unit.recover + add) * 0.01 * unit.powerMax));
        }
    }
    // Takes the rate from the items of country 0's units, one percent for each income item, before
    // any city is counted.
    int64_t Turn(int64_t money) {
        double rate = 1.0;
        for (int32_t u : countryUnits[0]) {
            for (int32_t item : units[static_cast<size_t>(u)].items) rate += itemIncome[static_cast<size_t>(item)] * 0.01;
        }
        int64_t total = 0;
        for (int32_t c : countryCities[0]) {
            CCity& city = cities[static_cast<size_t>(c)];
            // Counting, paying and resetting happen in one visit to the city. With need 3 the
            // counter goes 1, 2, 3, pays, and starts again from 0.
            if (++city.elapse >= city.need) {
                total += city.money;
                city.elapse = 0;
            }
        }
        money = static_cast<int64_t>(static_cast<double>(total) * rate + static_cast<double>(money));
        for (int c = 0; c < kCountries; ++c) Recover(c);
        return money;
    }
};

// Each world's turn start, every unit at half power before it.
template <class World>
void BM_TurnStart(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)));
    // One turn before the timing: the first turn of a play resolves each
    // item's effects once (reported apart as BM_FirstTurn).
    world.HalfPower();
    // The money result is not carried on: each turn starts from 1000. City counters do advance, so
    // iterations differ a little, as cities with need 2 or 3 pay in some turns and not in others.
    benchmark::DoNotOptimize(world.Turn(1000));
    for (auto _ : state) {
        state.PauseTiming();
        // Without this reset the units would reach full power after about five turns at the base
        // 10 percent, and later turns would skip the recovery being measured. It is kept out of
        // the timing.
        world.HalfPower();
        state.ResumeTiming();
        benchmark::DoNotOptimize(world.Turn(1000));
    }
}
// The first turn start of a fresh play, which also resolves every equipped
// item's effects.
void BM_FirstTurn(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // A new world for each iteration, because a second turn on the same one would find the
        // effects already resolved. Building it, and destroying it through reset() below, both
        // happen while the timer is paused.
        auto world = std::make_unique<COurs>(static_cast<int>(state.range(0)));
        world->HalfPower();
        state.ResumeTiming();
        benchmark::DoNotOptimize(world->Turn(1000));
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
} // namespace

// The iteration count is fixed because the library otherwise picks it from the measured time,
// which leaves out the paused building of a world for each iteration.
BENCHMARK(BM_FirstTurn)->Name("BM_FirstTurn/ours")->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond)->Iterations(3);
// 2,000 and 20,000 units make 100 and 1,000 units a country, with 8,000 and 80,000 items. The
// number of cities stays the same, so the growth between the two sizes comes from the units and
// their items.
BENCHMARK_TEMPLATE(BM_TurnStart, COurs)->Name("BM_TurnStart/ours")->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_TurnStart, CSqlite)->Name("BM_TurnStart/sqlite")->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_TurnStart, CPlain)->Name("BM_TurnStart/plain")->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
