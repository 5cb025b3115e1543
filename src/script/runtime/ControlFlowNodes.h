#pragma once
#include "script/runtime/CCodeNode.h"
#include "script/runtime/CExpression.h"
#include "script/runtime/ScriptCalls.h"

#include <string>
#include <utility>
#include <vector>

// Placeholder the compiler emits for break ("pop" then "break"), continue
// ("pop" then "continue") until the loop is closed; a leftover does nothing.
class CBreakNode final : public CCodeNode {
public:
    explicit CBreakNode(std::string word) : m_word(std::move(word)) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CBreakNode>(m_word); }
    ENodeKind Kind() const override { return ENodeKind::kLoopMarker; }
    int32_t ClassId() const override { return kNodeBreak; }
    const std::string& GetWord() const { return m_word; }

private:
    std::string m_word;
};

// Base of the nodes that act on an execution stack.
class CStepNode : public CCodeNode {
public:
    ENodeKind Kind() const override { return ENodeKind::kStack; }
};

// Jump: relative offsets count from the instruction after the jump (the
// fetch has already advanced the index); absolute ones set the index.
class CBlockNode final : public CStepNode {
public:
    CBlockNode(int32_t offset, bool relative) : m_offset(offset), m_relative(relative) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CBlockNode>(m_offset, m_relative); }
    int32_t ClassId() const override { return kNodeJump; }
    void Execute(CExecutionStack& stack) const override;
    void ExecuteInline(CScriptHost& host, int32_t& index) const override;
    bool RunInline(CScriptHost& host, CExecutionStack& stack, CScriptEnvironment& env) const override;
    int32_t Target(int32_t index) const { return m_relative ? index + m_offset : m_offset; }

private:
    int32_t m_offset;
    bool m_relative;
};

// Return from a function body (on a stack: pops the frame).
class CReturnNode final : public CStepNode {
public:
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CReturnNode>(); }
    int32_t ClassId() const override { return kNodeReturn; }
    void Execute(CExecutionStack& stack) const override;
};

// A fixed wait added to the stack's wait counter.
class CWaitStepNode final : public CStepNode {
public:
    explicit CWaitStepNode(int32_t milliseconds) : m_milliseconds(milliseconds) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CWaitStepNode>(m_milliseconds); }
    int32_t ClassId() const override { return kNodeWaitStep; }
    void Execute(CExecutionStack& stack) const override;
    int32_t GetMilliseconds() const { return m_milliseconds; }

private:
    int32_t m_milliseconds;
};

// Base of the nodes that act on their host.
class CHostStep : public CCodeNode {
public:
    ENodeKind Kind() const override { return ENodeKind::kStep; }
};

// Conditional jump of if/while/do/for: when the condition is false the
// index moves by the offset.
class CBranchStep final : public CHostStep {
public:
    CBranchStep(CExpression condition, int32_t offset);
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CBranchStep>(m_condition, m_offset); }
    int32_t ClassId() const override { return kNodeBranchStep; }
    void Execute(CScriptHost& host) const override;
    void ExecuteInline(CScriptHost& host, int32_t& index) const override;
    bool RunInline(CScriptHost& host, CExecutionStack& stack, CScriptEnvironment& env) const override;
    const CExpression& GetCondition() const { return m_condition; }
    // How far the index moves when the condition is false.
    int32_t GetOffset() const { return m_offset; }

private:
    // The condition's answer: an int comparison of two variables or
    // constants is answered in place, anything else is evaluated by the host.
    bool Decide(CScriptHost& host, CScriptEnvironment& env) const;

    CExpression m_condition;
    int32_t m_offset;
    // The condition when it is a single comparison the compiler may answer
    // on ints (checked again on every run: the operands' values decide).
    const class CBinaryExpr* m_compare = nullptr;
};

// Switch dispatch: the first case equal to the value moves the index by its
// offset, else the default offset.
class CSwitchStep final : public CHostStep {
public:
    CSwitchStep(CExpression value, std::vector<std::pair<CVariant, int32_t>> cases, int32_t defaultOffset)
        : m_value(std::move(value)), m_cases(std::move(cases)), m_default(defaultOffset) {}
    std::unique_ptr<CCodeNode> Clone() const override {
        return std::make_unique<CSwitchStep>(m_value, m_cases, m_default);
    }
    int32_t ClassId() const override { return kNodeSwitchStep; }
    void Execute(CScriptHost& host) const override;
    void ExecuteInline(CScriptHost& host, int32_t& index) const override;

private:
    CExpression m_value;
    std::vector<std::pair<CVariant, int32_t>> m_cases;
    int32_t m_default;
};

// Operates the host's local scopes: 1 open a function scope, 2 close it,
// 3 open a block with the tag, 4 close blocks down to the tag.
class CScopeStep final : public CHostStep {
public:
    CScopeStep(int32_t operation, int32_t tag) : m_operation(operation), m_tag(tag) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CScopeStep>(m_operation, m_tag); }
    int32_t ClassId() const override { return kNodeScopeStep; }
    void Execute(CScriptHost& host) const override;
    // Opening and closing scopes touches neither the stack nor a decor, so
    // the runner's loop runs it in place.
    bool RunInline(CScriptHost& host, CExecutionStack& stack, CScriptEnvironment& env) const override;
    int32_t GetOperation() const { return m_operation; }
    int32_t GetTag() const { return m_tag; }

private:
    int32_t m_operation;
    int32_t m_tag;
};

// End of a method started by a call: the host returns.
class CReturnFromCallStep final : public CHostStep {
public:
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CReturnFromCallStep>(); }
    int32_t ClassId() const override { return kNodeReturnFromCall; }
    void Execute(CScriptHost& host) const override;
};

// Calls the method named by a command value (named arguments).
class CCallStep final : public CHostStep {
public:
    explicit CCallStep(CExpression command) : m_command(std::move(command)), m_site(m_command) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CCallStep>(m_command); }
    int32_t ClassId() const override { return kNodeCallStep; }
    void Execute(CScriptHost& host) const override;
    const CMethodCallSite& GetSite() const { return m_site; }

private:
    CExpression m_command;
    // What a command written out at the site binds to (after m_command).
    mutable CMethodCallSite m_site;
};

// "return value" inside a function body; run by the function loop only.
class CReturnValueNode final : public CHostStep {
public:
    explicit CReturnValueNode(CExpression value) : m_value(std::move(value)) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CReturnValueNode>(m_value); }
    int32_t ClassId() const override { return kNodeReturnValue; }
    const CExpression& GetValue() const { return m_value; }

private:
    CExpression m_value;
};

// Begin of a "ready" block: the host opens a batch for the duration.
class CBatchBeginStep final : public CHostStep {
public:
    explicit CBatchBeginStep(CExpression duration) : m_duration(std::move(duration)) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CBatchBeginStep>(m_duration); }
    int32_t ClassId() const override { return kNodeBatchBegin; }
    void Execute(CScriptHost& host) const override;

private:
    CExpression m_duration;
};

// End of a "ready" block.
class CBatchEndStep final : public CHostStep {
public:
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CBatchEndStep>(); }
    int32_t ClassId() const override { return kNodeBatchEnd; }
    void Execute(CScriptHost& host) const override;
};
