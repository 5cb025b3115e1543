#include "script/runtime/ScriptCalls.h"

#include "core/CException.h"
#include "core/ErrorBox.h"
#include "platform/PlatformStack.h"
#include "script/runtime/ControlFlowNodes.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/CScriptThread.h"
#include "script/value/CCommand.h"
#include "script/value/CLocalScopes.h"

#include <type_traits>

namespace {
int32_t g_functionDepth = 0;
// Instructions run inside the outermost function call now running. A
// function cannot wait, so its loops and recursion never return to the
// update's own step count: they are counted here, and a runaway body meets
// the same box as a runaway method.
int32_t g_functionSteps = 0;

class CDepthGuard {
public:
    CDepthGuard() {
        if (g_functionDepth >= kMaxFunctionDepth) ThrowScriptDepthError();
        CheckNativeStackLeft();
        ++g_functionDepth;
    }
    ~CDepthGuard() {
        if (--g_functionDepth == 0) g_functionSteps = 0;
    }
    CDepthGuard(const CDepthGuard&) = delete;
    CDepthGuard& operator=(const CDepthGuard&) = delete;
};

// The operand of an instruction a function body runs: none. One value
// serves every call instead of a new empty value per instruction.
const CVariant& NoOperand() {
    static const CVariant none{};
    return none;
}

bool FitsParameter(const CTypeInfo& declared, const CTypeInfo& actual) {
    return declared.GetCode() == kTypeVariant || CTypeInfo::IsSame(declared, actual);
}
} // namespace

void ThrowScriptDepthError() {
    ThrowFatalError(20576, 300, 0, "Script Error", "スクリプト処理中に不正な処理を行いました");
}

void CheckNativeStackLeft() {
    if (PlatformGetStackLeft() < kNativeStackReserve) ThrowScriptDepthError();
}

int32_t GetFunctionDepth() { return g_functionDepth; }

namespace {
// Binds the arguments (copied when const, else moved), runs the body and
// checks the result.
template <class Argument>
void RunFunction(const CCodeBlock& block, CVariant& result, CScriptHost& host, Argument* arguments, size_t count) {
    const auto& parameters = block.GetParameters();
    if (count != parameters.size()) throw CException_Operate();
    for (size_t i = 0; i < count; ++i) {
        if (!FitsParameter(parameters[i]->variable.GetType(), arguments[i].GetType())) throw CException_Operate();
    }
    CDepthGuard depth;

    CLocalScopes& scopes = host.GetLocalScopes();
    const bool wasPending = scopes.IsFunctionScopeOpened();
    if (wasPending) scopes.PushFunction(); // takes the mark; the caller's scope stays
    scopes.PushFunction();
    scopes.MarkFunctionScopeOpened();
    for (size_t i = 0; i < count; ++i) {
        if constexpr (std::is_const_v<Argument>) {
            scopes.DeclareArgument(parameters[i]->name, parameters[i]->variable.GetType(), arguments[i]);
        } else {
            scopes.DeclareArgument(parameters[i]->name, parameters[i]->variable.GetType(), std::move(arguments[i]));
        }
    }

    // The returned value, evaluated in place; void when none is returned.
    CVariant value;
    bool returned = false;
    const int32_t instructions = block.GetInstructionCount();
    int32_t index = 0;
    while (index < instructions) {
        const CCodeNode& node = *block.GetInstruction(index)->GetNode();
        ++index;
        const int32_t id = node.ClassId();
        if (id == kNodeReturnValue) {
            host.Evaluate(value, static_cast<const CReturnValueNode&>(node).GetValue());
            returned = true;
            scopes.PopFunction();
            break;
        }
        if (id == kNodeReturn) {
            scopes.PopFunction();
            break;
        }
        if (id == kNodeBranchStep || id == kNodeSwitchStep || id == kNodeJump) {
            node.ExecuteInline(host, index);
            if (index < 0) ThrowRuntimeInternal(20564, 159);
            CountLoopStep(g_functionSteps, 20564, 160);
            continue;
        }
        host.ExecuteNode(NoOperand(), node);
        CountLoopStep(g_functionSteps, 20564, 160);
    }

    if (!returned) value = MakeVoidVariant();
    const CTypeInfo& declared = block.GetResultType();
    if (declared.GetCode() == kTypeVoid) {
        if (value.GetCode() != kTypeVoid) throw CException_Operate();
    } else if (declared.GetCode() != kTypeVariant) {
        if (value.GetCode() == kTypeVoid || !CTypeInfo::IsSame(declared, value.GetType())) {
            throw CException_Operate();
        }
    }
    if (wasPending) scopes.MarkFunctionScopeOpened();
    result = std::move(value);
}
} // namespace

void CallFunctionNow(const CCodeBlock& block, CVariant& result, CScriptHost& host,
                     const std::vector<CVariant>& arguments) {
    RunFunction(block, result, host, arguments.data(), arguments.size());
}

void CallFunctionTaking(const CCodeBlock& block, CVariant& result, CScriptHost& host, CVariant* arguments,
                        size_t count) {
    RunFunction(block, result, host, arguments, count);
}

void EnterFunctionScope(CScriptHost& host, const CCodeBlock& block, const CCommand& command) {
    CLocalScopes& scopes = host.GetLocalScopes();
    scopes.PushFunction();
    scopes.MarkFunctionScopeOpened();
    // A parameter the command does not name starts with its declared
    // default value.
    for (const auto& parameter : block.GetParameters()) {
        scopes.Declare(parameter->name, parameter->variable);
    }
    for (int32_t i = 0; i < command.GetParamCount(); ++i) {
        const CCommandParam* param = command.GetParamAt(i);
        CTypedVariable* local = scopes.Find(param->GetName());
        if (!local) ThrowRuntimeInternal(20564, 284);
        if (local->GetType().GetCode() != kTypeVariant &&
            !CTypeInfo::IsSame(param->GetValue()->GetType(), local->GetType())) {
            ThrowRuntimeInternal(20564, 293);
        }
        local->Value() = *param->GetValue();
    }
}
