#pragma once
#include "game/adventure/player/CAdvGamePlayer.h"
#include "script/value/CDecorRef.h"
#include "widget/CSubStage.h"

// The "Game" stage of the system player: an ordinary engine script in a
// 1280 x 720 SubStage whose passages tell the owner the play's position.
class CAdvGameLayer final : public CSubStage {
public:
    CAdvGameLayer(const CPath& script, const CCommand& call, CAdvControl& owner);

    void Reset() { m_position = -1; }
    int32_t GetPosition() const { return m_position; }
    // The game's own commands; others are the SubStage's.
    bool ExecuteOwnNode(const CCodeNode& node) override;
    // A passage of the layer's own script while it runs: the position.
    bool HandlePassage(const CPath& program, int32_t block) override;

private:
    CAdvControl& m_owner;
    CPath m_script;
    int32_t m_position = -1;
};

// The player of engine-script events: "Game" is a CAdvGameLayer, and the
// wait icon "System/Wait" follows the last text written.
class CAdvSystemPlayer final : public CAdvPlayerBase {
public:
    explicit CAdvSystemPlayer(CAdvControl& owner) : CAdvPlayerBase(owner) {}

    void OnHookObject(CScriptHost* object) override;
    // Stores the text state; a short skip that ends with waking moves the
    // Game stage past its current step once nothing in it animates.
    void OnTextState(CDecor* text, int32_t x, int32_t y, int32_t typing) override;
    void OnDecorGoing(CDecor* decor) override;
    void BuildGame(const CPath& script, const CCommand& call) override;
    void ShowWaitIcon(bool show) override;
    std::unique_ptr<CImage> MakeSnapshot() override;
    int32_t GetTypingValue() override { return m_text.IsValid() ? m_typing : 0; }
    int32_t GetBaseCharacterMilliseconds() const override { return 200; }
    int32_t GetBaseMilliseconds() const override { return 50; }
    int32_t CompleteTyping() override;

    // Where the wait icon stands without a text written.
    static constexpr int32_t kIconX = 771;
    static constexpr int32_t kIconY = 576;

private:
    CDecorRef m_text;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_typing = 0;
};
