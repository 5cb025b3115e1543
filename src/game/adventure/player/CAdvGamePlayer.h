#pragma once
#include "game/adventure/player/CAdvPlayer.h"
#include "game/campaign/CAdvData.h"

class CAdvControl;
class CAdvScriptNode;
class CSubStage;

// What both players share: the owner, and the replay of a loaded play's
// labels and choices up to its position.
class CAdvPlayerBase : public CAdvPlayer {
public:
    explicit CAdvPlayerBase(CAdvControl& owner) : m_owner(owner) {}

    void Build(const CPath& script, const CCommand& call) override;
    void Replay(const CAdvData& data, bool wholeTree) override;
    void OnPosition(int32_t segment) override;
    void OnLabel(int32_t label) override;
    bool CheckReplayStep() override;
    void OnChoice(const std::string& itemPath) override;
    double GetSpeedFactor() override;
    int32_t GetAutoWait() override;
    bool IsReplaying() const override { return m_replaying && m_replayActive; }
    bool IsFastForwarding() const override { return m_replaying && m_replayActive; }
    const CAdvData& GetReplayData() const { return m_data; }
    int32_t GetReplayIndex() const { return m_index; }

    // The replay gives up after this much script time without reaching the
    // recorded position (a position that never comes, a story that loops).
    static constexpr int64_t kReplayLimitMilliseconds = 10 * 60 * 1000;

protected:
    // Replaying stops where the story left the record; the Game stage goes on.
    void StopReplay();
    // Builds the figure sets and the line the Game stage only recorded
    // while fast-forwarding.
    void ApplyDeferredSets();
    // The auto wait's own share of the voice (the game player's).
    virtual bool WaitsOutVoice(double& textMilliseconds) {
        (void)textMilliseconds;
        return false;
    }

    CAdvControl& m_owner;
    bool m_replaying = false;
    bool m_replayActive = false;
    CAdvData m_data;
    int32_t m_index = 0;
};

// The player of compiled story scripts: its "Game" is the script node.
class CAdvGamePlayer final : public CAdvPlayerBase {
public:
    explicit CAdvGamePlayer(CAdvControl& owner) : CAdvPlayerBase(owner) {}

    void OnHookObject(CScriptHost* object) override { (void)object; }
    void OnTextState(CDecor* text, int32_t x, int32_t y, int32_t typing) override {
        (void)text, (void)x, (void)y, (void)typing;
    }
    void OnDecorGoing(CDecor* decor) override { (void)decor; }
    void BuildGame(const CPath& script, const CCommand& call) override;
    void ShowWaitIcon(bool show) override;
    std::unique_ptr<CImage> MakeSnapshot() override;
    int32_t GetTypingValue() override;
    int32_t GetBaseCharacterMilliseconds() const override { return 260; }
    int32_t GetBaseMilliseconds() const override { return 65; }
    int32_t CompleteTyping() override;

private:
    CAdvScriptNode* FindNode() const;
    bool WaitsOutVoice(double& textMilliseconds) override;
};
