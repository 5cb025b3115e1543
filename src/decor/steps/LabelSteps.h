#pragma once
// The jumps of scripts compiled from story text: to a label of the running
// function's label table, unconditionally or by a condition.
#include "script/runtime/ControlFlowNodes.h"

#include <string>

class CLabelJumpStep final : public CHostStep {
public:
    static constexpr int32_t kClassId = 30014;
    explicit CLabelJumpStep(std::string label) : m_label(std::move(label)) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CLabelJumpStep>(m_label); }
    int32_t ClassId() const override { return kClassId; }
    // A missing program, function or label (or one without a place) is an
    // Internal Error.
    void Execute(CScriptHost& host) const override;
    const std::string& GetLabel() const { return m_label; }

private:
    std::string m_label;
};

// Jumps to the true or the false label by a bool condition; an empty label
// goes on with the next instruction.
class CLabelBranchStep final : public CHostStep {
public:
    static constexpr int32_t kClassId = 30016;
    CLabelBranchStep(CExpression condition, std::string whenTrue, std::string whenFalse)
        : m_condition(std::move(condition)), m_true(std::move(whenTrue)), m_false(std::move(whenFalse)) {}
    std::unique_ptr<CCodeNode> Clone() const override {
        return std::make_unique<CLabelBranchStep>(m_condition, m_true, m_false);
    }
    int32_t ClassId() const override { return kClassId; }
    void Execute(CScriptHost& host) const override;
    const CExpression& GetCondition() const { return m_condition; }
    const std::string& GetTrueLabel() const { return m_true; }
    const std::string& GetFalseLabel() const { return m_false; }

private:
    CExpression m_condition;
    std::string m_true;
    std::string m_false;
};
