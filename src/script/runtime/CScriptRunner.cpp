/*
 * Starts and ends method calls for a script host, evaluates its expressions and runs the node
 * kinds that hosts share. A call first pushes a scope on m_chain and then a frame on m_stack; the
 * arguments are bound last, because the block they bind to is looked up from that new frame. A
 * return pops one of each, so chain and stack have to change together. The calls ending in Now add
 * an Update(0), while the others leave the method on the stack for a later update.
 */
#include "script/runtime/CScriptRunner.h"

#include "core/ErrorCause.h"
#include "core/NearestNames.h"
#include "script/runtime/CExpression.h"
#include "script/runtime/ControlFlowNodes.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/FlatRegion.h"
#include "script/runtime/ScriptCalls.h"
#include "script/value/CCommand.h"

void CScriptRunner::Evaluate(CVariant& result, const CExpression& expression) {
    CScriptEnvironment environment(this, this);
    expression.Evaluate(result, environment);
    // An expression has to leave a value: an empty variant is reported as an internal fault, under
    // the number the host gave for it.
    if (result.IsEmpty()) ThrowRuntimeInternal(m_sources.evaluate, 442);
}

// The wait object in m_wait is left alone, so a caller that wants it gone as well calls EndWait
// too, as CScriptThread::Begin does.
void CScriptRunner::StopScript() {
    m_stack.Stop();
    m_chain.Reset();
    m_locals = CLocalScopes();
    m_active = false;
    m_consuming = false;
}

void CScriptRunner::CallMethodNow(const CCommand& command) {
    CallMethod(command);
    Update(0);
}

void CScriptRunner::StartCalledMethod(const std::string& method) {
    m_chain.PushSame();
    if (m_stack.IsStopped() || !m_stack.GetCurrent()) m_stack.StartInProgram(GetStartPath(), method);
    else m_stack.Start(method);
}

void CScriptRunner::CallMethod(const CCommand& command) {
    StartCalledMethod(command.GetName());
    BindArguments(command);
}

void CScriptRunner::CallMethodAt(CMethodCallSite& site) {
    // The arguments first, in the caller's scope, as the command value's
    // would be.
    CCallArguments values;
    {
        // The caller's locals are the chain's top's while they evaluate:
        // names read them without asking the providers.
        CScriptEnvironment environment(this, this, SearchedChainOf(*this));
        site.EvaluateArguments(environment, values, m_sources.evaluate);
    }
    StartCalledMethod(site.GetName());
    CExecFrame& frame = *m_stack.GetCurrent();
    CProgramTable& table = GetProgramTable();
    // A site binds only in a program, so a bound one needs no other check.
    const CCodeBlock* block = site.Bound(table, frame.GetProgram());
    // The first call from a site finds the block by name and binds it; a later call with the same
    // table and program can take the bound block and skip the search.
    if (!block) {
        if (frame.GetProgram().IsEmpty()) {
            // A method of the host's own class: found by name every time,
            // as nothing tells when the class changes.
            site.EnterByName(*this, FindStartedMethod(), values);
            return;
        }
        block = &FindStartedMethod();
        site.Bind(table, frame.GetProgram(), *block);
    }
    // What the first fetch would resolve for the frame.
    frame.SetBlock(block, &table, table.GetGeneration());
    site.EnterBound(*this, values);
}

void CScriptRunner::CallMethodInPathNow(const CCommand& command) {
    CallMethodInPath(command);
    Update(0);
}

// With no program path on the stack, the call goes to the host's script path, so it runs in a
// program and not in the host's own class.
void CScriptRunner::CallMethodInPath(const CCommand& command) {
    const CPath current = m_stack.GetCurrentPath();
    CallMethodInProgram(current.IsEmpty() ? GetScriptPath() : current, command);
}

void CScriptRunner::CallMethodInProgramNow(const CPath& path, const CCommand& command) {
    CallMethodInProgram(path, command);
    Update(0);
}

void CScriptRunner::CallMethodInProgram(const CPath& path, const CCommand& command) {
    LoadProgram(path);
    CScriptProgram* program = GetProgramTable().Find(path);
    // Checked before anything is pushed, so a missing program leaves chain and stack as they were.
    if (!program) ThrowRuntimeInternal(m_sources.call, 87);
    m_chain.PushProgram(path, &m_locals, *program);
    m_stack.StartInProgram(path, command.GetName());
    BindArguments(command);
}

// Needs the frame to be started already: its program path picks the class (the program's global
// class, or the host's own when the path is empty) and its method name picks the block.
const CCodeBlock& CScriptRunner::FindStartedMethod() {
    const CExecFrame* frame = m_stack.GetCurrent();
    if (!frame) ThrowRuntimeInternal(m_sources.bind, 168);
    const CScriptClass* scriptClass = nullptr;
    if (!frame->GetProgram().IsEmpty()) {
        CScriptProgram* program = GetProgramTable().Find(frame->GetProgram());
        if (!program) ThrowRuntimeInternal(m_sources.bind, 152);
        scriptClass = &program->GlobalClass();
    } else {
        scriptClass = GetOwnClass();
        if (!scriptClass) ThrowRuntimeInternal(m_sources.bind, 160);
    }
    const CCodeBlock* block = scriptClass->FindMethod(frame->GetMethod());
    if (!block) {
        std::vector<std::string> names;
        for (const auto& method : scriptClass->Methods()) names.push_back(method.first);
        const std::string program = frame->GetProgram().IsEmpty() ? std::string() : " in " + frame->GetProgram().GetText();
        // Set before the throw, which passes only numbers: the text tells which method was asked
        // for, and in which program if there is one.
        SetErrorCause(DescribeUnknownName("no method named", frame->GetMethod(), names) + program);
        ThrowRuntimeInternal(m_sources.bind, 168);
    }
    return *block;
}

void CScriptRunner::BindArguments(const CCommand& command) {
    EnterFunctionScope(*this, FindStartedMethod(), command);
}

void CScriptRunner::ReturnFromCall() {
    m_stack.PopFrame();
    m_chain.Pop();
}

void CScriptRunner::SetActive(bool active) {
    // Done for both values of `active`, so a host that is switched on again does not sit out the
    // rest of an old timed wait.
    m_stack.SetWait(0);
    m_active = active;
}

void CScriptRunner::EndWait(const CVariant& value) {
    if (!m_wait) return;
    // m_wait is emptied before End runs, so an EndWait made from inside End returns at once, and a
    // new wait stored meanwhile is not destroyed here.
    std::unique_ptr<CWaitObject> wait = std::move(m_wait);
    wait->End(value);
}

void CScriptRunner::AdvanceWait(int32_t milliseconds) {
    if (m_wait) m_wait->Advance(milliseconds);
}

CPath CScriptRunner::GetCurrentPath() {
    const CPath path = m_stack.GetCurrentPath();
    return path.IsEmpty() ? GetScriptPath() : path;
}

void CScriptRunner::NotifyStackChanged() {
    static const CBreakNode marker{std::string()};
    ExecuteNode(CVariant(), marker);
}

bool CScriptRunner::ExecuteOwnKind(const CCodeNode& node) {
    switch (node.Kind()) {
    case ENodeKind::kLoopMarker: return true;
    case ENodeKind::kWait:
        EndWait(CVariant());
        m_wait = node.MakeWait();
        // A node may make no wait; the old one has ended all the same, and the script goes on.
        if (m_wait) m_wait->Begin(*this);
        return true;
    case ENodeKind::kStep: node.Execute(*this); return true;
    case ENodeKind::kStack: node.Execute(m_stack); return true;
    case ENodeKind::kNodeExecutor1:
    case ENodeKind::kNodeExecutor2:
        // Without an executor the node does nothing but still counts as handled, so the caller
        // does not pass it on.
        if (CScriptHost* executor = GetNodeExecutor()) executor->ExecuteNode(node);
        return true;
    default: return false;
    }
}

bool CScriptRunner::RunFlatRegionAt(const void* source, uint32_t generation, CScriptEnvironment& env, int32_t& counter) {
    CExecFrame* frame = m_stack.GetCurrent();
    if (!g_flatRegions || !frame || m_stack.IsStopped() || m_stack.GetWait() > 0 || !frame->HasBlock(source, generation)) {
        return false;
    }
    const CFlatRegion* region = frame->GetBlock()->GetFlatTable().At(frame->GetIndex());
    if (!region) {
        m_flatRefused = nullptr;
        return false;
    }
    // A region that failed to bind is refused on each fetch inside it, which saves compiling it
    // again for every instruction. A fetch outside the regions of a block clears the mark above.
    if (region == m_flatRefused) return false;
    bool failedBinding = false;
    const int32_t ran = RunFlatRegion(*region, *this, *frame, env, counter, failedBinding);
    if (failedBinding) m_flatRefused = region;
    // With nothing run, the caller has to fetch the instruction the usual way, or its loop would
    // not move on.
    return ran > 0;
}
