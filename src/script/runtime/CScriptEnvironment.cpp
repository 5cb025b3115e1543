/*
 * Looks up names, compiles text or tokens into typed expression trees and evaluates them, all
 * through one environment that borrows its function and variable providers. A function name goes
 * to the host's provider first and, when unqualified, to the core built-ins after it. Compiling
 * runs an installed parser, then types the tree against the same environment, so
 * SetExpressionParsers has to come before any compile. A faulty expression comes back empty with
 * its reason in the environment's error text, while a failed call or evaluation throws. Operate
 * closes the loop: evaluating it compiles and evaluates further text in the environment that
 * called it.
 */
#include "script/runtime/CScriptEnvironment.h"

#include "core/CException.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "script/runtime/CScopeChain.h"
#include "script/runtime/CoreBuiltins.h"
#include "script/runtime/OperateBuiltin.h"
#include "script/runtime/ScriptCalls.h"
#include "script/value/CFunctionRef.h"

namespace {
constexpr int kSourceParser = 20690;
constexpr int kSourceOperate = 20692;
const char* const kNotWhole = "式を完全に解析できませんでした";

// Both pointers are null until SetExpressionParsers runs; until then a compile yields the empty
// expression with an empty error text.
CExpressionParsers g_parsers;

// The map keeps ownership of the function; null means the name is no core built-in.
const CBuiltinFunction* FindCore(const std::string& name) {
    const CBuiltinMap& map = GetCoreBuiltins();
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second.get();
}

[[noreturn]] void OperateFailed(int line) {
    ThrowFatalError(kSourceOperate, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// Compiles the text in the calling environment and evaluates it there, so
// it sees and may change the caller's variables. Nothing is cached.
class COperateBuiltin : public CBuiltinFunction {
public:
    void CheckArgs(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo*) const override {
        CheckBuiltinArgs(argumentTypes, {kTypeString});
        // The type depends on text that exists only at run time, so the caller is typed against a
        // variant.
        result = CTypeInfo(kTypeVariant);
    }
    bool IsSideEffecting() const override { return true; }
    void Call(CVariant& result, CBuiltinContext* context, const std::vector<CVariant>& arguments) const override {
        // The text may call Operate in turn, with no script call between.
        CheckNativeStackLeft();
        // CScriptEnvironment::CallFunction passes itself as the context, which is what makes the
        // caller's variables reachable here; any other kind of context is fatal.
        auto* env = dynamic_cast<CScriptEnvironment*>(context);
        if (!env) OperateFailed(1353);
        const CExpression expression = CompileExpressionText(*env, arguments.at(0).GetString(), true);
        if (expression.IsEmpty()) OperateFailed(1353);
        // Held in a local first, so `result` keeps its old value when the evaluation throws or
        // gives an empty value.
        CVariant value = EvaluateExpression(*env, expression);
        if (value.IsEmpty()) OperateFailed(1356);
        result = std::move(value);
    }
};
} // namespace

std::unique_ptr<CBuiltinFunction> MakeOperateBuiltin() { return std::make_unique<COperateBuiltin>(); }

CQualifiedName QualifiedNameOf(const CFunctionRef& call) { return CQualifiedName(call.name, call.qualifier); }

// For error messages: `f` stays "f", while a script's `::f`, stored with the qualifier "<global>",
// reads "<global>::f".
std::string QualifiedText(const CQualifiedName& name) {
    return name.qualifier.empty() ? name.name : name.qualifier + "::" + name.name;
}

void CExpression::Evaluate(CVariant& result, CScriptEnvironment& env) const {
    // An empty expression gives an empty value here, whereas EvaluateRoot throws for one.
    if (IsEmpty()) {
        result = CVariant();
        return;
    }
    GetRoot()->EvaluateInto(env, result);
}

CVariant CScriptEnvironment::CallMethod(CScriptStruct& instance, const std::string& className,
                                        const CFunctionRef& call) {
    if (!m_functions) throw CException_Operate();
    CVariant result;
    m_functions->CallMethod(result, &instance, className, call);
    return result;
}

// This default searches twice, once to test and once to call, and leaves `result` untouched when
// it answers false.
bool CFunctionProvider::TryCallFunction(CVariant& result, const CFunctionRef& call) {
    if (!HasFunction(QualifiedNameOf(call))) return false;
    CallFunction(result, call);
    return true;
}

CVariant CScriptEnvironment::CallFunction(const CFunctionRef& call) {
    CVariant result;
    // A host function hides a core built-in of the same name; only a false answer lets the search
    // go on.
    if (m_functions && m_functions->TryCallFunction(result, call)) return result;
    if (call.qualifier.empty()) {
        if (const CBuiltinFunction* core = FindCore(call.name)) {
            core->Call(result, this, call.arguments);
            return result;
        }
    }
    throw CException_Operate();
}

CTypeInfo CScriptEnvironment::GetFunctionType(const CQualifiedName& name, const std::vector<CTypeInfo>& argumentTypes) {
    CTypeInfo result;
    if (m_functions) {
        // An empty type is the signal for "not found or not with these arguments", so the search
        // then moves on to the core built-ins instead of failing.
        m_functions->GetFunctionType(result, name, argumentTypes);
        if (result.GetCode() != kTypeEmpty) return result;
    }
    if (name.qualifier.empty()) {
        GetBuiltinResultType(name.name, GetCoreBuiltins(), result, argumentTypes, nullptr);
        if (result.GetCode() != kTypeEmpty) return result;
    }
    // The name may be unknown here (a game built-in in a control's class
    // method) or known with other arguments.
    std::string types;
    for (const CTypeInfo& type : argumentTypes) types += (types.empty() ? "" : ", ") + type.ToText();
    throw CException_Operate("no function " + QualifiedText(name) + " known here takes (" + types + ")");
}

bool CScriptEnvironment::IsSideEffecting(const CQualifiedName& name, bool& flag) {
    // Asks in the same order as CallFunction, so the flag describes the function that a call would
    // run.
    if (m_functions && m_functions->HasFunction(name)) {
        m_functions->IsSideEffecting(name, flag);
        return true;
    }
    if (name.qualifier.empty()) {
        if (const CBuiltinFunction* core = FindCore(name.name)) {
            flag = core->IsSideEffecting();
            return true;
        }
    }
    return false;
}

CTypedVariable* CScriptEnvironment::FindVariable(const CQualifiedName& name) {
    return m_variables ? m_variables->FindVariable(name) : nullptr;
}

CScriptClass* CScriptEnvironment::FindStructType(const std::string& className) {
    return m_variables ? m_variables->FindStructType(className) : nullptr;
}

void CScriptEnvironment::FindMemberHost() {
    CScriptHost* host = m_functions ? m_functions->GetFunctionHost() : nullptr;
    // Compared by address: an environment may pair a host's functions with another variable
    // provider, and that host's program would then be the wrong place to look for struct types.
    if (host && m_variables == &host->GetVariableProvider()) {
        // Kept only once every part is found: a host without a table fails
        // here again on the next member read, as the search would.
        CMemberHost found{host, &host->GetProgramTable(), &host->GetScopeChain()};
        m_memberHost = found;
    }
    // Set for a null outcome too, so an environment without such a host does not repeat the search
    // on each member read.
    m_memberHostKnown = true;
}

CScopeChain* SearchedChainOf(CScriptHost& host) {
    CScopeChain& chain = host.GetScopeChain();
    CLocalScopes* locals = host.GetVariableProvider().GetLocalsSearchedFirst();
    // Both sides must be the same object, and null never counts as a match, even when the top
    // frame has no locals either.
    return locals && locals == chain.Top().locals ? &chain : nullptr;
}

void SetExpressionParsers(const CExpressionParsers& parsers) { g_parsers = parsers; }

CExpression CompileExpression(CLexer& tokens, CScriptEnvironment& env, bool acceptCharacterStrings) {
    std::string errorText;
    CExprNodePtr root;
    if (g_parsers.parseTokens) root = g_parsers.parseTokens(tokens, acceptCharacterStrings, errorText);
    // Stored on success as well, which clears the reason left by an earlier compile.
    env.SetErrorText(errorText);
    if (!root) return CExpression();
    return MakeExpression(env, std::move(root));
}

CExpression CompileExpressionText(CScriptEnvironment& env, const std::string& text, bool acceptCharacterStrings) {
    if (text.empty()) {
        SetErrorCause("an empty text was given where an expression is expected");
        ThrowFatalError(kSourceParser, 49, 0, "Sintax Error", "スクリプト解析中に不正な処理を行いました");
    }
    std::string errorText;
    int errorCode = 0;
    CExprNodePtr root;
    if (g_parsers.parseText) root = g_parsers.parseText(text, acceptCharacterStrings, errorText, errorCode);
    env.SetErrorText(errorText);
    if (!root) return CExpression();
    // A tree can come back although text was left over. If the parser stops after `1 + 2` in "1 +
    // 2 3", that tree is dropped, and the error text becomes the parser's message, a line break
    // and the full text.
    if (errorCode == 2 || errorText == kNotWhole) {
        env.SetErrorText(errorText + "\n" + text);
        return CExpression();
    }
    return MakeExpression(env, std::move(root));
}

CExpression MakeExpression(CScriptEnvironment& env, CExprNodePtr root) {
    try {
        // Typing stays a separate statement ahead of the move: within one argument list the root
        // could be moved away before GetType is called on it. It also means that when GetType
        // throws, the handler still has the tree to print.
        const CTypeInfo type = root->GetType(env);
        return CExpression(type, std::move(root));
    } catch (const CException& failure) {
        env.SetErrorText(root->ToText() + "\n" + failure.GetMessage());
        return CExpression();
    }
}

CVariant EvaluateExpression(CScriptEnvironment& env, const CExpression& expression) {
    // Resolving turns a result that names a variable into that variable's value; callers that need
    // the place itself use EvaluateRoot.
    return EvaluateRoot(expression, env).GetResolvedValue();
}

CNamedValue EvaluateRoot(const CExpression& expression, CScriptEnvironment& env) {
    if (expression.IsEmpty()) throw CException_Operate();
    return expression.GetRoot()->Evaluate(env);
}
