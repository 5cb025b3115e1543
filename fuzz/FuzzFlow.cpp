// Any episode flow file compiles or ends in an error box, and a compiled
// "Main" steps (on a context of the harness's own, a bounded number of
// nodes) without anything else happening. The input is the flow; a file to
// include stands beside it.
#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/CPath.h"
#include "core/NativePath.h"
#include "game/adventure/flow/CFlowCompiler.h"
#include "game/adventure/flow/CFlowScript.h"
#include "platform/PlatformMessageBox.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/value/CCommand.h"
#include "script/value/CLocalScopes.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {
namespace fs = std::filesystem;

// Compiles each input as Flow.txt and, when it has a Main, steps that block on a small runner that
// stands in for the host. The first call makes a random temporary folder, sets it as the base
// folder and puts Part.txt there; later calls overwrite only Flow.txt. The runner offers its
// frame, scopes and globals to the nodes through its overrides, and Run drives the nodes until one
// stops it, the position leaves the block or the step limit is met.
fs::path g_folder;

// Locals, then the flow's globals; finish and the episode nodes stop it.
class CFuzzRunner final : public CFlowRunner, public CVariableProvider {
public:
    explicit CFuzzRunner(const CScriptStruct& globals) : m_globals(globals) {}
    CFlowFrame& GetFlowState() override { return m_frame; }
    void Evaluate(CVariant& result, const CExpression& expression) override {
        CScriptEnvironment environment(nullptr, this);
        expression.Evaluate(result, environment);
    }
    CLocalScopes& GetLocalScopes() override { return m_scopes; }
    void Finish() override {}
    void Trace(const std::string&) override {}
    // A local hides a global of the same name; only name.name is looked up, so any other part of
    // the qualified name is ignored.
    CTypedVariable* FindVariable(const CQualifiedName& name) override {
        if (CTypedVariable* local = m_scopes.Find(name.name)) return local;
        return m_globals.Find(name.name);
    }
    CTypedVariable* FindGlobalVariable(const CQualifiedName&) override { return nullptr; }
    CScriptClass* FindStructType(const std::string&) override { return nullptr; }
    int32_t GetHostKind() const override { return 0; }

    void Run(const CStatementBlock& block) {
        for (int steps = 0; steps < 10000 && m_frame.position >= 0 && m_frame.position < block.GetCount(); ++steps) {
            // The position moves on before the node steps, so a node that sets it through
            // GetFlowState jumps, and one that leaves it alone falls through to the next. A jump
            // back to itself ends after 10000 steps, and a position outside the block ends the
            // loop before GetAt.
            const CFlowNode* node = block.GetAt(m_frame.position++);
            // Checked before Step, so deferred kinds are never run.
            if (node->GetKind() >= kFlowDeferred) return;
            if (node->Step(*this) == kFlowStepStop) return;
        }
    }

private:
    CFlowFrame m_frame;
    CLocalScopes m_scopes;
    CScriptStruct m_globals;
};

void Write(const char* name, const std::string& text) {
    fs::create_directories((g_folder / name).parent_path());
    std::ofstream(g_folder / name, std::ios::binary) << text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetHeadless(true);
        SetMessageBoxesQuiet(true);
        SetMessageBoxResponder([](const CMessageBoxRequest&) { return static_cast<int>(kAnswerNo); });
        std::random_device random;
        g_folder = fs::temp_directory_path() / ("qm-fuzz-flow-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(g_folder);
        SetBaseFolder(NativeTextToEngine(g_folder.string()) + "\\");
        InstallScriptCompiler();
        Write("Part.txt", "int $part = 2;\r\nmethod Side(int $n = 1) { Trace(text=\"side\"); }\r\n");
        return true;
    }();
    (void)ready;
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // Compile opens it.
    std::ofstream(g_folder / "Flow.txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    CFlowScript script;
    try {
        CFlowCompiler compiler(nullptr, nullptr, nullptr);
        compiler.Compile(CPath("Flow.txt"), script);
        if (const CStatementBlock* main = script.FindMethod("Main")) {
            CFuzzRunner runner(script.globals);
            EnterFlowScope(runner, *main, CCommand("Main"));
            runner.Run(*main);
        }
    } catch (const CException&) {
    }
    return 0;
}
