// The game scenes' services beside their peers, ratios read side by side:
//   BM_Thumbnail: a 1280 x 720 drawing reduced to the 132 x 76 save
//     thumbnail in three bilinear steps (640 x 360, 320 x 180, 132 x 76),
//     ours against pixman's bilinear scaling of the same steps.
//   BM_EventChoice: the due event of a timing among 1,000 events (keys,
//     priorities, rates, repeats, critical ones, conditions), ours against
//     the same rule in Lua 5.4; both call the same C conditions and the same
//     generator.
//   BM_SavePage: a page of 30 save slots opened: each slot's summary and
//     thumbnail read from its file (the page's files read together, into
//     the records the screen keeps while open) and its panel's data and
//     picture made, ours against SQLite reading the same 30 summary rows
//     with their thumbnails from one database file. The running key of a
//     summary block is serial byte after byte, so ours opens the blocks of
//     sixteen files side by side in wide vectors.
#include "core/CPath.h"
#include "core/NativePath.h"
#include "core/ProcessRand.h"
#include "engine/UserFolders.h"
#include "game/campaign/CPlayRecord.h"
#include "game/scenes/CSaveLoadScene.h"
#include "game/defs/CampaignDefinitions.h"
#include "game/scenes/SceneServices.h"
#include "graphics/image/CImage.h"

#include <benchmark/benchmark.h>
#include <pixman.h>
#include <sqlite3.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The size at which both reductions start. The first pixman step halves it to 640 × 360, so those
// sizes depend on it.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Built on the first call and returned by reference from then on. Both thumbnail benchmarks and
// the save records reduce this same picture.
CImage& Drawing() {
    static CImage picture = [] {
        CImage image;
        (void)image.Create(kWidth, kHeight);
        std::mt19937 random(11);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // Pixels in a block of 9 × 7 share one number: (20, 15) is in block (2, 2), which
                // gives 2 * 31 + 2 * 17 = 96. The unsigned product may wrap, which sets
                // neighbouring blocks far apart in colour.
                const uint32_t block = static_cast<uint32_t>((x / 9) * 31 + (y / 7) * 17) * 2654435761u;
                // The random bits change at most the low three bits of a channel, so a block is
                // slightly noisy rather than flat. Alpha stays full.
                image.GetRow(y)[x] = 0xFF000000u | ((block & 0xFFFFFF) ^ (random() & 0x070707));
            }
        }
        return image;
    }();
    return picture;
}

void BM_Thumbnail_ours(benchmark::State& state) {
    CImage thumbnail;
    for (auto _ : state) {
        // The size must equal that of the last PixmanStep in the peer, or the two would end with
        // different pictures.
        ReduceThumbnail(Drawing(), thumbnail, 132, 76);
        benchmark::DoNotOptimize(thumbnail.GetPixels());
    }
}

// One pixman step: the whole source into a new picture of w x h.
void PixmanStep(pixman_image_t* source, int sw, int sh, std::vector<uint32_t>& pixels, int w, int h,
                pixman_image_t*& dest) {
    // The buffer keeps its capacity between iterations, so later ones clear it without allocating.
    // dest points into it, so it must not grow while dest is in use.
    pixels.assign(static_cast<size_t>(w) * h, 0);
    dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, pixels.data(), w * 4);
    pixman_transform_t scale;
    // The transform leads from destination to source, so the factor is source size over
    // destination size: 2 for the halvings, and 320 / 132, about 2.42, across in the last step.
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(static_cast<double>(sw) / w),
                                pixman_double_to_fixed(static_cast<double>(sh) / h));
    pixman_image_set_transform(source, &scale);
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // Samples past the border repeat the edge pixel; without this the transparent outside would
    // mix into the edges.
    pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest, 0, 0, 0, 0, 0, 0, w, h);
}

void BM_Thumbnail_pixman(benchmark::State& state) {
    CImage& drawing = Drawing();
    // Kept outside the loop so that their memory is used again by the next iteration.
    std::vector<uint32_t> half, quarter, thumbnail;
    for (auto _ : state) {
        pixman_image_t* full = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, drawing.GetPixels(), kWidth * 4);
        pixman_image_t* a = nullptr;
        pixman_image_t* b = nullptr;
        pixman_image_t* c = nullptr;
        // The three steps form a chain: a is written here and is the source of the next step, as b
        // is of the last, so the order is fixed.
        PixmanStep(full, kWidth, kHeight, half, 640, 360, a);
        PixmanStep(a, 640, 360, quarter, 320, 180, b);
        PixmanStep(b, 320, 180, thumbnail, 132, 76, c);
        benchmark::DoNotOptimize(thumbnail.data());
        // This frees the image objects alone; the pixels belong to the drawing and the three
        // vectors.
        for (pixman_image_t* image : {full, a, b, c}) pixman_image_unref(image);
    }
}

// ---- The event choice ---------------------------------------------------------

constexpr int kEvents = 1000;

// The conditions both sides call: a few arithmetic tests on a small play.
struct CConditionWorld {
    std::vector<int> kinds; // per event: 0 true, 1 money test, 2 turn test, 3 false
    // Condition asks for 1,000 plus the event's index, so this amount meets the money test even
    // for the last event, which asks for 1,999.
    int money = 5000;
    // With 12 the remainder by 3 is 0, so the turn test holds for indices divisible by 3.
    int turn = 12;
    std::vector<bool> cleared;
};
// Made once from a fixed seed and not changed afterwards, so both benchmarks get the same answers.
// The two lists draw from the generator by turns, so reordering the lines would change both.
CConditionWorld& World() {
    static CConditionWorld world = [] {
        CConditionWorld w;
        std::mt19937 random(3);
        for (int i = 0; i < kEvents; ++i) {
            w.kinds.push_back(static_cast<int>(random() % 4));
            w.cleared.push_back(random() % 3 == 0);
        }
        return w;
    }();
    return world;
}
// The index is the event's number from 0 to 999, as stored in CEventTable, and is not checked. The
// same event gets the same answer each time.
bool Condition(int index) {
    const CConditionWorld& w = World();
    switch (w.kinds[static_cast<size_t>(index)]) {
    case 0: return true;
    case 1: return w.money >= 1000 + index;
    case 2: return w.turn % 3 == index % 3;
    default: return false;
    }
}

struct CEventTable {
    CDefinitionTable<CEventDefinition> events;
    // Keyed by the address of an event's condition, since the rule's callback receives the
    // expression and has to find the event's number from it.
    std::map<const CExpression*, int> index;
    std::map<std::string, int> byId;
};
CEventTable& Events() {
    static CEventTable table = [] {
        CEventTable t;
        std::mt19937 random(7);
        for (int i = 0; i < kEvents; ++i) {
            auto event = std::make_unique<CEventDefinition>();
            event->timing = 100 + static_cast<int32_t>(random() % 3);
            // About a quarter of the events get a key, K0 to K2; the rest have an empty one. The
            // second draw is made for keyed events alone.
            event->key = random() % 4 == 0 ? "K" + std::to_string(random() % 3) : std::string();
            event->priority = static_cast<int32_t>(random() % 4);
            // One of 0.25, 0.5, 0.75 and 1.0, so no event has a rate of zero.
            event->rate = (random() % 4) * 0.25 + 0.25;
            event->repeat = random() % 2 == 0;
            event->critical = random() % 50 == 0;
            // The numbers have five digits throughout, from E10000 to E10999, so the order of the
            // ids as text is also their numeric order.
            const std::string id = "E" + std::to_string(10000 + i);
            // The address stays valid after the move below, which hands over the pointer and
            // leaves the event where it is on the heap.
            t.index[&event->condition] = i;
            t.byId[id] = i;
            t.events[id] = std::move(event);
        }
        return t;
    }();
    return table;
}

void BM_EventChoice_ours(benchmark::State& state) {
    // The table is built before the loop, so its cost stays out of the time. The callbacks find an
    // event's number through the maps on each call, which does count in the time.
    CEventTable& table = Events();
    const CEventChoiceRules rules{
        [&table](const CExpression& condition) { return Condition(table.index.at(&condition)); },
        [&table](const std::string& id) { return World().cleared[static_cast<size_t>(table.byId.at(id))]; }};
    // The Lua side starts from the same seed, so both see the same random numbers for as long as
    // they draw them in the same order.
    SeedProcessRand(1);
    // The key, the timing and the two flags must match the five arguments pushed for choose in the
    // Lua benchmark.
    for (auto _ : state) benchmark::DoNotOptimize(FindDueEvent(table.events, rules, "K1", 101, false, false));
}

// rand() comes last among the tests, so an event that fails an earlier one draws no number;
// reordering them would shift the random sequence. A draw of 730 gives 0.73, which turns down a
// rate of 0.5 and passes 0.75, and a rate of 1 passes every draw. Events of equal priority gather
// in the list, a higher priority starts it anew, and so does the first critical event, after which
// others no longer count. An empty list returns nil without the final draw.
const char* const kLuaChoice = R"(
function choose(events, key, timing, exact, criticalOnly)
    local best = math.mininteger
    local list = {}
    local critical = criticalOnly
    for i = 1, #events do
        local e = events[i]
        if e.timing == timing and (e.rep or not cleared(e.index)) and (not critical or e.critical)
                and e.priority >= best and not ((exact or e.key ~= "") and e.key ~= key)
                and condition(e.index) and not ((rand() % 1000) * 0.001 > e.rate) then
            if e.critical and not critical then
                critical = true
                best = e.priority
                list = {}
            end
            if e.priority > best then
                best = e.priority
                list = {}
            end
            list[#list + 1] = e
        end
    end
    if #list == 0 then return nil end
    return list[rand() % #list + 1].index
end
)";

// The argument is the C++ number of the event, counted from 0, not its place in the Lua list. The
// 1 returned tells Lua how many results were pushed.
int LuaCondition(lua_State* lua) {
    lua_pushboolean(lua, Condition(static_cast<int>(luaL_checkinteger(lua, 1))));
    return 1;
}
int LuaCleared(lua_State* lua) {
    lua_pushboolean(lua, World().cleared[static_cast<size_t>(luaL_checkinteger(lua, 1))]);
    return 1;
}
// Draws from the same process-wide generator that SeedProcessRand sets, not from Lua's own
// math.random.
int LuaRand(lua_State* lua) {
    lua_pushinteger(lua, ProcessRand());
    return 1;
}

void BM_EventChoice_lua(benchmark::State& state) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    lua_register(lua, "condition", LuaCondition);
    lua_register(lua, "cleared", LuaCleared);
    lua_register(lua, "rand", LuaRand);
    // Running the chunk defines the global choose. If it fails, the message is on top of the stack
    // and becomes the benchmark's error.
    if (luaL_dostring(lua, kLuaChoice) != 0) state.SkipWithError(lua_tostring(lua, -1));
    // The events in id order, as Lua tables.
    lua_newtable(lua);
    int n = 0;
    for (const auto& [id, event] : Events().events) {
        // One table per event. A value pushed on top puts this table at -2, where lua_setfield
        // writes to it and pops the value again.
        lua_newtable(lua);
        lua_pushinteger(lua, event->timing);
        lua_setfield(lua, -2, "timing");
        lua_pushstring(lua, event->key.c_str());
        lua_setfield(lua, -2, "key");
        lua_pushinteger(lua, event->priority);
        lua_setfield(lua, -2, "priority");
        lua_pushnumber(lua, event->rate);
        lua_setfield(lua, -2, "rate");
        lua_pushboolean(lua, event->repeat);
        // The field is called rep because repeat is a reserved word in Lua, so e.repeat would not
        // parse.
        lua_setfield(lua, -2, "rep");
        lua_pushboolean(lua, event->critical);
        lua_setfield(lua, -2, "critical");
        // The number from 0 that condition and cleared expect; it is stored because the list
        // itself counts from 1.
        lua_pushinteger(lua, Events().byId.at(id));
        lua_setfield(lua, -2, "index");
        // Stores the event table in the list and pops it. Counting from 1 without gaps is what
        // lets #events give the full length.
        lua_rawseti(lua, -2, ++n);
    }
    lua_setglobal(lua, "events");
    // Seeded after the setup and just before the loop, as on the C++ side.
    SeedProcessRand(1);
    for (auto _ : state) {
        // The function goes on the stack first and its arguments follow in the order of its
        // parameters. lua_call removes them all and leaves one result.
        lua_getglobal(lua, "choose");
        lua_getglobal(lua, "events");
        lua_pushstring(lua, "K1");
        lua_pushinteger(lua, 101);
        lua_pushboolean(lua, 0);
        lua_pushboolean(lua, 0);
        lua_call(lua, 5, 1);
        // A nil result, when no event is due, reads as 0 here.
        benchmark::DoNotOptimize(lua_tointeger(lua, -1));
        // Without this the stack would grow by one value in each iteration.
        lua_pop(lua, 1);
    }
    lua_close(lua);
}

// ---- A page of save slots ----

constexpr int kPageSlots = 30;

// The slots' records: a thumbnail of the drawing, a play of its own each.
std::vector<std::unique_ptr<CPlayRecord>>& PageRecords() {
    // Made once and then used for both the slot files and the database rows, so the two benchmarks
    // read the same content.
    static std::vector<std::unique_ptr<CPlayRecord>> records = [] {
        std::vector<std::unique_ptr<CPlayRecord>> made;
        for (int i = 0; i < kPageSlots; ++i) {
            auto record = std::make_unique<CPlayRecord>(false);
            ReduceThumbnail(Drawing(), record->thumbnail, kThumbnailWidth, kThumbnailHeight);
            record->title = "第" + std::to_string(i + 1) + "ターン";
            // Counted from 0, while the file names count from 1: slot 0 is stored in
            // ZELPlay0001.dat.
            record->slotId = i;
            record->playTime = 60000 * (i + 1);
            record->play.turn = i + 1;
            record->play.player.name = "千早";
            // The amount differs from slot to slot, from 1,000 in the first to 2,073 in the last.
            record->play.player.money = 1000 + 37 * i;
            record->play.lastClearMission = "山村_救援";
            made.push_back(std::move(record));
        }
        return made;
    }();
    return records;
}

// The share-data folder of the run, with the 30 slot files written once.
const std::filesystem::path& SlotFolder() {
    // The folder setup and the writing happen on the first call of the process; later calls just
    // return the path.
    static const std::filesystem::path folder = [] {
        const std::filesystem::path root = std::filesystem::temp_directory_path() / "qm-bench-scenes";
        std::filesystem::create_directories(root);
        // The old entries are dropped before the new ones are set, and both come before the first
        // MakeUserFilePath, so that the slot paths are made under the temporary folder.
        ResetFolderRegistry();
        for (int32_t id : {1, 2}) SetFolderEntry(id, FolderKind::kCustom, NativeTextToEngine(root.string()));
        (void)SelectUserFolderKind("ZELShare.dat", "Quenmarch");
        (void)CreateUserDataFolder(GetShareDataFolder());
        std::vector<std::unique_ptr<CPlayRecord>>& records = PageRecords();
        for (int i = 0; i < kPageSlots; ++i) {
            // A new copy for each slot, so that nothing of the previous record is carried into the
            // next file.
            CPlayRecord snapshot;
            snapshot.CopyFrom(*records[static_cast<size_t>(i)]);
            (void)WritePlayFile(MakeUserFilePath("ZELPlay%04d.dat", i + 1), *records[static_cast<size_t>(i)], &snapshot);
        }
        return root;
    }();
    return folder;
}

void BM_SavePage_ours(benchmark::State& state) {
    (void)SlotFolder();
    // Filled after SlotFolder has run, because that call sets up the folders from which
    // MakeUserFilePath builds the names.
    std::vector<CPath> paths;
    for (int i = 0; i < kPageSlots; ++i) paths.push_back(MakeUserFilePath("ZELPlay%04d.dat", i + 1));
    // The screen's slot records, kept while it is open: a page read again
    // reads into them.
    std::vector<CPlayRecord> page(paths.size());
    // These point into page, which must not be resized afterwards, or they would dangle.
    std::vector<CPlayRecord*> records;
    for (CPlayRecord& record : page) records.push_back(&record);
    // One code per path, in the same order; 0 stands for a slot that was read.
    std::vector<int> codes;
    for (auto _ : state) {
        // The sum uses values from each record, so the compiler cannot drop the work that produced
        // them.
        int64_t money = 0;
        // As the save screen opens a page: its slots read together.
        ReadPlayFileSummaries(paths, records, codes);
        for (size_t k = 0; k < paths.size(); ++k) {
            const CPlayRecord& record = page[k];
            // After SkipWithError the loop has to be left, hence the return; the run is then
            // reported as an error and not as a time.
            if (codes[k] != 0) return state.SkipWithError("a slot did not read");
            CImage picture;
            if (!MakeSlotPanelPicture(record.thumbnail, picture)) return state.SkipWithError("no picture");
            const CCommand data = MakeSlotPanelData(record);
            money += record.play.player.money + static_cast<int64_t>(data.GetParamCount());
            benchmark::DoNotOptimize(picture.GetPixels());
        }
        benchmark::DoNotOptimize(money);
    }
}

// The same summaries as rows of one table, the thumbnail a blob.
std::string SlotDatabase() {
    const std::string file = (SlotFolder() / "slots.sqlite").string();
    // A database left by an earlier run would already hold the table and its rows, so it is
    // deleted first. A missing file is no error here.
    std::filesystem::remove(file);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE slot(number INTEGER PRIMARY KEY, slot_id INT, year INT, month INT, day INT, hour INT,"
                 " minute INT, play_time INT, title TEXT, player TEXT, turn INT, country INT, point_max INT,"
                 " point_now INT, units INT, cities INT, money INT, mission TEXT, last TEXT, inherit INT, hard REAL,"
                 " width INT, height INT, thumbnail BLOB)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    // One placeholder for each of the 24 columns, in the order of the table; the bindings below
    // keep to that order.
    sqlite3_prepare_v2(db, "INSERT INTO slot VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert,
                       nullptr);
    // One transaction holds all the inserts; otherwise SQLite would commit each row to disk by
    // itself.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    int number = 0;
    for (const auto& record : PageRecords()) {
        const CPlayData& play = record->play;
        // Parameters count from 1, while result columns count from 0, so the title bound as
        // parameter 9 is read back as column 8.
        int column = 1;
        sqlite3_bind_int(insert, column++, ++number);
        sqlite3_bind_int(insert, column++, record->slotId);
        for (int value : {record->saveTime.year, record->saveTime.month, record->saveTime.dayOfMonth,
                          record->saveTime.hour, record->saveTime.minute, record->playTime})
            sqlite3_bind_int(insert, column++, value);
        // SQLITE_TRANSIENT makes SQLite take its own copy, and the length of -1 means up to the
        // terminating zero.
        sqlite3_bind_text(insert, column++, record->title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, column++, play.player.name.c_str(), -1, SQLITE_TRANSIENT);
        for (int value : {play.turn, play.countryTurn, play.player.actionPointMax, play.player.actionPointNow,
                          play.summaryUnitNum, play.summaryCityNum, play.player.money})
            sqlite3_bind_int(insert, column++, value);
        sqlite3_bind_text(insert, column++, play.selectMission.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, column++, play.lastClearMission.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, column++, play.inherit ? 1 : 0);
        sqlite3_bind_double(insert, column++, play.modeRate);
        sqlite3_bind_int(insert, column++, record->thumbnail.GetWidth());
        sqlite3_bind_int(insert, column++, record->thumbnail.GetHeight());
        // The length is in bytes, four per pixel: a thumbnail of 132 × 76 takes 40,128.
        sqlite3_bind_blob(insert, column++, record->thumbnail.GetPixels(),
                          static_cast<int>(record->thumbnail.GetPixelCount() * 4), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        // The statement must be reset before it can be bound again for the next record.
        sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // The statement has to go before the connection, since sqlite3_close refuses to close while
    // one is open.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return file;
}

void BM_SavePage_sqlite(benchmark::State& state) {
    // The database is written before the loop. Opening it, preparing the query and closing it are
    // repeated in each iteration and count in the time.
    const std::string file = SlotDatabase();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return state.SkipWithError("no database");
        sqlite3_stmt* select = nullptr;
        // The number is the table's integer primary key, so the rows come in that order without a
        // sort. SELECT * makes the indices below depend on the column order in CREATE TABLE.
        sqlite3_prepare_v2(db, "SELECT * FROM slot ORDER BY number", -1, &select, nullptr);
        int64_t money = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            // The text pointers last until the next step at most, so the strings are copied out,
            // as a screen would need them.
            std::string title = reinterpret_cast<const char*>(sqlite3_column_text(select, 8));
            std::string player = reinterpret_cast<const char*>(sqlite3_column_text(select, 9));
            std::string mission = reinterpret_cast<const char*>(sqlite3_column_text(select, 17));
            std::string last = reinterpret_cast<const char*>(sqlite3_column_text(select, 18));
            // The integer columns apart from the row number, width and height. Summing them makes
            // sure that they are really fetched.
            for (int column : {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 19}) money += sqlite3_column_int(select, column);
            money += static_cast<int64_t>(sqlite3_column_double(select, 20) + static_cast<double>(title.size() + player.size() + mission.size() + last.size()));
            CImage picture;
            // The picture takes its size from the row, so the blob must fit that size, which is
            // checked before the copy.
            if (picture.Create(sqlite3_column_int(select, 21), sqlite3_column_int(select, 22)) != CImage::kCreateOk)
                return state.SkipWithError("no picture");
            const int bytes = sqlite3_column_bytes(select, 23);
            if (static_cast<size_t>(bytes) != picture.GetPixelCount() * 4) return state.SkipWithError("short blob");
            // The blob's memory belongs to the statement and goes with the next step, so the
            // pixels are copied into the picture.
            std::memcpy(picture.GetPixels(), sqlite3_column_blob(select, 23), static_cast<size_t>(bytes));
            benchmark::DoNotOptimize(picture.GetPixels());
        }
        // As when writing, the statement is finalized first so that the connection can close;
        // otherwise each iteration would leave one open.
        sqlite3_finalize(select);
        sqlite3_close(db);
        benchmark::DoNotOptimize(money);
    }
}

} // namespace

// The part after the slash tells the sides apart, so a filter on BM_Thumbnail runs both and prints
// them together.
BENCHMARK(BM_Thumbnail_ours)->Name("BM_Thumbnail/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Thumbnail_pixman)->Name("BM_Thumbnail/pixman")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EventChoice_ours)->Name("BM_EventChoice/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EventChoice_lua)->Name("BM_EventChoice/lua")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SavePage_ours)->Name("BM_SavePage/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SavePage_sqlite)->Name("BM_SavePage/sqlite")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
