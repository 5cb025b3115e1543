// A stage's update of one 16 ms frame, beside the same in Lua 5.4, drawing
// not measured; the ratio of the two times is what matters.
// - BM_StageFrame: 100 script threads that wake at staggered milliseconds
//   (thread i waits i % 16 + 1 ms in a loop); Lua: coroutines resumed by a
//   scheduler that advances time in the same exact slices.
// - BM_StageThreads: 100 threads that all wake once a frame and add to a
//   global; Lua: the same coroutines under the same scheduler.
// - BM_StageMotions: 200 decors each under an eased Move, Zoom and Rotate
//   (five values per decor per frame); Lua: 200 tweens working out the same
//   five eased values each frame.
#include "decor/CDecorNode.h"
#include "engine/CStageManager.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CCompileContext.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/CScriptThread.h"
#include "stage/CStage.h"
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
constexpr int kThreads = 100;
constexpr int kFrameMs = 16;

const char* const kScript =
    "int $g_wakes = 0;\r\n"
    "method Main() { wait 100000000; }\r\n"
    "method Worker(int $period) { while (true) { wait $period; operate $g_wakes++; } }\r\n"
    "method Motions() {\r\n"
    "  for (int $i = 0; $i < 200; $i++) {\r\n"
    "    string $to = \"d\" + String($i);\r\n"
    "    Move(to = $to, x = 640 + $i, y = 360 - $i, time = 100000000, step = \"AccDec2\");\r\n"
    "    Zoom(to = $to, sx = 200%, sy = 50%, time = 100000000, step = \"Dec3\");\r\n"
    "    Rotate(to = $to, angle = 360, time = 100000000, step = \"AccSin\");\r\n"
    "  }\r\n"
    "  wait 100000000;\r\n"
    "}\r\n";

// The scheduler of the Lua side: thread i waits period(i) ms in a loop.
std::string LuaThreads(const char* period) {
    return std::string("wakes = 0\nlocal function period(i) return ") + period + " end\n" + R"(
local threads = {}
local now = 0
for i = 0, 99 do
    local wait = period(i)
    local co = coroutine.create(function()
        while true do
            coroutine.yield(wait)
            wakes = wakes + 1
        end
    end)
    local _, first = coroutine.resume(co)
    threads[#threads + 1] = {co = co, wake = now + first}
end
-- Every slice ends at the earliest wake-up; due threads run in list order.
function frame(ms)
    local target = now + ms
    while true do
        local nextWake = math.huge
        for _, t in ipairs(threads) do
            if t.wake < nextWake then nextWake = t.wake end
        end
        if nextWake > target then break end
        now = nextWake
        for _, t in ipairs(threads) do
            if t.wake == now then
                local _, wait = coroutine.resume(t.co)
                t.wake = now + wait
            end
        end
    end
    now = target
end
)";
}

// 200 tweens of five values with the easings of the script's motions
// (AccDec2 for x and y, Dec3 for the two scales, AccSin for the angle),
// each value from its start to its end over the same time.
const char* const kLuaMotions = R"(
local time = 100000000
local function accdec2(x)
    if x <= 0.5 then local t = 2 * x return t * t / 2 end
    local t = 2 * (1 - x) return 1 - t * t / 2
end
local function dec3(x) local t = 1 - x return 1 - t * t * t end
local function accsin(x) return 1 - math.cos(x * math.pi / 2) end
local tweens = {}
for i = 0, 199 do
    tweens[#tweens + 1] = {elapsed = 0, x0 = 0, x1 = 640 + i, y0 = 0, y1 = 360 - i,
                           sx = 1, sy = 1, angle = 0, x = 0, y = 0}
end
function tweens_last() return tweens[#tweens] end
function frame(ms)
    for _, t in ipairs(tweens) do
        t.elapsed = math.min(t.elapsed + ms, time)
        local f = t.elapsed / time
        local m = accdec2(f)
        t.x = t.x0 + (t.x1 - t.x0) * m
        t.y = t.y0 + (t.y1 - t.y0) * m
        local z = dec3(f)
        t.sx = 1 + (2 - 1) * z
        t.sy = 1 + (0.5 - 1) * z
        t.angle = 360 * accsin(f)
    end
end
)";

// A stage whose scene script is compiled from memory.
class CBenchStage : public CStage {
public:
    CBenchStage() : CStage(CPath("Script\\Bench.txt"), CCommand("Main")) {}

protected:
    void CompileProgram(const CPath& path, CScriptProgram& program) override {
        (void)path;
        CCompileContext context(this, this, this, GetHostKind());
        CompileText(context, kScript, program);
    }
};

// A started stage with `threads` workers, thread i waiting period(i) ms.
template <class Period> CBenchStage* StartThreads(CStageManager& manager, Period period) {
    InstallStageSubsystem();
    auto* stage = new CBenchStage();
    manager.StartFirstStage(stage);
    for (int i = 0; i < kThreads; ++i) {
        CCommand worker("Worker");
        worker.AddIntParam("period", period(i));
        stage->GetThreadList().AddThread("w" + std::to_string(i),
                                         std::make_unique<CScriptThread>(stage, nullptr, stage->GetPath(), worker));
    }
    return stage;
}

void RunOurs(benchmark::State& state, CStageManager& manager, CBenchStage* stage) {
    for (auto _ : state) stage->UpdateFrame(kFrameMs);
    // Wakes per frame, to check that both sides do the same work.
    if (CTypedVariable* wakes = stage->FindVariable(CQualifiedName("g_wakes"))) {
        state.counters["wakes/frame"] = static_cast<double>(wakes->GetValue().GetInt()) / state.iterations();
    }
    manager.Stop();
}

void RunLua(benchmark::State& state, const std::string& text, bool countWakes) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_dostring(lua, text.c_str()) != 0) state.SkipWithError(lua_tostring(lua, -1));
    for (auto _ : state) {
        lua_getglobal(lua, "frame");
        lua_pushinteger(lua, kFrameMs);
        if (lua_pcall(lua, 1, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
    }
    if (countWakes) {
        lua_getglobal(lua, "wakes");
        state.counters["wakes/frame"] = static_cast<double>(lua_tointeger(lua, -1)) / state.iterations();
    } else if (luaL_dostring(lua, "local t = tweens_last() return t.x, t.sx, t.angle") == 0) {
        state.counters["x"] = lua_tonumber(lua, -3);
        state.counters["sx"] = lua_tonumber(lua, -2);
        state.counters["angle"] = lua_tonumber(lua, -1);
    }
    lua_close(lua);
}

void BM_StageFrame_ours(benchmark::State& state) {
    CStageManager manager;
    CBenchStage* stage = StartThreads(manager, [](int i) { return i % 16 + 1; });
    RunOurs(state, manager, stage);
}
void BM_StageFrame_lua(benchmark::State& state) { RunLua(state, LuaThreads("i % 16 + 1"), true); }

void BM_StageThreads_ours(benchmark::State& state) {
    CStageManager manager;
    CBenchStage* stage = StartThreads(manager, [](int) { return kFrameMs; });
    RunOurs(state, manager, stage);
}
void BM_StageThreads_lua(benchmark::State& state) { RunLua(state, LuaThreads("16"), true); }

void BM_StageMotions_ours(benchmark::State& state) {
    InstallStageSubsystem();
    CStageManager manager;
    auto* stage = new CBenchStage();
    manager.StartFirstStage(stage);
    for (int i = 0; i < 200; ++i) {
        auto* decor = new CDecorNode();
        stage->GetRoot().AddChild("d" + std::to_string(i), decor);
        decor->Activate();
    }
    stage->GetThreadList().AddThread(
        "motions", std::make_unique<CScriptThread>(stage, nullptr, stage->GetPath(), CCommand("Motions")));
    stage->UpdateFrame(0); // starts the motions
    for (auto _ : state) stage->UpdateFrame(kFrameMs);
    // The last decor's values, to check that both sides move alike.
    if (const CDecor* last = stage->GetRoot().FindChild("d199")) {
        state.counters["x"] = last->GetX();
        state.counters["sx"] = last->GetScaleX();
        state.counters["angle"] = last->GetAngle();
    }
    manager.Stop();
}
void BM_StageMotions_lua(benchmark::State& state) { RunLua(state, kLuaMotions, false); }

BENCHMARK(BM_StageFrame_ours)->Name("BM_StageFrame/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageFrame_lua)->Name("BM_StageFrame/lua")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageThreads_ours)->Name("BM_StageThreads/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageThreads_lua)->Name("BM_StageThreads/lua")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageMotions_ours)->Name("BM_StageMotions/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageMotions_lua)->Name("BM_StageMotions/lua")->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
