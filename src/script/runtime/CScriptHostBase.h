#pragma once
#include "script/runtime/CCommandBatch.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptRunner.h"
#include "script/runtime/CScriptThread.h"
#include "script/value/CLocalScopes.h"

#include <memory>

// The machinery every script host shares: execution stack, scope chain,
// locals, threads, programs, a command batch and the per-frame update that
// consumes elapsed time slice by slice up to the next wake-up. Stages,
// sub-stages and controls derive from it and supply their decors, clocks
// and built-in modules through the hooks.
class CScriptHostBase : public CScriptRunner {
public:
    CScriptHostBase();
    ~CScriptHostBase() override;
    CScriptHostBase(const CScriptHostBase&) = delete;
    CScriptHostBase& operator=(const CScriptHostBase&) = delete;

    // Runs scripts for `elapsed` milliseconds of this frame.
    void Update(int32_t elapsed) override;
    // Starts a method of the host's own script (an entry point such as
    // "Main"), loading the program first.
    void StartMethod(const CCommand& command);
    void SetScriptPath(const CPath& path) { m_scriptPath = path; }
    // Milliseconds of script time consumed since the host was made.
    int64_t GetClock() const { return m_clock; }
    CCommandBatch& GetBatch() { return m_batch; }

    // CScriptHost
    void YieldFrame() override { m_consuming = false; }
    void StopScript() override;
    void LoadProgram(const CPath& path) override;
    CScriptClass* GetCurrentClass() override;
    CProgramTable& GetProgramTable() override { return m_programs; }
    CThreadList& GetThreadList() override { return m_threads; }
    CPath GetScriptPath() override { return m_scriptPath; }
    CScriptStruct* GetInstanceMembers() override { return nullptr; }
    void ExecuteNode(const CVariant& operand, const CCodeNode& node) override;
    using CScriptHost::ExecuteNode;
    void BeginBatch(int32_t duration) override { m_batch.Begin(duration); }
    void EndBatch() override { m_batch.End(); }
    bool AllowsBatch() override { return true; }
    void OnActionEnded(CDecor* decor, int32_t action) override;

    // The share variables and the built-in modules of the kind of host.
    CTypedVariable* FindGlobalVariable(const CQualifiedName& name) override;
    int32_t GetHostKind() const override { return kStageHostKind; }
    bool HasBuiltin(const std::string& name) override;
    void GetBuiltinType(CTypeInfo& result, const std::string& name,
                        const std::vector<CTypeInfo>& argumentTypes) override;
    void IsBuiltinSideEffecting(const std::string& name, bool& sideEffecting) override;
    void CallBuiltin(CVariant& result, const CFunctionRef& call, CDecor* rootDecor) override;
    const CModuleMap* FindBuiltinModules(CScriptHost*& callee, CDecor*& rootDecor) override {
        (void)rootDecor;
        callee = this;
        return GetModuleMap();
    }

protected:
    CPath GetStartPath() override { return m_chain.Top().program; }
    // Compiles the file into the new, already entered program.
    virtual void CompileProgram(const CPath& path, CScriptProgram& program);
    // The host's own time-driven objects (decor actions, timers).
    virtual void AdvanceTime(int32_t milliseconds) { (void)milliseconds; }
    // Decor commands by path under the root and to the root itself (decor
    // targets go to their decors directly).
    virtual void SendToDecorPath(const std::string& path, const CCodeNode& node) { (void)path, (void)node; }
    virtual void ApplyToRootDecor(const CCodeNode& node) { (void)node; }
    // The host's built-in module maps, searched before the core library.
    virtual const class CModuleMap* GetModuleMap() const { return nullptr; }
    // Source number and line of this host's runaway-loop box.
    virtual int GetLoopSourceFile() const { return 20594; }
    virtual int GetLoopSourceLine() const { return 2040; }
    // Whether scripts load programs through the shared cache.
    virtual bool SharesPrograms() const { return false; }

private:
    void Advance(int32_t step);
    // Runs the script slice by slice while time remains or it can go on
    // without time; `remaining` is what is left of the frame.
    void RunSlices(int32_t& remaining, int32_t& counter);

    CProgramTable m_programs;
    CThreadList m_threads;
    CCommandBatch m_batch;
    CPath m_scriptPath;
    int64_t m_clock = 0;
};
