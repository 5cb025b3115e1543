#pragma once
#include "script/runtime/CExprNode.h"
#include "script/value/CCommand.h"
#include "script/value/ValueInterfaces.h"

#include <memory>
#include <string>
#include <vector>

class CScriptHost;

// One entry of a command template: a parameter name and its compiled
// expression. It answers the parameter questions the way a command's
// parameter does, with an expression in place of a value.
class CCallParam : public CParam {
public:
    CCallParam(std::string name, CExpression expression)
        : m_name(std::move(name)), m_expression(std::move(expression)) {}

    bool IsExpression() const override { return true; }
    const std::string& GetName() const override { return m_name; }
    CTypeInfo GetType() const override { return m_expression.GetType(); }
    const CVariant* GetValue() const override { return nullptr; }
    CExpression* GetExpression() const override { return &m_expression; }

private:
    std::string m_name;
    mutable CExpression m_expression;
};

// A command template: a command name with named parameter expressions in
// insertion order (names may repeat), turned into a command value each time
// it runs.
class CCallInfo : public CParamList, public CPrintable {
public:
    CCallInfo() = default;
    explicit CCallInfo(std::string name) : m_name(std::move(name)) {}
    // Each parameter of the command becomes a constant expression of a copy
    // of its value.
    explicit CCallInfo(const CParamList& command);
    CCallInfo(const CCallInfo&) = delete;
    CCallInfo& operator=(const CCallInfo&) = delete;

    // Copies the name and the entries; the copies share their trees.
    std::unique_ptr<CCallInfo> Clone() const;

    void AddArgument(const std::string& name, const CExpression& expression);

    const std::string& GetName() const override { return m_name; }
    int32_t GetParamCount() const override { return static_cast<int32_t>(m_parameters.size()); }
    const CParam* GetParamAt(int32_t index) const override { return m_parameters.at(index).get(); }

    // "@Name(x=1, y=$a)" with the entries in insertion order.
    std::string ToText() const override;

    // Rebuilds `command` from the template: its name, then each entry's
    // value evaluated by the host, in order. An entry that yields no value
    // is an internal fault and ends the run.
    void Instantiate(CScriptHost& evaluator, CCommand& command) const;

private:
    std::string m_name;
    std::vector<std::unique_ptr<CCallParam>> m_parameters;
};

// A command-literal node made from a template: each entry becomes an
// embedded expression under its name (a repeated name keeps the later one).
std::unique_ptr<CExprNode> MakeCommandExpr(const CCallInfo& info);
