// A stage's update of one 16 ms frame with 100 script threads that wake at
// staggered milliseconds (thread i waits i % 16 + 1 ms in a loop), beside
// the same in Lua 5.4: coroutines resumed by a scheduler that advances time
// in the same exact slices. Drawing is not measured. The ratio of the two
// times is what matters.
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
    "method Worker(int $period) { while (true) { wait $period; operate $g_wakes++; } }\r\n";

const char* const kLua = R"(
wakes = 0
local threads = {}
local now = 0
for i = 0, 99 do
    local period = i % 16 + 1
    local co = coroutine.create(function()
        while true do
            coroutine.yield(period)
            wakes = wakes + 1
        end
    end)
    local _, wait = coroutine.resume(co)
    threads[#threads + 1] = {co = co, wake = now + wait}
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

void BM_StageFrame_ours(benchmark::State& state) {
    InstallStageSubsystem();
    CStageManager manager;
    auto* stage = new CBenchStage();
    manager.StartFirstStage(stage);
    for (int i = 0; i < kThreads; ++i) {
        CCommand worker("Worker");
        worker.AddIntParam("period", i % 16 + 1);
        stage->GetThreadList().AddThread("w" + std::to_string(i),
                                         std::make_unique<CScriptThread>(stage, nullptr, stage->GetPath(), worker));
    }
    for (auto _ : state) stage->UpdateFrame(kFrameMs);
    // Wakes per frame, to check that both sides do the same work.
    if (CTypedVariable* wakes = stage->FindVariable(CQualifiedName("g_wakes"))) {
        state.counters["wakes/frame"] = static_cast<double>(wakes->GetValue().GetInt()) / state.iterations();
    }
    manager.Stop();
}

void BM_StageFrame_lua(benchmark::State& state) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_dostring(lua, kLua) != 0) state.SkipWithError(lua_tostring(lua, -1));
    for (auto _ : state) {
        lua_getglobal(lua, "frame");
        lua_pushinteger(lua, kFrameMs);
        if (lua_pcall(lua, 1, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
    }
    lua_getglobal(lua, "wakes");
    state.counters["wakes/frame"] = static_cast<double>(lua_tointeger(lua, -1)) / state.iterations();
    lua_close(lua);
}

BENCHMARK(BM_StageFrame_ours)->Name("BM_StageFrame/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageFrame_lua)->Name("BM_StageFrame/lua")->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
