/*
 * Shows a movie as a decor's picture, optionally taking the alpha from a second movie. Activate
 * opens the players, OnEnterBegin starts them, StepActions moves the time on and marks a new frame
 * as pending, and the next PrepareDraw or DrawSelf fetches it through UpdateMovieFrame. The alpha
 * movie is moved to the main movie's position at each fetch. Once opened, the decor also listens
 * to its host's window messages, which can pause, resume or mute the movie and change its volume.
 */
#include "sound/decor/CDecorMovie.h"

#include "core/CException.h"
#include "core/CSystemConfig.h"
#include "core/EngineMessages.h"
#include "core/MainWindowLink.h"
#include "graphics/draw/GlyphMasks.h"
#include "graphics/image/CImage.h"
#include "graphics/pixel/CAlphaSource.h"
#include "graphics/pixel/CBlendOp.h"
#include "graphics/pixel/OperatorLoops.h"
#include "platform/WindowMessages.h"
#include "script/runtime/CScriptHost.h"
#include "sound/movie/CTheoraMoviePlayer.h"
#include "sound/script/CScriptSound.h"

#include <cmath>

namespace {
const CSystemSettings& Settings() { return GetSystemConfig().settings; }

bool IsMainWindowActive() {
    const CMainWindowLink* window = GetMainWindowLink();
    return window && window->IsActive();
}

// Writes only the destination's alpha, from the sample's blue: a blue of 0
// clears it, a full sample sets it to the blue, a partly covered one to
// (coverage × blue) >> 8.
class CAlphaFromBlueOp : public CBlendOp {
public:
    // With a weight of 128 and a blue of 255 the alpha becomes (128 × 255) >> 8 = 127; the colour
    // bits are kept.
    void BlendAlpha(uint32_t* dest, const uint32_t* source, uint32_t weight) const override {
        const uint32_t blue = *source & 0xFF;
        *dest = (*dest & 0x00FFFFFFu) | (blue == 0 ? 0 : ((weight * blue) >> 8) << 24);
    }
    void BlendOpaque(uint32_t* dest, const uint32_t* source) const override {
        *dest = (*dest & 0x00FFFFFFu) | (*source & 0xFF) << 24;
    }
};
} // namespace

CDecorMovie::CDecorMovie(int32_t x, int32_t y, int32_t depth, const CPath& path, bool repeat, bool audio,
                         bool realTime, int32_t blendMode, bool smooth)
    : CDecorSurface(x, y, depth, blendMode, smooth), m_path(path), m_repeat(repeat), m_audio(audio),
      m_realTime(realTime) {}

// The copy begins closed and unregistered: the players, playback flags and listening host keep
// their initial values, so it needs its own Activate.
CDecorMovie::CDecorMovie(const CDecorMovie& other)
    : CDecorSurface(other), CWindowListener(), m_path(other.m_path), m_repeat(other.m_repeat),
      m_audio(other.m_audio), m_realTime(other.m_realTime), m_hasAlpha(other.m_hasAlpha),
      m_alphaPath(other.m_alphaPath) {}

CDecorMovie::~CDecorMovie() { ReleaseMovie(); }

void CDecorMovie::SetAlphaMovie(CDecorMovie& prototype, const CPath& path) {
    prototype.m_hasAlpha = true;
    prototype.m_alphaPath = path;
}

CDecor* CDecorMovie::Clone() const { return new CDecorMovie(*this); }

// Repeated calls change nothing, since m_listeningHost tells whether a registration exists.
// Removal goes to that remembered host, whatever m_host holds by then.
void CDecorMovie::Listen(bool listen) {
    if (listen && !m_listeningHost && m_host) {
        m_listeningHost = m_host;
        m_listeningHost->AddListener(this, 0);
    } else if (!listen && m_listeningHost) {
        m_listeningHost->RemoveListener(this);
        m_listeningHost = nullptr;
    }
}

// Resets the playback state but keeps the paths and flags, so the decor can be activated again. On
// a decor that is not opened the players are left alone.
void CDecorMovie::ReleaseMovie() {
    if (m_opened) {
        m_movie.Stop();
        if (m_hasAlpha) m_alpha.Stop();
    }
    Listen(false);
    m_opened = false;
    m_playing = false;
    m_windowPaused = false;
    m_framePending = false;
    m_changed = false;
    m_lastFrame = -1;
}

// m_opened is set last, so an exception on the way leaves a decor that the other methods treat as
// having no movie.
void CDecorMovie::Activate() {
    ReleaseMovie();
    ActivateDecor();
    if (m_movie.CreatePlayer(m_path, 2) != 0) throw CException_Movie("");
    // Open depends on this choice, so it has to come first. The volume follows Open, because the
    // Theora player refuses one until its sound track is loaded.
    m_movie.SetUseAudio(m_audio && IsSoundAvailable());
    m_movie.SetRealTime(m_realTime);
    if (m_movie.Open(m_path) != 0) throw CException_Movie("");
    ApplyMute();
    ApplyVolume();
    m_movie.SetLoop(m_repeat);
    if (m_hasAlpha) {
        if (m_alpha.CreatePlayer(m_alphaPath, 2) != 0) throw CException_Movie("");
        m_alpha.SetUseAudio(false);
        m_alpha.SetRealTime(false);
        m_alphaTime = 0;
        if (m_alpha.Open(m_alphaPath) != 0) throw CException_Movie("");
        m_alpha.SetLoop(m_repeat);
    }
    // Window messages are heard once both movies are open.
    Listen(true);
    m_opened = true;
    UpdateSourceRect();
}

void CDecorMovie::Destroy() {
    if (m_opened) Listen(false);
    CDecorSurface::Destroy();
}

void CDecorMovie::Release() {
    ReleaseMovie();
    CDecorSurface::Release();
}

void CDecorMovie::BeginFrame() {
    m_changed = false;
    // Passed on, so children of a movie are released and begin their frames.
    CDecorSurface::BeginFrame();
}

void CDecorMovie::PrepareDraw(const CDrawState& state) {
    // DrawSelf asks again, but the pending flag lets only the first call after a new frame fetch
    // it.
    UpdateMovieFrame();
    CDecorSurface::PrepareDraw(state);
}

void CDecorMovie::Pause() {
    if (!m_paused) {
        if (m_opened && m_playing) m_movie.Pause();
        // Unregistered while paused, so a closing menu or a window activation cannot resume the
        // movie behind the pause.
        Listen(false);
    }
    CDecor::Pause();
}

void CDecorMovie::Resume() {
    if (m_paused) {
        if (m_opened && m_playing) m_movie.Resume();
        if (m_opened) Listen(true);
    }
    CDecor::Resume();
}

bool CDecorMovie::IsDrawable(const CDrawState& state) const {
    return m_playing && CDecorSurface::IsDrawable(state);
}

bool CDecorMovie::MoviePlays() const { return m_opened && m_playing && m_movie.IsPlaying(); }

bool CDecorMovie::IsActing(int32_t channel) const {
    if (CDecorSurface::IsActing(channel)) return true;
    return (channel == kChannelAny || channel == kChannelEnterExit) && MoviePlays();
}

bool CDecorMovie::IsActionStarted(int32_t channel) const {
    if (CDecorSurface::IsActionStarted(channel)) return true;
    return (channel == kChannelAny || channel == kChannelEnterExit) && MoviePlays();
}

// A length of 5000 ms at position 1200 leaves 3800. The subtraction is done in 64 bits, and a
// length of -1 or a position past the end gives 0 instead of a huge unsigned value.
uint32_t CDecorMovie::GetRestActionTime(int32_t channel) const {
    if ((channel == kChannelAny || channel == kChannelEnterExit) && MoviePlays()) {
        if (m_movie.IsLoop()) return kEndlessActionTime;
        const int64_t rest = static_cast<int64_t>(m_movie.GetLength()) - m_movie.GetPosition();
        return rest > 0 ? static_cast<uint32_t>(rest) : 0;
    }
    return CDecorSurface::GetRestActionTime(channel);
}

void CDecorMovie::OnEnterBegin(uint32_t milliseconds) {
    (void)milliseconds;
    if (!m_opened) return;
    m_movie.Play();
    if (m_hasAlpha) {
        m_alpha.Play();
        m_alphaTime = 0;
    }
    m_playing = true;
    m_framePending = true;
    m_windowPaused = false;
    // With -1 here, the next StepActions sees a change even at frame 0.
    m_lastFrame = -1;
    m_dirty = true;
}

void CDecorMovie::DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) {
    UpdateMovieFrame();
    CDecorSurface::DrawSelf(target, state, clip, composition);
}

void CDecorMovie::StepActions(uint32_t milliseconds) {
    if (m_opened) m_movie.AddTime(milliseconds);
    if (m_opened && m_playing) {
        // At 30 frames a second the Theora player still reports frame 0 after 16 ms and frame 1
        // after 32 ms, so not every step causes a fetch.
        const int32_t frame = m_movie.GetFrameIndex();
        // Players that cannot tell the frame (-1) fetch every frame.
        if (frame != m_lastFrame || frame == -1) {
            m_lastFrame = frame;
            m_dirty = true;
            m_framePending = true;
        }
    }
    CDecorSurface::StepActions(milliseconds);
}

CImage* CDecorMovie::GetPicture() { return m_opened ? m_movie.GetImage() : nullptr; }

void CDecorMovie::GetPictureSize(int32_t& width, int32_t& height) const {
    width = height = 0;
    if (!m_opened) return;
    // Zeroed because the Theora player leaves both untouched when it has no video.
    int w = 0, h = 0;
    m_movie.GetSize(w, h);
    width = w;
    height = h;
}

// Fetches at most once per pending mark. The main frame is brought up first, as the alpha is then
// written into that same picture.
void CDecorMovie::UpdateMovieFrame() {
    if (!m_opened || !m_framePending) return;
    m_framePending = false;
    m_changed = true;
    m_movie.UpdateFrame();
    if (!m_hasAlpha) return;
    CImage* picture = m_movie.GetImage();
    if (!picture || !picture->HasPixels()) return;
    ApplyAlphaMovie(*picture);
}

void CDecorMovie::ApplyAlphaMovie(CImage& picture) {
    picture.SetAlphaSignificant(true);
    const int32_t position = m_movie.GetPosition();
    // The alpha movie runs on the main movie's position (a loop wraps it
    // back: the alpha movie then starts over too).
    if (position < m_alphaTime) {
        // A last time of 4980 and a position of 20 mean a wrap: the alpha movie goes back to 0 and
        // then advances by 20.
        m_alpha.Seek(0);
        m_alphaTime = 0;
    }
    m_alpha.AddTime(static_cast<uint32_t>(position - m_alphaTime));
    m_alphaTime = position;
    int w = 0, h = 0;
    m_alpha.GetSize(w, h);
    // The kind check is what makes the cast to the Theora player valid.
    if (w == picture.GetWidth() && h == picture.GetHeight() && m_alpha.GetKind() == kMovieKindTheora) {
        // Decoded straight into the main picture's alpha.
        static_cast<CTheoraMoviePlayer*>(m_alpha.GetPlayer())->SetTargetImage(&picture, 0, 0, true);
        m_alpha.UpdateFrame();
        return;
    }
    m_alpha.UpdateFrame();
    CImage* mask = m_alpha.GetImage();
    if (!mask || !mask->HasPixels()) return;
    if (w == picture.GetWidth() && h == picture.GetHeight()) {
        CopyMaskToAlpha(picture, *mask);
        return;
    }
    // When the sizes differ, the mask is stretched over the whole picture; the operator writes
    // alpha only, leaving the colours as fetched.
    static const CAlphaFromBlueOp kOp;
    const DoubleRect whole{0, 0, static_cast<double>(picture.GetWidth()), static_cast<double>(picture.GetHeight())};
    const CAlphaSource full(CAlphaSource::Kind::Fixed, 255);
    if (m_smooth)
        BlitScaledSmoothWithOp(PixelSurface(picture), &whole, PixelSurface(*mask), nullptr, nullptr, full, kOp);
    else
        BlitScaledWithOp(PixelSurface(picture), &whole, PixelSurface(*mask), nullptr, nullptr, full, kOp);
}

void CDecorMovie::ApplyMute() {
    const CSystemSettings& s = Settings();
    const bool sound = s.IsPlayMaster && s.IsPlayBGM && (IsMainWindowActive() || !s.IsAutoMute);
    m_movie.SetMute(!sound);
}

// Master 100 and BGM 50 give v = 0.5 and 2000 × log10(0.5), cut to -602. Up to 0.00001 the result
// is fixed at -10000, the value the formula reaches there, which also keeps log10 away from 0.
void CDecorMovie::ApplyVolume() {
    const CSystemSettings& s = Settings();
    const double v = (s.MasterVolume / 100.0) * (s.BGMVolume / 100.0);
    m_movie.SetVolume(v <= 0.00001 ? -10000 : static_cast<int>(2000.0 * std::log10(v)));
}

// m_windowPaused marks a pause made here, so that only such a pause is undone here and a movie
// that was not playing is not started.
int32_t CDecorMovie::OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)window, (void)lParam;
    if (!m_opened) return 0;
    const CSystemSettings& s = Settings();
    switch (message) {
    case WM_CONFIG_CHANGED: {
        const auto setting = static_cast<int32_t>(wParam);
        if (setting == SettingNumber::kIsPlayMaster || setting == SettingNumber::kIsPlayBGM) ApplyMute();
        if (setting == SettingNumber::kMasterVolume || setting == SettingNumber::kBGMVolume) ApplyVolume();
        break;
    }
    case WM_AFTER_SCREEN_MODE:
        // The picture is fetched again after the screen changed.
        m_framePending = true;
        break;
    case WM_INITMENU:
        if (m_playing && m_movie.IsPlaying()) {
            m_movie.Pause();
            m_windowPaused = true;
        }
        break;
    case WM_EXITMENULOOP:
        // The menu closed: a movie paused for it goes on.
        if (m_windowPaused) {
            m_windowPaused = false;
            m_movie.Resume();
        }
        break;
    case WM_ACTIVATE: {
        // A high word other than 0 means the window is minimised, which counts as inactive even
        // with an active low word.
        const bool active = HighWord(wParam) == 0 && (LowWord(wParam) == WA_ACTIVE || LowWord(wParam) == WA_CLICKACTIVE);
        if (!active && s.IsAutoPause) {
            if (m_playing && m_movie.IsPlaying()) {
                m_movie.Pause();
                m_windowPaused = true;
            }
            if (s.IsAutoMute) m_movie.SetMute(true);
            // Leaves before the resume below, which would undo the pause.
            break;
        }
        if (m_windowPaused) {
            m_windowPaused = false;
            m_movie.Resume();
        }
        // The message itself tells that the window is active, so only the two switches decide.
        if (active)
            m_movie.SetMute(!(s.IsPlayMaster && s.IsPlayBGM));
        else if (s.IsAutoMute)
            m_movie.SetMute(true);
        break;
    }
    default: break;
    }
    return 0;
}
