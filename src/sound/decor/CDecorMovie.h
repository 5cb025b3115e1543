#pragma once
#include "core/CMessageDispatcher.h"
#include "core/CPath.h"
#include "decor/CDecorSurface.h"
#include "sound/movie/CMovie.h"

// A movie file played as the decor's picture, optionally with a second
// movie of the same length whose blue channel becomes the picture's alpha.
// The movie starts when the decor begins to enter and counts as acting on
// channels 1 and 6 while it plays. Its sound follows the master and BGM
// switches and volumes; it pauses while the window is inactive (with auto
// pause) or a menu is open, through the window messages of its host.
class CDecorMovie : public CDecorSurface, public CWindowListener {
public:
    CDecorMovie(int32_t x, int32_t y, int32_t depth, const CPath& path, bool repeat, bool audio, bool realTime,
                int32_t blendMode, bool smooth);
    // Both paths and the four flags; the players are made at activation.
    CDecorMovie(const CDecorMovie& other);
    ~CDecorMovie() override;

    // Sets the alpha movie of a prototype.
    static void SetAlphaMovie(CDecorMovie& prototype, const CPath& path);

    void LoadResources() override {}
    // Opens the players; a file without a player or one that cannot be
    // opened throws CException_Movie.
    void Activate() override;
    void Destroy() override;
    void Release() override;
    CDecor* Clone() const override;
    void BeginFrame() override;
    void PrepareDraw(const CDrawState& state) override;
    void Pause() override;
    void Resume() override;
    int32_t GetClassId() const override { return kClassMovie; }
    bool IsDrawable(const CDrawState& state) const override;
    bool IsActing(int32_t channel) const override;
    bool IsActionStarted(int32_t channel) const override;
    uint32_t GetRestActionTime(int32_t channel) const override;
    void OnEnterBegin(uint32_t milliseconds) override;
    void DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) override;
    void StepActions(uint32_t milliseconds) override;
    CImage* GetPicture() override;
    void GetPictureSize(int32_t& width, int32_t& height) const override;
    bool HasPictureChanged() const override { return m_changed; }

    int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The player may sound when the master and BGM switches are on and the
    // window is active or auto mute is off.
    void ApplyMute();
    // 2000 × log10(master × BGM) hundredths of a decibel.
    void ApplyVolume();

    const CPath& GetMoviePath() const { return m_path; }
    const CPath& GetAlphaPath() const { return m_alphaPath; }
    bool HasAlphaMovie() const { return m_hasAlpha; }
    bool IsRepeating() const { return m_repeat; }
    bool HasAudio() const { return m_audio; }
    bool IsRealTime() const { return m_realTime; }
    bool IsOpened() const { return m_opened; }
    bool IsPlaying() const { return m_playing; }
    bool IsWindowPaused() const { return m_windowPaused; }
    CMovie& GetMovie() { return m_movie; }
    CMovie& GetAlpha() { return m_alpha; }

private:
    // Fetches the due frame (and the alpha movie's) into the picture.
    void UpdateMovieFrame();
    void ApplyAlphaMovie(CImage& picture);
    bool MoviePlays() const;
    void Listen(bool listen);
    // Stops both players and forgets the listener registration.
    void ReleaseMovie();

    CPath m_path;
    bool m_repeat;
    bool m_audio;
    bool m_realTime;
    bool m_hasAlpha = false;
    CPath m_alphaPath;
    mutable CMovie m_movie;
    bool m_opened = false;
    bool m_playing = false;
    bool m_windowPaused = false;
    bool m_framePending = false;
    int32_t m_lastFrame = -1;
    bool m_changed = false;
    CMovie m_alpha;
    int32_t m_alphaTime = 0;
    // The host the listener is registered with (null: not registered).
    CScriptHost* m_listeningHost = nullptr;
};
