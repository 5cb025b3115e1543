#include "stage/CModeStage.h"

#include "core/ErrorBox.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScopeChain.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/ScriptCalls.h"
#include "script/value/CVariant.h"

namespace {
[[noreturn]] void Fault(int line) {
    ThrowFatalError(kModeStageFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

CCommand CommandNamed(const std::string& name) { return CCommand(name); }

// Whatever the call leaves on the scope chain goes when it ends or throws.
class CTemporaryScope {
public:
    explicit CTemporaryScope(CScopeChain& chain) : m_chain(chain), m_depth(chain.GetDepth()) {}
    ~CTemporaryScope() {
        while (m_chain.GetDepth() > m_depth) m_chain.Pop();
    }
    CTemporaryScope(const CTemporaryScope&) = delete;
    CTemporaryScope& operator=(const CTemporaryScope&) = delete;

private:
    CScopeChain& m_chain;
    int32_t m_depth;
};

bool HasSceneFunction(CScriptProgram& program, const std::string& name) {
    return program.GlobalClass().FindMethod(name) || program.GlobalClass().FindFunction(name);
}
} // namespace

CModeStage::CModeStage(const CPath& scriptPath, const CCommand& call) : CStage(scriptPath, call) {}

CModeStage::~CModeStage() { m_modeStack.clear(); }

void CModeStage::Enter(CStageManager& manager) {
    m_current = m_previous = m_next = kNoMode;
    m_pending = false;
    m_modeStack.clear();
    m_transitionDepth = -1;
    m_transitionRunning = false;
    CStage::Enter(manager);
}

void CModeStage::UpdateFrame(uint32_t elapsedMs) {
    CStage::UpdateFrame(elapsedMs);
    if (m_pending && IsTransitionDone()) EnterNow(m_next);
}

void CModeStage::EnterNow(int32_t mode) {
    m_pending = false;
    m_previous = m_current;
    m_current = mode;
    m_next = kNoMode;
    EnterMode(mode);
}

void CModeStage::LeaveAndEnter(int32_t mode) {
    OnModeChange(m_current, mode, nullptr);
    m_previous = m_current;
    m_current = kChanging;
    m_pending = false;
    LeaveMode(m_previous);
    EnterNow(mode);
}

void CModeStage::ChangeThrough(const CCommand& transition, int32_t mode) {
    OnModeChange(m_current, mode, &transition);
    m_previous = m_current;
    m_current = kChanging;
    LeaveMode(m_previous);
    if (!transition.GetName().empty() && CallSceneFunctionNow(transition)) {
        if (IsTransitionDone()) {
            EnterNow(mode);
        } else {
            m_next = mode;
            m_pending = true;
        }
        return;
    }
    EnterNow(mode);
}

void CModeStage::ChangeModeNow(int32_t mode) {
    if (!IsGuarded(mode)) LeaveAndEnter(mode);
}
void CModeStage::ForceChangeModeNow(int32_t mode) { LeaveAndEnter(mode); }
void CModeStage::ChangeMode(const CCommand& transition, int32_t mode) {
    if (!IsGuarded(mode)) ChangeThrough(transition, mode);
}
void CModeStage::ChangeModeByName(int32_t mode, const std::string& name) { ChangeMode(CommandNamed(name), mode); }
void CModeStage::ForceChangeMode(const CCommand& transition, int32_t mode) { ChangeThrough(transition, mode); }
void CModeStage::ForceChangeModeByName(int32_t mode, const std::string& name) {
    ForceChangeMode(CommandNamed(name), mode);
}

void CModeStage::SetStartMode(int32_t mode) {
    m_previous = m_next = kNoMode;
    m_current = mode;
    m_pending = false;
    m_modeStack.clear();
}

void CModeStage::PushModeNow(int32_t mode) {
    if (IsGuarded(mode)) return;
    m_modeStack.push_back(m_current);
    ChangeModeNow(mode);
}

void CModeStage::PushMode(int32_t mode, const CCommand& transition) {
    if (IsGuarded(mode)) return;
    m_modeStack.push_back(m_current);
    ChangeMode(transition, mode);
}

void CModeStage::PushModeByName(int32_t mode, const std::string& name) { PushMode(mode, CommandNamed(name)); }

int32_t CModeStage::PopModeNow() {
    if (m_modeStack.empty() || m_pending) return 0;
    // Taken off before the change: a refused change loses the entry.
    const int32_t mode = m_modeStack.back();
    m_modeStack.pop_back();
    ChangeModeNow(mode);
    return mode;
}

void CModeStage::PopMode(const CCommand& transition) {
    if (m_modeStack.empty() || m_pending) return;
    const int32_t mode = m_modeStack.back();
    m_modeStack.pop_back();
    ChangeMode(transition, mode);
}

void CModeStage::PopModeByName(const std::string& name) { PopMode(CommandNamed(name)); }

bool CModeStage::CallSceneFunctionNow(const CCommand& call) {
    const CPath path = GetScriptPath();
    CScriptProgram* program = GetProgramTable().Find(path);
    if (!program || !HasSceneFunction(*program, call.GetName())) return false;
    // The function runs on top of whatever the main execution runs, so a
    // scene's Main that is waiting goes on after the transition returns.
    CExecutionStack& stack = GetExecutionStack();
    m_transitionDepth = stack.IsStopped() ? -1 : stack.GetDepth();
    m_heldWait = stack.IsStopped() ? 0 : stack.GetWait();
    m_transitionRunning = true;
    stack.SetWait(0);
    m_active = true;
    CallMethodInProgramNow(path, call);
    return true;
}

bool CModeStage::CallSceneFunctionNowByName(const std::string& name) { return CallSceneFunctionNow(CommandNamed(name)); }

void CModeStage::ExecuteNode(const CVariant& operand, const CCodeNode& node) {
    CStage::ExecuteNode(operand, node);
    if (!m_transitionRunning) return;
    CExecutionStack& stack = GetExecutionStack();
    if (stack.IsStopped()) {
        m_transitionRunning = false;
    } else if (stack.GetDepth() <= m_transitionDepth) {
        m_transitionRunning = false;
        stack.SetWait(m_heldWait);
    }
}

bool CModeStage::IsTransitionDone() { return GetExecutionStack().IsStopped() || !m_transitionRunning; }

bool CModeStage::CallSceneFunctionWithResult(const CCommand& call, CVariant& result) {
    const CPath path = GetScriptPath();
    CScriptProgram* program = GetProgramTable().Find(path);
    if (!program) Fault(340);
    const CCodeBlock* function = program->GlobalClass().FindFunction(call.GetName());
    if (!function) function = program->GlobalClass().FindMethod(call.GetName());
    if (!function) return false;
    // The call's named parameters in the function's parameter order;
    // parameters it does not name take their defaults.
    std::vector<CVariant> arguments;
    for (const auto& parameter : function->GetParameters()) {
        const CCommandParam* given = call.FindParam(parameter->name);
        arguments.push_back(given ? *given->GetValue() : parameter->variable.GetValue());
    }
    CTemporaryScope scope(GetScopeChain());
    GetScopeChain().PushProgram(path, &GetLocalScopes(), *program);
    CallFunctionNow(*function, result, *this, arguments);
    return true;
}

bool CModeStage::CallSceneFunctionForInt(const CCommand& call, int32_t& result) {
    CVariant value;
    if (!CallSceneFunctionWithResult(call, value)) return false;
    if (value.IsEmpty()) Fault(362);
    if (!value.IsInt()) Fault(364);
    result = value.GetInt();
    return true;
}
