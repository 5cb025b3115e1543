#pragma once
// Compiled expressions: an operator tree (binary and unary operators over
// constants, variables, members and any other node) turned once into an
// array of pre-bound closures. Each closure answers its value where it
// already lies (a constant, a variable, a member read in place) or in a
// value its caller lends, so no CNamedValue is built per node; ints and
// floats are computed unboxed. Operands are read in the order the tree
// reads them, and every operation that is not plain int or float
// arithmetic goes through the tree's own operator rules, so values and
// failures are the tree's.
#include "script/value/CVariant.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBinaryExpr;
class CExprNode;
class CScriptEnvironment;

// Compiled expressions are on by default; tests turn them off to compare
// both ways over the same programs.
void SetCompiledExpressions(bool enabled);
bool GetCompiledExpressions();
extern bool g_compiledExpressions;
// How many compiled expressions the calling thread has run since it
// started (tests see from it that the compiled form did run).
uint64_t GetCompiledExpressionRuns();

// The tree's rules for one binary operator (op 1 "+" to 12 "&&"), shared
// by the tree and the compiled form.
CVariant ApplyBinaryOperator(int32_t op, const CVariant& a, const CVariant& b);
// Two ints under an operator other than "/", "||" and "&&" (which answer
// false, untouched): the result in `out`, wrapping as the rules wrap.
bool ApplyIntOperator(int32_t op, int32_t a, int32_t b, CVariant& out);
// The left operand of "||" or "&&" alone decides: a bool true or false.
bool LeftDecidesLogic(int32_t op, const CVariant& left);

class CCompiledExpr {
public:
    struct COp;
    using Run = const CVariant& (*)(const CCompiledExpr& program, const COp& op, CScriptEnvironment& env,
                                    CVariant& spare);
    struct COp {
        Run run;
        const CExprNode* node; // the node a leaf reads or evaluates
        int32_t code = 0;      // the operator
        int32_t a = -1;        // the left operand (the operand of a unary one)
        int32_t b = -1;        // the right operand
        int32_t firstStep = 0; // later operators of a chain, in m_steps
        int32_t stepCount = 0;
    };
    struct CStep {
        int32_t code;
        int32_t operand;
    };

    // The closures of a binary node's tree.
    explicit CCompiledExpr(const CBinaryExpr& root);
    // False when the root itself must stay the tree's (a place on its left
    // that its right operand may change): the tree evaluates it then.
    bool IsUsable() const { return m_usable; }

    // The value, where it lies or in `spare`: valid until `spare` changes or
    // the script runs on. Fails as the tree does.
    const CVariant& Evaluate(CScriptEnvironment& env, CVariant& spare) const;

    const COp& At(int32_t index) const { return m_ops[static_cast<size_t>(index)]; }
    const CStep& StepAt(int32_t index) const { return m_steps[static_cast<size_t>(index)]; }
    const CVariant& RunAt(int32_t index, CScriptEnvironment& env, CVariant& spare) const {
        const COp& op = m_ops[static_cast<size_t>(index)];
        return op.run(*this, op, env, spare);
    }
    int32_t GetOpCount() const { return static_cast<int32_t>(m_ops.size()); }

private:
    int32_t Add(const CExprNode* node);
    int32_t Leaf(const CExprNode* node);

    std::vector<COp> m_ops; // operands before their operator; the root last
    std::vector<CStep> m_steps;
    bool m_usable = false;
};
