#pragma once
#include "core/CPath.h"
#include "decor/CDecorNode.h"
#include "decor/DecorTypes.h"
#include "script/runtime/CScriptRunner.h"
#include "script/runtime/CScriptThread.h"
#include "script/value/CCommand.h"
#include "script/value/CScriptStruct.h"
#include "widget/CNestedHost.h"

#include <cstdint>
#include <string>

class CCodeBlock;
class CInstruction;
class CControl;
class CProgramTable;
class CScriptClass;
class CScriptProgram;

// Deepest nesting of event functions started from inside an event function
// of the same control (an event that raises itself); deeper is a "Script
// Error" instead of a native stack overflow.
constexpr int32_t kMaxEventNesting = 64;

// The script host of one control: its own main line, scope chain, locals,
// member variables, wait and threads. What concerns the scene as a whole
// (programs, listeners, focus, groups, sound, input tests, notices) goes to
// the host of the control's decor.
class CControlHost : public CNestedHost<CScriptRunner> {
public:
    explicit CControlHost(CControl& control);
    ~CControlHost() override;

    // Runs the control's decor update by `milliseconds` (0: what can run at
    // once runs).
    void Update(int32_t milliseconds) override;
    // One frame of the control's own time: main line, threads, children
    // and own actions advance in slices up to each wake-up.
    void RunFrame(uint32_t milliseconds);
    void SetProgramTable(CProgramTable* table) { m_table = table; }
    CProgramTable* GetProgramTablePointer() const { return m_table; }
    void SetClass(CScriptProgram* program, CScriptClass* scriptClass);
    CScriptClass* GetClass() const { return m_class; }
    CScriptProgram* GetProgram() const { return m_program; }
    CScriptStruct& GetMembers() { return m_members; }
    // Starts the class function named by the command on a fresh main line.
    void StartClassFunction(const CCommand& command);
    // Puts the class function on the main line without running it.
    void BeginClassFunction(const CCommand& command);
    // The main line's next instruction: from the program table while the
    // frame names a program, else from the class.
    const CInstruction* FetchMainLine();
    // The main line's flags as the frame sees them.
    void ClearConsuming() { m_consuming = false; }
    bool IsRunning() const { return m_active; }
    bool IsStoppedConst() const { return m_stack.IsStopped(); }
    // Nothing of the control's script is left to run or to wait for: the
    // main line stopped (the host stays active between events), or never
    // started (a class without a constructor leaves the host inactive with
    // no frame), no threads (nor ones waiting to be freed).
    bool IsIdle() const {
        const bool mainLineDone = m_stack.IsStopped() || (!m_active && !m_stack.GetCurrent());
        return mainLineDone && m_stack.GetWait() == 0 && m_threads.IsIdle();
    }
    // Ends the pending wait and stops the threads (they are deleted with
    // the host).
    void StopEverything();
    void DeleteThreads();

    // CScriptHost: the control's own behaviour.
    void YieldFrame() override;
    void LoadProgram(const CPath& path) override;
    CScriptClass* GetCurrentClass() override;
    CProgramTable& GetProgramTable() override;
    // Whoever asks for the list may start a thread in it: the control's
    // subtree wakes from rest so the thread runs.
    CThreadList& GetThreadList() override;
    CPath GetScriptPath() override;
    CScriptStruct* GetInstanceMembers() override { return m_class ? &m_members : nullptr; }
    void ExecuteNode(const CVariant& operand, const CCodeNode& node) override;
    using CScriptHost::ExecuteNode;
    CDecor* GetRootDecor() override;
    CScriptHost* GetThreadOwner() override { return this; }
    void OnDecorNameChanged(CDecor* decor, const std::string& formerPath) override;

protected:
    CScriptClass* GetOwnClass() override { return m_class; }
    CScriptHost* Up() const override;

private:
    // Time passes for the children, the own actions, the wait and threads.
    void Advance(uint32_t milliseconds);

    CControl& m_control;
    CProgramTable* m_table = nullptr;
    CScriptProgram* m_program = nullptr;
    CScriptClass* m_class = nullptr;
    CScriptStruct m_members;
    CThreadList m_threads;
    // Set by Destroy: the threads no longer run (they go with the host).
    bool m_stoppedThreads = false;
};

// The base of every widget: a decor that runs the functions of a script
// class (its events) on a main line of its own, and is the root decor and
// the host of everything its scripts create. Events start at once and run
// until their first wait; the rest runs frame by frame in Update.
class CControl : public CDecorNode {
public:
    // `classCommand`: the class name with the constructor's named arguments;
    // `scriptPath`: the file whose program declares the class.
    CControl(int32_t x, int32_t y, int32_t depth, const CPath& scriptPath, const CCommand& classCommand);
    // The copy resolves its class and runs its constructor for itself.
    CControl(const CControl& other);
    ~CControl() override;

    // ---- CDecor ----------------------------------------------------------
    void Activate() override;
    void Destroy() override;
    void Release() override;
    CDecor* Clone() const override;
    void Update(uint32_t milliseconds) override;
    // "#Lock" and "#Unlock", else the class function of that name.
    void Command(const CCommand& command) override;
    bool ApplyCommand(const CCodeNode& command) override;
    void Pause() override;
    void Lock() override;
    void Unlock() override;
    int32_t GetClassId() const override { return kClassObject; }
    // While the main line runs, channels 1 (any) and 6 (enter/exit) count
    // as acting without end.
    bool IsActing(int32_t channel) const override;
    bool IsActionStarted(int32_t channel) const override;
    uint32_t GetRestActionTime(int32_t channel) const override;
    void OnEnterBegin(uint32_t milliseconds) override;
    void SetCreatorHost(CScriptHost* host) override;
    CScriptHost* GetChildHost() override { return &m_script; }
    CScriptHost* GetRootHost() override { return &m_script; }
    bool IsControl() const override { return true; }

    // ---- Events ------------------------------------------------------------
    // Raises the event when the class defines a function of that name: the
    // command's named parameters are the function's arguments. False when
    // nothing was raised.
    bool RaiseEvent(const CCommand& command);
    // Whether the class defines an event function of that name.
    bool HasEvent(const std::string& name) const;
    // The class function runs now on a fresh main line, until its first
    // wait or its end.
    void RunScriptFunction(const CCommand& command);
    // Finds the program and class and copies the class's members; an empty
    // class name resolves none.
    void ResolveClass();
    // Made inside a ready block: the class is resolved and the
    // constructor's instructions are collected into `target` (decor
    // commands addressed below `path`, the control's path from the batch's
    // root) up to its first wait; activation then does not start it again.
    void ConstructIntoBatch(CCodeBlock& target, const std::string& path);
    // The main line, threads, children and actions for one frame.
    void RunFrame(uint32_t milliseconds) { m_script.RunFrame(milliseconds); }

    CControlHost& GetScriptHost() { return m_script; }
    const CPath& GetScriptPathValue() const { return m_scriptPath; }
    const CCommand& GetClassCommand() const { return m_classCommand; }
    bool IsLocked() const { return m_locked; }
    bool IsConstructed() const { return m_constructed; }

    // An action command of the control's own script without a target: the
    // Node's channels take it (a 3-D control also takes the 3-D motions).
    virtual bool ApplyOwnAction(const CCodeNode& command) { return CDecorNode::ApplyCommand(command); }

protected:
    // The control's part of IsAtRest, for kinds that answer it: the Node's
    // part, and no script left to run or wait for.
    bool IsControlAtRest() const { return IsNodeAtRest() && m_script.IsIdle(); }
    // Derived controls react to locking here.
    virtual void OnLock() {}
    virtual void OnUnlock() {}
    // The decor level's part of activation, before the class is resolved
    // and the constructor runs (a 3-D control also makes its scene object
    // there, so what the constructor creates hangs below it).
    virtual void ActivateNodeLevel() { ActivateDecor(); }
    // The control base's part of Destroy and Release.
    void DestroyControl();
    void ReleaseControl();
    // The control base's activation (class resolved, constructor run).
    void ActivateControl();

private:
    friend class CControlHost;

    CPath m_scriptPath;
    CCommand m_classCommand;
    bool m_locked = false;
    bool m_constructed = false;
    // Event functions started inside an event function of this control.
    int32_t m_nesting = 0;
    CControlHost m_script;
};
