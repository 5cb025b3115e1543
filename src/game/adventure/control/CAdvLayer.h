#pragma once
#include "core/CMessageDispatcher.h"
#include "game/adventure/control/CAdvOwner.h"
#include "game/scenes/EventLayer.h"
#include "stage/CModeMachine.h"
#include "widget/CSubStage.h"

#include <memory>

class CGameScene;
class CImage;

// A SubStage with the engine's mode machine, whose transitions are
// functions of the story's "System" stage.
class CAdvLayerBase : public CSubStage, public CModeMachine::CHost {
public:
    CAdvLayerBase(const CPath& script, const CCommand& entry);

    CModeMachine& GetModeMachine() { return m_modes; }

protected:
    CModeMachine m_modes{*this};
};

// The story layer a game scene holds as "Event" (1280 × 720, depth 10000):
// it owns the player, which builds "System" and "Game" under it, carries
// the reader's control and, when the story has run out, tells its scene
// "AdvEnd". A second event of the scene restarts it on the new script.
class CAdvLayer final : public CAdvLayerBase, public CAdvOwner, public CEventLayer {
public:
    // `image` (optional) is shown as "Back" in the Game stage at the start;
    // with one the layer ends at once when its script has run out.
    CAdvLayer(const CPath& script, std::unique_ptr<CImage> image, CGameScene* host, int32_t playerKind,
              const CCommand& entry);
    ~CAdvLayer() override;

    // ---- CDecor / CSubStage -----------------------------------------------------------
    void Activate() override;
    void Destroy() override;
    void Release() override;
    CDecor* Clone() const override;
    void Update(uint32_t milliseconds) override;
    // With its own step idle (IsStepIdle) and the SubStage at rest, the
    // layer rests: a request, a command, a system order, input, a mode
    // entered or left or a closed system scene wakes it.
    bool IsAtRest() const override;
    bool IsFramePassIdleWhileResting() const override;
    void Command(const CCommand& command) override;
    bool HandleSystemOrder(const CCommand& order) override;

    // ---- CModeMachine::CHost ----------------------------------------------------------------
    bool RunTransition(const CCommand& transition) override { return RunSystemTransition(transition); }
    bool IsTransitionDone() override { return IsSystemTransitionDone(); }
    void EnterMode(int32_t mode) override {
        WakeTree();
        EnterAdvMode(mode);
    }
    void LeaveMode(int32_t mode) override {
        WakeTree();
        LeaveAdvMode(mode);
    }

    // ---- CAdvControl ----------------------------------------------------------------------------
    CDecor* GetRootDecor() override { return this; }
    CGameScene* GetOwnerStage() override { return m_host; }
    CScriptHost* GetScriptHost() override { return &CSubStage::GetScriptHost(); }

    // ---- CEventLayer -------------------------------------------------------------------------
    CDecor& GetDecor() override { return *this; }
    void Restart(const CPath& script, const CCommand& entry) override { Restart(2, script, entry); }
    void OnChildResult(CStageBase* child, const std::string& result) override;
    bool TakeEnd() override;
    // While a select waits for its answer its choices take the keys (they
    // move their own light and answer Enter), not the story's panel.
    std::string GetKeyScope() const override;

    // Starts over on another script with a player of `kind`.
    void Restart(int32_t kind, const CPath& script, const CCommand& entry);
    static constexpr int32_t kModeBase = kLayerModeBase;
    // The auto state every layer shares.
    static CAdvAutoState& SharedAutoState();

protected:
    CModeMachine& Modes() override { return m_modes; }
    const CModeMachine& Modes() const override { return m_modes; }
    int32_t GetModeBase() const override { return kLayerModeBase; }
    bool IsLayerOwner() const override { return true; }
    int GetSourceFile() const override { return kAdvLayerFile; }
    CAdvAutoState& AutoState() const override { return SharedAutoState(); }
    void PassOnRequest(const CCommand& request) override;
    void SendAdvEnd() override;
    bool CanQuickSave() const override;

private:
    // Input of the scene's window, after the controls inside had it.
    class CInput : public CWindowListener {
    public:
        explicit CInput(CAdvLayer& layer) : m_layer(layer) {}
        int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override;

    private:
        CAdvLayer& m_layer;
    };

    void Listen(bool on);

    CGameScene* m_host;
    CInput m_input{*this};
    CScriptHost* m_listeningAt = nullptr;
    bool m_endNotice = false;
};

// What makes the layers of the scenes' event starts: the game player on
// the event's script, no exit through the script, the save lock as asked;
// a test event ends at once, save-locked; a resumed or test event takes
// the play's story record to resume from.
CEventLayerFactory& GetAdvLayerFactory();
// Installs it behind the game scenes' event layers.
void InstallAdvLayer();
