/*
 * Runs the steps that steer a script method: jumps, branches, switches, scope changes, calls,
 * returns, waits and batches. A jump, branch or switch comes in two forms: Execute and RunInline
 * write the index kept in the stack's current frame, while ExecuteInline moves an index its caller
 * holds and leaves the frame alone. In both forms the index has already moved past the step, so
 * offsets count from the following instruction. Conditions and switch values are evaluated through
 * the host, and a result the step cannot use raises an error instead of being converted.
 */
#include "script/runtime/ControlFlowNodes.h"

#include "core/ErrorBox.h"
#include "script/runtime/CExecutionStack.h"
#include "script/runtime/ExprNodes.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/CScriptProgram.h"
#include "script/value/CCommand.h"
#include "script/value/CLocalScopes.h"

namespace {
// The index of the running frame; a step without one is an engine fault.
CExecFrame& CurrentFrame(CExecutionStack& stack, int sourceFile, int line) {
    CExecFrame* frame = stack.GetCurrent();
    if (!frame) ThrowRuntimeInternal(sourceFile, line);
    return *frame;
}

// There is no truthiness: an int such as 1 fails just as an empty value does, and the second error
// number tells them apart, 71 for empty and 72 for another type.
bool EvaluateCondition(CScriptHost& host, const CExpression& condition) {
    CVariant value;
    host.Evaluate(value, condition);
    if (value.IsEmpty() || value.GetCode() != kTypeBool) {
        ThrowFatalError(20329, value.IsEmpty() ? 71 : 72, 0, "Sintax Error",
                        "スクリプト解析中に不正な処理を行いました");
    }
    return value.GetBool();
}
} // namespace

void CBlockNode::Execute(CExecutionStack& stack) const {
    stack.SetStopped(false);
    CExecFrame& frame = CurrentFrame(stack, 20548, 200);
    frame.SetIndex(Target(frame.GetIndex()));
}

void CBlockNode::ExecuteInline(CScriptHost& host, int32_t& index) const {
    (void)host;
    index = Target(index);
}

void CReturnNode::Execute(CExecutionStack& stack) const { stack.PopFrame(); }

void CWaitStepNode::Execute(CExecutionStack& stack) const { stack.AddWait(m_milliseconds); }

bool CBlockNode::RunInline(CScriptHost& host, CExecutionStack& stack, CScriptEnvironment& env) const {
    (void)host, (void)env;
    Execute(stack);
    return true;
}

CBranchStep::CBranchStep(CExpression condition, int32_t offset)
    : m_condition(std::move(condition)), m_offset(offset) {
    const CExprNode* root = m_condition.GetRoot();
    // Remembered once here so that Decide can try the int comparison without testing the node's
    // kind on each run.
    if (root && root->Kind() == ExprKind::kBinary) m_compare = static_cast<const CBinaryExpr*>(root);
}

bool CBranchStep::Decide(CScriptHost& host, CScriptEnvironment& env) const {
    bool answer = false;
    // A false return means no answer was given, not that the condition is false; the full
    // evaluation then decides or raises the error.
    if (m_compare && m_compare->CompareInts(env, answer)) return answer;
    return EvaluateCondition(host, m_condition);
}

void CBranchStep::Execute(CScriptHost& host) const {
    if (EvaluateCondition(host, m_condition)) return;
    CExecFrame& frame = CurrentFrame(host.GetExecutionStack(), 20329, 80);
    // Only a false condition moves the index. A step at 4 with offset 3 runs with the index at 5,
    // so true goes on at 5 and false at 8.
    frame.SetIndex(frame.GetIndex() + m_offset);
}

void CBranchStep::ExecuteInline(CScriptHost& host, int32_t& index) const {
    CScriptEnvironment env(&host.GetFunctionProvider(), &host.GetVariableProvider());
    if (!Decide(host, env)) index += m_offset;
}

bool CBranchStep::RunInline(CScriptHost& host, CExecutionStack& stack, CScriptEnvironment& env) const {
    if (Decide(host, env)) return true;
    CExecFrame& frame = CurrentFrame(stack, 20329, 80);
    frame.SetIndex(frame.GetIndex() + m_offset);
    return true;
}

namespace {
int32_t SwitchOffset(CScriptHost& host, const CExpression& expression,
                     const std::vector<std::pair<CVariant, int32_t>>& cases, int32_t defaultOffset) {
    CVariant value;
    host.Evaluate(value, expression);
    if (value.IsEmpty()) ThrowRuntimeInternal(20330, 40);
    // Cases are tried in stored order, so the first of two equal values wins.
    for (const auto& [caseValue, offset] : cases) {
        if (caseValue.Equals(value)) return offset;
    }
    return defaultOffset;
}
} // namespace

void CSwitchStep::Execute(CScriptHost& host) const {
    const int32_t offset = SwitchOffset(host, m_value, m_cases, m_default);
    // Looked up only after the value is evaluated, so no frame reference is held while the
    // expression runs.
    CExecFrame& frame = CurrentFrame(host.GetExecutionStack(), 20330, 50);
    frame.SetIndex(frame.GetIndex() + offset);
}

void CSwitchStep::ExecuteInline(CScriptHost& host, int32_t& index) const {
    index += SwitchOffset(host, m_value, m_cases, m_default);
}

void CScopeStep::Execute(CScriptHost& host) const {
    CLocalScopes& scopes = host.GetLocalScopes();
    switch (m_operation) {
    case 1: scopes.PushFunction(); break;
    case 2: scopes.PopFunction(); break;
    case 3: scopes.PushBlock(m_tag); break;
    case 4: scopes.PopBlock(m_tag); break;
    default: ThrowRuntimeInternal(20326, 30);
    }
}

bool CScopeStep::RunInline(CScriptHost& host, CExecutionStack& stack, CScriptEnvironment& env) const {
    (void)stack, (void)env;
    Execute(host);
    return true;
}

void CReturnFromCallStep::Execute(CScriptHost& host) const { host.ReturnFromCall(); }

void CCallStep::Execute(CScriptHost& host) const {
    if (m_site.IsWritten()) host.CallMethodAt(m_site);
    else m_site.CallByCommand(host);
}

void CBatchBeginStep::Execute(CScriptHost& host) const {
    CVariant value;
    host.Evaluate(value, m_duration);
    // A float duration is refused, not rounded. The check comes before the host is asked, so it
    // applies even on a script thread, whose BeginBatch does nothing.
    if (value.GetCode() != kTypeInt) ThrowRuntimeInternal(20313, 56);
    host.BeginBatch(value.GetInt());
}

void CBatchEndStep::Execute(CScriptHost& host) const { host.EndBatch(); }
