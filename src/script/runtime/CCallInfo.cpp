/*
 * Keeps a command as a template of named expressions and turns it back into a command value or
 * into an expression node. A finished command enters as constants, while AddArgument takes
 * compiled expressions. Instantiate evaluates the entries through the host at each run, whereas
 * MakeCommandExpr embeds them unevaluated.
 */
#include "script/runtime/CCallInfo.h"

#include "core/ErrorBox.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/ExprNodes.h"

namespace {
constexpr int kSourceCallInfo = 20710;
} // namespace

CCallInfo::CCallInfo(const CParamList& command) : m_name(command.GetName()) {
    for (int32_t i = 0; i < command.GetParamCount(); ++i) {
        const CParam* param = command.GetParamAt(i);
        // A parameter that answers no value, as an expression parameter does, becomes an empty
        // constant.
        const CVariant value = param->GetValue() ? *param->GetValue() : CVariant();
        AddArgument(param->GetName(), CExpression(value.GetType(), std::make_unique<CConstantExpr>(value)));
    }
}

std::unique_ptr<CCallInfo> CCallInfo::Clone() const {
    auto copy = std::make_unique<CCallInfo>(m_name);
    for (const auto& param : m_parameters) copy->AddArgument(param->GetName(), *param->GetExpression());
    return copy;
}

void CCallInfo::AddArgument(const std::string& name, const CExpression& expression) {
    m_parameters.push_back(std::make_unique<CCallParam>(name, expression));
}

std::string CCallInfo::ToText() const {
    std::string text = "@" + m_name + "(";
    for (size_t i = 0; i < m_parameters.size(); ++i) {
        if (i) text += ", ";
        text += m_parameters[i]->GetName() + "=" + m_parameters[i]->GetExpression()->ToText();
    }
    return text + ")";
}

void CCallInfo::Instantiate(CScriptHost& evaluator, CCommand& command) const {
    command = CCommand(m_name);
    for (const auto& param : m_parameters) {
        // Fresh for each entry, so that a value left from the previous one cannot hide an
        // expression that yields nothing.
        CVariant value;
        evaluator.Evaluate(value, *param->GetExpression());
        if (value.IsEmpty()) {
            ThrowFatalError(kSourceCallInfo, 188, 0, "Internal Error", "内部で不正な処理を行いました");
        }
        command.AddParam(param->GetName(), value);
    }
}

std::unique_ptr<CExprNode> MakeCommandExpr(const CCallInfo& info) {
    auto node = std::make_unique<CCommandExpr>(info.GetName());
    for (int32_t i = 0; i < info.GetParamCount(); ++i) {
        const CParam* param = info.GetParamAt(i);
        // Assigning to the named slot replaces what it held: x=1, x=2 leaves one x of 2, while
        // Instantiate passes both to AddParam.
        node->Parameter(param->GetName()) = std::make_unique<CEmbeddedExpr>(*param->GetExpression());
    }
    return node;
}
