/*
 * Holds a command call as named expressions, built from an evaluated command or argument by
 * argument, and turns it back into a command expression.
 */
#include "script/compiler/CCallInfo.h"

#include "script/runtime/ExprNodes.h"

CCallInfo::CCallInfo(const CCommand& command) : m_name(command.GetName()) {
    for (int32_t i = 0; i < command.GetParamCount(); ++i) {
        const CCommandParam* param = command.GetParamAt(i);
        const CVariant& value = *param->GetValue();
        AddArgument(param->GetName(), CExpression(value.GetType(), std::make_unique<CConstantExpr>(value)));
    }
}

// Each argument is made anew because the list owns its arguments through unique pointers.
CCallInfo::CCallInfo(const CCallInfo& other) : CParamList(other), m_name(other.m_name) {
    for (const auto& argument : other.m_arguments) AddArgument(argument->GetName(), *argument->GetExpression());
}

// Returns the first argument of the name, whereas ToCommandExpr keeps the last one; null when
// there is none.
CCallArgument* CCallInfo::Find(const std::string& name) const {
    for (const auto& argument : m_arguments) {
        if (argument->GetName() == name) return argument.get();
    }
    return nullptr;
}

void CCallInfo::AddArgument(const std::string& name, CExpression expression) {
    m_arguments.push_back(std::make_unique<CCallArgument>(name, std::move(expression)));
}

CExpression CCallInfo::ToCommandExpr() const {
    auto command = std::make_unique<CCommandExpr>(m_name);
    for (const auto& argument : m_arguments) {
        // The expression is copied, so the call stays usable afterwards.
        command->Parameter(argument->GetName()) = std::make_unique<CEmbeddedExpr>(*argument->GetExpression());
    }
    return CExpression(CTypeInfo(kTypeCommand), std::move(command));
}
