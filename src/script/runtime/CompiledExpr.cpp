#include "script/runtime/CompiledExpr.h"

#include "script/runtime/ExprNodes.h"
#include "script/value/VariantOperators.h"

#include <cfloat>
#include <cmath>

bool g_compiledExpressions = true;

namespace {
// Counted per thread: a shared atomic counter cost more than a small
// expression's whole run.
thread_local uint64_t t_compiledRuns = 0;

using COp = CCompiledExpr::COp;

bool IsBinaryCode(int32_t op) { return op >= 1 && op <= 12; }

// Nodes whose value is always a temporary: reading one before the right
// operand runs is what the tree does too, even when the right operand runs
// script. (A variable or member on the left of an operand that may change
// it is read by the tree after that operand: such a node stays the tree's.)
bool IsTemporaryKind(const CExprNode& node) {
    const int32_t kind = node.Kind();
    return kind == ExprKind::kConstant || kind == ExprKind::kBinary || kind == ExprKind::kUnary ||
           kind == ExprKind::kCall;
}

// Two ints or two floats: the operator computed here as the tree's rules
// compute it; false for every other case (a division by zero among them),
// which the rules then answer or refuse. `out` may be one of the operands.
bool ApplyUnboxed(int32_t op, const CVariant& a, const CVariant& b, CVariant& out) {
    if (a.IsInt() && b.IsInt()) {
        if (op != 4) return ApplyIntOperator(op, a.GetInt(), b.GetInt(), out);
        if (b.GetInt() == 0) return false;
        out.SetInt(WrapDivide(a.GetInt(), b.GetInt()));
        return true;
    }
    if (a.IsFloat() && b.IsFloat()) {
        const double x = a.GetFloat();
        const double y = b.GetFloat();
        switch (op) {
        case 1: out.SetFloat(x + y); return true;
        case 2: out.SetFloat(x - y); return true;
        case 3: out.SetFloat(x * y); return true;
        case 4:
            if (y == 0.0) return false;
            out.SetFloat(x / y);
            return true;
        // Equal within one double epsilon, as the rules compare.
        case 5: out.SetBool(std::fabs(x - y) < DBL_EPSILON); return true;
        case 6: out.SetBool(!(std::fabs(x - y) < DBL_EPSILON)); return true;
        case 7: out.SetBool(x > y); return true;
        case 8: out.SetBool(x < y); return true;
        case 9: out.SetBool(x >= y); return true;
        case 10: out.SetBool(x <= y); return true;
        default: return false;
        }
    }
    return false;
}

void Apply(int32_t op, const CVariant& a, const CVariant& b, CVariant& out) {
    if (!ApplyUnboxed(op, a, b, out)) out = ApplyBinaryOperator(op, a, b);
}

const CVariant& RunConstant(const CCompiledExpr&, const COp& op, CScriptEnvironment&, CVariant&) {
    return static_cast<const CConstantExpr*>(op.node)->GetValue();
}

const CVariant& RunName(const CCompiledExpr&, const COp& op, CScriptEnvironment& env, CVariant&) {
    return static_cast<const CNameExpr*>(op.node)->Variable(env).Value();
}

// Any other node: read where it lies when it can be (a member of a
// variable), else evaluated into the lent value.
const CVariant& RunLeaf(const CCompiledExpr&, const COp& op, CScriptEnvironment& env, CVariant& spare) {
    if (const CVariant* value = op.node->Peek(env)) return *value;
    op.node->EvaluateInto(env, spare);
    return spare;
}

const CVariant& RunUnary(const CCompiledExpr& program, const COp& op, CScriptEnvironment& env, CVariant& spare) {
    CVariant operandSpare;
    const CVariant& value = program.RunAt(op.a, env, operandSpare);
    switch (op.code) {
    case 1: spare = OpPlus(value); break;
    case 2:
        if (value.IsInt()) spare.SetInt(WrapSubtract(0, value.GetInt()));
        else if (value.IsFloat()) spare.SetFloat(-value.GetFloat());
        else spare = OpNegate(value);
        break;
    default:
        if (value.GetCode() == kTypeBool) spare.SetBool(!value.GetBool());
        else spare = OpNot(value);
        break;
    }
    return spare;
}

const CVariant& RunBinary(const CCompiledExpr& program, const COp& op, CScriptEnvironment& env, CVariant& spare) {
    {
        CVariant leftSpare;
        const CVariant& a = program.RunAt(op.a, env, leftSpare);
        if (LeftDecidesLogic(op.code, a)) {
            spare.SetBool(op.code == 11);
        } else {
            CVariant rightSpare;
            const CVariant& b = program.RunAt(op.b, env, rightSpare);
            Apply(op.code, a, b, spare);
        }
    }
    for (int32_t i = 0; i < op.stepCount; ++i) {
        const CCompiledExpr::CStep& step = program.StepAt(op.firstStep + i);
        if (LeftDecidesLogic(step.code, spare)) {
            spare.SetBool(step.code == 11);
            continue;
        }
        CVariant operandSpare;
        const CVariant& b = program.RunAt(step.operand, env, operandSpare);
        Apply(step.code, spare, b, spare);
    }
    return spare;
}
} // namespace

bool ApplyIntOperator(int32_t op, int32_t a, int32_t b, CVariant& out) {
    switch (op) {
    case 1: out.SetInt(WrapAdd(a, b)); return true;
    case 2: out.SetInt(WrapSubtract(a, b)); return true;
    case 3: out.SetInt(WrapMultiply(a, b)); return true;
    case 5: out.SetBool(a == b); return true;
    case 6: out.SetBool(a != b); return true;
    case 7: out.SetBool(a > b); return true;
    case 8: out.SetBool(a < b); return true;
    case 9: out.SetBool(a >= b); return true;
    case 10: out.SetBool(a <= b); return true;
    default: return false;
    }
}

void SetCompiledExpressions(bool enabled) { g_compiledExpressions = enabled; }
bool GetCompiledExpressions() { return g_compiledExpressions; }
uint64_t GetCompiledExpressionRuns() { return t_compiledRuns; }

CCompiledExpr::CCompiledExpr(const CBinaryExpr& root) {
    Add(&root);
    m_usable = m_ops.back().run == RunBinary;
}

const CVariant& CCompiledExpr::Evaluate(CScriptEnvironment& env, CVariant& spare) const {
    ++t_compiledRuns;
    return RunAt(static_cast<int32_t>(m_ops.size()) - 1, env, spare);
}

int32_t CCompiledExpr::Leaf(const CExprNode* node) {
    COp op{};
    op.node = node;
    switch (node->Kind()) {
    case ExprKind::kConstant: op.run = RunConstant; break;
    case ExprKind::kName: op.run = RunName; break;
    default: op.run = RunLeaf; break;
    }
    m_ops.push_back(op);
    return static_cast<int32_t>(m_ops.size()) - 1;
}

int32_t CCompiledExpr::Add(const CExprNode* node) {
    if (node->Kind() == ExprKind::kUnary) {
        const auto& unary = static_cast<const CUnaryExpr&>(*node);
        if (!unary.GetOperand() || unary.GetOp() < 1 || unary.GetOp() > 3) return Leaf(node);
        COp op{};
        op.run = RunUnary;
        op.node = node;
        op.code = unary.GetOp();
        op.a = Add(unary.GetOperand());
        m_ops.push_back(op);
        return static_cast<int32_t>(m_ops.size()) - 1;
    }
    if (node->Kind() != ExprKind::kBinary) return Leaf(node);
    const auto& binary = static_cast<const CBinaryExpr&>(*node);
    const CExprNode* left = binary.GetLeft();
    const CExprNode* right = binary.GetRight();
    bool valid = left && right && IsBinaryCode(binary.GetOp());
    for (size_t i = 0; valid && i < binary.GetStepCount(); ++i) {
        valid = binary.GetStepOperand(i) && IsBinaryCode(binary.GetStepOp(i));
    }
    // A place on the left of a right operand that may change it is read
    // again by the tree after the right operand: that node stays the tree's.
    if (!valid || (!right->IsPure() && !IsTemporaryKind(*left))) return Leaf(node);
    COp op{};
    op.run = RunBinary;
    op.node = node;
    op.code = binary.GetOp();
    op.a = Add(left);
    op.b = Add(right);
    std::vector<CStep> steps;
    for (size_t i = 0; i < binary.GetStepCount(); ++i) {
        steps.push_back(CStep{binary.GetStepOp(i), Add(binary.GetStepOperand(i))});
    }
    op.firstStep = static_cast<int32_t>(m_steps.size());
    op.stepCount = static_cast<int32_t>(steps.size());
    m_steps.insert(m_steps.end(), steps.begin(), steps.end());
    m_ops.push_back(op);
    return static_cast<int32_t>(m_ops.size()) - 1;
}
