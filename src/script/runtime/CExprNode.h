#pragma once
#include "script/runtime/ScriptProviders.h"
#include "script/value/CTypeInfo.h"
#include "script/value/CVariant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CScriptEnvironment;

// How a place was reached from a named variable: a chain of element
// positions and member names. A place is found again along it after the
// evaluation of other operands, which may have run script that replaced or
// emptied the container it lay in; a place that no longer exists is then a
// run-time error instead of a write into freed memory.
struct CPlaceRoute {
    struct Step {
        int32_t index = -1; // element position, or -1 for a member
        // The member node's own name (trees outlive every evaluation of
        // them); null for an element.
        const std::string* member = nullptr;
    };
    // The steps in order. Most places lie one or two steps from their
    // variable: those steps need no allocation.
    class Steps {
    public:
        void push_back(const Step& step) {
            if (m_count < kInline) m_inline[m_count] = step;
            else m_more.push_back(step);
            ++m_count;
        }
        size_t size() const { return m_count; }
        const Step& operator[](size_t index) const {
            return index < kInline ? m_inline[index] : m_more[index - kInline];
        }
        class const_iterator {
        public:
            const_iterator(const Steps& steps, size_t index) : m_steps(&steps), m_index(index) {}
            const Step& operator*() const { return (*m_steps)[m_index]; }
            const_iterator& operator++() {
                ++m_index;
                return *this;
            }
            bool operator!=(const const_iterator& other) const { return m_index != other.m_index; }

        private:
            const Steps* m_steps;
            size_t m_index;
        };
        const_iterator begin() const { return const_iterator(*this, 0); }
        const_iterator end() const { return const_iterator(*this, m_count); }

    private:
        static constexpr size_t kInline = 2;
        Step m_inline[kInline];
        std::vector<Step> m_more;
        size_t m_count = 0;
    };
    bool valid = false;
    // The name node's own name: trees outlive every evaluation of them.
    const CQualifiedName* root = nullptr;
    Steps steps;
};

// The result of evaluating a node: a place (`reference` set, `type` its
// declared type) or a temporary (`value`, `type` empty).
class CNamedValue {
public:
    CNamedValue() = default;
    static CNamedValue Temporary(CVariant value) {
        CNamedValue result;
        result.value = std::move(value);
        return result;
    }
    static CNamedValue Place(const CTypeInfo& type, CVariant* reference) {
        CNamedValue result;
        result.type = type;
        result.reference = reference;
        return result;
    }

    bool IsPlace() const { return reference != nullptr; }
    // The referenced variant, or the temporary.
    const CVariant& GetResolvedValue() const { return reference ? *reference : value; }

    CTypeInfo type;
    CVariant* reference = nullptr;
    CVariant value;
    CPlaceRoute route;
};

// Finds the place of `place` again along its route (when it has one). A
// place that no longer exists throws CException_Operate; a temporary is
// left as it is.
void RefreshPlace(CScriptEnvironment& env, CNamedValue& place);
// The same, answering false instead of throwing. A place without a route
// is taken as it is.
bool TryRefreshPlace(CScriptEnvironment& env, CNamedValue& place);

// A node of a compiled expression. Nodes are immutable once built, so one
// tree may be typed and evaluated repeatedly and re-entrantly. Every failure
// a node detects throws CException_Operate with an empty message.
class CExprNode {
public:
    virtual ~CExprNode() = default;
    // The canonical text of the subtree, without blanks.
    virtual std::string ToText() const = 0;
    virtual CTypeInfo GetType(CScriptEnvironment& env) const = 0;
    virtual bool IsConstant() const = 0;
    virtual bool HasSideEffect(CScriptEnvironment& env) const = 0;
    // True when evaluating the subtree can neither run script nor write a
    // variable, so a place found before it is still where it was after it.
    virtual bool IsPure() const { return false; }
    virtual CNamedValue Evaluate(CScriptEnvironment& env) const = 0;
    // Evaluates for the effect alone; false when the node yields no value.
    // Nodes that write a place override it so the result is not copied out.
    virtual bool EvaluateForEffect(CScriptEnvironment& env) const { return !Evaluate(env).GetResolvedValue().IsEmpty(); }
    // Writes the effective value into `result` (a copy of a place's value).
    // Nodes with a fast case override it to skip building a CNamedValue.
    virtual void EvaluateInto(CScriptEnvironment& env, CVariant& result) const {
        CNamedValue value = Evaluate(env);
        if (value.IsPlace()) result = *value.reference;
        else result = std::move(value.value);
    }
    // The node's value where it already lies (a constant's own value or a
    // variable's value) without building a result; null for other nodes.
    // Fails as Evaluate does.
    virtual const CVariant* Peek(CScriptEnvironment& env) const {
        (void)env;
        return nullptr;
    }
    virtual int32_t Kind() const = 0;
    virtual std::unique_ptr<CExprNode> Clone() const = 0;
};
using CExprNodePtr = std::unique_ptr<CExprNode>;

// Node kinds.
namespace ExprKind {
constexpr int32_t kConstant = 1, kName = 2, kIndex = 3, kCall = 4, kCommand = 5, kContainer = 6, kMember = 7,
                  kMethodCall = 8, kIncDec = 9, kUnary = 10, kAssign = 11, kBinary = 12, kConditional = 13,
                  kEmbedded = 14;
}

// A compiled expression: its static type and the root, shared by copies.
class CExpression {
public:
    CExpression() = default;
    CExpression(const CTypeInfo& type, CExprNodePtr root) : m_type(type), m_root(std::move(root)) {}
    // A root made with its count in one block (std::make_shared).
    static CExpression Shared(const CTypeInfo& type, std::shared_ptr<const CExprNode> root) {
        CExpression expression;
        expression.m_type = type;
        expression.m_root = std::move(root);
        return expression;
    }

    bool IsEmpty() const { return !m_root; }
    const CTypeInfo& GetType() const { return m_type; }
    const CExprNode* GetRoot() const { return m_root.get(); }
    std::string ToText() const { return m_root ? m_root->ToText() : std::string(); }
    // The effective value, copied; the empty value for the empty expression.
    void Evaluate(CVariant& result, CScriptEnvironment& env) const;

private:
    CTypeInfo m_type;
    std::shared_ptr<const CExprNode> m_root;
};
