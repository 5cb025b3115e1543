#include "script/runtime/CompiledBody.h"

#include "script/runtime/ControlFlowNodes.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/ExprNodes.h"

bool g_compiledBodies = true;

namespace {
thread_local uint64_t t_compiledBranches = 0;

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
    default: step.kind = CCompiledBody::EStep::kTree; break;
    }
    return step;
}
} // namespace

void SetCompiledBodies(bool enabled) { g_compiledBodies = enabled; }
bool GetCompiledBodies() { return g_compiledBodies; }
uint64_t GetCompiledBranchRuns() { return t_compiledBranches; }
void CountCompiledBranch() { ++t_compiledBranches; }

CCompiledBody::CCompiledBody(const CCodeBlock& block) {
    const int32_t count = block.GetInstructionCount();
    m_steps.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) m_steps.push_back(Classify(*block.GetInstruction(i), i));
}
