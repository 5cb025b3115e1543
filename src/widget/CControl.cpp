#include "widget/CControl.h"

#include "engine/EngineServices.h"
#include "core/ErrorBox.h"
#include "decor/DecorTypes.h"
#include "script/runtime/CCommandBatch.h"
#include "script/runtime/CExecutionStack.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/DecorPaths.h"
#include "script/runtime/ScriptCalls.h"

#include <algorithm>

namespace {
constexpr int kSourceControl = 20701;
constexpr int kSourceControlRun = 20702;

// RAII count of event functions started inside one another.
class CNestingGuard {
public:
    explicit CNestingGuard(int32_t& depth) : m_depth(depth) { ++m_depth; }
    ~CNestingGuard() { --m_depth; }
    CNestingGuard(const CNestingGuard&) = delete;
    CNestingGuard& operator=(const CNestingGuard&) = delete;

private:
    int32_t& m_depth;
};
} // namespace

CControl::CControl(int32_t x, int32_t y, int32_t depth, const CPath& scriptPath, const CCommand& classCommand)
    : CDecorNode(x, y, depth), m_scriptPath(scriptPath), m_classCommand(classCommand), m_script(*this) {}

CControl::CControl(const CControl& other)
    : CDecorNode(other), m_scriptPath(other.m_scriptPath), m_classCommand(other.m_classCommand), m_script(*this) {
    // Scripts written for the current host share the prototype's programs.
    if (other.GetVersion() >= 604) m_script.SetProgramTable(other.m_script.GetProgramTablePointer());
}

CControl::~CControl() {
    m_script.StopScript();
    m_script.EndWait(CVariant());
    // The children go while this control's host still exists: they leave
    // its listeners, focus and groups through it.
    ReleaseNode();
    m_script.DeleteThreads();
}

CDecor* CControl::Clone() const { return new CControl(*this); }

// ---- Lifecycle ---------------------------------------------------------------

void CControl::Activate() { ActivateControl(); }

void CControl::ActivateControl() {
    m_locked = false;
    m_script.ClearConsuming();
    // A constructor collected into a ready block goes on from its wait.
    if (!m_constructed) m_script.SetActive(false);
    ActivateNodeLevel();
    if (!m_script.GetProgramTablePointer()) {
        CScriptHost* from = GetCreatorHost() ? GetCreatorHost() : GetOwnRootHost();
        if (from) m_script.SetProgramTable(&from->GetProgramTable());
        if (!m_script.GetProgramTablePointer()) ThrowRuntimeInternal(kSourceControl, 118);
    }
    if (m_constructed) return;
    ResolveClass();
    CScriptClass* scriptClass = m_script.GetClass();
    if (scriptClass && scriptClass->HasFunction(m_classCommand.GetName())) RunScriptFunction(m_classCommand);
}

void CControl::ConstructIntoBatch(CCodeBlock& target, const std::string& path) {
    m_constructed = true;
    if (!m_script.GetProgramTablePointer()) ThrowRuntimeInternal(kSourceControl, 118);
    ResolveClass();
    CScriptClass* scriptClass = m_script.GetClass();
    if (!scriptClass || !scriptClass->HasFunction(m_classCommand.GetName())) return;
    m_script.StopScript();
    m_script.BeginClassFunction(m_classCommand);
    int32_t counter = 0;
    while (const CInstruction* instruction = m_script.FetchMainLine()) {
        CCommandBatch::Collect(m_script, target, path, *instruction);
        CountLoopStep(counter, kSourceControlRun, 233);
    }
}

void CControl::Destroy() {
    DestroyControl();
    DestroyDecor();
}

void CControl::DestroyControl() {
    // The main line may be the one running this: it stops, and the control
    // itself is freed only by its parent's next frame, after every stack
    // that runs it has returned.
    m_script.StopScript();
    m_script.StopEverything();
}

void CControl::Release() { ReleaseControl(); }

void CControl::ReleaseControl() {
    m_constructed = false;
    m_script.SetClass(nullptr, nullptr);
    m_script.EndWait(CVariant());
    m_script.DeleteThreads();
    ReleaseNode();
}

void CControl::SetCreatorHost(CScriptHost* host) {
    CDecorNode::SetCreatorHost(host);
    if (m_script.GetProgramTablePointer()) return;
    CScriptHost* from = host ? host : GetOwnRootHost();
    if (from) m_script.SetProgramTable(&from->GetProgramTable());
}

void CControl::ResolveClass() {
    const std::string& name = m_classCommand.GetName();
    if (name.empty()) {
        m_script.SetClass(nullptr, nullptr);
        m_script.StopScript();
        return;
    }
    CProgramTable* table = m_script.GetProgramTablePointer();
    if (!table) ThrowRuntimeInternal(kSourceControl, 190);
    CScriptProgram* program = table->Find(m_scriptPath);
    if (!program) ThrowRuntimeInternal(kSourceControl, 194);
    auto& classes = program->UnpassClasses();
    auto it = classes.find(name);
    if (it == classes.end() || !it->second) ThrowRuntimeInternal(kSourceControl, 198);
    m_script.SetClass(program, it->second.get());
}

// ---- Time ----------------------------------------------------------------------

void CControl::Update(uint32_t milliseconds) {
    // A resting control has no script to run and nothing on time, as a
    // resting Node: its frame is skipped while a sibling keeps the parent
    // awake.
    if (IsRestingTree()) return;
    StepTempo(milliseconds);
    RunFrame(LocalElapsed(milliseconds));
}

void CControl::Pause() {
    m_script.ClearConsuming();
    CDecor::Pause();
}

bool CControl::IsActing(int32_t channel) const {
    if ((channel == kChannelAny || channel == kChannelEnterExit) && !m_script.IsStoppedConst()) return true;
    return CDecorNode::IsActing(channel);
}

bool CControl::IsActionStarted(int32_t channel) const { return CDecorNode::IsActionStarted(channel); }

uint32_t CControl::GetRestActionTime(int32_t channel) const {
    if ((channel == kChannelAny || channel == kChannelEnterExit) && !m_script.IsStoppedConst())
        return kEndlessActionTime;
    return CDecorNode::GetRestActionTime(channel);
}

// ---- Commands and events ---------------------------------------------------------

void CControl::Command(const CCommand& command) {
    // A command may start an event or change the control in any way.
    WakeTree();
    const std::string& name = command.GetName();
    if (name == "#Lock") {
        Lock();
        return;
    }
    if (name == "#Unlock") {
        Unlock();
        return;
    }
    if (m_locked || !HasEvent(name)) return;
    RunScriptFunction(command);
}

bool CControl::ApplyCommand(const CCodeNode& command) {
    m_script.ExecuteNode(MakeStringVariant(""), command);
    return false;
}

void CControl::Lock() {
    m_locked = true;
    OnLock();
}

void CControl::Unlock() {
    m_locked = false;
    OnUnlock();
}

void CControl::OnEnterBegin(uint32_t milliseconds) {
    (void)milliseconds;
    RaiseEvent(CCommand("OnEnter"));
}

bool CControl::HasEvent(const std::string& name) const {
    const CScriptClass* scriptClass = m_script.GetClass();
    return scriptClass && scriptClass->HasFunction(name);
}

bool CControl::RaiseEvent(const CCommand& command) {
    if (!HasEvent(command.GetName())) return false;
    Command(command);
    return true;
}

void CControl::RunScriptFunction(const CCommand& command) {
    // An event function that raises its own event starts it again from
    // inside itself; past the limit that is a script fault, not a native
    // stack overflow.
    if (m_nesting >= kMaxEventNesting) {
        ThrowFatalError(kSourceControlRun, 64, 0, "Script Error", "スクリプト処理中に不正な処理を行いました");
    }
    // The cap above is per control: events passed around a ring of
    // controls nest on the native stack without reaching it.
    CheckNativeStackLeft();
    CNestingGuard guard(m_nesting);
    m_script.StopScript();
    m_script.EndWait(CVariant());
    m_script.StartClassFunction(command);
}

// ---- The host ---------------------------------------------------------------------

CControlHost::CControlHost(CControl& control)
    : CNestedHost<CScriptRunner>(CRunnerSources{kSourceControl, kSourceControl, kSourceControl}), m_control(control) {}

CControlHost::~CControlHost() {
    m_threads.DeleteAll();
    m_stack.Stop();
    m_chain.Reset();
}

void CControlHost::SetClass(CScriptProgram* program, CScriptClass* scriptClass) {
    m_program = program;
    m_class = scriptClass;
    m_members = scriptClass ? scriptClass->Members() : CScriptStruct();
}

void CControlHost::StartClassFunction(const CCommand& command) {
    BeginClassFunction(command);
    Update(0);
}

void CControlHost::BeginClassFunction(const CCommand& command) {
    // An event's function runs frame by frame in the control's update.
    m_control.WakeTree();
    CProgramTable* table = m_table;
    CScriptProgram* program = table ? table->Find(m_control.m_scriptPath) : nullptr;
    if (!program) ThrowRuntimeInternal(kSourceControl, 318);
    CScopeFrame& frame = m_chain.PushProgram(m_control.m_scriptPath, &m_locals, *program);
    frame.hostMembers = m_class ? &m_members : nullptr;
    frame.scriptClass = m_class;
    m_active = true;
    CallMethod(command);
}

const CInstruction* CControlHost::FetchMainLine() {
    const CExecFrame* frame = m_stack.GetCurrent();
    return frame && !frame->GetProgram().IsEmpty() ? m_stack.FetchNext(GetProgramTable())
                                                   : m_stack.FetchNextInClass(m_class);
}

void CControlHost::StopEverything() {
    EndWait(CVariant());
    // Threads may be what runs now: they are stopped, never freed here.
    for (const auto& entry : m_threads.GetNamedThreads()) entry.second->Abort();
    m_threads.StopWalk();
    m_stoppedThreads = true;
}

void CControlHost::DeleteThreads() {
    m_threads.DeleteAll();
    m_stoppedThreads = false;
}

void CControlHost::Update(int32_t milliseconds) {
    m_control.Update(static_cast<uint32_t>(std::max(milliseconds, 0)));
}

void CControlHost::Advance(uint32_t milliseconds) {
    if (milliseconds > 0) {
        m_control.UpdateChildren(milliseconds);
        m_control.StepActions(milliseconds);
    }
    AdvanceWait(static_cast<int32_t>(milliseconds));
    if (!m_stoppedThreads) m_threads.UpdateAll(static_cast<int32_t>(milliseconds));
}

void CControlHost::RunFrame(uint32_t milliseconds) {
    m_consuming = true;
    int32_t passes = 0;
    uint32_t remaining = std::min<uint32_t>(milliseconds, INT32_MAX);
    const CRunningStackScope running(m_stack);
    for (;;) {
        if (!IsActive() && (m_stoppedThreads || !m_threads.AnyPending())) break;
        uint32_t step = static_cast<uint32_t>(m_stack.GetWait());
        const int32_t wake = m_stoppedThreads ? -1 : m_threads.GetNextWake();
        if (wake != -1 && wake != 0 && (step == 0 || static_cast<uint32_t>(wake) < step))
            step = static_cast<uint32_t>(wake);
        step = std::min(step, remaining);
        m_stack.ReduceWait(static_cast<int32_t>(step));
        remaining -= step;
        if (step > 0) Advance(step);
        const bool threadsPending = !m_stoppedThreads && m_threads.AnyPending();
        if (!IsActive() && !threadsPending) break;
        const CInstruction* instruction = IsActive() ? FetchMainLine() : nullptr;
        if (instruction) {
            ExecuteNode(instruction->GetOperand(), *instruction->GetNode());
        } else if (remaining == 0) {
            break;
        } else if (m_stack.IsStopped() && !threadsPending) {
            break;
        }
        CountLoopStep(passes, kSourceControlRun, 412);
    }
    if (m_consuming) Advance(remaining);
}

void CControlHost::YieldFrame() {
    // While a movie or the sound clock drives time the frame's time is the
    // clock's and is never dropped.
    if (IsMovieClock || IsSoundClock) return;
    m_consuming = false;
    if (CScriptHost* up = Up()) up->YieldFrame();
}

CScriptHost* CControlHost::Up() const { return m_control.GetHost(); }

void CControlHost::LoadProgram(const CPath& path) {
    if (CScriptHost* up = Up()) up->LoadProgram(path);
}

CScriptClass* CControlHost::GetCurrentClass() {
    if (m_stack.IsStopped()) return nullptr;
    const CPath path = m_stack.GetCurrentPath();
    if (path.IsEmpty()) return m_class;
    CScriptProgram* program = m_table ? m_table->Find(path) : nullptr;
    return program ? &program->GlobalClass() : nullptr;
}

CProgramTable& CControlHost::GetProgramTable() {
    if (!m_table) ThrowRuntimeInternal(kSourceControl, 470);
    return *m_table;
}

CPath CControlHost::GetScriptPath() { return m_control.m_scriptPath; }

CThreadList& CControlHost::GetThreadList() {
    m_control.WakeTree();
    return m_threads;
}

void CControlHost::ExecuteNode(const CVariant& operand, const CCodeNode& node) {
    m_control.WakeTree();
    if (operand.GetCode() == kTypeString && !operand.GetString().empty()) {
        m_control.ApplyCommandByPath(operand.GetString(), node);
        return;
    }
    if (IsDecorTargetType(operand.GetType())) {
        ApplyToTargets(operand, node);
        return;
    }
    if (ExecuteOwnKind(node)) return;
    // Everything else is an action of the control itself.
    m_control.ApplyOwnAction(node);
}

CDecor* CControlHost::GetRootDecor() { return &m_control; }

void CControlHost::OnDecorNameChanged(CDecor* decor, const std::string& formerPath) {
    CScriptHost* up = Up();
    if (!up) return;
    // The former path was relative to the control; the host's root decor
    // sees it below the control's own path.
    up->OnDecorNameChanged(decor, m_control.GetPathRelativeTo(up) + "/" + formerPath);
}
