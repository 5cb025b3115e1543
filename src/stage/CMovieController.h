#pragma once
#include "engine/CStageBase.h"
#include "core/CPath.h"
#include "script/value/CVariant.h"

#include <cstdint>
#include <memory>

class CMoviePlayer;

// Source-file number of the movie controller's faults.
constexpr int kMovieControllerFile = 20605;

// Plays one movie over the whole frame as an entry of the stage stack and
// returns "" to the stage below when the movie ends or the user skipped it
// (a click, a key or the wheel after the first second starts a 1000 ms
// fade-out; a right click or the wheel towards the screen takes it back).
class CMovieController : public CStageBase {
public:
    static constexpr int32_t kPlaying = 1;
    static constexpr int32_t kFadingOut = 2;
    static constexpr int32_t kFadingIn = 3;

    CMovieController(const CPath& path, int32_t playerType, bool smooth);
    ~CMovieController() override;

    // Settings the creator may change before pushing the controller.
    bool skippable = true;
    bool autoScale = true;
    // Placement when not scaled to the frame: an int, or a word ("Center",
    // "Left", "Right" for x and ox; "Middle", "Top", "Bottom" for y and oy).
    CVariant x, y, ox, oy;
    double sx = 1.0, sy = 1.0;
    uint32_t background = 0xFF000000u;

    void Enter(CStageManager& manager) override;
    void Teardown() override;
    void OnDispose() override;
    void UpdateFrame(uint32_t elapsedMs) override;
    void PrepareDraw(const CDrawState& state) override;
    void Draw(CImage& target, const CDrawState& state, const CIntRect& clip) override;
    void EndFrame(CEngineDisplay& display) override;
    CStageBase* Clone() const override;
    int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The point (x, y) of the frame and the point (ox, oy) of the movie
    // picture that lands on it, for a frame of W x H and a movie of w x h.
    // A word outside the tables or a value of another type is fatal.
    void ComputePlacement(int frameW, int frameH, int movieW, int movieH, int& px, int& py, int& pox,
                          int& poy) const;
    // 2000 x log10(volume) hundredths of a decibel, -10000 at or below 0.00001.
    static int32_t VolumeToHundredthsOfDecibel(double volume);

    int32_t GetPlayState() const { return m_playState; }
    int32_t GetFade() const { return m_fade; }
    int32_t GetPlayTime() const { return m_playTime; }
    bool IsFadedOut() const { return m_fadedOut; }
    const CIntRect& GetDirtyRect() const { return m_dirty; }

private:
    void ToggleSkip();
    void UpdateVolume();
    void UpdateMute();
    void Finish();
    void FillOverlay(CImage& target, const CIntRect* clip);
    void DrawFrame(CImage& target, const CIntRect& clip);

    CPath m_path;
    int32_t m_playerType;
    bool m_smooth;
    std::unique_ptr<CMoviePlayer> m_player;
    bool m_failed = false;
    bool m_finished = false;
    int32_t m_playState = kPlaying;
    int32_t m_fade = 0;
    int32_t m_playTime = 0;
    bool m_active = false;
    CIntRect m_screen;
    CIntRect m_dirty;
    bool m_fadedOut = false;
    int32_t m_lastFrame = -1;
    bool m_direct = false;
    CIntRect m_movieRect;
    bool m_menuPaused = false;
    bool m_firstFrame = true;
    uint32_t m_savedFps = 0;
};
