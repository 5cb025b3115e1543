// Operator nodes: unary, increment and decrement, binary, assignment,
// conditional and embedded expressions.
#include "core/CException.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/ExprNodes.h"
#include "script/value/CScriptStruct.h"
#include "script/value/ScriptContainers.h"
#include "script/value/VariantOperators.h"

namespace {
// Types, prints, clones and evaluates the operator nodes of a script's expression tree. Evaluation
// goes from an operand's value, or the place it lies in, to an operator function, and the result
// comes back as a temporary, except that the conditional and embedded nodes pass on what their
// child returned. A place is a pointer plus a route by which it can be found again, because script
// run by a later operand can move what the pointer refers to. Binary nodes first try compiled
// closures, then reads of operands where they lie, then full evaluation. Malformed nodes make
// typing and evaluation throw, while ToText answers with an empty string.
[[noreturn]] void Fail() { throw CException_Operate(); }
// The same naming the operation and its values, for the author's cause line.
[[noreturn]] void Fail(const std::string& what) { throw CException_Operate(what); }

// A null child is cloned as null, so an incomplete node can still be copied; the copy then fails
// when it is typed or evaluated, as its source would.
CExprNodePtr CloneOf(const CExprNodePtr& node) { return node ? node->Clone() : nullptr; }

// An int 0, float 0.0 or percent 0.0: a divisor that must never divide.
bool IsZeroDivisor(const CVariant& value) {
    // A float of -0.0 compares equal to 0.0 and so counts as zero too, while NaN does not. Types
    // outside these three answer false, which leaves it to OpDivide to accept or reject them.
    switch (value.GetCode()) {
    case kTypeInt: return value.GetInt() == 0;
    case kTypeFloat:
    case kTypePercent: return value.GetFloat() == 0.0;
    default: return false;
    }
}

// A place that may be written: assignable and not declared constant.
CTypeInfo WritablePlaceType(const CTypeInfo& type) {
    // The reference flag is taken off the result because callers use it as the type of the value
    // held in the place, for instance as the left operand of an addition.
    if (!type.IsReference() || type.IsConst()) Fail();
    CTypeInfo result = type;
    result.SetReference(false);
    return result;
}

// Indexed by operator code, which starts at 1, so slot 0 is a filler. The order must match the
// switch in ApplyBinaryOperator: code 7 prints ">" and runs OpGreater. Codes are range checked
// before they index the array.
const char* const kBinaryTexts[] = {"", "+", "-", "*", "/", "==", "!=", ">", "<", ">=", "<=", "||", "&&"};
// Indexed by the assignment code in the same way: 1 is plain "=", 2 is "+=" and 5 is "/=".
const char* const kAssignTexts[] = {"", "=", "+=", "-=", "*=", "/="};
} // namespace

// A value without a reference is left as it is. It has to be tested first, since TryRefreshPlace
// answers false for it and that would be taken for a lost place.
void RefreshPlace(CScriptEnvironment& env, CNamedValue& place) {
    if (place.reference && !TryRefreshPlace(env, place)) Fail();
}

// Walks the route again from the root variable down to the value. The pointer is replaced only
// after the whole walk succeeds, so after a false answer it still holds the old address, which
// must not be used.
bool TryRefreshPlace(CScriptEnvironment& env, CNamedValue& place) {
    if (!place.reference) return false;
    // Without a valid route there is nothing to look up, so the present pointer is kept and
    // reported as good.
    if (!place.route.valid) return true;
    CTypedVariable* variable = env.FindVariable(*place.route.root);
    if (!variable) return false;
    CVariant* current = &variable->Value();
    for (const CPlaceRoute::Step& step : place.route.steps) {
        // An index of zero or more steps into a vector; a negative one marks a step to a struct
        // member by name. A route with steps 2 and then a member takes element 2 and looks for the
        // member in the struct held there.
        if (step.index >= 0) {
            const CScriptVector* vector = current->GetVector();
            current = vector ? vector->GetAt(step.index) : nullptr;
        } else {
            CScriptStruct* instance = current->GetStruct();
            CTypedVariable* member = instance && step.member ? instance->Find(*step.member) : nullptr;
            current = member ? &member->Value() : nullptr;
        }
        // Stops before the next step would read through a null pointer: the element or member is
        // gone, or the value on the way is no longer a vector or struct.
        if (!current) return false;
    }
    place.reference = current;
    return true;
}

// ---- unary -------------------------------------------------------------------

std::string CUnaryExpr::ToText() const {
    if (!m_operand || m_op < 1 || m_op > 3) return std::string();
    static const char* const kTexts[] = {"", "+", "-", "!"};
    return std::string("(") + kTexts[m_op] + m_operand->ToText() + ")";
}

// The operand's flags stay: (-$x) types as a place and fails when evaluated.
CTypeInfo CUnaryExpr::GetType(CScriptEnvironment& env) const {
    if (!m_operand) Fail();
    const CTypeInfo type = m_operand->GetType(env);
    CTypeInfo result = m_op == 3 ? TypeOfNot(type) : TypeOfSign(type);
    result.SetReference(type.IsReference());
    result.SetConst(type.IsConst());
    return result;
}

CNamedValue CUnaryExpr::Evaluate(CScriptEnvironment& env) const {
    if (!m_operand) Fail();
    // Held in a local for the whole call, since the value read below may lie inside it.
    const CNamedValue operand = m_operand->Evaluate(env);
    const CVariant& value = operand.GetResolvedValue();
    switch (m_op) {
    case 1: return CNamedValue::Temporary(OpPlus(value));
    case 2: return CNamedValue::Temporary(OpNegate(value));
    case 3: return CNamedValue::Temporary(OpNot(value));
    default: Fail();
    }
}

CExprNodePtr CUnaryExpr::Clone() const { return std::make_unique<CUnaryExpr>(m_op, CloneOf(m_operand)); }

// ---- increment and decrement ---------------------------------------------------

std::string CIncDecExpr::ToText() const {
    if (!m_operand) return std::string();
    // Codes 1 and 2 are the prefix forms, 3 and 4 the postfix ones; odd codes add and even codes
    // subtract. EvaluateForEffect relies on this numbering for its step of 1 or -1.
    switch (m_op) {
    case 1: return "(++" + m_operand->ToText() + ")";
    case 2: return "(--" + m_operand->ToText() + ")";
    case 3: return "(" + m_operand->ToText() + "++)";
    case 4: return "(" + m_operand->ToText() + "--)";
    default: return std::string();
    }
}

CTypeInfo CIncDecExpr::GetType(CScriptEnvironment& env) const {
    if (!m_operand) Fail();
    // The operand must be a writable place, so a constant variable is refused while typing, before
    // anything is evaluated.
    const CTypeInfo type = WritablePlaceType(m_operand->GetType(env));
    if (m_op < 1 || m_op > 4) Fail();
    return TypeOfSign(type);
}

CNamedValue CIncDecExpr::Evaluate(CScriptEnvironment& env) const {
    if (!m_operand) Fail();
    const CNamedValue operand = m_operand->Evaluate(env);
    // Checked again at run time, because the step is written through this pointer. A temporary has
    // no reference and cannot be stepped.
    if (!operand.reference || operand.type.IsConst()) Fail();
    switch (m_op) {
    case 1: return CNamedValue::Temporary(OpPreIncrement(*operand.reference, operand.type));
    case 2: return CNamedValue::Temporary(OpPreDecrement(*operand.reference, operand.type));
    case 3: return CNamedValue::Temporary(OpPostIncrement(*operand.reference, operand.type));
    case 4: return CNamedValue::Temporary(OpPostDecrement(*operand.reference, operand.type));
    default: Fail();
    }
}

// Steps the place without building a result value, for statements that drop it. The answer tells
// whether the place holds a value afterwards.
bool CIncDecExpr::EvaluateForEffect(CScriptEnvironment& env) const {
    // The code is checked here because the step below takes every code other than 1 and 3 as a
    // decrement.
    if (!m_operand || m_op < 1 || m_op > 4) Fail();
    // With a plain variable as operand no place has to be built. The cast is unchecked, so
    // m_onName may be set only when the operand really is a CNameExpr.
    if (m_onName) {
        CTypedVariable& variable = static_cast<const CNameExpr&>(*m_operand).Variable(env);
        if (variable.GetType().IsConst()) Fail();
        OpStep(variable.Value(), variable.GetType(), m_op == 1 || m_op == 3 ? 1 : -1);
        return !variable.Value().IsEmpty();
    }
    const CNamedValue operand = m_operand->Evaluate(env);
    if (!operand.reference || operand.type.IsConst()) Fail();
    OpStep(*operand.reference, operand.type, m_op == 1 || m_op == 3 ? 1 : -1);
    return !operand.reference->IsEmpty();
}

CExprNodePtr CIncDecExpr::Clone() const { return std::make_unique<CIncDecExpr>(m_op, CloneOf(m_operand)); }

// ---- binary ----------------------------------------------------------------------

namespace {
// Types one link of a chain. The left side arrives as a type, since it may be the result of
// earlier links, but the right side arrives as a node because a division also looks at its value.
CTypeInfo StepType(CScriptEnvironment& env, int32_t op, const CTypeInfo& left, const CExprNode& rightNode) {
    const CTypeInfo right = rightNode.GetType(env);
    // A constant zero divisor fails during typing, even if the division would never run.
    // IsConstant is asked before Evaluate, so typing does not evaluate a divisor that is not
    // constant; that one is tested in ApplyBinaryOperator when its value is known.
    if (op == 4 && rightNode.IsConstant() && IsZeroDivisor(rightNode.Evaluate(env).GetResolvedValue()))
        Fail("division by zero: a constant divisor " + DescribeValue(rightNode.Evaluate(env).GetResolvedValue()));
    switch (op) {
    case 1: return TypeOfAddition(left, right);
    case 2:
    case 3:
    case 4: return TypeOfArithmetic(left, right);
    case 5:
    case 6: return TypeOfEquality(left, right);
    case 7:
    case 8:
    case 9:
    case 10: return TypeOfOrdering(left, right);
    case 11:
    case 12: return TypeOfLogical(left, right);
    default: Fail();
    }
}

bool IsBinaryOp(int32_t op) { return op >= 1 && op <= 12; }
} // namespace

// Tells whether || (11) or && (12) is settled by its left side alone. True || x and false && x
// are, and the result is then simply whether the code is 11. A left side that is not a bool
// settles nothing, so both operands go on to OpOr or OpAnd.
bool LeftDecidesLogic(int32_t op, const CVariant& left) {
    if ((op != 11 && op != 12) || left.GetCode() != kTypeBool) return false;
    return op == 11 ? left.GetBool() : !left.GetBool();
}

// Both operands are already evaluated here, so skipping the right side of a logical operator is up
// to the callers, through LeftDecidesLogic.
CVariant ApplyBinaryOperator(int32_t op, const CVariant& a, const CVariant& b) {
    switch (op) {
    case 1: return OpAdd(a, b);
    case 2: return OpSubtract(a, b);
    case 3: return OpMultiply(a, b);
    case 4:
        // Tested before OpDivide runs, so the error can name both values.
        if (IsZeroDivisor(b)) Fail("division by zero: " + DescribeValue(a) + " / " + DescribeValue(b));
        return OpDivide(a, b);
    case 5: return OpEqual(a, b);
    case 6: return OpNotEqual(a, b);
    case 7: return OpGreater(a, b);
    case 8: return OpLess(a, b);
    case 9: return OpGreaterOrEqual(a, b);
    case 10: return OpLessOrEqual(a, b);
    case 11: return OpOr(a, b);
    case 12: return OpAnd(a, b);
    default: Fail();
    }
}

// The node owns the closures through a raw atomic pointer. Relaxed order is enough, since no other
// thread may still use a node that is being destroyed.
CBinaryExpr::~CBinaryExpr() { delete m_compiled.load(std::memory_order_relaxed); }

// Adds one more operator to the right end of the chain. It must not run while another thread
// evaluates this node, because the closures that thread may be using are deleted here.
void CBinaryExpr::Append(int32_t op, CExprNodePtr operand) {
    // Has to come before the next line, which moves the operand away. Purity can only be lost: one
    // impure or null operand makes the whole chain impure for good.
    m_pure = m_pure && operand && operand->IsPure();
    m_steps.push_back(CStep{op, std::move(operand)});
    // A chain grows only while it is parsed; closures made before (a
    // constant folded on the way) no longer cover it.
    delete m_compiled.exchange(nullptr, std::memory_order_acq_rel);
    // A refusal applied to the shorter chain, so the longer one gets its own attempt.
    m_compileRefused.store(false, std::memory_order_relaxed);
}

// Builds the closures on first use and keeps them. Null tells the caller to evaluate the nodes
// directly.
const CCompiledExpr* CBinaryExpr::Compiled() const {
    if (const CCompiledExpr* kept = m_compiled.load(std::memory_order_acquire)) return kept;
    if (m_compileRefused.load(std::memory_order_relaxed)) return nullptr;
    auto made = std::make_unique<CCompiledExpr>(*this);
    if (!made->IsUsable()) {
        // Remembered so that later evaluations do not repeat a build that came to nothing. Two
        // threads may both get here, which does no harm as they store the same flag.
        m_compileRefused.store(true, std::memory_order_relaxed);
        return nullptr;
    }
    // Only one thread can install its closures. The winner hands ownership to m_compiled with
    // release(); for a loser the exchange puts the installed pointer into expected, and its own
    // copy is freed when made goes out of scope.
    const CCompiledExpr* expected = nullptr;
    if (m_compiled.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel)) return made.release();
    return expected; // another thread's closures, the same as these
}

std::string CBinaryExpr::ToText() const {
    if (!m_left || !m_right || !IsBinaryOp(m_op)) return std::string();
    // One opening bracket for the first operator and one for each step, as the chain groups from
    // the left: 1+2 followed by a step -3 starts with two and gives ((1+2)-3).
    std::string text(m_steps.size() + 1, '(');
    text += m_left->ToText() + kBinaryTexts[m_op] + m_right->ToText() + ")";
    for (const CStep& step : m_steps) {
        if (!step.operand || !IsBinaryOp(step.op)) return std::string();
        text += kBinaryTexts[step.op] + step.operand->ToText() + ")";
    }
    return text;
}

CTypeInfo CBinaryExpr::GetType(CScriptEnvironment& env) const {
    if (!m_left || !m_right) Fail();
    // The type so far becomes the left operand of the next step, in the same order in which the
    // values are combined.
    CTypeInfo type = StepType(env, m_op, m_left->GetType(env), *m_right);
    for (const CStep& step : m_steps) {
        if (!step.operand) Fail();
        type = StepType(env, step.op, type, *step.operand);
    }
    return type;
}

bool CBinaryExpr::IsConstant() const {
    if (!m_left || !m_right || !m_left->IsConstant() || !m_right->IsConstant()) return false;
    for (const CStep& step : m_steps) {
        if (!step.operand || !step.operand->IsConstant()) return false;
    }
    return true;
}

// Null operands are passed over here; typing and evaluation are what reject them.
bool CBinaryExpr::HasSideEffect(CScriptEnvironment& env) const {
    if ((m_left && m_left->HasSideEffect(env)) || (m_right && m_right->HasSideEffect(env))) return true;
    for (const CStep& step : m_steps) {
        if (step.operand && step.operand->HasSideEffect(env)) return true;
    }
    return false;
}

bool CBinaryExpr::EvaluateInts(int32_t op, int32_t a, int32_t b, CVariant& result) {
    return ApplyIntOperator(op, a, b, result);
}

// Writes the result into the caller's variant, trying the cheapest way first: closures, then two
// ints read where they lie, then the general path.
void CBinaryExpr::EvaluateInto(CScriptEnvironment& env, CVariant& result) const {
    if (g_compiledExpressions) {
        if (const CCompiledExpr* compiled = Compiled()) {
            const CVariant& value = compiled->Evaluate(env, result);
            // The closures may answer with a value that lies elsewhere instead of filling result,
            // so it is copied only when the addresses differ.
            if (&value != &result) result = value;
            return;
        }
    }
    if (m_peekOperands && m_left && m_right) {
        const CVariant& a = *m_left->Peek(env);
        const CVariant& b = *m_right->Peek(env);
        // EvaluateInts can decline a pair of ints. The general path below then reads both operands
        // again and decides the outcome, including any error.
        if (a.IsInt() && b.IsInt() && EvaluateInts(m_op, a.GetInt(), b.GetInt(), result)) [[likely]] {
            if (!m_steps.empty()) EvaluateSteps(env, result);
            return;
        }
    }
    if (m_steps.empty()) {
        CExprNode::EvaluateInto(env, result);
        return;
    }
    CNamedValue first = EvaluateFirst(env);
    result = std::move(first.value); // the first operator's result is never a place
    EvaluateSteps(env, result);
}

namespace {
// What Peek answers, without its call for a variable or a constant.
const CVariant& PeekOperand(const CExprNode& node, bool isName, bool isConstant, CScriptEnvironment& env) {
    // The casts are unchecked, so each flag must match the real type of its node. A node with
    // neither flag must be one whose Peek answers with a pointer, as it is read through at once.
    if (isName) return static_cast<const CNameExpr&>(node).Variable(env).Value();
    if (isConstant) return static_cast<const CConstantExpr&>(node).GetValue();
    return *node.Peek(env);
}
} // namespace

// A shortcut for a lone comparison of two ints. The return value tells whether answer was set: 3 <
// 5 with code 8 sets it to true and returns true. On false, answer is untouched and the caller has
// to evaluate the node in the usual way.
bool CBinaryExpr::CompareInts(CScriptEnvironment& env, bool& answer) const {
    if (!m_peekOperands || m_op < 5 || m_op > 10 || !m_steps.empty()) return false;
    const CVariant& a = PeekOperand(*m_left, m_leftName, m_leftConstant, env);
    const CVariant& b = PeekOperand(*m_right, m_rightName, m_rightConstant, env);
    if (!a.IsInt() || !b.IsInt()) return false;
    const int32_t x = a.GetInt();
    const int32_t y = b.GetInt();
    switch (m_op) {
    case 5: answer = x == y; break;
    case 6: answer = x != y; break;
    case 7: answer = x > y; break;
    case 8: answer = x < y; break;
    case 9: answer = x >= y; break;
    default: answer = x <= y; break;
    }
    return true;
}

// Follows the same order of attempts as EvaluateInto, but returns the value as a named value of
// its own.
CNamedValue CBinaryExpr::Evaluate(CScriptEnvironment& env) const {
    if (g_compiledExpressions) {
        if (const CCompiledExpr* compiled = Compiled()) {
            CNamedValue result;
            const CVariant& value = compiled->Evaluate(env, result.value);
            if (&value != &result.value) result.value = value;
            return result;
        }
    }
    if (m_steps.empty()) return EvaluateFirst(env);
    CNamedValue result = EvaluateFirst(env);
    EvaluateSteps(env, result.value);
    return result;
}

// Applies the first operator only; EvaluateSteps carries its result through the rest of the chain.
CNamedValue CBinaryExpr::EvaluateFirst(CScriptEnvironment& env) const {
    if (!m_left || !m_right || !IsBinaryOp(m_op)) Fail();
    if (m_peekOperands) {
        // Constants and variables are read where they lie; nothing between
        // the two reads can move the left one.
        const CVariant& a = *m_left->Peek(env);
        const CVariant& b = *m_right->Peek(env);
        CNamedValue result;
        if (a.IsInt() && b.IsInt() && EvaluateInts(m_op, a.GetInt(), b.GetInt(), result.value)) [[likely]] {
            return result;
        }
    }
    // Members are read where they lie while nothing on the right can move
    // them, so a struct other values share is not copied to be read.
    const CVariant* peekedLeft = m_rightPure ? m_left->Peek(env) : nullptr;
    // Stays empty when the left side was peeked; later reads must therefore choose between the
    // two, as the next line does.
    CNamedValue left = peekedLeft ? CNamedValue() : m_left->Evaluate(env);
    // Must come before the right side is touched: with false on the left of &&, a call on the
    // right is not run at all.
    if (LeftDecidesLogic(m_op, peekedLeft ? *peekedLeft : left.GetResolvedValue())) {
        return CNamedValue::Temporary(MakeBoolVariant(m_op == 11));
    }
    const CVariant* peekedRight = m_right->Peek(env);
    const CNamedValue right = peekedRight ? CNamedValue() : m_right->Evaluate(env);
    // The right side may have run script that moved the left place.
    if (!m_rightPure) RefreshPlace(env, left);
    // Bound only after the refresh. A reference taken earlier could still point at the place's old
    // address.
    const CVariant& a = peekedLeft ? *peekedLeft : left.GetResolvedValue();
    return CNamedValue::Temporary(ApplyBinaryOperator(m_op, a, peekedRight ? *peekedRight : right.GetResolvedValue()));
}

// Folds the steps from left to right, with result as both the left operand and the output of each
// one.
void CBinaryExpr::EvaluateSteps(CScriptEnvironment& env, CVariant& result) const {
    for (const CStep& step : m_steps) {
        if (!step.operand || !IsBinaryOp(step.op)) Fail();
        if (LeftDecidesLogic(step.op, result)) {
            result = MakeBoolVariant(step.op == 11);
            // Goes on to the next step instead of leaving the loop, since that step may have
            // another operator: in true || a && b, grouped from the left, a is skipped but b is
            // still evaluated.
            continue;
        }
        if (result.IsInt() && IsPeekable(*step.operand)) {
            const CVariant& b = *step.operand->Peek(env);
            // The two ints are passed by value, so result can be overwritten while it is also the
            // left operand. If the pair is declined, result must still be the left operand for the
            // general code below.
            if (b.IsInt() && EvaluateInts(step.op, result.GetInt(), b.GetInt(), result)) continue;
        }
        if (const CVariant* peeked = step.operand->Peek(env)) {
            result = ApplyBinaryOperator(step.op, result, *peeked);
            continue;
        }
        const CNamedValue right = step.operand->Evaluate(env);
        result = ApplyBinaryOperator(step.op, result, right.GetResolvedValue());
    }
}

CExprNodePtr CBinaryExpr::Clone() const {
    auto copy = std::make_unique<CBinaryExpr>(m_op, CloneOf(m_left), CloneOf(m_right));
    // Going through Append works out purity again for the copied operands. The closures are not
    // shared; the copy builds its own when first evaluated.
    for (const CStep& step : m_steps) copy->Append(step.op, CloneOf(step.operand));
    return copy;
}

// ---- assignment ------------------------------------------------------------------

std::string CAssignExpr::ToText() const {
    if (!m_target || !m_value || m_op < 1 || m_op > 5) return std::string();
    return "(" + m_target->ToText() + kAssignTexts[m_op] + m_value->ToText() + ")";
}

CTypeInfo CAssignExpr::GetType(CScriptEnvironment& env) const {
    if (!m_target || !m_value) Fail();
    // The target is checked before the value is typed, so a constant or temporary target is the
    // first failure reported.
    const CTypeInfo target = WritablePlaceType(m_target->GetType(env));
    const CTypeInfo value = m_value->GetType(env);
    switch (m_op) {
    case 1: return TypeOfAssignment(target, value);
    case 2: return TypeOfAddition(target, value);
    case 3:
    case 5: return TypeOfArithmetic(target, value);
    // Multiplication has a typing rule of its own here, while -= and /= share the arithmetic one.
    case 4: return TypeOfMultiplyAssign(target, value);
    default: Fail();
    }
}

bool CAssignExpr::IsConstant() const { return m_target && m_value && m_target->IsConstant() && m_value->IsConstant(); }

CNamedValue CAssignExpr::Evaluate(CScriptEnvironment& env) const {
    if (!m_target || !m_value || m_op < 1 || m_op > 5) Fail();
    // The target is evaluated before the value, so script in an index of the target runs first.
    // Its pointer is not written through until the value is known.
    CNamedValue target = m_target->Evaluate(env);
    const CNamedValue valueResult = m_value->Evaluate(env);
    // Comes after the value's evaluation, so a constant target fails only once the script on the
    // right has run. EvaluateForEffect keeps this order too.
    if (!target.reference || target.type.IsConst()) Fail();
    // The right side may have emptied or replaced the container of the
    // target; the place is looked up again (or the assignment fails). The
    // value is copied first when it is a place, since it may lie inside the
    // target ($v[0] = $v).
    if (!m_valuePure) RefreshPlace(env, target);
    const CVariant value = valueResult.GetResolvedValue();
    CVariant& place = *target.reference;
    switch (m_op) {
    case 1: return CNamedValue::Temporary(OpAssign(place, target.type, value));
    case 2: return CNamedValue::Temporary(OpAddAssign(place, target.type, value));
    case 3: return CNamedValue::Temporary(OpSubtractAssign(place, target.type, value));
    case 4: return CNamedValue::Temporary(OpMultiplyAssign(place, target.type, value));
    // Code 5, the only one left after the range check at the top.
    default: return CNamedValue::Temporary(OpDivideAssign(place, target.type, value));
    }
}

namespace {
// Stores the value into the place. The value is a copy, never the place
// it was read from, since that may lie inside the target ($v[0] = $v).
bool StoreValue(int32_t op, CVariant& place, const CTypeInfo& type, const CVariant& value) {
    OpStore(op, place, type, value);
    return !place.IsEmpty();
}

// Stores into a member already checked where it lies (declared `found`),
// found again by `edit` once the value is made, as a place would be found
// again along its route: only the structs on the way are made the
// variable's own, at the moment of the change. A constant is stored from
// where it lies.
template <class Edit>
bool StoreInMember(int32_t op, const CExprNode& valueNode, const CVariant* constant, CScriptEnvironment& env,
                   const CTypeInfo& found, const Edit& edit) {
    if (constant) {
        if (found.IsConst()) Fail();
        CTypedVariable* member = edit();
        if (!member) Fail();
        OpStore(op, member->Value(), found, *constant);
        return !member->Value().IsEmpty();
    }
    // The value's script may load programs again: the type is kept.
    const CTypeInfo declared = found;
    CVariant value;
    valueNode.EvaluateInto(env, value);
    if (declared.IsConst()) Fail();
    // Asked for only now, after the value is complete. A member pointer taken earlier could be
    // left dangling by the value's script.
    CTypedVariable* member = edit();
    if (!member) Fail();
    return StoreValue(op, member->Value(), declared, value);
}
} // namespace

// Names the variable that a caller may look up itself and hand to StoreWithLocal, or gives null if
// that way is not open. A plain name qualifies only with a pure value, since it is written through
// the variable in hand; a member target needs no such limit because it can be found again by name.
const CNameExpr* CAssignExpr::GetSlotLocal() const {
    if (!m_target || !m_value || m_op < 1 || m_op > 5) return nullptr;
    const CExprNode* name = nullptr;
    if (m_targetName && m_valuePure) name = m_target.get();
    else if (m_targetMember) name = static_cast<const CMemberExpr&>(*m_target).GetObject();
    if (!name || name->Kind() != ExprKind::kName) return nullptr;
    const auto& local = static_cast<const CNameExpr&>(*name);
    // Only an unqualified name with a slot entry other than 0 is offered.
    return local.GetSlotEntry() != 0 && local.GetName().qualifier.empty() ? &local : nullptr;
}

// Expects local to be the variable named by the target, or by the object whose member is the
// target; this is not checked. Returns whether the written place holds a value afterwards.
bool CAssignExpr::StoreWithLocal(CScriptEnvironment& env, CTypedVariable& local) const {
    // A constant is stored from where it lies: it cannot fail, run script
    // or lie inside the target, and a string's text is then neither copied
    // nor released per statement.
    const CVariant* constant = m_valueConstant ? &static_cast<const CConstantExpr&>(*m_value).GetValue() : nullptr;
    if (m_targetName) {
        // A pure value leaves the variable where it was found.
        if (constant) {
            if (local.GetType().IsConst()) Fail();
            OpStore(m_op, local.Value(), local.GetType(), *constant);
            return !local.Value().IsEmpty();
        }
        CVariant value;
        // Computed into a separate variant before the store, so an expression that reads the
        // target, as in $x = $x + 1, sees the old value throughout.
        m_value->EvaluateInto(env, value);
        if (local.GetType().IsConst()) Fail();
        return StoreValue(m_op, local.Value(), local.GetType(), value);
    }
    // A member of the variable is checked where it lies (failing as its
    // place would), then found again once the value is made: in the
    // variable still in hand when the value is pure (or a constant), else
    // by the name.
    const CMemberExpr& target = static_cast<const CMemberExpr&>(*m_target);
    // Filled by the read on the next line. The value read is dropped; what counts is that the
    // member exists and what type it is declared with.
    const CTypeInfo* found = nullptr;
    (void)target.ReadMemberOf(env, local, found);
    return StoreInMember(m_op, *m_value, constant, env, *found, [&] {
        // An impure value may have replaced or removed the variable, so local is not used after it
        // and the lookup starts from the name.
        return m_valuePure ? target.EditMemberOf(local) : target.EditMember(env);
    });
}

// Assigns without building a result. Names with a pure value and members take direct ways; all
// other targets, including a name with an impure value, are evaluated to a place and written
// through it.
bool CAssignExpr::EvaluateForEffect(CScriptEnvironment& env) const {
    if (!m_target || !m_value || m_op < 1 || m_op > 5) Fail();
    if (m_valuePure && m_targetName) {
        return StoreWithLocal(env, static_cast<const CNameExpr&>(*m_target).Variable(env));
    }
    if (m_targetMember) {
        const CMemberExpr& target = static_cast<const CMemberExpr&>(*m_target);
        if (target.GetObject()->Kind() == ExprKind::kName) {
            return StoreWithLocal(env, static_cast<const CNameExpr&>(*target.GetObject()).Variable(env));
        }
        // A member of a member: checked where it lies, then found again by
        // its nodes once the value is made.
        const CTypeInfo* found = nullptr;
        (void)target.ReadMember(env, found);
        const CVariant* constant =
            m_valueConstant ? &static_cast<const CConstantExpr&>(*m_value).GetValue() : nullptr;
        return StoreInMember(m_op, *m_value, constant, env, *found, [&] { return target.EditMember(env); });
    }
    const CVariant* constant = m_valueConstant ? &static_cast<const CConstantExpr&>(*m_value).GetValue() : nullptr;
    CNamedValue target = m_target->Evaluate(env);
    // Nothing runs between finding the place and writing a constant to it, so no refresh is needed
    // here.
    if (constant) {
        if (!target.reference || target.type.IsConst()) Fail();
        OpStore(m_op, *target.reference, target.type, *constant);
        return !target.reference->IsEmpty();
    }
    CVariant value;
    m_value->EvaluateInto(env, value);
    if (!target.reference || target.type.IsConst()) Fail();
    // Follows the evaluation of the value, whose script may have moved the place. A pure value
    // cannot do that, which saves the walk along the route.
    if (!m_valuePure) RefreshPlace(env, target);
    return StoreValue(m_op, *target.reference, target.type, value);
}

CExprNodePtr CAssignExpr::Clone() const {
    return std::make_unique<CAssignExpr>(m_op, CloneOf(m_target), CloneOf(m_value));
}

// ---- conditional ---------------------------------------------------------------

std::string CConditionalExpr::ToText() const {
    if (!m_condition || !m_whenTrue || !m_whenFalse) return std::string();
    return "(" + m_condition->ToText() + "?" + m_whenTrue->ToText() + ":" + m_whenFalse->ToText() + ")";
}

// Both branches are typed although only one will run, and their types must be the same, so the
// node has one type whatever the condition turns out to be.
CTypeInfo CConditionalExpr::GetType(CScriptEnvironment& env) const {
    if (!m_condition || !m_whenTrue || !m_whenFalse) Fail();
    if (m_condition->GetType(env).GetCode() != kTypeBool) Fail();
    const CTypeInfo whenTrue = m_whenTrue->GetType(env);
    if (!CTypeInfo::IsSame(whenTrue, m_whenFalse->GetType(env))) Fail();
    return whenTrue;
}

// Which branch will run is not known here, so a side effect in either one counts.
bool CConditionalExpr::HasSideEffect(CScriptEnvironment& env) const {
    return (m_condition && m_condition->HasSideEffect(env)) || (m_whenTrue && m_whenTrue->HasSideEffect(env)) ||
           (m_whenFalse && m_whenFalse->HasSideEffect(env));
}

CNamedValue CConditionalExpr::Evaluate(CScriptEnvironment& env) const {
    if (!m_condition || !m_whenTrue || !m_whenFalse) Fail();
    const CNamedValue condition = m_condition->Evaluate(env);
    const CVariant& test = condition.GetResolvedValue();
    // There is no conversion to bool: an int 1 as condition fails and is not taken as true.
    if (test.GetCode() != kTypeBool) Fail();
    // Only the chosen branch is evaluated. Its result is returned as it came, so a branch that
    // yields a place still yields one.
    return test.GetBool() ? m_whenTrue->Evaluate(env) : m_whenFalse->Evaluate(env);
}

CExprNodePtr CConditionalExpr::Clone() const {
    return std::make_unique<CConditionalExpr>(CloneOf(m_condition), CloneOf(m_whenTrue), CloneOf(m_whenFalse));
}

// ---- embedded --------------------------------------------------------------------

CTypeInfo CEmbeddedExpr::GetType(CScriptEnvironment& env) const {
    // Tested before the root is used. An empty expression fails here and in Evaluate, but the two
    // queries between them simply answer false.
    if (m_expression.IsEmpty()) Fail();
    return m_expression.GetRoot()->GetType(env);
}

bool CEmbeddedExpr::IsConstant() const { return !m_expression.IsEmpty() && m_expression.GetRoot()->IsConstant(); }

bool CEmbeddedExpr::HasSideEffect(CScriptEnvironment& env) const {
    return !m_expression.IsEmpty() && m_expression.GetRoot()->HasSideEffect(env);
}

CNamedValue CEmbeddedExpr::Evaluate(CScriptEnvironment& env) const {
    if (m_expression.IsEmpty()) Fail();
    // The root's result is passed on unchanged, together with its reference and type.
    return m_expression.GetRoot()->Evaluate(env);
}
