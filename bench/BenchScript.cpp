// Script speed beside the same programs in Lua 5.4, and compile throughput.
// Each program is BM_<Program>/ours and BM_<Program>/lua; the ratio of the
// two times is what matters.
#include "core/CException.h"
#include "platform/PlatformMessageBox.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/BuiltinSignature.h"
#include "script/runtime/CCompileContext.h"
#include "script/runtime/CScriptHostBase.h"
#include "script/runtime/CScriptProgram.h"
#include "script/value/CCommand.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {
// Puts a '\r' before each '\n', so "a\nb" becomes "a\r\nb". A '\r' already in the text is kept, so
// callers pass text with bare '\n' only. Going byte by byte does not split CP932 characters, as
// their second byte is never '\n'.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The host's module of built-ins, as an engine module registers them: one
// answering a number, one adding its two arguments (neither looks at the
// script, as the engine's GetOffScreenW does not).
const CModuleMap& BenchModule() {
    // One map for the whole process: it outlives the hosts, which hand out its address through
    // GetModuleMap.
    static CModuleMap module;
    module.RegisterOnce([](CModuleMap& map) {
        map.Register("GetOffScreenW", std::make_unique<CTableFunction>(
                                          CheckCodes<kTypeInt>,
                                          [](CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>&) {
                                              result.SetInt(1280);
                                          },
                                          false, CTableFunction::EReads::kNothing));
        // The first code is the type of the result and the rest are those of the arguments: three
        // codes here for two arguments, one above for none.
        map.Register("AddInts", std::make_unique<CTableFunction>(
                                    CheckCodes<kTypeInt, kTypeInt, kTypeInt>,
                                    [](CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>& arguments) {
                                        result.SetInt(arguments[0].GetInt() + arguments[1].GetInt());
                                    },
                                    false, CTableFunction::EReads::kNothing));
    });
    return module;
}

// The Lua twin of the built-in above; it must give the same 1280 for the two loops to do equal
// work. The return value tells Lua how many pushed values are results.
int LuaGetOffScreenW(lua_State* lua) {
    lua_pushinteger(lua, 1280);
    return 1;
}

// Lua numbers arguments from 1. luaL_checkinteger raises a Lua error if an argument is not an
// integer, which then surfaces through luaL_dostring in RunLua.
int LuaAddInts(lua_State* lua) {
    lua_pushinteger(lua, luaL_checkinteger(lua, 1) + luaL_checkinteger(lua, 2));
    return 1;
}

class CBenchHost : public CScriptHostBase {
public:
    // The path only gives the script a name: CompileProgram ignores it and compiles m_text.
    explicit CBenchHost(const std::string& text) : m_text(WithCrLf(text)) { SetScriptPath(CPath("Script\\Bench.txt")); }
    // A destructor's body runs before the members and the base are destroyed, so the programs are
    // dropped while the host is still whole.
    ~CBenchHost() override { GetProgramTable().Clear(); }
    // Update(0) advances no script time. That suits these programs because none of them waits; one
    // with a wait in Main would need further updates.
    void RunMain() {
        StartMethod(CCommand("Main"));
        Update(0);
    }

protected:
    void CompileProgram(const CPath& path, CScriptProgram& program) override {
        (void)path;
        // The host itself fills all three pointer arguments, where BM_Compile passes nulls because
        // it runs nothing.
        CCompileContext context(this, this, this, GetHostKind());
        CompileText(context, m_text, program);
    }
    const CModuleMap* GetModuleMap() const override { return &BenchModule(); }

private:
    std::string m_text;
};

// Two sources for the same work, as pointers to string literals, so nothing has to be freed.
struct CProgramPair {
    const char* ours;
    const char* lua;
};

const std::map<std::string, CProgramPair>& Programs() {
    // The keys are the names given to SCRIPT_PAIR. Loop counts must agree across a pair: Lua's for
    // includes its upper bound, so "0, 99999" runs as often as "$i < 100000". In Strings both
    // sides end with 20,000 characters, but Lua gathers the pieces in a table and joins them once
    // instead of appending.
    static const std::map<std::string, CProgramPair> programs = {
        {"Count",
         {"method Main() { int $n = 0; while ($n < 1000000) { operate $n++; } }",
          "local n = 0 while n < 1000000 do n = n + 1 end"}},
        {"Fib",
         {"function int Fib(int $n) { if ($n < 2) return $n; return Fib($n - 1) + Fib($n - 2); }\n"
          "method Main() { int $r = Fib(25); }",
          "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end local r = fib(25)"}},
        {"Strings",
         {"method Main() { string $s = \"\"; for (int $i = 0; $i < 10000; $i++) { operate $s += \"ab\"; } }",
          "local t = {} for i = 1, 10000 do t[#t + 1] = 'ab' end local s = table.concat(t)"}},
        {"Vector",
         {"method Main() { vector<int> $v; for (int $i = 0; $i < 100000; $i++) { operate $v.push_back($i); } }",
          "local v = {} for i = 0, 99999 do v[#v + 1] = i end"}},
        // A method entered through a command value with named arguments,
        // beside a Lua call with a table argument.
        {"Call",
         {"int $sum = 0;\n"
          "method Add(int $a = 0, int $b = 1) { operate $sum += $a + $b; }\n"
          "method Main() { for (int $i = 0; $i < 10000; $i++) { call @Add(a = $i, b = 2); } }",
          "local sum = 0 local function add(p) sum = sum + (p.a or 0) + (p.b or 1) end "
          "for i = 0, 9999 do add({a = i, b = 2}) end"}},
        // Struct members updated in a loop.
        {"Struct",
         {"struct Point { int $x = 0; int $y = 0; }\n"
          "method Main() { Point $p; for (int $i = 0; $i < 100000; $i++) { operate $p.x += $i; operate $p.y++; } }",
          "local p = {x = 0, y = 0} for i = 0, 99999 do p.x = p.x + i p.y = p.y + 1 end"}},
        // A module built-in called in a loop, beside a Lua C function
        // called as often; then one taking two arguments.
        {"Builtin",
         {"method Main() { int $s = 0; for (int $i = 0; $i < 100000; $i++) { operate $s += GetOffScreenW(); } }",
          "local s = 0 for i = 0, 99999 do s = s + GetOffScreenW() end"}},
        {"BuiltinArgs",
         {"method Main() { int $s = 0; for (int $i = 0; $i < 100000; $i++) { operate $s = AddInts($i, 2); } }",
          "local s = 0 for i = 0, 99999 do s = AddInts(i, 2) end"}},
    };
    return programs;
}

// Each iteration makes a new host, so the time covers converting the line ends, compiling and
// running, not running alone. Installing the compiler stays outside the loop.
void RunOurs(benchmark::State& state, const std::string& name) {
    InstallScriptCompiler();
    // The table holds a const char*, so this builds a temporary std::string; binding it to a const
    // reference keeps it alive until the function returns.
    const std::string& text = Programs().at(name).ours;
    for (auto _ : state) {
        CBenchHost host(text);
        host.RunMain();
    }
}

// Mirrors RunOurs: a new state per iteration, so opening the libraries, compiling the chunk and
// closing the state are timed too.
void RunLua(benchmark::State& state, const std::string& name) {
    const char* text = Programs().at(name).lua;
    for (auto _ : state) {
        lua_State* lua = luaL_newstate();
        luaL_openlibs(lua);
        // Both functions must be globals before the chunk runs, since it looks them up by name
        // when it calls them.
        lua_register(lua, "GetOffScreenW", LuaGetOffScreenW);
        lua_register(lua, "AddInts", LuaAddInts);
        // On failure the message is on top of the stack and belongs to the state, so it is read
        // before lua_close. Control still reaches lua_close, which frees the state either way.
        if (luaL_dostring(lua, text) != 0) state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
    }
}

// About 1 MB of script text with Japanese comments and strings (CP932).
std::string MakeLargeScript() {
    std::string text;
    int index = 0;
    // The size is checked only between whole rounds, so the text passes 1,048,576 bytes by less
    // than one round and never ends inside a function. WithCrLf then adds nine bytes per round,
    // one for each line.
    while (text.size() < (1u << 20)) {
        // One number serves both definitions of a round, giving F0 and M0, then F1 and M1, so no
        // name is defined twice.
        const std::string n = std::to_string(index++);
        text += "// 関数" + n + "の説明\n";
        text += "function int F" + n + "(int $a, int $b) {\n"
                "    int $s = 0;\n"
                "    for (int $i = 0; $i < $a; $i++) { $s += $i * $b; }\n"
                "    if ($s > 100) { return $s - 1; } else { return $s + 1; }\n"
                "}\n";
        text += "method M" + n + "() {\n    Trace(text = \"日本語の文字列" + n + "\");\n}\n";
    }
    return WithCrLf(text);
}

// Compiles without running. The text is made once before the loop, so only the context, the
// program and the compilation are timed.
void BM_Compile(benchmark::State& state) {
    InstallScriptCompiler();
    const std::string text = MakeLargeScript();
    for (auto _ : state) {
        CScriptProgram program;
        CCompileContext context(nullptr, nullptr, nullptr, kStageHostKind);
        CompileText(context, text, program);
        benchmark::DoNotOptimize(program.GlobalClass().Functions().size());
    }
    // Counts the text after the line ends were widened, which is what the compiler reads.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Compile)->Unit(benchmark::kMillisecond);

// SCRIPT_PAIR(Fib) defines BM_Fib_ours and BM_Fib_lua and reports them as BM_Fib/ours and
// BM_Fib/lua. #P also becomes the key for Programs().at, which throws std::out_of_range if the
// table has no such entry. The last line has no semicolon because the use supplies it.
#define SCRIPT_PAIR(P)                                                                                                 \
    void BM_##P##_ours(benchmark::State& state) { RunOurs(state, #P); }                                                \
    void BM_##P##_lua(benchmark::State& state) { RunLua(state, #P); }                                                  \
    BENCHMARK(BM_##P##_ours)->Name("BM_" #P "/ours")->Unit(benchmark::kMillisecond);                                   \
    BENCHMARK(BM_##P##_lua)->Name("BM_" #P "/lua")->Unit(benchmark::kMillisecond)

// A new program needs both an entry in Programs() and a line here; without the line it is never
// run.
SCRIPT_PAIR(Count);
SCRIPT_PAIR(Fib);
SCRIPT_PAIR(Strings);
SCRIPT_PAIR(Vector);
SCRIPT_PAIR(Call);
SCRIPT_PAIR(Struct);
SCRIPT_PAIR(Builtin);
SCRIPT_PAIR(BuiltinArgs);
} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
