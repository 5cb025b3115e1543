/*
 * Resolves the names script uses and runs calls made from a host, by way of a chain of scope
 * frames of which just the top one is searched. An unqualified name goes to the top frame; a
 * qualified one goes through the current program to the global class of the program it names.
 * Calls find their block first, push a frame where the callee needs other scopes than the caller,
 * and then run it. Frames point to programs' tables, locals and structs they do not own, so those
 * must outlive their use.
 */
#include "script/runtime/CScopeChain.h"

#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/ScriptCalls.h"
#include "script/value/CFunctionRef.h"
#include "script/value/CLocalScopes.h"

#include <cstring>

namespace {
constexpr int kSourceScopes = 20659;

const CCodeBlock* FindIn(const CBlockMap* map, const std::string& name) {
    if (!map) return nullptr;
    auto it = map->find(name);
    return it == map->end() ? nullptr : it->second.get();
}

// Pops the frame it pushed, also when the call throws.
class CScopedFrame {
public:
    // Pushes a global frame (see CScopeChain::PushGlobal).
    explicit CScopedFrame(CScopeChain& chain) : m_chain(chain), m_frame(chain.PushGlobal()) {}
    CScopeFrame& Frame() { return m_frame; }
    // Pop takes whatever frame is last, so frames pushed after this one must be gone by now.
    ~CScopedFrame() { m_chain.Pop(); }
    CScopedFrame(const CScopedFrame&) = delete;
    CScopedFrame& operator=(const CScopedFrame&) = delete;

private:
    CScopeChain& m_chain;
    // Stays valid while nested calls push more frames, since the chain holds each frame by its own
    // pointer.
    CScopeFrame& m_frame;
};
} // namespace

CTypedVariable* CScopeFrame::FindVariable(const std::string& name) const {
    if (locals) {
        if (CTypedVariable* v = locals->Find(name)) return v;
    }
    for (CScriptStruct* table : {instance, hostMembers, globals}) {
        if (!table) continue;
        if (CTypedVariable* v = table->Find(name)) return v;
    }
    return nullptr;
}

// Repeats the table part of FindVariable to note where `found` lies: 0 for instance, 1 for
// hostMembers, 2 for globals. Tables searched before the hit are noted too, because a member added
// there would hide the found one. For a local or a null `found`, m_where stays -1.
void CFrameVariableHint::Keep(const CScopeFrame& frame, const std::string& name, CTypedVariable* found) {
    m_where = -1;
    CScriptStruct* tables[] = {frame.instance, frame.hostMembers, frame.globals};
    for (int i = 0; i < 3; ++i) {
        CScriptStruct* table = tables[i];
        m_tables[i] = {table, table ? table->GetStamp() : 0, table ? table->GetMemberCount() : 0};
        CTypedVariable* variable = table ? table->Find(name) : nullptr;
        if (!variable) continue;
        if (variable == found) {
            m_where = i;
            m_variable = found;
        }
        return;
    }
}

// Sets `where` to 1 for the class, 2 for ownFunctions, 3 for globalFunctions and 0 for none;
// CallFunctionFromHost chooses the callee's frame by it.
const CCodeBlock* CScopeFrame::FindFunction(const std::string& name, int& where) const {
    if (scriptClass) {
        if (const CCodeBlock* block = scriptClass->FindFunction(name)) {
            where = 1;
            return block;
        }
    }
    if (const CCodeBlock* block = FindIn(ownFunctions, name)) {
        where = 2;
        return block;
    }
    if (const CCodeBlock* block = FindIn(globalFunctions, name)) {
        where = 3;
        return block;
    }
    where = 0;
    return nullptr;
}

CScopeFrame& CScopeChain::PushProgram(const CPath& path, CLocalScopes* locals, CScriptProgram& program) {
    // A popped frame is taken again, as PushSame takes one: every Pop keeps
    // its frame, so a push that always made a new one would leave the spares
    // growing by a frame per call for as long as the host lives.
    std::unique_ptr<CScopeFrame> frame;
    if (m_spare.empty()) {
        frame = std::make_unique<CScopeFrame>();
    } else {
        frame = std::move(m_spare.back());
        m_spare.pop_back();
        *frame = CScopeFrame();
    }
    frame->program = path;
    frame->locals = locals;
    frame->globals = &program.GlobalClass().Members();
    frame->globalFunctions = &program.GlobalClass().Functions();
    m_frames.push_back(std::move(frame));
    return *m_frames.back();
}

CScopeFrame& CScopeChain::PushSame() {
    if (m_spare.empty()) {
        m_frames.push_back(std::make_unique<CScopeFrame>(Top()));
        return Top();
    }
    std::unique_ptr<CScopeFrame> frame = std::move(m_spare.back());
    m_spare.pop_back();
    *frame = Top();
    // The copy from Top() has to come before this push, after which Top() is the new frame.
    m_frames.push_back(std::move(frame));
    return Top();
}

// Keeps the program, its globals and the locals pointer of the frame below, and clears the rest so
// that the callee doesn't see the caller's instance or class.
CScopeFrame& CScopeChain::PushGlobal() {
    CScopeFrame& frame = PushSame();
    frame.instance = nullptr;
    frame.hostMembers = nullptr;
    frame.scriptClass = nullptr;
    frame.ownFunctions = nullptr;
    return frame;
}

void CScopeChain::Pop() {
    // The outermost frame stays, so an extra Pop does nothing and Top() still has a frame.
    if (m_frames.size() <= 1) return;
    m_spare.push_back(std::move(m_frames.back()));
    m_frames.pop_back();
}

void CScopeChain::Reset() {
    m_frames.clear();
    m_frames.push_back(std::make_unique<CScopeFrame>());
}

CScriptProgram* GetCurrentProgram(CScriptHost& host, CScopeChain& chain) {
    CScriptProgram* program = host.GetProgramTable().Find(chain.Top().program);
    if (!program) ThrowRuntimeInternal(kSourceScopes, 250);
    return program;
}

CScriptProgram* ResolveModuleProgram(const std::string& qualifier, CScriptHost& host, CScopeChain& chain,
                                     CPath& path) {
    CScriptProgram* current = GetCurrentProgram(host, chain);
    // This qualifier names the current program itself, so the lookup skips locals and instance
    // members that would hide a global.
    if (qualifier == kGlobalQualifier) {
        path = chain.Top().program;
        return current;
    }
    const CPath* alias = current->FindModuleAlias(qualifier);
    if (!alias) ThrowRuntimeInternal(kSourceScopes, 284);
    CScriptProgram* program = host.GetProgramTable().Find(*alias);
    if (!program) ThrowRuntimeInternal(kSourceScopes, 290);
    path = *alias;
    return program;
}

CTypedVariable* ResolveVariable(CScopeChain& chain, CScriptHost& host, const CQualifiedName& name) {
    if (name.qualifier.empty()) return chain.Top().FindVariable(name.name);
    CPath path;
    CScriptProgram* program = ResolveModuleProgram(name.qualifier, host, chain, path);
    return program->GlobalClass().Members().Find(name.name);
}

const CCodeBlock* ResolveFunction(const CQualifiedName& name, CScopeChain& chain, CScriptHost& host) {
    if (!name.qualifier.empty()) {
        CPath path;
        CScriptProgram* program = ResolveModuleProgram(name.qualifier, host, chain, path);
        return program->GlobalClass().FindFunction(name.name);
    }
    int where = 0;
    return chain.Top().FindFunction(name.name, where);
}

// Returns 0 after running a script function and 1 when there is none, with no frame pushed and
// `result` not written, so the caller can try a built-in.
int CallFunctionFromHost(CScopeChain& chain, CScriptHost& host, const CFunctionRef& call, CVariant& result) {
    if (!call.qualifier.empty()) {
        CPath path;
        CScriptProgram* program = ResolveModuleProgram(call.qualifier, host, chain, path);
        const CCodeBlock* block = program->GlobalClass().FindFunction(call.name);
        if (!block) return 1;
        CScopedFrame scoped(chain);
        // PushGlobal copied the caller's program; these three lines replace it so that the
        // function's unqualified names and module aliases resolve in its own module.
        scoped.Frame().program = path;
        scoped.Frame().globals = &program->GlobalClass().Members();
        scoped.Frame().globalFunctions = &program->GlobalClass().Functions();
        CallFunctionNow(*block, result, host, call.arguments);
        return 0;
    }
    int where = 0;
    const CCodeBlock* block = chain.Top().FindFunction(call.name, where);
    if (!block) return 1;
    // A class or own function (1 or 2) runs in the caller's frame and so keeps its instance; a
    // global one (3) gets a frame without it.
    if (where != 3) {
        CallFunctionNow(*block, result, host, call.arguments);
        return 0;
    }
    CScopedFrame scoped(chain);
    CallFunctionNow(*block, result, host, call.arguments);
    return 0;
}

// Unlike a missing function above, a missing class or method is fatal here, so there is no result
// that sends the caller to a built-in.
int CallMethodFromHost(CScopeChain& chain, const std::string& className, CScriptHost& host,
                       CLocalScopes* locals, CScriptStruct* instance, const CFunctionRef& call,
                       CVariant& result) {
    const CScriptClass* scriptClass = host.GetVariableProvider().FindStructType(className);
    if (!scriptClass) ThrowRuntimeInternal(kSourceScopes, 217);
    const CCodeBlock* block = scriptClass->FindFunction(call.name);
    if (!block) ThrowRuntimeInternal(kSourceScopes, 220);
    CScopedFrame scoped(chain);
    // PushGlobal left the caller's locals and no instance or class, so the method's own are set
    // here; the program and its globals stay the caller's.
    scoped.Frame().locals = locals;
    scoped.Frame().instance = instance;
    scoped.Frame().scriptClass = scriptClass;
    CallFunctionNow(*block, result, host, call.arguments);
    return 0;
}
