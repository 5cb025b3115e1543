// Any script text compiles or ends in an error box; nothing else may happen.
#include "core/CException.h"
#include "platform/PlatformMessageBox.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CCompileContext.h"
#include "script/runtime/CScriptProgram.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetHeadless(true);
        SetMessageBoxResponder([](const CMessageBoxRequest&) { return static_cast<int>(kAnswerNo); });
        InstallScriptCompiler();
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    CScriptProgram program;
    CCompileContext context(nullptr, nullptr, nullptr, kStageHostKind);
    try {
        CompileText(context, text, program);
    } catch (const CException&) {
        // A refused script: its box has been answered.
    }
    return 0;
}
