/*
 * Lets runtime tests run scripts without any source text. A test registers a builder for a path
 * with Define; when the base host needs that program, CompileProgram runs the builder, which fills
 * bodies through AddMethod or AddFunction and a CBodyBuilder. Run then starts a method and updates
 * the host once. Define therefore has to come before anything loads the path. The step classes go
 * into those bodies to record when they ran, evaluate an expression or start a thread.
 */
#pragma once
// Builds programs directly from code nodes, with a few expression nodes and a
// host whose "compiler" runs a builder registered for each path.
#include "core/CException.h"
#include "core/ErrorBox.h"
#include "script/runtime/CExpression.h"
#include "script/runtime/CScriptHostBase.h"
#include "script/runtime/ControlFlowNodes.h"
#include "script/value/CBuiltinFunction.h"
#include "script/value/CFunctionRef.h"
#include "script/value/ValueTestSupport.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Expression nodes.
CExpression Const(const CVariant& value);
CExpression Var(const std::string& name, const std::string& qualifier = std::string());
CExpression Less(CExpression a, CExpression b);
// The result is declared int whatever the operands are, so use it for integer sums.
CExpression Add(CExpression a, CExpression b);
CExpression Assign(const std::string& name, CExpression value);
CExpression Call(const std::string& name, std::vector<CExpression> arguments,
                 const std::string& qualifier = std::string());
CExpression CommandLiteral(const CCommand& command);

class CTestHost;

// Appends "<text>@<clock>" to the log when it runs (kind 25).
class CLogStep final : public CHostStep {
public:
    CLogStep(std::vector<std::string>* log, std::string text, const CScriptHostBase* clock)
        : m_log(log), m_text(std::move(text)), m_clock(clock) {}
    // The clone writes to the same log and reads the same clock, so entries from copies of a body
    // interleave in the order they ran.
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CLogStep>(m_log, m_text, m_clock); }
    int32_t ClassId() const override { return 39999; }
    void Execute(CScriptHost& host) const override;

private:
    // Log and clock are borrowed: both must outlive the step and its clones.
    std::vector<std::string>* m_log;
    std::string m_text;
    const CScriptHostBase* m_clock;
};

// Evaluates an expression and drops the value (kind 25).
class CEvalStep final : public CHostStep {
public:
    explicit CEvalStep(CExpression expression) : m_expression(std::move(expression)) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CEvalStep>(m_expression); }
    int32_t ClassId() const override { return 39998; }
    void Execute(CScriptHost& host) const override {
        // Only side effects, such as an assignment or a call, outlast the step.
        CVariant value;
        host.Evaluate(value, m_expression);
    }

private:
    CExpression m_expression;
};

// Starts a thread running a method of the current program (kind 25).
class CThreadStep final : public CHostStep {
public:
    CThreadStep(std::string name, CCommand command) : m_name(std::move(name)), m_command(std::move(command)) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CThreadStep>(m_name, m_command); }
    int32_t ClassId() const override { return 30042; }
    void Execute(CScriptHost& host) const override;

private:
    std::string m_name;
    CCommand m_command;
};

// A method or function body under construction: the opening scope step is
// already in; End adds the closing instructions.
class CBodyBuilder {
public:
    // Nodes go straight into the block, so the builder may be a temporary but the block must
    // outlive it. The method flag matters only to End.
    CBodyBuilder(CCodeBlock& block, bool method) : m_block(block), m_method(method) {
        block.AppendNode(std::make_unique<CScopeStep>(1, 0));
    }
    CBodyBuilder& Node(std::unique_ptr<CCodeNode> node) {
        m_block.AppendNode(std::move(node));
        return *this;
    }
    CBodyBuilder& Wait(int32_t ms) { return Node(std::make_unique<CWaitStepNode>(ms)); }
    CBodyBuilder& Eval(CExpression e) { return Node(std::make_unique<CEvalStep>(std::move(e))); }
    CBodyBuilder& ReturnValue(CExpression e) { return Node(std::make_unique<CReturnValueNode>(std::move(e))); }
    // The count so far is the position the next node will take: 1 right after construction on an
    // empty block, as the scope step took 0.
    int32_t Index() const { return m_block.GetInstructionCount(); }
    // A method closes its scope before returning from the call, while a function gets a return
    // node alone. Call this last and once, since each call appends again. The scope tests leave it
    // out where ReturnValue already finishes the body.
    void End() {
        if (m_method) {
            m_block.AppendNode(std::make_unique<CScopeStep>(2, 0));
            m_block.AppendNode(std::make_unique<CReturnFromCallStep>());
        } else {
            m_block.AppendNode(std::make_unique<CReturnNode>());
        }
    }

private:
    CCodeBlock& m_block;
    bool m_method;
};

CCodeBlock& AddMethod(CScriptProgram& program, const std::string& name);
CCodeBlock& AddFunction(CScriptProgram& program, const std::string& name, int32_t resultCode);

// A script host over CScriptHostBase whose programs come from builders.
class CTestHost : public CScriptHostBase {
public:
    using Builder = std::function<void(CScriptProgram&)>;

    explicit CTestHost(const std::string& script = "Script\\Main.txt") { SetScriptPath(CPath(script)); }
    // Clearing here drops the programs while the log, tables and builders still exist, because
    // members are destroyed only after this body ends.
    ~CTestHost() override { GetProgramTable().Clear(); }

    // Paths are keyed in lower case, so spelling them with other capitals finds the same builder;
    // defining a path again replaces its builder.
    void Define(const std::string& path, Builder builder) { m_builders[CPath(path).GetLowerString()] = std::move(builder); }
    void Run(const std::string& method = "Main", CCommand arguments = CCommand()) {
        // Overwrites the name the arguments came with, so callers need to fill in parameters only.
        arguments.SetName(method);
        StartMethod(arguments);
        Update(0);
    }
    // Plain names are looked up in this host's own table, which keeps tests apart from the
    // process-wide share variables; a qualified name finds nothing.
    CTypedVariable* FindGlobalVariable(const CQualifiedName& name) override {
        return name.qualifier.empty() ? m_share.Find(name.name) : nullptr;
    }
    // Filling m_members has no effect on this answer until m_instance is set.
    CScriptStruct* GetInstanceMembers() override { return m_instance ? &m_members : nullptr; }

    std::vector<std::string> log;
    CScriptStruct m_share;
    CScriptStruct m_members;
    bool m_instance = false;
    bool m_shared = false;
    int compiles = 0;

protected:
    void CompileProgram(const CPath& path, CScriptProgram& program) override {
        // Counted before the lookup, so a path without a builder counts as well before it fails
        // with an internal error.
        ++compiles;
        auto it = m_builders.find(path.GetLowerString());
        if (it == m_builders.end()) ThrowRuntimeInternal(1, 1);
        it->second(program);
    }
    bool SharesPrograms() const override { return m_shared; }

private:
    std::map<std::string, Builder> m_builders;
};

inline CCommand Cmd(const std::string& name) { return CCommand(name); }
