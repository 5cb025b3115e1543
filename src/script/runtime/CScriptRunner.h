#pragma once
#include "script/runtime/CExecutionStack.h"
#include "script/runtime/CHostProviders.h"
#include "script/runtime/CScopeChain.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/CScriptHost.h"
#include "script/value/CLocalScopes.h"

#include <memory>

class CFlatRegion;
class CWaitObject;

// Source numbers under which a kind of host reports its internal faults.
struct CRunnerSources {
    int evaluate;  // an expression that gave no value
    int call;      // a program missing after loading it for a call
    int bind;      // class or method missing when binding arguments
};

// What stages, controls and script threads have in common: a stack of
// method calls, a scope chain, local variables, the current wait and the
// active and consuming flags, with the calls, returns and instruction kinds
// that act on them.
class CScriptRunner : public CScriptHost, public CHostProviders {
public:
    explicit CScriptRunner(const CRunnerSources& sources)
        : CHostProviders(static_cast<CScriptHost&>(*this)), m_sources(sources) {}

    // Runs scripts for `milliseconds` of this frame.
    virtual void Update(int32_t milliseconds) = 0;
    CWaitObject* GetCurrentWait() const { return m_wait.get(); }

    void Evaluate(CVariant& result, const CExpression& expression) override;
    void StopScript() override;
    void CallMethodNow(const CCommand& command) override;
    void CallMethod(const CCommand& command) override;
    void CallMethodInPathNow(const CCommand& command) override;
    void CallMethodInPath(const CCommand& command) override;
    void CallMethodInProgramNow(const CPath& path, const CCommand& command) override;
    void CallMethodInProgram(const CPath& path, const CCommand& command) override;
    void CallMethodAt(CMethodCallSite& site) override;
    void ReturnFromCall() override;
    void SetActive(bool active) override;
    bool IsStopped() override { return m_stack.IsStopped(); }
    bool IsActive() final { return m_active && m_consuming; }
    void EndWait(const CVariant& value) override;
    CExecutionStack& GetExecutionStack() override { return m_stack; }
    CLocalScopes& GetLocalScopes() override { return m_locals; }
    CScopeChain& GetScopeChain() override { return m_chain; }
    CPath GetCurrentPath() override;
    CVariableProvider& GetVariableProvider() override { return *this; }
    CFunctionProvider& GetFunctionProvider() override { return *this; }
    using CHostProviders::CallMethod;
    using CScriptHost::ExecuteNode;

protected:
    // The program a method starts in when the stack has no frame.
    virtual CPath GetStartPath() { return CPath(); }
    // The class whose methods run when a frame has no program path.
    virtual CScriptClass* GetOwnClass() { return nullptr; }
    // Runs the kinds every host runs alike (waits, steps, stack nodes,
    // markers and the node executor's kinds); false for any other kind.
    bool ExecuteOwnKind(const CCodeNode& node);
    // Advances the current wait.
    void AdvanceWait(int32_t milliseconds);
    // Executes one fetched instruction: jumps, conditional jumps and
    // expression statements in `env` (built once by the caller's loop for
    // this host), every other node through ExecuteNode.
    void ExecuteFetched(const CInstruction& instruction, CScriptEnvironment& env) {
        const CCodeNode& node = *instruction.GetNode();
        if (instruction.IsPlain()) {
            const uint64_t changes = m_stack.GetChangeCount();
            if (node.RunInline(*this, m_stack, env)) {
                // A built-in the expression called may have started or
                // ended a method: a host that watches its stack after each
                // node sees the change as it would have.
                if (m_stack.GetChangeCount() != changes || m_stack.IsStopped()) [[unlikely]] NotifyStackChanged();
                return;
            }
        }
        ExecuteNode(instruction.GetOperand(), node);
    }

    // Runs the flat region that holds the current frame's next instruction,
    // when the frame's block is the one resolved from `source` at
    // `generation` (as the fetch would find it) and regions are on. The
    // caller runs alone (no wait, nothing else to update between two
    // instructions). True when instructions ran and were counted.
    bool RunFlatRegionAt(const void* source, uint32_t generation, CScriptEnvironment& env, int32_t& counter);

    CExecutionStack m_stack;
    CScopeChain m_chain;
    CLocalScopes m_locals;
    std::unique_ptr<CWaitObject> m_wait;
    bool m_active = false;
    bool m_consuming = false;

private:
    void BindArguments(const CCommand& command);
    // The method block the current frame, just started, runs; its faults
    // are the host's binding faults.
    const CCodeBlock& FindStartedMethod();
    // Pushes the scope and the stack frame of a method started by name, as
    // CallMethod does.
    void StartCalledMethod(const std::string& method);
    // Runs a loop marker through ExecuteNode, which does nothing but lets a
    // host's own ExecuteNode look at its stack.
    void NotifyStackChanged();

    CRunnerSources m_sources;
    // A region whose names did not bind as it was compiled: not tried again
    // until the runner fetches outside it in a block that has regions (a
    // refusal only costs speed: the instructions run the usual way).
    const CFlatRegion* m_flatRefused = nullptr;
};
