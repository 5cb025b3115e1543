// The game scenes' services beside their peers, ratios read side by side:
//   BM_Thumbnail: a 1280 x 720 drawing reduced to the 132 x 76 save
//     thumbnail in three bilinear steps (640 x 360, 320 x 180, 132 x 76),
//     ours against pixman's bilinear scaling of the same steps.
//   BM_EventChoice: the due event of a timing among 1,000 events (keys,
//     priorities, rates, repeats, critical ones, conditions), ours against
//     the same rule in Lua 5.4; both call the same C conditions and the same
//     generator.
#include "core/ProcessRand.h"
#include "game/defs/CampaignDefinitions.h"
#include "game/scenes/SceneServices.h"
#include "graphics/image/CImage.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

CImage& Drawing() {
    static CImage picture = [] {
        CImage image;
        (void)image.Create(kWidth, kHeight);
        std::mt19937 random(11);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t block = static_cast<uint32_t>((x / 9) * 31 + (y / 7) * 17) * 2654435761u;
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
        ReduceThumbnail(Drawing(), thumbnail, 132, 76);
        benchmark::DoNotOptimize(thumbnail.GetPixels());
    }
}

// One pixman step: the whole source into a new picture of w x h.
void PixmanStep(pixman_image_t* source, int sw, int sh, std::vector<uint32_t>& pixels, int w, int h,
                pixman_image_t*& dest) {
    pixels.assign(static_cast<size_t>(w) * h, 0);
    dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, pixels.data(), w * 4);
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(static_cast<double>(sw) / w),
                                pixman_double_to_fixed(static_cast<double>(sh) / h));
    pixman_image_set_transform(source, &scale);
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest, 0, 0, 0, 0, 0, 0, w, h);
}

void BM_Thumbnail_pixman(benchmark::State& state) {
    CImage& drawing = Drawing();
    std::vector<uint32_t> half, quarter, thumbnail;
    for (auto _ : state) {
        pixman_image_t* full = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, drawing.GetPixels(), kWidth * 4);
        pixman_image_t* a = nullptr;
        pixman_image_t* b = nullptr;
        pixman_image_t* c = nullptr;
        PixmanStep(full, kWidth, kHeight, half, 640, 360, a);
        PixmanStep(a, 640, 360, quarter, 320, 180, b);
        PixmanStep(b, 320, 180, thumbnail, 132, 76, c);
        benchmark::DoNotOptimize(thumbnail.data());
        for (pixman_image_t* image : {full, a, b, c}) pixman_image_unref(image);
    }
}

// ---- The event choice ---------------------------------------------------------

constexpr int kEvents = 1000;

// The conditions both sides call: a few arithmetic tests on a small play.
struct CConditionWorld {
    std::vector<int> kinds; // per event: 0 true, 1 money test, 2 turn test, 3 false
    int money = 5000;
    int turn = 12;
    std::vector<bool> cleared;
};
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
            event->key = random() % 4 == 0 ? "K" + std::to_string(random() % 3) : std::string();
            event->priority = static_cast<int32_t>(random() % 4);
            event->rate = (random() % 4) * 0.25 + 0.25;
            event->repeat = random() % 2 == 0;
            event->critical = random() % 50 == 0;
            const std::string id = "E" + std::to_string(10000 + i);
            t.index[&event->condition] = i;
            t.byId[id] = i;
            t.events[id] = std::move(event);
        }
        return t;
    }();
    return table;
}

void BM_EventChoice_ours(benchmark::State& state) {
    CEventTable& table = Events();
    const CEventChoiceRules rules{
        [&table](const CExpression& condition) { return Condition(table.index.at(&condition)); },
        [&table](const std::string& id) { return World().cleared[static_cast<size_t>(table.byId.at(id))]; }};
    SeedProcessRand(1);
    for (auto _ : state) benchmark::DoNotOptimize(FindDueEvent(table.events, rules, "K1", 101, false, false));
}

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

int LuaCondition(lua_State* lua) {
    lua_pushboolean(lua, Condition(static_cast<int>(luaL_checkinteger(lua, 1))));
    return 1;
}
int LuaCleared(lua_State* lua) {
    lua_pushboolean(lua, World().cleared[static_cast<size_t>(luaL_checkinteger(lua, 1))]);
    return 1;
}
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
    if (luaL_dostring(lua, kLuaChoice) != 0) state.SkipWithError(lua_tostring(lua, -1));
    // The events in id order, as Lua tables.
    lua_newtable(lua);
    int n = 0;
    for (const auto& [id, event] : Events().events) {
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
        lua_setfield(lua, -2, "rep");
        lua_pushboolean(lua, event->critical);
        lua_setfield(lua, -2, "critical");
        lua_pushinteger(lua, Events().byId.at(id));
        lua_setfield(lua, -2, "index");
        lua_rawseti(lua, -2, ++n);
    }
    lua_setglobal(lua, "events");
    SeedProcessRand(1);
    for (auto _ : state) {
        lua_getglobal(lua, "choose");
        lua_getglobal(lua, "events");
        lua_pushstring(lua, "K1");
        lua_pushinteger(lua, 101);
        lua_pushboolean(lua, 0);
        lua_pushboolean(lua, 0);
        lua_call(lua, 5, 1);
        benchmark::DoNotOptimize(lua_tointeger(lua, -1));
        lua_pop(lua, 1);
    }
    lua_close(lua);
}

} // namespace

BENCHMARK(BM_Thumbnail_ours)->Name("BM_Thumbnail/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Thumbnail_pixman)->Name("BM_Thumbnail/pixman")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EventChoice_ours)->Name("BM_EventChoice/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EventChoice_lua)->Name("BM_EventChoice/lua")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
