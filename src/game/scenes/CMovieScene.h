#pragma once
#include "game/scenes/CGameScene.h"

// A script-driven sequence (decors, sounds and transitions rather than a
// movie file) played as a scene of its own on top of its caller. It returns
// "" when its entry function has finished or the player skipped it on
// ahead, and "Cancel" when Esc or the right button skipped it (the player
// wants back, and a caller that plays a row of scenes stops there); a skip
// plays the script's "Skip" function first. Its scripts are its own: they
// are not shared with other scenes.
class CMovieScene : public CGameScene {
public:
    static constexpr int32_t kStarting = 100;
    static constexpr int32_t kPlaying = 101;
    static constexpr int32_t kEnding = 102;
    // Input in the first milliseconds never skips.
    static constexpr uint32_t kMinimumTimeBeforeSkip = 3000;
    // Holding Ctrl runs the sequence this many times as fast.
    static constexpr uint32_t kSpeedUpFactor = 32;
    // What a skip by Esc or the right button returns.
    static constexpr const char* kCancelResult = "Cancel";

    CMovieScene(const CCommand& call, const CPath& scriptPath);
    CStageBase* Clone() const override;

    void Start() override;
    void UpdateFrame(uint32_t elapsedMs) override;
    // Only the skip: the wheel (a whole notch), a button, a key (Ctrl only
    // when it cannot speed up); taken while skipping is allowed in mode 101.
    // Esc and the right button skip with the result "Cancel".
    int32_t HandleInputLate(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool skipAllowed = false;
    bool speedUpAllowed = false;

protected:
    void EnterMode(int32_t mode) override;

private:
    void Skip(const char* result);

    std::string m_result;
};
