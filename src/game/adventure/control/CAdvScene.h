#pragma once
#include "game/adventure/control/CAdvOwner.h"
#include "game/scenes/CGameScene.h"

#include <memory>

class CImage;

// The story scene an episode flow pushes: a game scene of its own that
// carries the same reader's control as the layer inside a scene (modes
// counted from 100, transitions mostly without "Action_", no quick save,
// an auto state of its own) and returns "AdvEnd" when the story is over.
class CAdvScene final : public CGameScene, public CAdvOwner {
public:
    // `image` (optional) is shown as "Back" at the start; with one the
    // story ends at once when its script has run out.
    CAdvScene(const CPath& script, std::unique_ptr<CImage> image, int32_t playerKind, const CCommand& entry);
    ~CAdvScene() override;

    int32_t GetSceneKind() const override { return 3; }
    void Start() override;
    void ResetState() override;
    void UpdateFrame(uint32_t elapsedMs) override;
    void ExecuteSystemOrder(const CCommand& order) override;
    void OnChildResult(const std::string& result) override;
    int32_t HandleInput(UINT message, WPARAM wParam, LPARAM lParam) override;
    int32_t HandleInputLate(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The scene never quick-saves.
    bool CanQuickSave() const override { return false; }
    // The next episode of the flow in the same scene.
    void Restart(int32_t kind, const CPath& script, const CCommand& entry) {
        RestartStory(kind, script, entry, 761, 780);
    }
    static CAdvAutoState& SharedAutoState();

    // ---- Both the script host's and the control's ------------------------------
    CDecor* GetRootDecor() override { return &GetRoot(); }
    CGameScene* GetOwnerStage() override { return this; }
    CScriptHost* GetScriptHost() override { return this; }
    bool AllowsBatch() override { return CAdvOwner::AllowsBatch(); }
    void BeginPassBlock(const CPassBlockRecord& record) override { CAdvOwner::BeginPassBlock(record); }
    void EndPassBlock(const CPassBlockRecord& record) override { CAdvOwner::EndPassBlock(record); }
    void GetTextRecordOptions(CTextRecordOptions& options) override { CAdvOwner::GetTextRecordOptions(options); }
    void OnTextRecord(const std::vector<std::string>& logIds, const std::string& markup,
                      const std::vector<std::string>& voiceFiles, bool bracketed, int32_t flags) override {
        CAdvOwner::OnTextRecord(logIds, markup, voiceFiles, bracketed, flags);
    }
    void PlayTextVoices(const std::vector<std::string>& logIds, const std::vector<std::string>& voiceFiles) override {
        CAdvOwner::PlayTextVoices(logIds, voiceFiles);
    }
    void OnTextBegin(CDecor* decor) override { CAdvOwner::OnTextBegin(decor); }
    void OnTextEnd(CDecor* decor, int32_t tailX, int32_t tailY, int32_t glyphCount) override {
        CAdvOwner::OnTextEnd(decor, tailX, tailY, glyphCount);
    }
    void OnTextDecorDestroyed(CDecor* decor) override { CAdvOwner::OnTextDecorDestroyed(decor); }
    void KeyWaitBegin() override { CAdvOwner::KeyWaitBegin(); }
    void KeyWaitEnd() override { CAdvOwner::KeyWaitEnd(); }
    bool IsKeyWaitClick(uint32_t message) override { return CAdvOwner::IsKeyWaitClick(message); }
    bool IsKeyWaitKey(int32_t key) override { return CAdvOwner::IsKeyWaitKey(key); }
    void SelectBegin(CWaitObject* wait) override { CAdvOwner::SelectBegin(wait); }
    void SelectDecided(CWaitObject* wait, const std::string& name) override { CAdvOwner::SelectDecided(wait, name); }
    void SelectEnded(CWaitObject* wait) override { CAdvOwner::SelectEnded(wait); }
    const CModuleMap* GetOwnModules() const override { return nullptr; }

protected:
    // ---- The mode stage's machine, with transitions in the System stage ---------
    bool RunTransition(const CCommand& transition) override { return RunSystemTransition(transition); }
    bool IsTransitionDone() override { return IsSystemTransitionDone(); }
    void EnterMode(int32_t mode) override { EnterAdvMode(mode); }
    void LeaveMode(int32_t mode) override { LeaveAdvMode(mode); }
    const CModuleMap* GetSceneModule() const override;

    CModeMachine& Modes() override { return GetModeMachine(); }
    const CModeMachine& Modes() const override { return const_cast<CAdvScene*>(this)->GetModeMachine(); }
    int32_t GetModeBase() const override { return kSceneModeBase; }
    bool IsLayerOwner() const override { return false; }
    int GetSourceFile() const override { return kAdvSceneFile; }
    CAdvAutoState& AutoState() const override { return SharedAutoState(); }
    void PassOnRequest(const CCommand& request) override { CGameScene::ExecuteSystemOrder(request); }
    void SendAdvEnd() override { m_endPending = true; }

private:
    void EndIfAsked();

    bool m_endPending = false;
};
