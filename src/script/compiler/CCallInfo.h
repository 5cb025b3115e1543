#pragma once
#include "script/runtime/CExpression.h"
#include "script/value/CCommand.h"

#include <memory>
#include <string>
#include <vector>

// One argument of a call being compiled: a name and its expression.
class CCallArgument final : public CParam {
public:
    CCallArgument(std::string name, CExpression expression)
        : m_name(std::move(name)), m_expression(std::move(expression)) {}
    bool IsExpression() const override { return true; }
    const std::string& GetName() const override { return m_name; }
    CTypeInfo GetType() const override { return m_expression.GetType(); }
    const CVariant* GetValue() const override { return nullptr; }
    CExpression* GetExpression() const override { return &m_expression; }
    void SetExpression(CExpression expression) { m_expression = std::move(expression); }

private:
    std::string m_name;
    mutable CExpression m_expression;
};

// A command call being compiled: the command's name and its named argument
// expressions in the order written. Command compilers read it through the
// same parameter-list interface as an evaluated command value.
class CCallInfo final : public CParamList {
public:
    CCallInfo() = default;
    explicit CCallInfo(std::string name) : m_name(std::move(name)) {}
    // The command's parameters as constant expressions.
    explicit CCallInfo(const CCommand& command);
    CCallInfo(const CCallInfo& other);
    CCallInfo& operator=(const CCallInfo&) = delete;

    const std::string& GetName() const override { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    int32_t GetParamCount() const override { return static_cast<int32_t>(m_arguments.size()); }
    const CParam* GetParamAt(int32_t index) const override { return m_arguments[static_cast<size_t>(index)].get(); }
    CCallArgument* Find(const std::string& name) const;

    void AddArgument(const std::string& name, CExpression expression);
    void Clear() { m_arguments.clear(); }

    // A command-literal expression of the call's name with each argument
    // (a later argument of one name replaces an earlier one).
    CExpression ToCommandExpr() const;

private:
    std::string m_name;
    std::vector<std::unique_ptr<CCallArgument>> m_arguments;
};
