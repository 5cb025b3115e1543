#include "RuntimeTestSupport.h"

#include "script/value/VariantOperators.h"

namespace {
class CConstNode final : public CExprNode {
public:
    explicit CConstNode(const CVariant& value) : m_value(value) {}
    void Evaluate(CVariant& result, CScriptEnvironment&) const override { result = m_value; }
    std::string ToText() const override { return m_value.ToText(); }

private:
    CVariant m_value;
};

class CVarNode final : public CExprNode {
public:
    explicit CVarNode(CQualifiedName name) : m_name(std::move(name)) {}
    void Evaluate(CVariant& result, CScriptEnvironment& environment) const override {
        CTypedVariable* variable = environment.GetVariables()->FindVariable(m_name);
        if (!variable) throw CException_Operate();
        result = variable->GetValue();
    }
    std::string ToText() const override { return m_name.name; }

private:
    CQualifiedName m_name;
};

class CBinaryNode final : public CExprNode {
public:
    CBinaryNode(CExpression a, CExpression b, bool less) : m_a(std::move(a)), m_b(std::move(b)), m_less(less) {}
    void Evaluate(CVariant& result, CScriptEnvironment& environment) const override {
        CVariant a;
        CVariant b;
        m_a.Evaluate(a, environment);
        m_b.Evaluate(b, environment);
        if (m_less) result = MakeBoolVariant(a.GetInt() < b.GetInt());
        else result = MakeIntVariant(a.GetInt() + b.GetInt());
    }
    std::string ToText() const override { return m_a.ToText() + (m_less ? "<" : "+") + m_b.ToText(); }

private:
    CExpression m_a;
    CExpression m_b;
    bool m_less;
};

class CAssignNode final : public CExprNode {
public:
    CAssignNode(std::string name, CExpression value) : m_name(std::move(name)), m_value(std::move(value)) {}
    void Evaluate(CVariant& result, CScriptEnvironment& environment) const override {
        CTypedVariable* variable = environment.GetVariables()->FindVariable(CQualifiedName(m_name));
        if (!variable) throw CException_Operate();
        m_value.Evaluate(result, environment);
        variable->Value() = result;
    }
    std::string ToText() const override { return m_name + "=" + m_value.ToText(); }

private:
    std::string m_name;
    CExpression m_value;
};

class CCallNode final : public CExprNode {
public:
    CCallNode(std::string name, std::string qualifier, std::vector<CExpression> arguments)
        : m_name(std::move(name)), m_qualifier(std::move(qualifier)), m_arguments(std::move(arguments)) {}
    void Evaluate(CVariant& result, CScriptEnvironment& environment) const override {
        CFunctionRef call(m_name, m_qualifier);
        for (const CExpression& argument : m_arguments) {
            CVariant value;
            argument.Evaluate(value, environment);
            call.arguments.push_back(value);
        }
        environment.GetFunctions()->CallFunction(result, call);
    }
    std::string ToText() const override { return m_name + "()"; }

private:
    std::string m_name;
    std::string m_qualifier;
    std::vector<CExpression> m_arguments;
};
} // namespace

CExpression Const(const CVariant& value) {
    return CExpression(value.GetType(), std::make_shared<CConstNode>(value));
}
CExpression Var(const std::string& name, const std::string& qualifier) {
    return CExpression(CTypeInfo(kTypeVariant), std::make_shared<CVarNode>(CQualifiedName(name, qualifier)));
}
CExpression Less(CExpression a, CExpression b) {
    return CExpression(CTypeInfo(kTypeBool), std::make_shared<CBinaryNode>(std::move(a), std::move(b), true));
}
CExpression Add(CExpression a, CExpression b) {
    return CExpression(CTypeInfo(kTypeInt), std::make_shared<CBinaryNode>(std::move(a), std::move(b), false));
}
CExpression Assign(const std::string& name, CExpression value) {
    return CExpression(CTypeInfo(kTypeVariant), std::make_shared<CAssignNode>(name, std::move(value)));
}
CExpression Call(const std::string& name, std::vector<CExpression> arguments, const std::string& qualifier) {
    return CExpression(CTypeInfo(kTypeVariant), std::make_shared<CCallNode>(name, qualifier, std::move(arguments)));
}
CExpression CommandLiteral(const CCommand& command) { return Const(MakeCommandVariant(command)); }

void CLogStep::Execute(CScriptHost& host) const {
    (void)host;
    m_log->push_back(m_text + "@" + std::to_string(m_clock->GetClock()));
}

void CThreadStep::Execute(CScriptHost& host) const {
    CScriptHost* owner = host.GetThreadOwner();
    auto thread = std::make_unique<CScriptThread>(owner, host.GetCurrentClass(), host.GetCurrentPath(), m_command);
    owner->GetThreadList().AddThread(m_name, std::move(thread));
}

CCodeBlock& AddMethod(CScriptProgram& program, const std::string& name) {
    auto& slot = NameMapAt(program.GlobalClass().Methods(), name);
    slot = std::make_unique<CCodeBlock>();
    return *slot;
}

CCodeBlock& AddFunction(CScriptProgram& program, const std::string& name, int32_t resultCode) {
    auto& slot = NameMapAt(program.GlobalClass().Functions(), name);
    slot = std::make_unique<CCodeBlock>();
    slot->SetResultType(CTypeInfo(resultCode));
    return *slot;
}
