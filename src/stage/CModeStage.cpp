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

CModeStage::~CModeStage() = default;

void CModeStage::Enter(CStageManager& manager) {
    m_modes.Reset();
    m_transitionDepth = -1;
    m_transitionRunning = false;
    CStage::Enter(manager);
}

void CModeStage::UpdateFrame(uint32_t elapsedMs) {
    CStage::UpdateFrame(elapsedMs);
    m_modes.Update();
}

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

bool CModeStage::CallSceneFunctionNowByName(const std::string& name) { return CallSceneFunctionNow(CCommand(name)); }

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

bool CModeStage::CallSceneFunctionWithArguments(const std::string& name, std::vector<CVariant>& arguments,
                                                CVariant& result, CFunctionSite* site) {
    const CPath& path = GetScriptPath();
    const CProgramTable& table = GetProgramTable();
    CScriptProgram* program = table.Find(path);
    if (!program) Fault(340);
    const CCodeBlock* function = nullptr;
    if (site && site->function && site->program == program && site->generation == table.GetGeneration()) {
        function = site->function;
    } else {
        function = program->GlobalClass().FindFunction(name);
        if (!function) function = program->GlobalClass().FindMethod(name);
        if (site) *site = CFunctionSite{program, table.GetGeneration(), function};
    }
    if (!function) return false;
    const auto& parameters = function->GetParameters();
    if (arguments.size() > parameters.size()) arguments.resize(parameters.size());
    for (size_t i = arguments.size(); i < parameters.size(); ++i) arguments.push_back(parameters[i]->variable.GetValue());
    CTemporaryScope scope(GetScopeChain());
    GetScopeChain().PushProgram(path, &GetLocalScopes(), *program);
    CallFunctionTaking(*function, result, *this, arguments.data(), arguments.size());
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
