#include "script/runtime/CompiledBody.h"

#include "script/runtime/ControlFlowNodes.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/ExprNodes.h"
#include "script/runtime/SlotStatement.h"

bool g_compiledBodies = true;

namespace {
thread_local uint64_t t_compiledBranches = 0;
thread_local uint64_t t_compiledSlotStatements = 0;

// Expression statements that assign to a local bound to a slot (or to a
// member of one), and declarations: the body runs them itself. Any other statement stays the tree's, as does one
// the host must see (an instruction that is not plain).
void ClassifyStatement(const CInstruction& instruction, CCompiledBody::CStep& step) {
    if (!instruction.IsPlain()) return;
    const auto* statement = dynamic_cast<const CSlotStatement*>(step.node);
    if (!statement) return;
    if (const CAssignExpr* assign = statement->GetAssignment()) {
        if (const CNameExpr* local = assign->GetSlotLocal()) {
            step.kind = CCompiledBody::EStep::kAssign;
            step.statement = statement;
            step.assign = assign;
            step.local = local;
        }
        return;
    }
    if (statement->IsDeclaration()) {
        step.kind = CCompiledBody::EStep::kDeclare;
        step.statement = statement;
        step.condition = statement->GetInitializer();
    }
}

CCompiledBody::CStep Classify(const CInstruction& instruction, int32_t index) {
    CCompiledBody::CStep step;
    const CCodeNode& node = *instruction.GetNode();
    step.node = &node;
    switch (node.ClassId()) {
    case kNodeReturnValue:
        step.kind = CCompiledBody::EStep::kReturnValue;
        step.condition = static_cast<const CReturnValueNode&>(node).GetValue().GetRoot();
        if (step.condition && step.condition->Kind() == ExprKind::kName) {
            const auto& name = static_cast<const CNameExpr&>(*step.condition);
            if (name.GetSlotEntry() != 0 && name.GetName().qualifier.empty()) {
                step.kind = CCompiledBody::EStep::kReturnLocal;
            }
        }
        break;
    case kNodeReturn: step.kind = CCompiledBody::EStep::kReturn; break;
    case kNodeJump:
        step.kind = CCompiledBody::EStep::kJump;
        // The fetch has moved past the jump before it runs.
        step.target = static_cast<const CBlockNode&>(node).Target(index + 1);
        break;
    case kNodeBranchStep: {
        const auto& branch = static_cast<const CBranchStep&>(node);
        const CExprNode* condition = branch.GetCondition().GetRoot();
        // Only a condition that changes nothing is decided here: where its
        // value is no bool, the node decides again and reports what it
        // reports, and running it twice shows nothing more.
        if (condition && condition->IsPure()) {
            step.kind = CCompiledBody::EStep::kBranch;
            step.condition = condition;
            step.target = index + 1 + branch.GetOffset();
        } else {
            step.kind = CCompiledBody::EStep::kInlineJump;
        }
        break;
    }
    case kNodeSwitchStep: step.kind = CCompiledBody::EStep::kInlineJump; break;
    case kNodeBreak:
        step.kind = instruction.IsPlain() ? CCompiledBody::EStep::kBlockEnd : CCompiledBody::EStep::kTree;
        break;
    case kNodeScopeStep: step.kind = CCompiledBody::EStep::kScope; break;
    default:
        step.kind = CCompiledBody::EStep::kTree;
        ClassifyStatement(instruction, step);
        break;
    }
    return step;
}
} // namespace

void SetCompiledBodies(bool enabled) { g_compiledBodies = enabled; }
bool GetCompiledBodies() { return g_compiledBodies; }
uint64_t GetCompiledBranchRuns() { return t_compiledBranches; }
void CountCompiledBranch() { ++t_compiledBranches; }
uint64_t GetCompiledSlotStatementRuns() { return t_compiledSlotStatements; }
void CountCompiledSlotStatement() { ++t_compiledSlotStatements; }

CCompiledBody::CCompiledBody(const CCodeBlock& block) {
    const int32_t count = block.GetInstructionCount();
    m_steps.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) m_steps.push_back(Classify(*block.GetInstruction(i), i));
    m_registers = CRegisterBody::Build(block);
}
