#include "script/runtime/CScriptHostBase.h"

#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/CCompileContext.h"
#include "script/runtime/CExpression.h"
#include "script/runtime/DecorPaths.h"
#include "script/runtime/FlatRegion.h"
#include "script/runtime/ScriptCalls.h"
#include "script/runtime/ShareVariables.h"
#include "script/value/CFunctionRef.h"

#include <algorithm>

namespace {
constexpr int kSourceHost = 20594;

// A thread wake-up that ends the slice earlier than `step` (0 and -1 never
// do; a host whose own stack does not wait moves to the wake-up).
int32_t ClampToWake(int32_t step, int32_t wake, bool zeroStepTakesWake) {
    if (wake == 0 || wake == -1) return step;
    if ((zeroStepTakesWake && step == 0) || wake < step) return wake;
    return step;
}

// The next instruction of a frame whose block is known, fetched here
// without the general routine while the index is inside the block; the
// general routine sees the same state otherwise (a frame at its end returns).
const CInstruction* FetchInBlock(CExecutionStack& stack, CExecFrame& frame, const CProgramTable& programs) {
    const int32_t index = frame.GetIndex();
    if (index >= 0) {
        if (const CInstruction* instruction = frame.GetBlock()->GetInstruction(index)) {
            frame.SetIndex(index + 1);
            return instruction;
        }
    }
    return stack.FetchNext(programs);
}
} // namespace

CScriptHostBase::CScriptHostBase() : CScriptRunner({kSourceHost, kSourceHost, kSourceHost}) { m_batch.SetHost(this); }

CScriptHostBase::~CScriptHostBase() {
    m_threads.DeleteAll();
    m_stack.Stop();
    m_chain.Reset();
}

void CScriptHostBase::Advance(int32_t step) {
    m_clock += step;
    if (step > 0) AdvanceTime(step);
    AdvanceWait(step);
    if (m_threads.IsIdle()) return;
    const uint32_t ended = m_threads.GetEndedCount();
    m_threads.UpdateAll(step);
    // A wait for a thread that ended in this step sees it in this step.
    if (m_threads.GetEndedCount() != ended) AdvanceWait(0);
}

void CScriptHostBase::Update(int32_t elapsed) {
    // One pending object of an open batch is asked to load per frame (calls
    // that run a method at once update by 0 and ask nothing).
    if (elapsed > 0) m_batch.CheckPending();
    m_consuming = true;
    int32_t counter = 0;
    int32_t remaining = std::max(elapsed, 0);
    // A wait with no known end whose event came in since the last frame (a
    // key, a choice) ends in a zero step first, so the script goes on from
    // the frame's first moment rather than after its whole time.
    if (!IsActive() && GetCurrentWait()) AdvanceWait(0);
    for (;;) {
        RunSlices(remaining, counter);
        if (!m_consuming || remaining == 0) return;
        // The script stopped, or waits for something with no known end: the
        // rest of the frame passes in one step. When that step ends the wait,
        // the script goes on in this frame with no time left.
        const bool wasActive = IsActive();
        Advance(remaining);
        remaining = 0;
        if (wasActive || !IsActive()) return;
    }
}

void CScriptHostBase::RunSlices(int32_t& remaining, int32_t& counter) {
    const int loopFile = GetLoopSourceFile();
    const int loopLine = GetLoopSourceLine();
    CScriptEnvironment env(&GetFunctionProvider(), &GetVariableProvider(), SearchedChainOf(*this));
    const CRunningStackScope running(m_stack);
    for (;;) {
        // While this host runs alone (no batch, no wait, no threads), the
        // general step below takes no time and updates nothing, so one
        // statement simply follows the other.
        if (!m_batch.IsOpen() && m_stack.GetWait() == 0 && !GetCurrentWait() && m_threads.IsIdle() &&
            IsActive()) {
            // A frame whose block is known: the region check and the fetch
            // share one look at it, and a block without regions is asked
            // once per binding, not per instruction.
            const CInstruction* instruction = nullptr;
            CExecFrame* frame = m_stack.GetCurrent();
            const uint32_t generation = m_programs.GetGeneration();
            if (frame && !m_stack.IsStopped() && frame->HasBlock(&m_programs, generation)) {
                if (g_flatRegions && frame->MayHaveRegions() &&
                    RunFlatRegionAt(&m_programs, generation, env, counter)) {
                    continue;
                }
                instruction = FetchInBlock(m_stack, *frame, m_programs);
            } else {
                instruction = m_stack.FetchNext(m_programs);
            }
            if (instruction) {
                ExecuteFetched(*instruction, env);
            } else if (remaining == 0 || m_stack.IsStopped()) {
                return;
            }
            CountLoopStepInline(counter, loopFile, loopLine);
            continue;
        }
        if (!IsActive() && !m_threads.AnyPending()) return;
        int32_t step = 0;
        if (m_batch.IsOpen()) {
            if (remaining > 0) {
                m_batch.AddElapsed(remaining);
                if (m_batch.GetElapsed() >= m_batch.GetDuration()) {
                    step = m_batch.Run(remaining);
                } else if (m_batch.IsWaiting()) {
                    step = remaining;
                } else {
                    step = m_batch.RunAndWait(remaining);
                }
            }
            step = ClampToWake(step, m_threads.GetNextWake(), false);
        } else {
            // While the main script has its next statement ready, no time
            // passes before it: only a script that waits yields the step
            // to a thread's wake-up.
            const bool mainReady = IsActive() && !m_stack.IsStopped() && m_stack.GetWait() == 0 && !GetCurrentWait();
            step = ClampToWake(m_stack.GetWait(), m_threads.GetNextWake(), !mainReady);
            step = std::min(step, remaining);
            m_stack.ReduceWait(step);
        }
        step = std::clamp(step, 0, remaining);
        remaining -= step;
        Advance(step);

        if (!m_batch.IsOpen()) {
            if (!IsActive() && !m_threads.AnyPending()) return;
            const CInstruction* instruction = IsActive() ? m_stack.FetchNext(m_programs) : nullptr;
            if (instruction) {
                ExecuteFetched(*instruction, env);
            } else if (remaining == 0) {
                return;
            } else if (m_stack.IsStopped() && !m_threads.AnyPending()) {
                return;
            }
        } else if (remaining == 0) {
            return;
        }
        CountLoopStep(counter, loopFile, loopLine);
    }
}

void CScriptHostBase::StartMethod(const CCommand& command) {
    CallMethodInProgram(m_scriptPath, command);
    m_active = true;
}

void CScriptHostBase::StopScript() {
    CScriptRunner::StopScript();
    m_batch.Close();
}

void CScriptHostBase::LoadProgram(const CPath& path) {
    if (m_programs.Find(path)) return;
    const bool shared = SharesPrograms();
    if (shared && IsProgramShared(path)) {
        m_programs.AddShared(path, *this);
        return;
    }
    auto program = std::make_unique<CScriptProgram>();
    program->SetSource(path);
    CScriptProgram* raw = program.get();
    m_programs.Add(path, std::move(program), shared);
    CompileProgram(path, *raw);
}

void CScriptHostBase::CompileProgram(const CPath& path, CScriptProgram& program) {
    CCompileContext context(this, this, this, GetHostKind());
    context.CompileFile(path, &program, 0);
}

CScriptClass* CScriptHostBase::GetCurrentClass() {
    if (m_stack.IsStopped()) return nullptr;
    CScriptProgram* program = m_programs.Find(GetCurrentPath());
    return program ? &program->GlobalClass() : nullptr;
}

void CScriptHostBase::ExecuteNode(const CVariant& operand, const CCodeNode& node) {
    if (operand.GetCode() == kTypeString) {
        if (!operand.GetString().empty()) {
            SendToDecorPath(operand.GetString(), node);
            return;
        }
    } else if (operand.GetCode() >= kTypeDecor && IsDecorTargetType(operand.GetType())) {
        ApplyToTargets(operand, node);
        return;
    }
    if (ExecuteOwnKind(node)) return;
    switch (node.Kind()) {
    case ENodeKind::kDecorCreate:
    case ENodeKind::kDecorOpacity:
    case ENodeKind::kDecorZoom:
    case ENodeKind::kDecorMove: ApplyToRootDecor(node); return;
    default: return; // kinds this host does not list
    }
}

void CScriptHostBase::OnActionEnded(CDecor* decor, int32_t action) {
    if (m_wait) m_wait->OnActionEnded(decor, action);
}

// The engine-wide fallback: the share variables, by plain name.
CTypedVariable* CScriptHostBase::FindGlobalVariable(const CQualifiedName& name) {
    if (!name.qualifier.empty() && name.qualifier != kGlobalQualifier) return nullptr;
    return FindShareVariable(name.name);
}

bool CScriptHostBase::HasBuiltin(const std::string& name) {
    const CModuleMap* modules = GetModuleMap();
    return (modules && modules->Has(name)) || GetCoreBuiltins().count(name) != 0;
}

void CScriptHostBase::GetBuiltinType(CTypeInfo& result, const std::string& name,
                                     const std::vector<CTypeInfo>& argumentTypes) {
    const CModuleMap* modules = GetModuleMap();
    if (modules && modules->Has(name)) {
        modules->GetResultType(result, name, argumentTypes);
        return;
    }
    GetBuiltinResultType(name, GetCoreBuiltins(), result, argumentTypes, nullptr);
}

void CScriptHostBase::IsBuiltinSideEffecting(const std::string& name, bool& sideEffecting) {
    const CModuleMap* modules = GetModuleMap();
    if (modules && modules->Has(name)) {
        sideEffecting = modules->IsSideEffecting(name);
        return;
    }
    auto it = GetCoreBuiltins().find(name);
    sideEffecting = it != GetCoreBuiltins().end() && it->second && it->second->IsSideEffecting();
}

void CScriptHostBase::CallBuiltin(CVariant& result, const CFunctionRef& call, CDecor* rootDecor) {
    const CModuleMap* modules = GetModuleMap();
    if (modules && modules->Has(call.name)) {
        modules->Call(result, *this, rootDecor, call);
        return;
    }
    CScriptEnvironment environment(this, this);
    CallBuiltinByName(GetCoreBuiltins(), result, &environment, call);
}
