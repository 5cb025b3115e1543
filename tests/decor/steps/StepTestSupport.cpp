/*
 * Compiles scripts from an in-memory map and runs Main from them, while system orders go into a
 * log and input messages straight to the registered listeners.
 */
#include "StepTestSupport.h"

#include "script/runtime/CCompileContext.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptProgram.h"
#include "script/value/CCommand.h"

CStepSceneHost::CStepSceneHost(std::map<std::string, std::string> files)
    : CSceneTestHost(320, 240), m_files(std::move(files)) {
    SetScriptPath(CPath("Script\\Main.txt"));
}

// Waits and threads end here, while m_dispatcher still exists for the listeners they remove.
CStepSceneHost::~CStepSceneHost() {
    EndWait(CVariant());
    GetThreadList().DeleteAll();
    GetProgramTable().Clear();
}

void CStepSceneHost::Start() { StartMethod(CCommand("Main")); }

int32_t CStepSceneHost::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return m_dispatcher.Dispatch(nullptr, message, wParam, lParam);
}

void CStepSceneHost::ExecuteSystemOrder(const CCommand& order) { log.push_back("system " + order.GetName()); }

void CStepSceneHost::CompileProgram(const CPath& path, CScriptProgram& program) {
    auto it = m_files.find(path.GetText());
    // A path missing from the map throws instead of compiling an empty program.
    if (it == m_files.end()) ThrowRuntimeInternal(1, 1);
    CCompileContext context(this, this, this, GetHostKind());
    const std::string text = WithCrLf(it->second);
    CompileText(context, text, program);
}
