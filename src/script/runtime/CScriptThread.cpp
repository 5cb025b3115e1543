/*
 * Runs a method as a script thread beside an owner host, and keeps lists of threads that may
 * change while they are being updated. A thread has its own stack, scopes, locals and wait, but
 * takes programs, globals, built-ins and decor commands from its owner. Start runs the method at
 * once, and each later Update shares its milliseconds out between waits and instructions. While a
 * list is walking its threads, a removed one leaves an empty slot behind and stays in m_graveyard
 * until the outermost walk ends, because its code may still be running.
 */
#include "script/runtime/CScriptThread.h"

#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "script/runtime/CExpression.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/CoreBuiltins.h"
#include "script/runtime/FlatRegion.h"
#include "script/runtime/ScriptCalls.h"
#include "script/value/CFunctionRef.h"

#include <algorithm>
#include <vector>

namespace {
constexpr int kSourceThread = 20661;
constexpr int kSourceThreadCall = 20665;
constexpr int kSourceThreadRun = 20666;
} // namespace

int32_t g_loopStepLimit = kInfiniteLoopSteps;

// Zero or a negative limit brings back the default.
void SetInfiniteLoopStepLimit(int32_t limit) { g_loopStepLimit = limit > 0 ? limit : kInfiniteLoopSteps; }
int32_t GetInfiniteLoopStepLimit() { return g_loopStepLimit; }

void CountLoopStep(int32_t& counter, int sourceFile, int line) {
    // With a limit of 3, the third step reports the loop and the count returns to 0, so a script
    // that goes on is reported again three steps later.
    if (++counter >= g_loopStepLimit) {
        SetErrorCause("the script ran " + std::to_string(g_loopStepLimit) +
                      " statements without waiting: a loop that polls needs a wait in it");
        ShowInfiniteLoopError(sourceFile, line, 0);
        counter = 0;
    }
}

CScriptThread::CScriptThread(CScriptHost* owner, CScriptClass* scriptClass, const CPath& program,
                             const CCommand& command)
    : CScriptRunner({kSourceThread, kSourceThreadCall, kSourceThreadRun}), m_owner(owner), m_program(program), m_command(command),
      m_class(scriptClass) {}

// Named with its class, the call is bound without virtual dispatch; a destructor would not reach
// an override in a derived class anyway.
CScriptThread::~CScriptThread() { CScriptThread::StopScript(); }

void CScriptThread::Start() {
    // A thread runs at once on its starter's stack, so a method that
    // starts a thread of itself before it waits nests without end.
    CheckNativeStackLeft();
    // A thread with a program path finds its methods there and drops the class. One without a path
    // runs in the owner's script, and Begin then needs the owner's instance members for the scope.
    if (!m_program.IsEmpty()) {
        LoadProgram(m_program);
        m_class = nullptr;
    } else if (!m_owner->GetInstanceMembers()) {
        ThrowRuntimeInternal(kSourceThread, 95);
    }
    // The owner hears of the start before any script code runs, since that code may already end
    // the thread.
    m_owner->OnThreadStarted(this);
    Begin();
}

void CScriptThread::Begin() {
    StopScript();
    EndWait(CVariant());
    const CPath path = m_program.IsEmpty() ? m_owner->GetScriptPath() : m_program;
    CScriptProgram* program = m_owner->GetProgramTable().Find(path);
    if (!program) ThrowRuntimeInternal(kSourceThreadRun, 40);
    CScopeFrame& frame = m_chain.PushProgram(path, &m_locals, *program);
    // Only a thread in the owner's own script sees the owner's members and the class's functions;
    // in a separate program those names stay out of scope.
    if (m_program.IsEmpty()) {
        frame.hostMembers = m_owner->GetInstanceMembers();
        frame.ownFunctions = m_class ? &m_class->Functions() : nullptr;
    }
    // Has to come after StopScript, which clears the flag, and before the call below, whose
    // Update(0) would run no instruction in an inactive thread.
    m_active = true;
    if (m_command.GetName().empty()) return;
    if (!m_program.IsEmpty()) CallMethodInProgramNow(m_program, m_command);
    else CallMethodNow(m_command);
}

void CScriptThread::NotifyEnded() { m_owner->OnThreadEnded(this); }

void CScriptThread::Abort() {
    m_class = nullptr;
    // The stack stops first, so the thread is already inactive when the wait's End runs.
    StopScript();
    EndWait(CVariant());
}

// An inactive thread gives -1, which FindNextWake reads as the latest possible time.
int32_t CScriptThread::GetNextWake() { return IsActive() ? m_stack.GetWait() : -1; }

void CScriptThread::Update(int32_t milliseconds) {
    // ThreadUpdate may reach the running thread itself, or two threads may
    // update each other: each runs on top of the other's stack.
    CheckNativeStackLeft();
    // Set anew by each Update, so a yield lasts only until the next one.
    m_consuming = true;
    int32_t counter = 0;
    uint32_t remaining = static_cast<uint32_t>(milliseconds < 0 ? 0 : milliseconds);
    // As on the host: a wait whose event already came ends before time
    // passes, so the method goes on at the step's first moment.
    if (!IsActive() && GetCurrentWait()) AdvanceWait(0);
    for (;;) {
        if (IsActive()) RunSlices(remaining, counter);
        // The script yielded: the time that is left is dropped and the wait does not advance.
        if (!m_consuming) return;
        // The rest of the frame passes in one step; a wait with no known end
        // that ends in it lets the method go on in this frame.
        const bool wasActive = IsActive();
        AdvanceWait(static_cast<int32_t>(remaining));
        if (remaining == 0 || wasActive || !IsActive()) return;
        // The second turn gets no time. For example, if an event wait ends within an Update(40),
        // the 40 ms are spent on it, and the method then runs only up to its next wait.
        remaining = 0;
    }
}

void CScriptThread::RunSlices(uint32_t& remaining, int32_t& counter) {
    CScriptEnvironment env(&GetFunctionProvider(), &GetVariableProvider(), SearchedChainOf(*this));
    const CRunningStackScope running(m_stack);
    for (;;) {
        // With a wait of 30 and 50 remaining, the step is 30 and instructions run with 20 left.
        // With a wait of 80, the step is 50, and 30 of the wait stay for a later update.
        const uint32_t step = std::min(static_cast<uint32_t>(m_stack.GetWait()), remaining);
        m_stack.ReduceWait(static_cast<int32_t>(step));
        remaining -= step;
        AdvanceWait(static_cast<int32_t>(step));
        // Advancing the wait may have changed the thread's state, so it is asked again before a
        // fetch.
        if (!IsActive()) return;
        // Read anew on each turn, because the last instruction may have started or ended a method
        // and so changed where code is fetched from.
        const CExecFrame* frame = m_stack.GetCurrent();
        const bool inProgram = frame && !frame->GetProgram().IsEmpty();
        const void* source = inProgram ? static_cast<const void*>(&m_owner->GetProgramTable()) : m_class;
        const uint32_t generation = inProgram ? m_owner->GetProgramTable().GetGeneration() : 0;
        if (!GetCurrentWait() && MayRunFlat(frame, source, generation) &&
            RunFlatRegionAt(source, generation, env, counter)) {
            // The region has counted its own instructions, so the count below is skipped.
            continue;
        }
        const CInstruction* instruction = inProgram
                                              ? m_stack.FetchNext(m_owner->GetProgramTable())
                                              : m_stack.FetchNextInClass(m_class);
        if (instruction) {
            ExecuteFetched(*instruction, env);
        } else if (remaining == 0 || m_stack.IsStopped()) {
            return;
        }
        // Turns without an instruction count too, so a loop that gets nowhere also reaches the
        // limit.
        CountLoopStepInline(counter, kSourceThreadRun, 126);
        if (!IsActive()) return;
    }
}

void CScriptThread::YieldFrame() {
    // Makes IsActive false at once, which ends RunSlices after the current instruction, while
    // m_active keeps its value for the next Update.
    m_consuming = false;
    m_owner->YieldFrame();
}

// Null when the stack has stopped, and also when the frame's program is not in the owner's table.
CScriptClass* CScriptThread::GetCurrentClass() {
    if (m_stack.IsStopped()) return nullptr;
    const CPath path = m_stack.GetCurrentPath();
    if (!path.IsEmpty()) {
        CScriptProgram* program = m_owner->GetProgramTable().Find(path);
        return program ? &program->GlobalClass() : nullptr;
    }
    return m_class;
}

void CScriptThread::ExecuteNode(const CVariant& operand, const CCodeNode& node) {
    // Decor commands and paths address the owner's decors.
    if (!ExecuteOwnKind(node)) m_owner->ExecuteNode(operand, node);
}

void CScriptThread::OnActionEnded(CDecor* decor, int32_t action) {
    // The thread's own wait hears of it first, and the owner is told in either case.
    if (m_wait) m_wait->OnActionEnded(decor, action);
    m_owner->OnActionEnded(decor, action);
}

// Only globals are looked up at the owner; locals and scopes are the thread's own.
CTypedVariable* CScriptThread::FindGlobalVariable(const CQualifiedName& name) {
    return m_owner->GetVariableProvider().FindGlobalVariable(name);
}

int32_t CScriptThread::GetHostKind() const { return m_owner->GetVariableProvider().GetHostKind(); }

bool CScriptThread::HasBuiltin(const std::string& name) { return m_owner->GetFunctionProvider().HasBuiltin(name); }

void CScriptThread::GetBuiltinType(CTypeInfo& result, const std::string& name,
                                   const std::vector<CTypeInfo>& argumentTypes) {
    m_owner->GetFunctionProvider().GetBuiltinType(result, name, argumentTypes);
}

void CScriptThread::IsBuiltinSideEffecting(const std::string& name, bool& sideEffecting) {
    m_owner->GetFunctionProvider().IsBuiltinSideEffecting(name, sideEffecting);
}

void CScriptThread::CallBuiltin(CVariant& result, const CFunctionRef& call, CDecor* rootDecor) {
    (void)rootDecor;
    if (ReadsCallerVariables(call.name)) {
        // Its names are the thread's: the thread's scopes and locals, then
        // the owner's globals, as the thread's own names are found. Passed
        // on, it would read whatever method the owner is in at the moment.
        CScriptEnvironment environment(&GetFunctionProvider(), &GetVariableProvider());
        CallBuiltinByName(GetCoreBuiltins(), result, &environment, call);
        return;
    }
    // The caller's root decor is replaced by the owner's, as the built-in runs on the owner.
    m_owner->GetFunctionProvider().CallBuiltin(result, call, m_owner->GetRootDecor());
}

const CModuleMap* CScriptThread::FindBuiltinModules(CScriptHost*& callee, CDecor*& rootDecor) {
    // Filled in before the call, as it goes on by reference and the owner's provider may still
    // change it.
    rootDecor = m_owner->GetRootDecor();
    return m_owner->GetFunctionProvider().FindBuiltinModules(callee, rootDecor);
}

CThreadList::~CThreadList() { DeleteAll(); }

// Marks a walk (or a start) in progress for its scope, also when a fault
// ends it; the outermost one sweeps the removed threads.
class CThreadList::CWalk {
public:
    explicit CWalk(CThreadList& list) : m_list(list) { ++m_list.m_walking; }
    // Walks nest: when a thread being updated starts another, the count goes from 1 to 2 and back
    // to 1, and nothing is swept until it reaches 0.
    ~CWalk() {
        if (--m_list.m_walking == 0) m_list.Sweep();
    }
    CWalk(const CWalk&) = delete;
    CWalk& operator=(const CWalk&) = delete;

private:
    CThreadList& m_list;
};

// Compares addresses only and does not look into `thread`, so it can be asked about one that was
// removed; the answer is then the end of the list.
std::list<CThreadList::CSlot>::iterator CThreadList::Locate(const CScriptThread* thread) {
    return std::find_if(m_threads.begin(), m_threads.end(),
                        [thread](const CSlot& slot) { return slot.thread.get() == thread; });
}

void CThreadList::Remove(std::list<CSlot>::iterator it) {
    // An emptied slot is passed over, so a thread removed twice is counted and reported once.
    if (it == m_threads.end() || !it->thread) return;
    ++m_ended;
    CScriptThread* thread = it->thread.get();
    // Searched by thread and not by name, so no entry is left pointing to a thread that is about
    // to go.
    for (auto entry = m_index.begin(); entry != m_index.end();) {
        if (entry->second == thread) entry = m_index.erase(entry);
        else ++entry;
    }
    // Taken out of the slot first, since erasing the slot would otherwise delete the thread before
    // it is reported.
    std::unique_ptr<CScriptThread> owned = std::move(it->thread);
    if (m_walking > 0) {
        // It may be the thread whose code runs now: it stops at once and
        // is deleted when the walk ends.
        owned->StopScript();
        m_graveyard.push_back(std::move(owned));
        owned = nullptr;
    } else {
        m_threads.erase(it);
    }
    if (owned) {
        owned->NotifyEnded();
        owned.reset();
    } else {
        // The pointer still holds, as the graveyard owns the thread now. In both branches the
        // owner is told after the thread has left slot and index.
        thread->NotifyEnded();
    }
}

void CThreadList::Sweep() {
    m_threads.remove_if([](const CSlot& slot) { return slot.thread == nullptr; });
    m_graveyard.clear();
}

void CThreadList::AddThread(const std::string& name, std::unique_ptr<CScriptThread> thread) {
    if (name.empty()) {
        AddUnnamedThread(std::move(thread));
        return;
    }
    auto existing = m_index.find(name);
    // The older thread of this name ends, and its owner is told, before the new one takes the
    // name.
    if (existing != m_index.end()) Remove(Locate(existing->second));
    CScriptThread* raw = thread.get();
    m_threads.push_back(CSlot{std::move(thread)});
    m_index[name] = raw;
    raw->SetName(name);
    raw->SetList(this);
    // Comes last, so that the thread's code, run at once, can already find its own thread by name.
    StartThread(raw);
}

void CThreadList::StartThread(CScriptThread* thread) {
    // The thread runs at once; its code may delete it (or every thread)
    // before Start returns, so removal waits for the walk's end.
    CWalk walk(*this);
    thread->Start();
    // Looked up again, as the script may have removed the thread meanwhile; the walk keeps the
    // object alive, so IsStopped can still be asked.
    auto it = Locate(thread);
    if (it != m_threads.end() && thread->IsStopped()) Remove(it);
}

void CThreadList::AddUnnamedThread(std::unique_ptr<CScriptThread> thread) {
    CScriptThread* raw = thread.get();
    m_threads.push_back(CSlot{std::move(thread)});
    raw->SetName(std::string());
    raw->SetList(this);
    StartThread(raw);
}

void CThreadList::DeleteThreadByName(const std::string& name) {
    auto it = m_index.find(name);
    if (it != m_index.end()) Remove(Locate(it->second));
}

void CThreadList::UpdateThreadByName(const std::string& name, int32_t milliseconds) {
    auto it = m_index.find(name);
    if (it == m_index.end()) return;
    // The pointer is kept instead of the index entry, which the thread's code may erase during
    // Update.
    CScriptThread* thread = it->second;
    CWalk walk(*this);
    thread->Update(milliseconds);
    auto slot = Locate(thread);
    if (slot != m_threads.end() && thread->IsStopped()) Remove(slot);
}

void CThreadList::WalkAll(int32_t milliseconds) {
    CWalk walk(*this);
    // Slots are not erased during a walk, so the iterator holds. Threads added meanwhile go to the
    // end of the list and are reached by this same walk, unless it is stopped early.
    for (auto it = m_threads.begin(); it != m_threads.end(); ++it) {
        CScriptThread* thread = it->thread.get();
        if (!thread) continue;
        thread->Update(milliseconds);
        // The slot is read again, because Update may have emptied it.
        if (it->thread && it->thread->IsStopped()) Remove(it);
        if (m_stopWalk) break;
    }
}

int32_t CThreadList::FindNextWake() const {
    uint32_t best = UINT32_MAX;
    for (const CSlot& slot : m_threads) {
        if (!slot.thread) continue;
        // Read as unsigned, -1 becomes the largest value and loses to any real wait: wakes of 40,
        // -1 and 15 give 15. With no active thread the result is -1.
        const uint32_t wake = static_cast<uint32_t>(slot.thread->GetNextWake());
        if (wake < best) best = wake;
    }
    return static_cast<int32_t>(best);
}

bool CThreadList::AnyPending() const {
    for (const CSlot& slot : m_threads) {
        if (slot.thread && slot.thread->IsActive() && !slot.thread->IsStopped()) return true;
    }
    return false;
}

// Unlike Remove, this neither tells the owners nor adds to m_ended.
void CThreadList::DeleteAll() {
    for (CSlot& slot : m_threads) {
        if (!slot.thread) continue;
        if (m_walking > 0) {
            slot.thread->StopScript();
            m_graveyard.push_back(std::move(slot.thread));
        }
        slot.thread.reset();
    }
    // During a walk the empty slots stay, since WalkAll may hold an iterator to one; Sweep takes
    // them out later.
    if (m_walking == 0) m_threads.clear();
    m_index.clear();
}

int32_t CThreadList::GetCount() const {
    // The list's size would be too high during a walk, when it can hold emptied slots.
    return static_cast<int32_t>(
        std::count_if(m_threads.begin(), m_threads.end(), [](const CSlot& slot) { return slot.thread != nullptr; }));
}

// The list keeps ownership, so the pointer is good only as long as the thread is not removed.
CScriptThread* CThreadList::Find(const std::string& name) const {
    auto it = m_index.find(name);
    return it == m_index.end() ? nullptr : it->second;
}
