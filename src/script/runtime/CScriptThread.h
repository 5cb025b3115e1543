#pragma once
#include "script/runtime/CScriptRunner.h"
#include "script/value/CCommand.h"
#include "script/value/CLocalScopes.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CThreadList;
class CWaitObject;

// Steps one update may take before the runaway-loop box appears.
constexpr int32_t kInfiniteLoopSteps = 100000000;

// A method running beside its host's code with its own stack, scopes and
// locals; everything else (decors, built-ins, programs) is the owner's.
class CScriptThread : public CScriptRunner {
public:
    // `program` empty: the thread runs a method of `scriptClass`.
    CScriptThread(CScriptHost* owner, CScriptClass* scriptClass, const CPath& program, const CCommand& command);
    ~CScriptThread() override;
    CScriptThread(const CScriptThread&) = delete;
    CScriptThread& operator=(const CScriptThread&) = delete;

    void Start();
    void NotifyEnded();
    void Abort();
    void Update(int32_t milliseconds) override;
    void ClearConsuming() { m_consuming = false; }
    bool IsRunning() const { return !m_stack.IsStopped(); }
    // The wait when active, else -1.
    int32_t GetNextWake();

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    void SetList(CThreadList* list) { m_list = list; }
    CScriptHost* GetOwnerHost() const { return m_owner; }

    // CScriptHost: the thread's own behaviour; the rest is the owner's.
    void YieldFrame() override;
    void LoadProgram(const CPath& path) override { m_owner->LoadProgram(path); }
    CScriptClass* GetCurrentClass() override;
    CProgramTable& GetProgramTable() override { return m_owner->GetProgramTable(); }
    CThreadList& GetThreadList() override { return m_owner->GetThreadList(); }
    CPath GetScriptPath() override { return m_owner->GetScriptPath(); }
    CScriptStruct* GetInstanceMembers() override { return m_owner->GetInstanceMembers(); }
    void ExecuteNode(const CVariant& operand, const CCodeNode& node) override;
    using CScriptHost::ExecuteNode;
    CDecor* GetRootDecor() override { return m_owner->GetRootDecor(); }
    CScriptHost* GetDecorHost() override { return m_owner; }
    CScriptHost* GetNodeExecutor() override { return m_owner->GetNodeExecutor(); }
    CScriptHost* GetThreadOwner() override { return m_owner->GetThreadOwner(); }
    void BeginBatch(int32_t duration) override { (void)duration; }
    void EndBatch() override {}
    bool AllowsBatch() override { return m_owner->AllowsBatch(); }
    void OnActionEnded(CDecor* decor, int32_t action) override;
    void OnThreadStarted(CScriptThread* thread) override { m_owner->OnThreadStarted(thread); }
    void OnThreadEnded(CScriptThread* thread) override { m_owner->OnThreadEnded(thread); }
    // The scene's services and input tests are the owner's.
    void ExecuteSystemOrder(const CCommand& order) override { m_owner->ExecuteSystemOrder(order); }
    void AddListener(CWindowListener* listener, int32_t priority) override { m_owner->AddListener(listener, priority); }
    void RemoveListener(CWindowListener* listener) override { m_owner->RemoveListener(listener); }
    CStageManager* GetOwner() override { return m_owner->GetOwner(); }
    CFocusManager* GetFocusKeyDispatcher() override { return m_owner->GetFocusKeyDispatcher(); }
    CControlGroups* GetControlGroups() override { return m_owner->GetControlGroups(); }
    CSoundManager* GetSoundManager() override { return m_owner->GetSoundManager(); }
    CTempoGroup* GetTempoGroup() override { return m_owner->GetTempoGroup(); }
    CTextHook* GetTextHook() override { return m_owner->GetTextHook(); }
    double GetTextSpeedFactor() override { return m_owner->GetTextSpeedFactor(); }
    void BeginPassBlock(const CPassBlockRecord& record) override { m_owner->BeginPassBlock(record); }
    void EndPassBlock(const CPassBlockRecord& record) override { m_owner->EndPassBlock(record); }
    void PassBlockPassed(const CPath& program, int32_t version, const std::string& function, int32_t block) override {
        m_owner->PassBlockPassed(program, version, function, block);
    }
    void KeyWaitBegin() override { m_owner->KeyWaitBegin(); }
    void KeyWaitEnd() override { m_owner->KeyWaitEnd(); }
    void WakeForWait() override { m_owner->WakeForWait(); }
    bool IsKeyWaitClick(uint32_t message) override { return m_owner->IsKeyWaitClick(message); }
    bool IsKeyWaitKey(int32_t key) override { return m_owner->IsKeyWaitKey(key); }
    void SelectBegin(CWaitObject* wait) override { m_owner->SelectBegin(wait); }
    void SelectDecided(CWaitObject* wait, const std::string& name) override { m_owner->SelectDecided(wait, name); }
    void SelectEnded(CWaitObject* wait) override { m_owner->SelectEnded(wait); }
    bool IsSelectClick(uint32_t message) override { return m_owner->IsSelectClick(message); }
    bool IsSelectKey(int32_t key) override { return m_owner->IsSelectKey(key); }

    // Variables and built-ins beyond the thread's own scopes are the owner's.
    CTypedVariable* FindGlobalVariable(const CQualifiedName& name) override;
    int32_t GetHostKind() const override;
    bool HasBuiltin(const std::string& name) override;
    void GetBuiltinType(CTypeInfo& result, const std::string& name,
                        const std::vector<CTypeInfo>& argumentTypes) override;
    void IsBuiltinSideEffecting(const std::string& name, bool& sideEffecting) override;
    void CallBuiltin(CVariant& result, const CFunctionRef& call, CDecor* rootDecor) override;
    // The owner's, as CallBuiltin passes the call on with the owner's root.
    const CModuleMap* FindBuiltinModules(CScriptHost*& callee, CDecor*& rootDecor) override;

protected:
    CScriptClass* GetOwnClass() override { return m_class; }

private:
    void Begin();
    // Runs the method slice by slice while it is active; `remaining` is
    // what is left of the update's time.
    void RunSlices(uint32_t& remaining, int32_t& counter);

    CScriptHost* m_owner;
    CThreadList* m_list = nullptr;
    std::string m_name;
    CPath m_program;
    CCommand m_command;
    CScriptClass* m_class;
};

// The threads of one host in update order, named ones also by name.
class CThreadList {
public:
    CThreadList() = default;
    CThreadList(const CThreadList&) = delete;
    CThreadList& operator=(const CThreadList&) = delete;
    virtual ~CThreadList();

    // A thread of the same name is ended first. Starts the thread; one whose
    // method ended at once is removed again.
    void AddThread(const std::string& name, std::unique_ptr<CScriptThread> thread);
    void AddUnnamedThread(std::unique_ptr<CScriptThread> thread);
    void DeleteThreadByName(const std::string& name);
    void UpdateThreadByName(const std::string& name, int32_t milliseconds);
    // Updates every thread in list order; threads may delete threads of
    // this list (or all of them) while the walk runs.
    // A list without threads (the common case, asked once per statement)
    // answers without a walk.
    void UpdateAll(int32_t milliseconds) {
        m_stopWalk = false;
        if (m_threads.empty() && m_graveyard.empty()) return;
        WalkAll(milliseconds);
    }
    // No threads and none waiting to be freed: UpdateAll has nothing to do.
    bool IsIdle() const { return m_threads.empty() && m_graveyard.empty(); }
    // The smallest wake-up, ignoring -1; -1 when none reports one.
    int32_t GetNextWake() const { return m_threads.empty() ? -1 : FindNextWake(); }
    bool AnyPending() const;
    // How many threads have ended in this list so far (wrapping).
    uint32_t GetEndedCount() const { return m_ended; }
    // Deletes every thread without telling the owners.
    void DeleteAll();
    void StopWalk() { m_stopWalk = true; }

    int32_t GetCount() const;
    CScriptThread* Find(const std::string& name) const;
    // The named threads by name.
    const std::map<std::string, CScriptThread*>& GetNamedThreads() const { return m_index; }

private:
    void WalkAll(int32_t milliseconds);
    int32_t FindNextWake() const;
    class CWalk;
    struct CSlot {
        std::unique_ptr<CScriptThread> thread; // null once removed during a walk
    };
    void StartThread(CScriptThread* thread);
    void Remove(std::list<CSlot>::iterator it);
    void Sweep();
    std::list<CSlot>::iterator Locate(const CScriptThread* thread);

    std::list<CSlot> m_threads;
    std::map<std::string, CScriptThread*> m_index;
    bool m_stopWalk = false;
    int32_t m_walking = 0;
    uint32_t m_ended = 0;
    // Threads removed while a walk runs stay alive until it ends: the
    // removed thread may be the one whose code is running.
    std::vector<std::unique_ptr<CScriptThread>> m_graveyard;
};

// Counts one step of an update; the runaway-loop box appears when the count
// reaches the limit (kInfiniteLoopSteps), and the count starts again.
void CountLoopStep(int32_t& counter, int sourceFile, int line);
// The limit CountLoopStep counts to; inline loops test it themselves and
// call CountLoopStep only at the limit.
extern int32_t g_loopStepLimit;
inline void CountLoopStepInline(int32_t& counter, int sourceFile, int line) {
    if (counter + 1 >= g_loopStepLimit) [[unlikely]] {
        CountLoopStep(counter, sourceFile, line);
        return;
    }
    ++counter;
}
// Tests lower the limit so a runaway loop is reached quickly.
void SetInfiniteLoopStepLimit(int32_t limit);
int32_t GetInfiniteLoopStepLimit();
