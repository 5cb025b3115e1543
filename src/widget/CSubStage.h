#pragma once
#include "core/CMessageDispatcher.h"
#include "decor/CDecorNode.h"
#include "graphics/draw/CDrawState.h"
#include "script/runtime/CScriptHostBase.h"
#include "script/runtime/DecorPaths.h"
#include "script/value/CCommand.h"
#include "decor/commands/SubStageActions.h"
#include "widget/CControl.h"
#include "widget/CNestedHost.h"
#include "widget/CSubStageOwner.h"

#include <memory>

class CSubStage;

// The script host of a SubStage: a stage's machinery (own programs, main
// line, batch, threads, exact slices) whose root decor is the SubStage;
// focus, groups, sound, the owner and built-ins are the stage's.
class CSubStageHost : public CNestedHost<CScriptHostBase> {
public:
    explicit CSubStageHost(CSubStage& subStage);

    // Starts the function of the program on a fresh scope chain and runs it
    // at once until its first wait.
    void CallScript(const CPath& path, const CCommand& command);
    // As CallScript, leaving the function to run with the next update (more
    // frames may be pushed on it first).
    void PushScript(const CPath& path, const CCommand& command);
    void SetRunning(bool running) { SetActive(running); }
    void ClearConsuming() { m_consuming = false; }
    bool IsStoppedConst() const { return m_stack.IsStopped(); }
    // Nothing of the SubStage's script is left to run or to wait for: the
    // main line stopped or never started, no wait, no threads, no batch.
    bool IsIdle() const;
    // IsIdle, or the main line stands in a wait that needs no time steps
    // (CWaitObject::IsAtRest) with nothing else to run.
    bool IsIdleOrWaitingAtRest() const;
    // Ends the pending wait and stops the named threads; every thread goes
    // with the host.
    void StopEverything();
    // The class id of the node that made the current wait.
    int32_t GetWaitNodeId() const { return m_waitNodeId; }

    // Whoever asks for the list may start a thread in it: the SubStage
    // wakes from rest so the thread runs.
    CThreadList& GetThreadList() override;

    // What changes the main line or its wait wakes the SubStage from rest,
    // so the next update runs it.
    void WakeForWait() override;
    void EndWait(const CVariant& value) override;
    void SetActive(bool active) override;
    void StopScript() override;
    void CallMethod(const CCommand& command) override;
    void CallMethodAt(CMethodCallSite& site) override;
    void CallMethodInProgram(const CPath& path, const CCommand& command) override;
    using CNestedHost<CScriptHostBase>::CallMethod;

    // CScriptHost
    void YieldFrame() override;
    void ExecuteNode(const CVariant& operand, const CCodeNode& node) override;
    using CScriptHost::ExecuteNode;
    void ExecuteSystemOrder(const CCommand& order) override;
    void PassBlockPassed(const CPath& program, int32_t version, const std::string& function, int32_t block) override;
    CDecor* GetRootDecor() override;
    // The decors inside follow the tempo group's rate.
    int64_t GetElapsedOverride(CDecor* decor, uint32_t milliseconds) override;
    CTempoGroup* GetTempoGroup() override;
    // The controls inside listen through the SubStage's own dispatcher.
    void AddListener(CWindowListener* listener, int32_t priority) override;
    void RemoveListener(CWindowListener* listener) override;

protected:
    void AdvanceTime(int32_t milliseconds) override;
    void SendToDecorPath(const std::string& path, const CCodeNode& node) override;
    void ApplyToRootDecor(const CCodeNode& node) override;
    int GetLoopSourceFile() const override { return 20705; }
    int GetLoopSourceLine() const override { return 2190; }
    bool SharesPrograms() const override;
    CScriptHost* Up() const override;
    bool PassesTextHooks() const override;

public:
    // With an owner set on the SubStage, these go to it instead of up.
    bool AllowsBatch() override;
    void BeginPassBlock(const CPassBlockRecord& record) override;
    void EndPassBlock(const CPassBlockRecord& record) override;
    void GetTextRecordOptions(CTextRecordOptions& options) override;
    void OnTextRecord(const std::vector<std::string>& logIds, const std::string& markup,
                      const std::vector<std::string>& voiceFiles, bool bracketed, int32_t flags) override;
    void PlayTextVoices(const std::vector<std::string>& logIds, const std::vector<std::string>& voiceFiles) override;
    void OnTextBegin(CDecor* decor) override;
    void OnTextEnd(CDecor* decor, int32_t tailX, int32_t tailY, int32_t glyphCount) override;
    void OnTextDecorDestroyed(CDecor* decor) override;
    void KeyWaitBegin() override;
    void KeyWaitEnd() override;
    bool IsKeyWaitClick(uint32_t message) override;
    bool IsKeyWaitKey(int32_t key) override;
    void SelectBegin(CWaitObject* wait) override;
    void SelectDecided(CWaitObject* wait, const std::string& name) override;
    void SelectEnded(CWaitObject* wait) override;
    // The owner's built-ins, then the SubStage's own, come before the host's.
    bool HasBuiltin(const std::string& name) override;
    void GetBuiltinType(CTypeInfo& result, const std::string& name,
                        const std::vector<CTypeInfo>& argumentTypes) override;
    void IsBuiltinSideEffecting(const std::string& name, bool& sideEffecting) override;
    const CModuleMap* FindBuiltinModules(CScriptHost*& callee, CDecor*& rootDecor) override;
    void CallBuiltin(CVariant& result, const CFunctionRef& call, CDecor* rootDecor) override;

private:
    CSubStageOwner* Owner() const;
    const CModuleMap* FindOwnModules(const std::string& name, CDecor*& rootDecor) const;
    CSubStage& m_subStage;
    int32_t m_waitNodeId = 0;
};

// A script scene inside a stage: own programs, main line, batch and threads;
// the host and root decor of everything its script creates. Its controls
// hear window messages through a dispatcher of its own, registered at its
// host, which "ControlLock" closes for input. Children of negative depth
// belong to layer B, the others to layer A; a tempo group rate scales the
// time of the decors inside.
class CSubStage : public CDecorNode, public CSubStageValues {
public:
    // An empty path runs nothing; an empty call command means "Main".
    CSubStage(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height, const CPath& scriptPath,
              const CCommand& call);
    CSubStage(const CSubStage& other);
    ~CSubStage() override;

    // ---- CDecor ------------------------------------------------------------
    void Activate() override;
    void Destroy() override;
    void Release() override;
    CDecor* Clone() const override;
    void BeginFrame() override;
    void Update(uint32_t milliseconds) override;
    // "ControlLock" and "ControlRelease"; nothing else.
    void Command(const CCommand& command) override;
    bool ApplyCommand(const CCodeNode& command) override;
    void Pause() override;
    void Resume() override;
    int32_t GetClassId() const override { return kClassSubStage; }
    void GetSize(int32_t& width, int32_t& height) const override;
    bool IsActing(int32_t channel) const override;
    uint32_t GetRestActionTime(int32_t channel) const override;
    CScriptHost* GetChildHost() override { return &m_script; }
    CScriptHost* GetRootHost() override { return &m_script; }
    bool IsControl() const override { return true; }
    // With its script idle, no fade or pause timer and no action, a plain
    // SubStage has nothing to do from frame to frame: a script call, a
    // command, an action or a thread started in it wakes it (the controls
    // inside wake themselves on input).
    bool IsAtRest() const override;
    // The SubStage's part of IsAtRest, for kinds that answer it; `waits`:
    // its main line may stand in a wait that needs no time steps.
    bool IsSubStageAtRest(bool waits) const;
    // Its begin-frame, update and prepare passes return at once while it
    // rests.
    bool IsFramePassIdleWhileResting() const override;
    // Drawing, hit tests and dirty regions give each child the SubStage's
    // transform followed by its layer's.
    void Invalidate(const CIntRect* clip, bool clear) override;
    void MarkChildrenDirtyTiles(CTileGrid& grid, const CDrawState& state, const CIntRect* clip,
                                bool markCover) override;
    void CollectDraws(const CDrawState& state, CRenderList& list, const CIntRect* clip) override;
    void DrawTree(CImage& target, const CDrawState& state, const CIntRect* clip, int32_t composition) override;
    bool HitTestTree(double x, double y, const CDrawState& state, bool force) override;
    bool HitTestNamed(double x, double y, const CDrawState& state, bool force, std::string& name) override;

    // ---- Game-code operations -----------------------------------------------
    void CallScript(const CPath& path, const CCommand& command);
    // Starts over: optionally without children, with fresh programs and
    // threads, on the new path and call command.
    void RestartScript(const CPath& path, const CCommand& command, bool clearChildren);
    void LoadScript(const CPath& path) { m_script.LoadProgram(path); }
    void ClearChildren() { RemoveAllChildren(); }
    // A function of the SubStage's script, run to its end; its result.
    CVariant CallFunction(const CPath* path, const std::string& name, const std::vector<CVariant>& arguments);
    bool IsPauseTimerRunning() const;
    void EndPauseTimer();
    // The pending wait, when it is a key wait, ends.
    void EndWaitKey();
    // The layer transform of a child (layer B for negative depth).
    CDrawState GetLayerTransform(const CDecor& child) const;
    void ComposeChildLayer(const CDecor& child, CDrawState& state) const override;

    // ---- Settings --------------------------------------------------------------
    bool IsControlLocked() const { return m_controlLock; }
    void SetSceneMode(bool on) { m_sceneMode = on; }
    bool IsSceneMode() const { return m_sceneMode; }
    void SetPassFrameSkips(bool on) { m_passFrameSkips = on; }
    void SetMarkFrameSkips(bool on) { m_markFrameSkips = on; }
    void SetTimerInOwnTime(bool on) { m_timerInOwnTime = on; }
    void SetPassTextNotifications(bool on) { m_passText = on; }
    void SetListenerPriority(int32_t priority) { m_priority = priority; }
    CTransformBlock& GetLayerA() { return m_layerA; }
    CTransformBlock& GetLayerB() { return m_layerB; }
    // Sets a layer's placement (B for `back`); the old areas are repainted.
    void SetLayer(bool back, double x, double y, double opacity, double scaleX, double scaleY, double rotation);
    double GetTempoRate() const { return m_tempoGroup.GetRate(); }
    // The members of the tempo group are told of a new rate.
    void SetTempoRate(double rate) {
        const double set = rate >= 0 ? rate : 0;
        // The resting clocks inside catch up at the old rate first.
        if (set != m_tempoGroup.GetRate()) WakeRestingClocks();
        SetTempoAndNotify(m_tempoGroup, set);
    }
    CTempoGroup& GetTempoGroup() { return m_tempoGroup; }
    CSubStageHost& GetScriptHost() { return m_script; }
    CMessageDispatcher& GetDispatcher() { return m_dispatcher; }

    // ---- CSubStageValues (the game's SubStage actions) ---------------------------
    double GetFadeValue() const override { return m_layerA.opacity; }
    void SetFadeValue(double value) override;
    bool HasTextHook() const override;
    double GetTextOpacity() const override { return m_textOpacity; }
    void SetTextOpacity(double factor) override { m_textOpacity = factor; }
    void SetMainRunning(bool running) override { m_script.SetRunning(running); }

    // Hook before each call of the script (derived scenes prepare there).
    virtual void BeforeCall() {}

    // ---- What a derived SubStage takes over from its host ------------------
    // The owner that answers the hooks and built-ins of the hosts inside
    // (null: they go to the host above); it must outlive the SubStage.
    void SetSubStageOwner(CSubStageOwner* owner) { m_owner = owner; }
    CSubStageOwner* GetSubStageOwner() const { return m_owner; }
    // A node of the SubStage's own scripts with no decor operand, before the
    // host runs it; true when it was handled here.
    virtual bool ExecuteOwnNode(const CCodeNode& node) {
        (void)node;
        return false;
    }
    // An order of a "System" step; true when handled here, else it goes to
    // the host above.
    virtual bool HandleSystemOrder(const CCommand& order) {
        (void)order;
        return false;
    }
    // A passage of the SubStage's scripts (a `pass` block passed); true
    // when it goes no further than here.
    virtual bool HandlePassage(const CPath& program, int32_t block) {
        (void)program, (void)block;
        return false;
    }
    // Built-ins of the SubStage's own scripts, searched before the host's;
    // null when it has none.
    virtual const CModuleMap* GetOwnModules() const { return nullptr; }
    // The elapsed time dictated for a decor inside, or -1 to leave it to the
    // tempo group and the host above.
    virtual int64_t DictateElapsed(CDecor* decor, uint32_t milliseconds) {
        (void)decor, (void)milliseconds;
        return -1;
    }

private:
    friend class CSubStageHost;

    // The dispatcher of the controls inside: input stays out while locked.
    class CDispatcher : public CMessageDispatcher {
    public:
        explicit CDispatcher(CSubStage& owner) : m_owner(owner) {}
        int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override;

    private:
        CSubStage& m_owner;
    };

    void Register();
    void Unregister();
    // Both layers at rest: the children take the plain decor passes.
    bool LayersAtRest() const;
    // A child's state below the SubStage: `state`, the SubStage's own
    // transform, then the child's layer.
    CDrawState ChildState(const CDrawState& state, const CDecor& child) const;
    bool HitWalk(double x, double y, const CDrawState& state, bool force, std::string* name);
    // A kind-15 action of the game code; false for other ids.
    bool ApplySubStageAction(const CCodeNode& node);
    void DropActions();
    void StepActions15(uint32_t milliseconds);

    CDispatcher m_dispatcher;
    int32_t m_width;
    int32_t m_height;
    bool m_controlLock = false;
    bool m_sceneMode = false;
    bool m_passFrameSkips = false;
    bool m_markFrameSkips = true;
    bool m_timerInOwnTime = false;
    bool m_passText = false;
    int32_t m_priority = 0;
    CPath m_scriptPath;
    CCommand m_call;
    CTransformBlock m_layerA;
    CTransformBlock m_layerB;
    CTempoGroup m_tempoGroup;
    double m_textOpacity = 1.0;
    CScriptHost* m_registeredAt = nullptr;
    CSubStageOwner* m_owner = nullptr;
    std::unique_ptr<CSubStageFade> m_layerFade;
    std::unique_ptr<CSubStageFade> m_textFade;
    std::unique_ptr<CSubStageScriptPause> m_pauseTimer;
    CSubStageHost m_script;
};
