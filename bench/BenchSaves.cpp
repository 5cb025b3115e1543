// Saving and loading a play: both records (the current play and its
// snapshot) of bench_campaign's world with 2,000 units and 1,000 backlog
// entries. Ours writes the play file (blocks sealed and scrambled, the safe
// save with its syncs) and reads it back into fresh records; the peer
// stores the same rows (each record's summary with its thumbnail, its
// units, cities and backlog) in an SQLite file in one transaction with
// synchronous=FULL and reads every column back into records.
#include "CampaignWorld.h"
#include "core/CPath.h"
#include "core/NativePath.h"
#include "game/campaign/CPlayRecord.h"
#include "game/campaign/CShareData.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace campaign_bench;

namespace {
constexpr int kUnits = 2000;
// Each entry's unit id is taken modulo kUnits, so as long as this stays at or below kUnits no two
// entries of a record share an id.
constexpr int kBacklog = 1000;

// The static runs the lambda on the first call only, so the SQLite file and the play file land in
// one folder for the life of the process.
fs::path Folder() {
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / ("qm-bench-saves-" + std::to_string(std::rand()));
        fs::create_directories(path);
        (void)CreateUserDataFolder(NativeTextToEngine(path.string()));
        return path;
    }();
    return folder;
}

// Both records of the world's play with a filled backlog.
struct CSaves {
    // The world must stay declared before share: the constructor hands share a pointer to
    // world.database, and members are destroyed in reverse order, so share goes first.
    COurs world{kUnits};
    CPlayRecord current{false};
    CPlayRecord snapshot{false};
    CShareData share;

    // Both records get the same play, title and backlog, so a save writes each row's content
    // twice, once per record.
    CSaves() {
        share.Reset(nullptr, &world.database);
        for (CPlayRecord* record : {&current, &snapshot}) {
            record->play.Assign(world.play);
            record->title = "bench";
            for (int i = 0; i < kBacklog; ++i) {
                CBackLogEntry entry;
                entry.ids = {UnitId(i % kUnits)};
                entry.name = "Default";
                entry.text = "台詞その" + std::to_string(i);
                // Heights grow by 20 per entry: entry 0 has 0, entry 1 has 20 and entry 999 has
                // 19980.
                entry.height = i * 20;
                record->backlog.entries.push_back(entry);
            }
            record->TakeCheckpoint();
            // Matches the number of entries pushed above; change the two together.
            record->playVariables.backlogLength = kBacklog;
        }
    }
};

// Accepts the three codes that mean success here: OK from open, exec and prepare, DONE from a
// finished INSERT, and ROW from a step that yields data. Anything else prints SQLite's message and
// aborts, so a failed write is not timed as a fast one.
void Check(int code, sqlite3* db) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// The same rows in SQLite: per record, its units (state fields and the four
// equipped items), its cities and its backlog.
struct CSqliteSaves {
    CSaves saves;
    std::string path = (Folder() / "play.db").string();

    // Replaces the whole content of the file: open, delete the old rows, insert the rows of both
    // records, commit, close. Opening and closing belong to the measured work, as each call starts
    // without a connection.
    void Save() {
        sqlite3* db = nullptr;
        Check(sqlite3_open(path.c_str(), &db), db);
        Check(sqlite3_exec(db,
                           "PRAGMA synchronous=FULL;"
                           "CREATE TABLE IF NOT EXISTS units(record INT, id TEXT, country TEXT, power_now INT,"
                           " power_max INT, attack INT, defense INT, speed INT, critical INT, recover INT, slots INT,"
                           " equips TEXT, PRIMARY KEY(record, id));"
                           "CREATE TABLE IF NOT EXISTS cities(record INT, id TEXT, country TEXT, money INT, need INT,"
                           " elapse INT, PRIMARY KEY(record, id));"
                           "CREATE TABLE IF NOT EXISTS backlog(record INT, n INT, kind INT, height INT, ids TEXT,"
                           " name TEXT, text TEXT, PRIMARY KEY(record, n));"
                           "CREATE TABLE IF NOT EXISTS records(record INT PRIMARY KEY, title TEXT, play_time INT,"
                           " turn INT, money INT, width INT, height INT, thumbnail BLOB);"
                           "BEGIN; DELETE FROM units; DELETE FROM cities; DELETE FROM backlog; DELETE FROM records;",
                           nullptr, nullptr, nullptr),
              db);
        // Preparing resolves table names, so it has to follow the CREATE statements. Each
        // statement is compiled once and reused for its rows through sqlite3_reset.
        sqlite3_stmt *unit = nullptr, *city = nullptr, *line = nullptr, *head = nullptr;
        Check(sqlite3_prepare_v2(db, "INSERT INTO units VALUES(?,?,?,?,?,?,?,?,?,?,?,?)", -1, &unit, nullptr), db);
        Check(sqlite3_prepare_v2(db, "INSERT INTO cities VALUES(?,?,?,?,?,?)", -1, &city, nullptr), db);
        Check(sqlite3_prepare_v2(db, "INSERT INTO backlog VALUES(?,?,?,?,?,?,?)", -1, &line, nullptr), db);
        Check(sqlite3_prepare_v2(db, "INSERT INTO records VALUES(?,?,?,?,?,?,?,?)", -1, &head, nullptr), db);
        // Record 0 is the current play and 1 the snapshot; Load uses this number as an index into
        // its two records.
        int recordNumber = 0;
        for (CPlayRecord* record : {&saves.current, &saves.snapshot}) {
            const CImage& image = record->thumbnail;
            // An image without pixels is stored as 0 × 0 with an empty blob, which makes Load skip
            // the thumbnail.
            const int width = image.HasPixels() ? image.GetWidth() : 0;
            const int height = image.HasPixels() ? image.GetHeight() : 0;
            std::vector<uint32_t> pixels;
            // Copying row by row packs the pixels without any row padding, so that row y starts at
            // y * width, the layout Load reads.
            for (int y = 0; y < height; ++y) pixels.insert(pixels.end(), image.GetRow(y), image.GetRow(y) + width);
            // Parameters are numbered from 1 but result columns from 0: the title bound at 2 here
            // is read from column 1 in Load.
            sqlite3_bind_int(head, 1, recordNumber);
            sqlite3_bind_text(head, 2, record->title.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(head, 3, record->GetPlayTime());
            sqlite3_bind_int(head, 4, record->play.turn);
            sqlite3_bind_int(head, 5, record->play.player.money);
            sqlite3_bind_int(head, 6, width);
            sqlite3_bind_int(head, 7, height);
            // SQLITE_TRANSIENT makes SQLite take its own copy during the call, so the buffer need
            // not outlive the binding. The size is in bytes, hence four per pixel.
            sqlite3_bind_blob(head, 8, pixels.data(), static_cast<int>(pixels.size() * 4), SQLITE_TRANSIENT);
            Check(sqlite3_step(head), db);
            // A statement that has been stepped must be reset before new values can be bound to
            // it. The reset keeps the old bindings, and the next row overwrites every one of them.
            sqlite3_reset(head);
            for (const auto& [id, state] : record->play.units) {
                std::string equips;
                // Every item is followed by a comma, the last one too: items "a" and "b" become
                // "a,b,". An empty slot therefore survives as an empty piece between commas. An
                // item name must not itself contain a comma.
                for (const std::string& item : state.equips) equips += item + ",";
                sqlite3_bind_int(unit, 1, recordNumber);
                sqlite3_bind_text(unit, 2, id.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(unit, 3, state.country.c_str(), -1, SQLITE_TRANSIENT);
                int column = 4;
                // Eight values fill parameters 4 to 11, leaving 12 for the equipment. Their order
                // must match the table's columns and the pointer list in Load.
                for (int32_t value : {state.powerNow, state.powerMax, state.attack, state.defense, state.speed,
                                      state.critical, state.recover, state.slotNum}) {
                    sqlite3_bind_int(unit, column++, value);
                }
                sqlite3_bind_text(unit, 12, equips.c_str(), -1, SQLITE_TRANSIENT);
                Check(sqlite3_step(unit), db);
                sqlite3_reset(unit);
            }
            for (const auto& [id, state] : record->play.cities) {
                sqlite3_bind_int(city, 1, recordNumber);
                sqlite3_bind_text(city, 2, id.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(city, 3, state.country.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(city, 4, state.productMoney);
                sqlite3_bind_int(city, 5, state.productNeed);
                sqlite3_bind_int(city, 6, state.productElapse);
                Check(sqlite3_step(city), db);
                sqlite3_reset(city);
            }
            // Numbers the entries from 0 within each record, which together with the record number
            // forms the primary key.
            int n = 0;
            for (const CBackLogEntry& entry : record->backlog.entries) {
                sqlite3_bind_int(line, 1, recordNumber);
                sqlite3_bind_int(line, 2, n++);
                sqlite3_bind_int(line, 3, entry.kind);
                sqlite3_bind_int(line, 4, entry.height);
                // Only the first id is stored, which is enough here because CSaves gives each
                // entry exactly one.
                sqlite3_bind_text(line, 5, entry.ids.empty() ? "" : entry.ids[0].c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(line, 6, entry.name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(line, 7, entry.text.c_str(), -1, SQLITE_TRANSIENT);
                Check(sqlite3_step(line), db);
                sqlite3_reset(line);
            }
            ++recordNumber;
        }
        // All four statements must be finalized before sqlite3_close, which refuses to close a
        // connection that still has any.
        for (sqlite3_stmt* statement : {unit, city, line, head}) sqlite3_finalize(statement);
        // With synchronous=FULL the commit is where SQLite syncs the rows to disk, so much of the
        // save's waiting falls here.
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        sqlite3_close(db);
    }

    // Every column of every row back into records, as our reading builds
    // them.
    struct CLoaded {
        std::string title;
        int32_t playTime = 0, turn = 0, money = 0;
        CImage thumbnail;
        std::vector<std::pair<std::string, CUnitState>> units;
        std::vector<std::pair<std::string, CCityState>> cities;
        std::vector<CBackLogEntry> backlog;
    };
    // SQLite returns a null pointer for a NULL column, which becomes an empty string. The text is
    // copied at once because the pointer stops being valid at the next step.
    static std::string Text(sqlite3_stmt* statement, int column) {
        const unsigned char* text = sqlite3_column_text(statement, column);
        return text ? reinterpret_cast<const char*>(text) : std::string();
    }
    // Runs one query per table and sorts the rows into two fresh records by their record column.
    // The returned sum depends on the loaded containers, giving the benchmark a result to keep
    // alive.
    size_t Load() {
        sqlite3* db = nullptr;
        Check(sqlite3_open(path.c_str(), &db), db);
        CLoaded records[2];
        sqlite3_stmt* statement = nullptr;
        // Picks the record for the row the statement stands on, so call it only after a step has
        // returned SQLITE_ROW. It captures the statement variable by reference and thus serves all
        // four queries in turn. The mask keeps the index at 0 or 1.
        auto record = [&]() -> CLoaded& { return records[sqlite3_column_int(statement, 0) & 1]; };
        // SELECT * returns columns in the order of CREATE TABLE, so every column index below
        // depends on that order.
        Check(sqlite3_prepare_v2(db, "SELECT * FROM records", -1, &statement, nullptr), db);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            CLoaded& loaded = record();
            loaded.title = Text(statement, 1);
            loaded.playTime = sqlite3_column_int(statement, 2);
            loaded.turn = sqlite3_column_int(statement, 3);
            loaded.money = sqlite3_column_int(statement, 4);
            const int width = sqlite3_column_int(statement, 5), height = sqlite3_column_int(statement, 6);
            const auto* pixels = static_cast<const uint32_t*>(sqlite3_column_blob(statement, 7));
            // The blob is copied only if its length fits the stored size: a 4 × 2 picture needs 4
            // * 2 * 4 = 32 bytes. This keeps the row copies below within the blob.
            if (width > 0 && height > 0 && sqlite3_column_bytes(statement, 7) == width * height * 4 &&
                loaded.thumbnail.Create(width, height) == CImage::kCreateOk) {
                for (int y = 0; y < height; ++y) {
                    std::copy(pixels + y * width, pixels + (y + 1) * width, loaded.thumbnail.GetRow(y));
                }
            }
        }
        // The same variable holds the next query, so the finished statement has to be released
        // first.
        sqlite3_finalize(statement);
        Check(sqlite3_prepare_v2(db, "SELECT * FROM units", -1, &statement, nullptr), db);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // The bindings refer to the pair just added to the vector, so the assignments below
            // fill it in place.
            auto& [id, state] = record().units.emplace_back();
            id = Text(statement, 1);
            state.country = Text(statement, 2);
            // Same order as the values bound in Save: column 3 goes to powerNow and column 10 to
            // slotNum.
            int32_t* fields[] = {&state.powerNow, &state.powerMax, &state.attack, &state.defense,
                                 &state.speed,    &state.critical, &state.recover, &state.slotNum};
            for (int column = 3; column < 11; ++column) *fields[column - 3] = sqlite3_column_int(statement, column);
            const std::string equips = Text(statement, 11);
            // Takes the text before each comma. For "a,b," it cuts "a" at 0 to 1 and "b" at 2 to
            // 3, then finds no comma from 4 and stops. An empty text adds nothing.
            for (size_t at = 0, comma; (comma = equips.find(',', at)) != std::string::npos; at = comma + 1) {
                state.equips.push_back(equips.substr(at, comma - at));
            }
        }
        sqlite3_finalize(statement);
        Check(sqlite3_prepare_v2(db, "SELECT * FROM cities", -1, &statement, nullptr), db);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            auto& [id, state] = record().cities.emplace_back();
            id = Text(statement, 1);
            state.country = Text(statement, 2);
            state.productMoney = sqlite3_column_int(statement, 3);
            state.productNeed = sqlite3_column_int(statement, 4);
            state.productElapse = sqlite3_column_int(statement, 5);
        }
        sqlite3_finalize(statement);
        Check(sqlite3_prepare_v2(db, "SELECT * FROM backlog", -1, &statement, nullptr), db);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            CBackLogEntry& entry = record().backlog.emplace_back();
            entry.kind = sqlite3_column_int(statement, 2);
            entry.height = sqlite3_column_int(statement, 3);
            entry.ids = {Text(statement, 4)};
            entry.name = Text(statement, 5);
            entry.text = Text(statement, 6);
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return records[0].units.size() + records[1].backlog.size() + records[0].cities.size();
    }
};

struct COursSaves {
    CSaves saves;
    CPath path{NativeTextToEngine((Folder() / "ZELPlay0001.dat").string())};

    // Writes both records into one file with a single call. Any result but 0 aborts, so a failed
    // save cannot enter the timings.
    void Save() {
        if (WritePlayFile(path, saves.current, &saves.snapshot) != 0) std::abort();
    }
    // Reads into records created anew on each call, so nothing left from an earlier load can
    // shorten the work. The database pointer in source belongs to saves.world, which outlives the
    // call.
    size_t Load() {
        const CStorySource source{&saves.world.database, nullptr};
        CPlayRecord first, second;
        if (LoadPlayFile(&saves.share, &source, first, path, &second) != 0) std::abort();
        return first.play.units.size() + second.backlog.entries.size();
    }
};

// Way needs a default constructor and Save. It is built before the loop, so generating the world
// and the backlog is not timed.
template <class Way>
void BM_SavePlay(benchmark::State& state) {
    Way way;
    for (auto _ : state) way.Save();
}

// Way needs Load as well, returning a value. The one untimed Save puts the file in place, so the
// loop measures reading alone.
template <class Way>
void BM_LoadPlay(benchmark::State& state) {
    Way way;
    way.Save();
    for (auto _ : state) benchmark::DoNotOptimize(way.Load());
}
} // namespace

// The names pair the two ways under a common prefix, so that a filter such as BM_SavePlay selects
// both.
BENCHMARK_TEMPLATE(BM_SavePlay, COursSaves)->Name("BM_SavePlay/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SavePlay, CSqliteSaves)->Name("BM_SavePlay/sqlite")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_LoadPlay, COursSaves)->Name("BM_LoadPlay/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_LoadPlay, CSqliteSaves)->Name("BM_LoadPlay/sqlite")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
