/*
 * Runs the statements of a compiled flow method and keeps the block that holds them. Nodes hold
 * only what was compiled in; running one acts through the CFlowRunner, whose frame position, local
 * scopes and evaluator are shared by the whole flow. Control moves by changing that position,
 * which already points past the running statement. EnterFlowScope prepares the scope and
 * parameters that a method's expressions and declarations then work on.
 */
#include "script/runtime/FlowNodes.h"

#include "core/ErrorBox.h"
#include "script/value/CCommand.h"
#include "script/value/CLocalScopes.h"
#include "script/value/ScriptContainers.h"

namespace {
constexpr int kSourceFlowNodes = 20548;
constexpr int kSourceStatements = 20554;

// The result starts out empty, so callers can test IsEmpty to detect an expression that produced
// no value.
CVariant EvaluateOrEmpty(CFlowRunner& runner, const CExpression& expression) {
    CVariant value;
    runner.Evaluate(value, expression);
    return value;
}
} // namespace

void CFlowExpressionNode::Execute(CFlowRunner& runner) const { (void)EvaluateOrEmpty(runner, m_expression); }

void CFlowBranchNode::Execute(CFlowRunner& runner) const {
    const CVariant value = EvaluateOrEmpty(runner, m_condition);
    // The condition must already be a boolean; numbers and strings are not converted.
    if (value.GetCode() != kTypeBool) ThrowRuntimeInternal(kSourceFlowNodes, 20);
    // True falls through to the next statement. With the branch at 4 the position is already 5, so
    // a false condition with a skip of 3 continues at 8.
    if (!value.GetBool()) runner.GetFlowState().position += m_skip;
}

void CFlowSwitchNode::Execute(CFlowRunner& runner) const {
    const CVariant value = EvaluateOrEmpty(runner, m_value);
    if (value.IsEmpty()) ThrowRuntimeInternal(kSourceFlowNodes, 29);
    // Cases are tried in stored order and the first equal one wins, so a later duplicate is never
    // reached.
    for (const auto& [caseValue, skip] : m_cases) {
        if (caseValue.Equals(value)) {
            runner.GetFlowState().position += skip;
            return;
        }
    }
    runner.GetFlowState().position += m_default;
}

void CFlowJumpNode::Execute(CFlowRunner& runner) const {
    int32_t& position = runner.GetFlowState().position;
    // From a jump at 4, a relative distance of -3 leads to 5 - 3 = 2; an absolute one of 2 goes to
    // 2 wherever the jump stands.
    position = m_relative ? position + m_distance : m_distance;
}

void CFlowDeclareNode::Execute(CFlowRunner& runner) const {
    if (m_type.IsReference()) ThrowRuntimeInternal(kSourceFlowNodes, 61);
    CVariant value;
    if (!m_initializer.IsEmpty()) {
        value = EvaluateOrEmpty(runner, m_initializer);
        if (value.IsEmpty()) ThrowRuntimeInternal(kSourceFlowNodes, 93);
    } else {
        // A struct gets no default value here, so it must come with an initializer.
        if (m_type.GetCode() == kTypeStruct) ThrowRuntimeInternal(kSourceFlowNodes, 100);
        value = CVariant(m_type);
        if (!m_dimensions.empty()) ApplyVectorDimensions(m_dimensions, m_type, value);
    }
    // Checked on both paths, since an initializer brings its own vector sizes, which must agree
    // with the declared ones.
    if (!MatchesVectorDimensions(m_dimensions, value)) {
        ThrowFatalError(kSourceFlowNodes, 119, 0, "Sintax Error", "スクリプト解析中に不正な処理を行いました");
    }
    runner.GetLocalScopes().Declare(m_name, CTypedVariable(m_type, value));
}

void CFlowScopeNode::Execute(CFlowRunner& runner) const {
    CLocalScopes& scopes = runner.GetLocalScopes();
    switch (m_operation) {
    case 1: scopes.PushFunction(); break;
    case 2: scopes.PopFunction(); break;
    case 3: scopes.PushBlock(m_tag); break;
    case 4: scopes.PopBlock(m_tag); break;
    default: ThrowRuntimeInternal(kSourceFlowNodes, 130);
    }
}

void CFlowFinishNode::Execute(CFlowRunner& runner) const { runner.Finish(); }

void CFlowTraceNode::Execute(CFlowRunner& runner) const { runner.Trace(m_text); }

void CFlowLabelNode::Execute(CFlowRunner& runner) const {
    (void)runner;
    ThrowRuntimeInternal(kSourceFlowNodes, 151);
}

void CStatementBlock::AddClones(CStatementBlock& other) {
    // Appending a block to itself would grow the vectors while they are being iterated, and the
    // clearing below would then drop everything.
    if (&other == this) return;
    for (auto& node : other.m_statements) m_statements.push_back(std::move(node));
    for (auto& source : other.m_sources) m_sources.push_back(std::move(source));
    // The moved-from pointers are null by now, so they must not stay behind as statements.
    other.m_statements.clear();
    other.m_sources.clear();
}

void CStatementBlock::SetSourceFrom(int32_t first, const CScriptPosition& position) {
    for (size_t i = first < 0 ? 0 : static_cast<size_t>(first); i < m_sources.size(); ++i) {
        // Inner statements are marked first and keep their place: if 3 and 4 are already set, a
        // call from 2 in a block of six fills only 2 and 5.
        if (m_sources[i].file.empty()) m_sources[i] = position;
    }
}

CScriptPosition CStatementBlock::GetSource(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(m_sources.size())) return CScriptPosition();
    return m_sources[static_cast<size_t>(index)];
}

const CFlowNode* CStatementBlock::GetAt(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_statements[static_cast<size_t>(index)].get();
}

void CStatementBlock::ReplaceStatement(int32_t index, std::unique_ptr<CFlowNode> node) {
    if (index < 0) ThrowRuntimeInternal(kSourceStatements, 62);
    if (index >= GetCount()) ThrowRuntimeInternal(kSourceStatements, 65);
    // Destroys the old node, so a pointer obtained earlier from GetAt for this index dangles. The
    // count is unchanged, and offsets in other nodes stay valid.
    m_statements[static_cast<size_t>(index)] = std::move(node);
}

void CStatementBlock::AddFlowParameter(const std::string& name, const CTypeInfo& type) {
    m_parameters.push_back(std::make_unique<CVariableDecl>(name, type));
}

void CStatementBlock::AddFlowParameter(const std::string& name, const CTypedVariable& withDefault) {
    auto declaration = std::make_unique<CVariableDecl>(name, withDefault.GetType());
    declaration->variable = withDefault;
    m_parameters.push_back(std::move(declaration));
}

void EnterFlowScope(CFlowRunner& runner, const CStatementBlock& block, const CCommand& command) {
    CLocalScopes& scopes = runner.GetLocalScopes();
    scopes.PushFunction();
    scopes.MarkFunctionScopeOpened();
    // Parameters come before arguments: the loop below looks them up by name, and those the
    // command omits keep their defaults.
    for (const auto& parameter : block.GetParameters()) {
        scopes.Declare(parameter->name, parameter->variable);
    }
    for (int32_t i = 0; i < command.GetParamCount(); ++i) {
        const CCommandParam* param = command.GetParamAt(i);
        CTypedVariable* local = scopes.Find(param->GetName());
        if (!local) ThrowRuntimeInternal(kSourceStatements, 165);
        if (!local->AssignChecked(*param->GetValue())) ThrowRuntimeInternal(kSourceStatements, 174);
    }
}
