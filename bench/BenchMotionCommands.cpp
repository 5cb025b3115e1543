// What a command statement costs when its arguments are not constants: the
// deferred step compiles it again each time it runs. BM_DeferredMove/ours
// (a Move whose x comes from a variable) beside BM_ConstantMove/ours (the
// same Move with constants) and BM_MoveCall/lua (a Lua call that builds the
// same parameter table); 1,000 statements per iteration, on one decor.
#include "decor/CDecorNode.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CCompileContext.h"
#include "script/runtime/CScriptHostBase.h"
#include "script/runtime/CScriptProgram.h"
#include "script/value/CCommand.h"
#include "decor/commands/StageCommands.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <benchmark/benchmark.h>

#include <string>

namespace {
std::string CrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A host with a root decor and one child "a" that the statements move.
class CMoveHost : public CScriptHostBase {
public:
    explicit CMoveHost(const std::string& text) : m_text(CrLf(text)) {
        SetScriptPath(CPath("Script\\Bench.txt"));
        m_root.Activate();
        auto* child = new CDecorNode();
        m_root.AddChild("a", child);
        child->Activate();
    }
    ~CMoveHost() override { GetProgramTable().Clear(); }
    void RunMain() {
        StartMethod(CCommand("Main"));
        Update(0);
    }
    CDecor* GetRootDecor() override { return &m_root; }

protected:
    void CompileProgram(const CPath& path, CScriptProgram& program) override {
        (void)path;
        CCompileContext context(this, this, this, GetHostKind());
        CompileText(context, m_text, program);
    }
    void SendToDecorPath(const std::string& path, const CCodeNode& node) override {
        m_root.ApplyCommandByPath(path, node);
    }
    void ApplyToRootDecor(const CCodeNode& node) override { m_root.ApplyCommand(node); }

private:
    std::string m_text;
    CDecorNode m_root;
};

void RunMoves(benchmark::State& state, const char* statement) {
    InstallScriptCompiler();
    InstallStageCommands();
    const std::string text = std::string("method Main() {\n  int $x = 10;\n"
                                         "  for (int $i = 0; $i < 1000; $i++) {\n    ") +
                             statement + "\n  }\n}\n";
    CMoveHost host(text);
    host.RunMain(); // compiles once
    for (auto _ : state) host.RunMain();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}

void BM_ConstantMove(benchmark::State& state) { RunMoves(state, "Move(to = \"a\", x = 10, time = 100);"); }
void BM_DeferredMove(benchmark::State& state) { RunMoves(state, "Move(to = \"a\", x = $x, time = 100);"); }

void BM_MoveCall(benchmark::State& state) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    const char* text = "local function Move(p) return p end\n"
                       "function Main() local x = 10 for i = 1, 1000 do Move({to = 'a', x = x, time = 100}) end end";
    if (luaL_dostring(lua, text) != 0) state.SkipWithError(lua_tostring(lua, -1));
    for (auto _ : state) {
        lua_getglobal(lua, "Main");
        if (lua_pcall(lua, 0, 0, 0) != 0) state.SkipWithError(lua_tostring(lua, -1));
    }
    lua_close(lua);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}

BENCHMARK(BM_ConstantMove)->Name("BM_ConstantMove/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeferredMove)->Name("BM_DeferredMove/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveCall)->Name("BM_MoveCall/lua")->Unit(benchmark::kMicrosecond);
} // namespace
