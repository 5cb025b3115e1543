#pragma once
#include "script/runtime/CExprNode.h"
#include "core/CPath.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/CompiledExpr.h"
#include "script/runtime/CScopeChain.h"
#include "script/runtime/ScriptCalls.h"
#include "script/value/CBuiltinFunction.h"
#include "script/value/CLocalScopes.h"

#include <atomic>
#include <map>
#include <span>

class CBuiltinFunction;
class CNameExpr;
class CCodeBlock;
class CProgramTable;
class CScriptHost;

// Operator nodes.

class CConstantExpr : public CExprNode {
public:
    explicit CConstantExpr(CVariant value) : m_value(std::move(value)) {}
    std::string ToText() const override { return m_value.ToText(); }
    CTypeInfo GetType(CScriptEnvironment&) const override { return m_value.GetType(); }
    bool IsConstant() const override { return true; }
    bool HasSideEffect(CScriptEnvironment&) const override { return false; }
    bool IsPure() const override { return true; }
    CNamedValue Evaluate(CScriptEnvironment&) const override { return CNamedValue::Temporary(m_value); }
    const CVariant* Peek(CScriptEnvironment&) const override { return &m_value; }
    void EvaluateInto(CScriptEnvironment&, CVariant& result) const override { result = m_value; }
    int32_t Kind() const override { return ExprKind::kConstant; }
    CExprNodePtr Clone() const override { return std::make_unique<CConstantExpr>(m_value); }
    const CVariant& GetValue() const { return m_value; }

private:
    CVariant m_value;
};

// op: 1 "+", 2 "-", 3 "!".
class CUnaryExpr : public CExprNode {
public:
    CUnaryExpr(int32_t op, CExprNodePtr operand)
        : m_op(op), m_operand(std::move(operand)), m_pure(m_operand && m_operand->IsPure()) {}
    std::string ToText() const override;
    CTypeInfo GetType(CScriptEnvironment& env) const override;
    bool IsConstant() const override { return m_operand && m_operand->IsConstant(); }
    bool HasSideEffect(CScriptEnvironment& env) const override { return m_operand && m_operand->HasSideEffect(env); }
    bool IsPure() const override { return m_pure; }
    CNamedValue Evaluate(CScriptEnvironment& env) const override;
    int32_t Kind() const override { return ExprKind::kUnary; }
    CExprNodePtr Clone() const override;
    int32_t GetOp() const { return m_op; }
    const CExprNode* GetOperand() const { return m_operand.get(); }

private:
    int32_t m_op;
    CExprNodePtr m_operand;
    bool m_pure;
};

// op: 1 prefix "++", 2 prefix "--", 3 postfix "++", 4 postfix "--".
class CIncDecExpr : public CExprNode {
public:
    CIncDecExpr(int32_t op, CExprNodePtr operand)
        : m_op(op), m_operand(std::move(operand)), m_onName(m_operand && m_operand->Kind() == ExprKind::kName) {}
    std::string ToText() const override;
    CTypeInfo GetType(CScriptEnvironment& env) const override;
    bool IsConstant() const override { return m_operand && m_operand->IsConstant(); }
    bool HasSideEffect(CScriptEnvironment&) const override { return true; }
    CNamedValue Evaluate(CScriptEnvironment& env) const override;
    bool EvaluateForEffect(CScriptEnvironment& env) const override;
    int32_t Kind() const override { return ExprKind::kIncDec; }
    CExprNodePtr Clone() const override;
    int32_t GetOp() const { return m_op; }
    const CExprNode* GetOperand() const { return m_operand.get(); }

private:
    int32_t m_op;
    CExprNodePtr m_operand;
    bool m_onName; // the operand is a variable
};

// op: 1 "+", 2 "-", 3 "*", 4 "/", 5 "==", 6 "!=", 7 ">", 8 "<", 9 ">=",
// 10 "<=", 11 "||", 12 "&&".
// A chain of one precedence ("a+b-c+...") is one node: later steps apply to
// the result so far, left to right, exactly as nested nodes would, but the
// tree stays flat however long the chain is.
class CBinaryExpr : public CExprNode {
public:
    CBinaryExpr(int32_t op, CExprNodePtr left, CExprNodePtr right)
        : m_op(op), m_left(std::move(left)), m_right(std::move(right)),
          m_rightPure(m_right && m_right->IsPure()), m_pure(m_rightPure && m_left && m_left->IsPure()),
          m_peekOperands(m_left && m_right && IsPeekable(*m_left) && IsPeekable(*m_right)),
          m_leftName(m_left && m_left->Kind() == ExprKind::kName),
          m_rightName(m_right && m_right->Kind() == ExprKind::kName),
          m_leftConstant(m_left && m_left->Kind() == ExprKind::kConstant),
          m_rightConstant(m_right && m_right->Kind() == ExprKind::kConstant) {}
    ~CBinaryExpr() override;
    CBinaryExpr(const CBinaryExpr&) = delete;
    CBinaryExpr& operator=(const CBinaryExpr&) = delete;
    // Applies one more operator to the whole node so far.
    void Append(int32_t op, CExprNodePtr operand);
    std::string ToText() const override;
    CTypeInfo GetType(CScriptEnvironment& env) const override;
    bool IsConstant() const override;
    bool HasSideEffect(CScriptEnvironment& env) const override;
    bool IsPure() const override { return m_pure; }
    CNamedValue Evaluate(CScriptEnvironment& env) const override;
    void EvaluateInto(CScriptEnvironment& env, CVariant& result) const override;
    // A single comparison of two variables or constants that both hold ints
    // now: `answer` is its result and the answer true, with no value built
    // (what EvaluateInto would give). False for anything else, untouched.
    bool CompareInts(CScriptEnvironment& env, bool& answer) const;
    int32_t Kind() const override { return ExprKind::kBinary; }
    CExprNodePtr Clone() const override;
    int32_t GetOp() const { return m_op; }
    const CExprNode* GetLeft() const { return m_left.get(); }
    const CExprNode* GetRight() const { return m_right.get(); }
    // The operators after the first, applied in order to the result so far.
    size_t GetStepCount() const { return m_steps.size(); }
    int32_t GetStepOp(size_t index) const { return m_steps[index].op; }
    const CExprNode* GetStepOperand(size_t index) const { return m_steps[index].operand.get(); }

private:
    struct CStep {
        int32_t op;
        CExprNodePtr operand;
    };
    static bool IsPeekable(const CExprNode& node) {
        return node.Kind() == ExprKind::kConstant || node.Kind() == ExprKind::kName;
    }
    // Two int operands, no division and no logic: computed here.
    static bool EvaluateInts(int32_t op, int32_t a, int32_t b, CVariant& result);
    CNamedValue EvaluateFirst(CScriptEnvironment& env) const;
    // The later steps over the first operator's result.
    void EvaluateSteps(CScriptEnvironment& env, CVariant& result) const;
    // The node's closures, made at the first evaluation (by whichever
    // thread gets there first); null when this node itself must stay the
    // tree's.
    const CCompiledExpr* Compiled() const;

    int32_t m_op;
    CExprNodePtr m_left;
    CExprNodePtr m_right;
    std::vector<CStep> m_steps; // operators after the first, in order
    bool m_rightPure; // the left place needs no second lookup after the right side
    bool m_pure;
    bool m_peekOperands; // both operands are constants or variables
    bool m_leftName;     // the left operand is a variable
    bool m_rightName;
    bool m_leftConstant; // the left operand is a constant
    bool m_rightConstant;
    mutable std::atomic<const CCompiledExpr*> m_compiled{nullptr};
    mutable std::atomic<bool> m_compileRefused{false};
};

// op: 1 "=", 2 "+=", 3 "-=", 4 "*=", 5 "/=".
// Whether `node` is a member of a variable or of a member of one ($a.x,
// $a.b.x): a place found again from its nodes alone.
bool IsMemberOfVariable(const CExprNode* node);

class CAssignExpr : public CExprNode {
public:
    CAssignExpr(int32_t op, CExprNodePtr target, CExprNodePtr value)
        : m_op(op), m_target(std::move(target)), m_value(std::move(value)), m_valuePure(m_value && m_value->IsPure()),
          m_valueConstant(m_value && m_value->Kind() == ExprKind::kConstant),
          m_targetName(m_target && m_target->Kind() == ExprKind::kName),
          m_targetMember(IsMemberOfVariable(m_target.get())) {}
    std::string ToText() const override;
    CTypeInfo GetType(CScriptEnvironment& env) const override;
    bool IsConstant() const override;
    bool HasSideEffect(CScriptEnvironment&) const override { return true; }
    CNamedValue Evaluate(CScriptEnvironment& env) const override;
    bool EvaluateForEffect(CScriptEnvironment& env) const override;
    int32_t Kind() const override { return ExprKind::kAssign; }
    CExprNodePtr Clone() const override;
    int32_t GetOp() const { return m_op; }
    const CExprNode* GetTarget() const { return m_target.get(); }
    const CExprNode* GetValue() const { return m_value.get(); }
    // The local a statement of this assignment changes, when its target is
    // a variable (or a member of one) named without a qualifier and bound
    // to a compiled slot, and the assignment can be made with the variable
    // in hand: a variable target whose value is pure, or one member of a
    // variable. Null otherwise.
    const CNameExpr* GetSlotLocal() const;
    // EvaluateForEffect with the target's variable already found (what the
    // name answers now): the same checks, evaluations and store, in the
    // same order.
    bool StoreWithLocal(CScriptEnvironment& env, CTypedVariable& local) const;

private:
    int32_t m_op;
    CExprNodePtr m_target;
    CExprNodePtr m_value;
    bool m_valuePure; // the target place needs no second lookup after the value
    bool m_valueConstant;
    bool m_targetName; // the target is a variable
    bool m_targetMember; // the target is a member of a variable (or of a member of one)
};

class CConditionalExpr : public CExprNode {
public:
    CConditionalExpr(CExprNodePtr condition, CExprNodePtr whenTrue, CExprNodePtr whenFalse)
        : m_condition(std::move(condition)), m_whenTrue(std::move(whenTrue)), m_whenFalse(std::move(whenFalse)),
          m_pure(m_condition && m_condition->IsPure() && m_whenTrue && m_whenTrue->IsPure() && m_whenFalse &&
                 m_whenFalse->IsPure()) {}
    std::string ToText() const override;
    CTypeInfo GetType(CScriptEnvironment& env) const override;
    bool IsConstant() const override { return false; }
    bool HasSideEffect(CScriptEnvironment& env) const override;
    bool IsPure() const override { return m_pure; }
    CNamedValue Evaluate(CScriptEnvironment& env) const override;
    int32_t Kind() const override { return ExprKind::kConditional; }
    CExprNodePtr Clone() const override;

private:
    CExprNodePtr m_condition;
    CExprNodePtr m_whenTrue;
    CExprNodePtr m_whenFalse;
    bool m_pure;
};

// A compiled expression placed inside another tree; the tree is shared.
class CEmbeddedExpr : public CExprNode {
public:
    explicit CEmbeddedExpr(CExpression expression) : m_expression(std::move(expression)) {}
    std::string ToText() const override { return m_expression.ToText(); }
    CTypeInfo GetType(CScriptEnvironment& env) const override;
    bool IsConstant() const override;
    bool HasSideEffect(CScriptEnvironment& env) const override;
    bool IsPure() const override { return !m_expression.IsEmpty() && m_expression.GetRoot()->IsPure(); }
    CNamedValue Evaluate(CScriptEnvironment& env) const override;
    int32_t Kind() const override { return ExprKind::kEmbedded; }
    CExprNodePtr Clone() const override { return std::make_unique<CEmbeddedExpr>(m_expression); }

private:
    CExpression m_expression;
};

// Nodes that name or build things.

// A variable: $name or $q::name.
class CNameExpr : public CExprNode {
public:
    CNameExpr(std::string name, std::string qualifier)
        : m_name(std::move(name), std::move(qualifier)), m_key(m_name.name) {}
    std::string ToText() const override { return "$" + QualifiedText(m_name); }
    CTypeInfo GetType(CScriptEnvironment& env) const override;
    bool IsConstant() const override { return false; }
    bool HasSideEffect(CScriptEnvironment&) const override { return false; }
    bool IsPure() const override { return true; }
    CNamedValue Evaluate(CScriptEnvironment& env) const override;
    const CVariant* Peek(CScriptEnvironment& env) const override;
    void EvaluateInto(CScriptEnvironment& env, CVariant& result) const override { result = Variable(env).Value(); }
    int32_t Kind() const override { return ExprKind::kName; }
    // The named variable itself; fails as Evaluate does.
    CTypedVariable& Variable(CScriptEnvironment& env) const;
    // A copy keeps the compiled slot: a copied body keeps its slot table.
    CExprNodePtr Clone() const override {
        auto copy = std::make_unique<CNameExpr>(m_name.name, m_name.qualifier);
        copy->m_entry = m_entry;
        copy->m_index = m_index;
        return copy;
    }
    const CQualifiedName& GetName() const { return m_name; }
    // The compiled declaration this name reads when the compiler resolved it
    // to a local (0 otherwise), and its slot index.
    uint64_t GetSlotEntry() const { return m_entry; }
    int32_t GetSlotIndex() const { return m_index; }
    // The named variable, found as Evaluate finds it; null where Evaluate
    // would fail.
    CTypedVariable* TryFind(CScriptEnvironment& env) const { return Find(env); }

private:
    CTypedVariable* Find(CScriptEnvironment& env) const;

    CQualifiedName m_name;
    CNameKey m_key;
    // Set once, while the body compiles (typing the tree): the declaration
    // the name resolved to and its slot. The slot answers only while it
    // holds that declaration's variable unhidden; else the name is looked up.
    mutable uint64_t m_entry = 0;
    mutable int32_t m_index = -1;
    // The slot index this name was last found at by name among the locals
    // of a call: the same place of a body finds the same index at every depth.
    mutable CSlotHint m_slot;
    // What the name found among the top scope frame's tables when it is no
    // local.
    mutable CFrameVariableHint m_frameHint;
};

// A vector element: a[i], 0-based.
class CIndexExpr : public CExprNode {
public:
    CIndexExpr(CExprNodePtr container, CExprNodePtr index)
        : m_container(std::move(container)), m_index(std::move(index)),
          m_pure(m_container && m_container->IsPure() && m_index && m_index->IsPure()) {}
    std::string ToText() const override;
    CTypeInfo GetType(CScriptEnvironment& env) const override;
    bool IsConstant() const override { return false; }
    bool HasSideEffect(CScriptEnvironment& env) const override;
    bool IsPure() const override { return m_pure; }
    CNamedValue Evaluate(CScriptEnvironment& env) const override;
    int32_t Kind() const override { return ExprKind::kIndex; }
    CExprNodePtr Clone() const override;

private:
    CExprNodePtr m_container;
    CExprNodePtr m_index;
    bool m_pure;
};

// A function call: f(x, y) or q::f(x).
// Definition files hold a call node per condition they name (tens of
// thousands in a long episode), most of them never evaluated: the node is
// small. Its name is interned, its arguments lie in one block, and what a
// call finds out about its callee is kept beside it only once it runs.
class CCallExpr : public CExprNode {
public:
    CCallExpr(const std::string& name, const std::string& qualifier);
    void AddArgument(CExprNodePtr argument);
    std::string ToText() const override;
    CTypeInfo GetType(CScriptEnvironment& env) const override;
    bool IsConstant() const override { return false; }
    bool HasSideEffect(CScriptEnvironment& env) const override;
    CNamedValue Evaluate(CScriptEnvironment& env) const override;
    int32_t Kind() const override { return ExprKind::kCall; }
    CExprNodePtr Clone() const override;
    const CQualifiedName& GetName() const { return *m_name; }
    size_t GetArgumentCount() const { return m_count; }
    const CExprNode* GetArgument(size_t index) const { return m_arguments[index].get(); }
    // The module built-in this call reaches as the host's names stand now,
    // with the host and root decor it runs with; null when the call goes
    // another way (a script function, a qualified name, a name that reads
    // the caller's variables, no host).
    // With `core`, also the core built-in it reaches when no module holds
    // the name (as FindModuleBuiltin).
    const CModuleFunction* BindModuleBuiltin(CScriptEnvironment& env, CScriptHost*& callee, CDecor*& rootDecor,
                                             const CBuiltinFunction** core = nullptr) const;
    // The memo of the module built-in the call reached last, lent to its calls.
    std::unique_ptr<CCallMemo>& ModuleMemo() const { return Binding().module.Memo(); }

private:
    // What the call found about its callee.
    struct CBinding {
        // The script function the name finds in the host's current scope,
        // kept while that scope and the host's program table stay as they were.
        CBoundCall bound;
        // The module built-in the name reaches when no script function takes it.
        CModuleCallSite module;
    };
    CBinding& Binding() const {
        if (!m_binding) m_binding = std::make_unique<CBinding>();
        return *m_binding;
    }
    std::span<const CExprNodePtr> Arguments() const { return {m_arguments.get(), m_count}; }
    // The module part of BindModuleBuiltin, once no script function took
    // the name; with `core`, also the core built-in the callee calls when
    // the name is in none of its modules (null when the call goes another way).
    const CModuleFunction* FindModuleBuiltin(CScriptEnvironment& env, CScriptHost& host, CScriptHost*& callee,
                                             CDecor*& rootDecor, const CBuiltinFunction** core = nullptr) const;

    const CQualifiedName* m_name; // interned: lives as long as the program
    std::unique_ptr<CExprNodePtr[]> m_arguments;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    mutable std::unique_ptr<CBinding> m_binding;
};

// A command literal: @name(p=v, ...), parameters in name order.
class CCommandExpr : public CExprNode {
public:
    explicit CCommandExpr(std::string name) : m_name(std::move(name)) {}
    // The slot of the parameter, created empty; filling a present name
    // replaces its node.
    CExprNodePtr& Parameter(const std::string& name) { return m_parameters[name]; }
    const std::string& GetName() const { return m_name; }
    // The parameters by name, in the order the command value takes them.
    const std::map<std::string, CExprNodePtr>& GetParameters() const { return m_parameters; }
    std::string ToText() const override;
    CTypeInfo GetType(CScriptEnvironment& env) const override;
    bool IsConstant() const override;
    bool HasSideEffect(CScriptEnvironment& env) const override;
    CNamedValue Evaluate(CScriptEnvironment& env) const override;
    int32_t Kind() const override { return ExprKind::kCommand; }
    CExprNodePtr Clone() const override;

private:
    std::string m_name;
    std::map<std::string, CExprNodePtr> m_parameters;
};

// A vector literal: {a, b}.
class CContainerExpr : public CExprNode {
public:
    explicit CContainerExpr(std::vector<CExprNodePtr> elements) : m_elements(std::move(elements)) {}
    std::string ToText() const override;
    CTypeInfo GetType(CScriptEnvironment& env) const override;
    bool IsConstant() const override;
    bool HasSideEffect(CScriptEnvironment& env) const override;
    CNamedValue Evaluate(CScriptEnvironment& env) const override;
    int32_t Kind() const override { return ExprKind::kContainer; }
    CExprNodePtr Clone() const override;

private:
    std::vector<CExprNodePtr> m_elements;
};

// A struct member: a.m.
class CMemberExpr : public CExprNode {
public:
    CMemberExpr(CExprNodePtr object, std::string member)
        : m_object(std::move(object)), m_member(std::move(member)), m_pure(m_object && m_object->IsPure()) {}
    std::string ToText() const override;
    CTypeInfo GetType(CScriptEnvironment& env) const override;
    bool IsConstant() const override { return m_object && m_object->IsConstant(); }
    bool HasSideEffect(CScriptEnvironment& env) const override { return m_object && m_object->HasSideEffect(env); }
    bool IsPure() const override { return m_pure; }
    CNamedValue Evaluate(CScriptEnvironment& env) const override;
    int32_t Kind() const override { return ExprKind::kMember; }
    CExprNodePtr Clone() const override;
    const CExprNode* GetObject() const { return m_object.get(); }
    const std::string& GetMember() const { return m_member; }
    // The member of a struct held by a variable (the object must be a name),
    // found as Evaluate finds it, with its declared type in `declared`. The
    // instance is made the variable's own for changes made at once, without
    // pinning it. Null where Evaluate would fail.
    CTypedVariable* FindToEdit(CScriptEnvironment& env, CTypeInfo& declared) const;
    // A member of a variable's struct (or of a member of one) read where it
    // lies: the struct is not made the variable's own, so reading a member
    // of a struct other values share copies nothing. Null for other objects,
    // which must be evaluated.
    const CVariant* Peek(CScriptEnvironment& env) const override;
    void EvaluateInto(CScriptEnvironment& env, CVariant& result) const override;
    // The member Peek reads, with its declared type; null for objects that
    // are neither a variable nor a member of one. Fails as Evaluate fails.
    const CTypedVariable* ReadMember(CScriptEnvironment& env, const CTypeInfo*& declared) const;
    // The same member made its variable's own for one change made at once
    // (each struct on the way copied first if shared), found by the
    // instances alone as a place's route finds it again: null where it is
    // gone. Only for members of variables (IsMemberOfVariable).
    CTypedVariable* EditMember(CScriptEnvironment& env) const;
    // ReadMember and EditMember for a member of `variable`, the variable the
    // object's name answers (the object must be a name).
    const CTypedVariable* ReadMemberOf(CScriptEnvironment& env, const CTypedVariable& variable,
                                       const CTypeInfo*& declared) const;
    CTypedVariable* EditMemberOf(CTypedVariable& variable) const;
    // The same member of the struct `object` holds, made its own first.
    CTypedVariable* EditMemberIn(CVariant& object) const;
    // ReadMember's checks and search over the object's value and type.
    const CTypedVariable* ReadMemberIn(CScriptEnvironment& env, const CVariant& object, const CTypeInfo& objectType,
                                       const CTypeInfo*& declared) const;

private:

    // The declared type of the member in the struct type `object` names.
    const CTypeInfo& DeclaredType(CScriptEnvironment& env, const CTypeInfo& object) const;

    CExprNodePtr m_object;
    std::string m_member;
    bool m_pure;
    // The declared member last found, kept while the host, its program
    // table's generation, the current program and the class name stay the
    // same: what the search by names would find again.
    mutable const CTypedVariable* m_declared = nullptr;
    mutable const void* m_declaredHost = nullptr;
    mutable uint32_t m_declaredGeneration = 0;
    mutable CPath m_declaredProgram;
    mutable std::string m_declaredClass;
    // The object type the answer was found for, held so that its class name
    // stays where it is: an object whose class name is that very text (a
    // copy of the same type) names the same class without a compare.
    mutable CTypeInfo m_declaredObject;
    mutable CMemberHint m_instanceMember;
};

// A method call on a place: a.f(x).
class CMethodCallExpr : public CExprNode {
public:
    CMethodCallExpr(std::string method, CExprNodePtr object) : m_method(std::move(method)), m_object(std::move(object)) {}
    void AddArgument(CExprNodePtr argument) { m_arguments.push_back(std::move(argument)); }
    std::string ToText() const override;
    CTypeInfo GetType(CScriptEnvironment& env) const override;
    bool IsConstant() const override { return false; }
    bool HasSideEffect(CScriptEnvironment&) const override { return true; }
    CNamedValue Evaluate(CScriptEnvironment& env) const override;
    int32_t Kind() const override { return ExprKind::kMethodCall; }
    CExprNodePtr Clone() const override;
    const std::string& GetMethod() const { return m_method; }
    const CExprNode* GetObject() const { return m_object.get(); }
    size_t GetArgumentCount() const { return m_arguments.size(); }
    const CExprNode* GetArgument(size_t index) const { return m_arguments[index].get(); }

private:
    std::string m_method;
    CExprNodePtr m_object;
    std::vector<CExprNodePtr> m_arguments;
    // The container method this call reached for a receiver of that type
    // code (null: none of that name). The method tables are filled once and
    // never change, so the answer holds for the life of the tree.
    mutable int32_t m_boundCode = 0;
    mutable CDirectMethod m_bound = nullptr;
    // A call on a container place: arguments on the shared argument stack,
    // the method called straight.
    CNamedValue EvaluateOnContainer(CScriptEnvironment& env, CNamedValue& object) const;
    // A call on a command place: the command method found once, the
    // arguments in a lent list.
    CNamedValue EvaluateOnCommand(CScriptEnvironment& env, CNamedValue& object) const;
    mutable const CBuiltinFunction* m_commandMethod = nullptr;
    mutable bool m_commandMethodFound = false;
    // The script function a struct receiver's class gave this call.
    mutable CBoundMethod m_boundMethod;
};
