// Any script text either compiles and runs its Main for a few frames or ends
// in an error box; a runaway loop meets the lowered step limit's box. Nothing
// else may happen: no crash, no unbounded memory or time.
#include "core/CException.h"
#include "platform/PlatformMessageBox.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CCompileContext.h"
#include "script/runtime/CScriptHostBase.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/CScriptThread.h"
#include "script/value/CCommand.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {
class CFuzzHost : public CScriptHostBase {
public:
    explicit CFuzzHost(std::string text) : m_text(std::move(text)) { SetScriptPath(CPath("Script\\Fuzz.txt")); }
    ~CFuzzHost() override { GetProgramTable().Clear(); }

protected:
    void CompileProgram(const CPath& path, CScriptProgram& program) override {
        (void)path;
        CCompileContext context(this, this, this, GetHostKind());
        CompileText(context, m_text, program);
    }

private:
    std::string m_text;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetHeadless(true);
        SetMessageBoxResponder([](const CMessageBoxRequest&) { return static_cast<int>(kAnswerNo); });
        InstallScriptCompiler();
        SetInfiniteLoopStepLimit(20000);
        return true;
    }();
    (void)ready;
    CFuzzHost host(std::string(reinterpret_cast<const char*>(data), size));
    try {
        host.StartMethod(CCommand("Main"));
        for (int frame = 0; frame < 4; ++frame) host.Update(16);
    } catch (const CException&) {
        // A refused script or a stopped run: its box has been answered.
    }
    return 0;
}
