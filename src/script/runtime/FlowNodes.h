#pragma once
#include "core/ErrorCause.h"
#include "script/runtime/CExpression.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/VectorDimensions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CCommand;
class CLocalScopes;

// Where a running flow stands: the current method and the position of the
// next statement. The stepping loop raises the position before it executes
// a statement, so offsets count from the statement after the one running.
class CFlowFrame {
public:
    std::string method;
    int32_t position = 0;
};

// What a flow statement acts on; the episode play scene implements it.
class CFlowRunner {
public:
    virtual ~CFlowRunner() = default;
    virtual CFlowFrame& GetFlowState() = 0;
    virtual void Evaluate(CVariant& result, const CExpression& expression) = 0;
    virtual CLocalScopes& GetLocalScopes() = 0;
    virtual void Finish() = 0;
    virtual void Trace(const std::string& text) = 0;
};
using CFlowContext = CFlowRunner;

enum : int32_t {
    kFlowExpression = 1,
    kFlowBranch = 2, // branch and switch
    kFlowJump = 4,
    kFlowDeclare = 5,
    kFlowScope = 6,
    kFlowFinish = 7,
    kFlowPlaceholder = 8,
    kFlowTrace = 9,
    kFlowDeferred = 10,
    kFlowEpisode = 11,
};

// Answers of Step: go on with the next statement, or stop.
constexpr int32_t kFlowStepStop = 1;
constexpr int32_t kFlowStepContinue = 3;

// One statement of a compiled flow method. Statements keep no run-time
// state: all of it lives in the frame, the scopes and the scenes.
class CFlowNode {
public:
    virtual ~CFlowNode() = default;
    virtual int32_t GetKind() const = 0;
    virtual std::string GetLabel() const { return std::string(); }
    virtual void Execute(CFlowRunner& runner) const = 0;
    virtual int32_t Step(CFlowRunner& runner) const {
        Execute(runner);
        return kFlowStepContinue;
    }
};

class CFlowExpressionNode final : public CFlowNode {
public:
    explicit CFlowExpressionNode(CExpression expression) : m_expression(std::move(expression)) {}
    int32_t GetKind() const override { return kFlowExpression; }
    void Execute(CFlowRunner& runner) const override;

private:
    CExpression m_expression;
};

class CFlowBranchNode final : public CFlowNode {
public:
    CFlowBranchNode(CExpression condition, int32_t skip) : m_condition(std::move(condition)), m_skip(skip) {}
    int32_t GetKind() const override { return kFlowBranch; }
    void Execute(CFlowRunner& runner) const override;
    int32_t GetSkip() const { return m_skip; }

private:
    CExpression m_condition;
    int32_t m_skip;
};

class CFlowSwitchNode final : public CFlowNode {
public:
    CFlowSwitchNode(CExpression value, std::vector<std::pair<CVariant, int32_t>> cases, int32_t defaultSkip)
        : m_value(std::move(value)), m_cases(std::move(cases)), m_default(defaultSkip) {}
    int32_t GetKind() const override { return kFlowBranch; }
    void Execute(CFlowRunner& runner) const override;
    const std::vector<std::pair<CVariant, int32_t>>& GetCases() const { return m_cases; }
    int32_t GetDefaultSkip() const { return m_default; }

private:
    CExpression m_value;
    std::vector<std::pair<CVariant, int32_t>> m_cases;
    int32_t m_default;
};

class CFlowJumpNode final : public CFlowNode {
public:
    CFlowJumpNode(int32_t distance, bool relative) : m_distance(distance), m_relative(relative) {}
    int32_t GetKind() const override { return kFlowJump; }
    void Execute(CFlowRunner& runner) const override;
    int32_t GetDistance() const { return m_distance; }
    bool IsRelative() const { return m_relative; }

private:
    int32_t m_distance;
    bool m_relative;
};

// Declares a local variable: from its initializer, or the type's default
// given the declared vector sizes (-1: any size).
class CFlowDeclareNode final : public CFlowNode {
public:
    CFlowDeclareNode(std::string name, const CTypeInfo& type, CExpression initializer,
                     std::vector<int32_t> dimensions)
        : m_name(std::move(name)), m_type(type), m_initializer(std::move(initializer)),
          m_dimensions(std::move(dimensions)) {}
    int32_t GetKind() const override { return kFlowDeclare; }
    void Execute(CFlowRunner& runner) const override;

private:
    std::string m_name;
    CTypeInfo m_type;
    CExpression m_initializer;
    std::vector<int32_t> m_dimensions;
};
using CFlowLocalVariableNode = CFlowDeclareNode;

// 1 open a function scope, 2 close it, 3 open a block with the tag, 4 close
// blocks down to the tag.
class CFlowScopeNode final : public CFlowNode {
public:
    CFlowScopeNode(int32_t operation, int32_t tag) : m_operation(operation), m_tag(tag) {}
    int32_t GetKind() const override { return kFlowScope; }
    void Execute(CFlowRunner& runner) const override;
    int32_t GetOperation() const { return m_operation; }
    int32_t GetTag() const { return m_tag; }

private:
    int32_t m_operation;
    int32_t m_tag;
};

class CFlowFinishNode final : public CFlowNode {
public:
    int32_t GetKind() const override { return kFlowFinish; }
    void Execute(CFlowRunner& runner) const override;
    int32_t Step(CFlowRunner& runner) const override {
        Execute(runner);
        return kFlowStepStop;
    }
};

// "break", "continue" or "pop" until the loop is compiled; does nothing.
class CFlowPlaceholderNode final : public CFlowNode {
public:
    explicit CFlowPlaceholderNode(std::string word) : m_word(std::move(word)) {}
    int32_t GetKind() const override { return kFlowPlaceholder; }
    void Execute(CFlowRunner& runner) const override { (void)runner; }
    const std::string& GetWord() const { return m_word; }

private:
    std::string m_word;
};

class CFlowTraceNode final : public CFlowNode {
public:
    explicit CFlowTraceNode(std::string text) : m_text(std::move(text)) {}
    int32_t GetKind() const override { return kFlowTrace; }
    void Execute(CFlowRunner& runner) const override;
    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};

// A labelled statement the scene turns into its real node before running
// it (deferred episodes); executing it directly is an engine fault.
class CFlowLabelNode : public CFlowNode {
public:
    explicit CFlowLabelNode(std::string label) : m_label(std::move(label)) {}
    int32_t GetKind() const override { return kFlowDeferred; }
    std::string GetLabel() const override { return m_label; }
    void Execute(CFlowRunner& runner) const override;

private:
    std::string m_label;
};

// A compiled flow method: its statements and parameter declarations.
class CStatementBlock {
public:
    CStatementBlock() = default;
    CStatementBlock(const CStatementBlock&) = delete;
    CStatementBlock& operator=(const CStatementBlock&) = delete;

    void Add(std::unique_ptr<CFlowNode> node) {
        m_statements.push_back(std::move(node));
        m_sources.emplace_back();
    }
    // Moves every statement of `other` to the end, with where each was
    // written; `other` is left empty.
    void AddClones(CStatementBlock& other);
    int32_t GetCount() const { return static_cast<int32_t>(m_statements.size()); }
    const CFlowNode* GetAt(int32_t index) const;
    // Keeps where the replaced statement was written.
    void ReplaceStatement(int32_t index, std::unique_ptr<CFlowNode> node);
    // Where the statements from `first` on that have no place yet were
    // written: the statement the compiler has just read, whose nodes they
    // are (those of the statements inside it have their own).
    void SetSourceFrom(int32_t first, const CScriptPosition& position);
    // Where the statement at `index` was written; no file when unknown.
    CScriptPosition GetSource(int32_t index) const;
    void AddFlowParameter(const std::string& name, const CTypeInfo& type);
    // A parameter with its default value (the variable's own).
    void AddFlowParameter(const std::string& name, const CTypedVariable& withDefault);
    const std::vector<std::unique_ptr<CVariableDecl>>& GetParameters() const { return m_parameters; }

private:
    std::vector<std::unique_ptr<CFlowNode>> m_statements;
    std::vector<CScriptPosition> m_sources; // one for each statement
    std::vector<std::unique_ptr<CVariableDecl>> m_parameters;
};

// Opens a pending function scope for a flow method, declares every
// parameter with its default and binds the command's named arguments over
// them.
void EnterFlowScope(CFlowRunner& runner, const CStatementBlock& block, const CCommand& command);
