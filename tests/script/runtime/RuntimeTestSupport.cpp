/*
 * Wraps real expression nodes in typed expressions, so a test can nest calls such as
 * Less(Var("i"), Const(value)) into one tree. Operands are taken by value and moved into the node
 * that uses them, which gives each tree a single owner. The remaining functions put empty bodies
 * into a program's global class and carry out the log and thread steps.
 */
#include "RuntimeTestSupport.h"

#include "script/runtime/ExprNodes.h"

// Test expressions are built from the real nodes; their static types are
// stated rather than inferred, since the variables they name may be
// declared only later in a test.
namespace {
CExprNodePtr Embed(CExpression expression) { return std::make_unique<CEmbeddedExpr>(std::move(expression)); }
} // namespace

CExpression Const(const CVariant& value) { return CExpression(value.GetType(), std::make_unique<CConstantExpr>(value)); }
CExpression Var(const std::string& name, const std::string& qualifier) {
    return CExpression(CTypeInfo(kTypeVariant), std::make_unique<CNameExpr>(name, qualifier));
}
CExpression Less(CExpression a, CExpression b) {
    return CExpression(CTypeInfo(kTypeBool), std::make_unique<CBinaryExpr>(8, Embed(std::move(a)), Embed(std::move(b))));
}
CExpression Add(CExpression a, CExpression b) {
    return CExpression(CTypeInfo(kTypeInt), std::make_unique<CBinaryExpr>(1, Embed(std::move(a)), Embed(std::move(b))));
}
// The target carries no qualifier, so only names that resolve without one can be assigned this
// way.
CExpression Assign(const std::string& name, CExpression value) {
    return CExpression(CTypeInfo(kTypeVariant),
                       std::make_unique<CAssignExpr>(1, std::make_unique<CNameExpr>(name, std::string()),
                                                     Embed(std::move(value))));
}
CExpression Call(const std::string& name, std::vector<CExpression> arguments, const std::string& qualifier) {
    auto call = std::make_unique<CCallExpr>(name, qualifier);
    for (CExpression& argument : arguments) call->AddArgument(Embed(std::move(argument)));
    return CExpression(CTypeInfo(kTypeVariant), std::move(call));
}
CExpression CommandLiteral(const CCommand& command) { return Const(MakeCommandVariant(command)); }

void CLogStep::Execute(CScriptHost& host) const {
    (void)host;
    // The clock is read when the step runs, not when it is built: text "a" run at clock 1000 logs
    // "a@1000".
    m_log->push_back(m_text + "@" + std::to_string(m_clock->GetClock()));
}

void CThreadStep::Execute(CScriptHost& host) const {
    CScriptHost* owner = host.GetThreadOwner();
    // Class and path come from the host running the step, while the thread is built on and listed
    // with its thread owner, which may be another object.
    auto thread = std::make_unique<CScriptThread>(owner, host.GetCurrentClass(), host.GetCurrentPath(), m_command);
    owner->GetThreadList().AddThread(m_name, std::move(thread));
}

CCodeBlock& AddMethod(CScriptProgram& program, const std::string& name) {
    auto& slot = NameMapAt(program.GlobalClass().Methods(), name);
    // A name added before gets a fresh empty block, and references to its old block are no longer
    // valid.
    slot = std::make_unique<CCodeBlock>();
    return *slot;
}

CCodeBlock& AddFunction(CScriptProgram& program, const std::string& name, int32_t resultCode) {
    auto& slot = NameMapAt(program.GlobalClass().Functions(), name);
    slot = std::make_unique<CCodeBlock>();
    slot->SetResultType(CTypeInfo(resultCode));
    return *slot;
}
