#pragma once
#include "script/value/CTypeInfo.h"
#include "script/value/CVariant.h"
#include "script/value/ValueInterfaces.h"

#include <memory>
#include <string>

class CVariableProvider;
class CFunctionProvider;

// Where an expression looks up names while it is evaluated: the host's
// functions and variables; either may be absent.
class CScriptEnvironment : public CBuiltinContext {
public:
    CScriptEnvironment(CFunctionProvider* functions, CVariableProvider* variables)
        : m_functions(functions), m_variables(variables) {}
    CFunctionProvider* GetFunctions() const { return m_functions; }
    CVariableProvider* GetVariables() const { return m_variables; }

private:
    CFunctionProvider* m_functions;
    CVariableProvider* m_variables;
};

// A node of a compiled expression tree.
class CExprNode {
public:
    virtual ~CExprNode() = default;
    // Writes the value; an empty value means the expression gave nothing.
    virtual void Evaluate(CVariant& result, CScriptEnvironment& environment) const = 0;
    virtual std::string ToText() const = 0;
};

// A compiled expression: its static type and a shared, immutable tree.
// Copies share the tree.
class CExpression {
public:
    CExpression() = default;
    CExpression(const CTypeInfo& type, std::shared_ptr<const CExprNode> root)
        : m_type(type), m_root(std::move(root)) {}

    const CTypeInfo& GetType() const { return m_type; }
    const CExprNode* GetRoot() const { return m_root.get(); }
    bool IsEmpty() const { return m_root == nullptr; }
    std::string ToText() const { return m_root ? m_root->ToText() : std::string(); }

    void Evaluate(CVariant& result, CScriptEnvironment& environment) const {
        if (m_root) m_root->Evaluate(result, environment);
        else result = CVariant();
    }

private:
    CTypeInfo m_type;
    std::shared_ptr<const CExprNode> m_root;
};
