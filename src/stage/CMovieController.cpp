#include "stage/CMovieController.h"

#include "engine/EngineServices.h"
#include "engine/CEngineDisplay.h"
#include "engine/CStageManager.h"
#include "core/CFrameTimer.h"
#include "core/CSystemConfig.h"
#include "core/EngineMessages.h"
#include "core/ErrorBox.h"
#include "core/MainWindowLink.h"
#include "graphics/image/CImage.h"
#include "graphics/pixel/CPixelFrameScaler.h"
#include "graphics/pixel/ColorFills.h"
#include "sound/script/CSoundManager.h"
#include "stage/CMoviePlayer.h"
#include "stage/EngineBuiltins.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The load-error box of a movie that cannot be played, by the step that failed.
constexpr int kNoPathLine = 163;
constexpr int kNoPlayerLine = 175;
constexpr int kOpenLine = 183;

constexpr int32_t kBackSpace = 8;

[[noreturn]] void PlacementFault(int line) {
    ThrowFatalError(kMovieControllerFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// One placement value: an int as it is, or a word of the axis' three words.
int Place(const CVariant& value, const char* const words[3], int size, int wordLine, int typeLine) {
    if (value.IsInt()) return value.GetInt();
    if (value.GetCode() != kTypeString) PlacementFault(typeLine);
    const std::string& word = value.GetString();
    if (word == words[0]) return size / 2;
    if (word == words[1]) return 0;
    if (word == words[2]) return size;
    PlacementFault(wordLine);
}

constexpr const char* kHorizontal[3] = {"Center", "Left", "Right"};
constexpr const char* kVertical[3] = {"Middle", "Top", "Bottom"};

CIntRect Intersect(const CIntRect& a, const CIntRect& b) {
    CIntRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
    return r.IsEmpty() ? CIntRect() : r;
}

bool IsMainWindowActive() {
    const CMainWindowLink* window = GetMainWindowLink();
    return window && window->IsActive();
}

const CSystemSettings& Settings() { return GetSystemConfig().settings; }

} // namespace

CMovieController::CMovieController(const CPath& path, int32_t playerType, bool smooth)
    : m_path(path), m_playerType(playerType), m_smooth(smooth) {
    x.SetInt(0);
    y.SetInt(0);
    ox.SetInt(0);
    oy.SetInt(0);
}

CMovieController::~CMovieController() {
    if (m_player) m_player->Stop();
}

CStageBase* CMovieController::Clone() const {
    auto* copy = new (std::nothrow) CMovieController(m_path, m_playerType, m_smooth);
    if (!copy) return nullptr;
    copy->skippable = skippable;
    copy->autoScale = autoScale;
    copy->x = x;
    copy->y = y;
    copy->ox = ox;
    copy->oy = oy;
    copy->sx = sx;
    copy->sy = sy;
    copy->background = background;
    return copy;
}

void CMovieController::ComputePlacement(int frameW, int frameH, int movieW, int movieH, int& px, int& py, int& pox,
                                        int& poy) const {
    px = Place(x, kHorizontal, frameW, 717, 720);
    py = Place(y, kVertical, frameH, 731, 734);
    pox = Place(ox, kHorizontal, movieW, 745, 748);
    poy = Place(oy, kVertical, movieH, 759, 762);
}

int32_t CMovieController::VolumeToHundredthsOfDecibel(double volume) {
    if (!(volume > 0.00001)) return -10000;
    return static_cast<int32_t>(2000.0 * std::log10(std::min(volume, 1.0)));
}

void CMovieController::Enter(CStageManager& manager) {
    m_menuPaused = false;
    CStageBase::Enter(manager);
    IsMovieClock = true;
    m_savedFps = GetFrameTimer().GetFps();
    // A movie that cannot be played is reported and skipped: the stage below
    // gets "" in the next frame and the run goes on.
    int failLine = 0;
    if (m_path.IsEmpty()) failLine = kNoPathLine;
    if (CEngineDisplay* display = GetCurrentDisplay()) display->FollowWindowMonitor();
    if (!failLine) {
        m_player = CreateMoviePlayer(m_path, m_playerType);
        if (!m_player) failLine = kNoPlayerLine;
    }
    if (!failLine) {
        m_player->EnableSound(IsValidSound());
        if (m_player->Open(m_path) != 0) failLine = kOpenLine;
    }
    if (failLine) {
        m_player.reset();
        m_failed = true;
        ShowLoadErrorStatement(kMovieControllerFile, failLine, 0);
        return;
    }
    CImage* back = nullptr;
    if (CEngineDisplay* display = GetCurrentDisplay()) back = &display->GetBackImage();
    if (back && back->HasPixels()) back->FillRect(background);
    const double rate = m_player->GetFrameRate();
    if (rate > 0 && rate < GetFrameTimer().GetFps()) GetFrameTimer().Start(static_cast<uint32_t>(std::max(1.0, rate)));
    m_fade = 0;
    m_playTime = 0;
    m_playState = kPlaying;
    m_active = IsMainWindowActive();
    const COffScreenSetting& size = GetOffScreenSetting();
    m_screen = back && back->HasPixels() ? CIntRect{0, 0, back->GetWidth(), back->GetHeight()}
                                         : CIntRect{0, 0, size.OffScreenWidth, size.OffScreenHeight};
    m_dirty = m_screen;
    m_fadedOut = false;
    m_lastFrame = -1;
    m_direct = false;
    m_movieRect = CIntRect();
    m_firstFrame = true;
    if (!autoScale && sx == 1.0 && sy == 1.0 && m_player->GetPlayerKind() == CMoviePlayer::kDirectKind && back) {
        int w = 0, h = 0;
        m_player->GetFrameSize(w, h);
        int px, py, pox, poy;
        ComputePlacement(m_screen.right, m_screen.bottom, w, h, px, py, pox, poy);
        m_player->SetTargetImage(back, px - pox, py - poy);
        m_movieRect = Intersect(CIntRect{px - pox, py - poy, px - pox + w, py - poy + h}, m_screen);
        m_direct = true;
    }
    UpdateMute();
    UpdateVolume();
    m_player->Play();
}

void CMovieController::Teardown() {
    if (m_player) m_player->Stop();
    CStageBase::Teardown();
}

void CMovieController::OnDispose() {
    // The frame loop goes back to its own pace.
    IsMovieClock = false;
    GetFrameTimer().Start(static_cast<uint32_t>(std::max(Settings().BaseFPS, 1)));
}

void CMovieController::Finish() {
    if (m_finished) return;
    m_finished = true;
    ReturnToCaller("");
}

void CMovieController::UpdateFrame(uint32_t elapsedMs) {
    if (m_failed) {
        Finish();
        return;
    }
    if (!m_player || m_finished) return;
    m_player->Update(elapsedMs);
    if (m_fadedOut) {
        Finish();
        return;
    }
    if (m_menuPaused || (Settings().IsAutoPause && !m_active)) return;
    const int32_t ms = static_cast<int32_t>(std::min<uint32_t>(elapsedMs, 1000000));
    m_playTime += ms;
    if (ms > 0) ::GetSoundManager().GetRoot().Update(static_cast<uint32_t>(ms));
    if (m_playState == kFadingOut) {
        m_fade += ms;
        if (m_fade >= 1000) {
            m_fade = 1000;
            m_fadedOut = true;
        }
        UpdateVolume();
    } else if (m_playState == kFadingIn) {
        m_fade -= ms;
        if (m_fade <= 0) {
            m_fade = 0;
            m_playState = kPlaying;
        }
        UpdateVolume();
    }
    if (!m_player->IsPlaying()) Finish();
}

void CMovieController::ToggleSkip() {
    if (m_playTime <= 999 || !skippable) return;
    m_playState = m_playState == kFadingOut ? kFadingIn : kFadingOut;
}

void CMovieController::UpdateVolume() {
    if (!m_player) return;
    const CSystemSettings& s = Settings();
    const double fade = m_fade >= 1000 ? 1.0 : m_fade / 1000.0;
    const double volume = (s.BGMVolume / 100.0) * (s.MasterVolume / 100.0) * (1.0 - fade);
    m_player->SetVolume(VolumeToHundredthsOfDecibel(volume));
}

void CMovieController::UpdateMute() {
    if (!m_player) return;
    const CSystemSettings& s = Settings();
    const bool mute = (!m_active && s.IsAutoMute) || !s.IsPlayMaster || !s.IsPlayBGM;
    m_player->SetMute(mute);
}

int32_t CMovieController::OnMessage(CPlatformWindow*, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_player) return 0;
    switch (message) {
    case WM_ACTIVATE: {
        const uint32_t low = static_cast<uint32_t>(wParam) & 0xFFFF, high = (static_cast<uint32_t>(wParam) >> 16) & 0xFFFF;
        m_active = (low == 1 || low == 2) && high == 0;
        if (m_active) m_player->Resume();
        else if (Settings().IsAutoPause) m_player->Pause();
        UpdateMute();
        break;
    }
    case WM_INITMENU:
        m_menuPaused = true;
        m_player->Pause();
        break;
    case WM_EXITMENULOOP:
        m_menuPaused = false;
        m_player->Resume();
        break;
    case WM_LBUTTONDOWN:
        if (m_playState != kFadingOut) ToggleSkip();
        break;
    case WM_RBUTTONDOWN:
        if (m_playState == kFadingOut) ToggleSkip();
        break;
    case WM_MOUSEWHEEL: {
        const int turns = static_cast<int16_t>((static_cast<uint32_t>(wParam) >> 16) & 0xFFFF) / 120;
        if (turns < 0 && m_playState != kFadingOut) ToggleSkip();
        else if (turns > 0 && m_playState == kFadingOut) ToggleSkip();
        break;
    }
    case WM_KEY_PRESSED:
        if (static_cast<int32_t>(wParam) == kBackSpace || m_playState != kFadingOut) ToggleSkip();
        break;
    case WM_CONFIG_CHANGED: {
        const int32_t setting = static_cast<int32_t>(wParam);
        if (setting == SettingNumber::kIsPlayMaster || setting == SettingNumber::kIsPlayBGM) UpdateMute();
        if (setting == SettingNumber::kMasterVolume || setting == SettingNumber::kBGMVolume) UpdateVolume();
        break;
    }
    default: break;
    }
    (void)lParam;
    return 0;
}

void CMovieController::PrepareDraw(const CDrawState&) {
    if (m_player && !m_direct) (void)m_player->GetCurrentFrameNumber();
}

void CMovieController::FillOverlay(CImage& target, const CIntRect* clip) {
    const int32_t alpha = std::clamp(m_fade * 255 / 1000, 0, 255);
    const uint32_t colour = static_cast<uint32_t>(alpha) << 24 | (background & 0x00FFFFFFu);
    CIntRect area = m_dirty;
    if (clip) area = Intersect(area, *clip);
    if (area.IsEmpty()) return;
    FillRectAlpha(IntRect{area.left, area.top, area.right, area.bottom}, nullptr, PixelSurface(target), colour);
}

void CMovieController::DrawFrame(CImage& target, const CIntRect& clip) {
    const CImage* frame = m_player->GetCurrentFrame();
    if (!frame || !frame->HasPixels()) return;
    static const CPixelFrameScaler scaler;
    const CFrameRect frameClip{clip.left, clip.top, clip.right, clip.bottom};
    if (autoScale) {
        if (frame->GetWidth() == target.GetWidth() && frame->GetHeight() == target.GetHeight()) {
            (void)target.CopyFrom(*frame);
        } else {
            scaler.Scale(target, 0, 0, target.GetWidth(), target.GetHeight(), *frame, frameClip, m_smooth);
        }
        m_dirty = m_screen;
        return;
    }
    int px, py, pox, poy;
    ComputePlacement(target.GetWidth(), target.GetHeight(), frame->GetWidth(), frame->GetHeight(), px, py, pox, poy);
    const double left = px - pox * sx, top = py - poy * sy;
    const double right = left + frame->GetWidth() * sx, bottom = top + frame->GetHeight() * sy;
    scaler.Scale(target, std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom),
                 *frame, frameClip, m_smooth);
    const CIntRect bounds{static_cast<int32_t>(std::floor(std::min(left, right))),
                          static_cast<int32_t>(std::floor(std::min(top, bottom))),
                          static_cast<int32_t>(std::ceil(std::max(left, right))),
                          static_cast<int32_t>(std::ceil(std::max(top, bottom)))};
    m_dirty = UnionRect(m_dirty, Intersect(bounds, m_screen));
}

void CMovieController::Draw(CImage& target, const CDrawState&, const CIntRect& clip) {
    if (!m_player || !target.HasPixels()) return;
    if (m_direct) {
        const int32_t frame = m_player->GetCurrentFrameNumber();
        if (frame == m_lastFrame) return;
        m_lastFrame = frame;
        m_dirty = Intersect(m_movieRect, m_screen);
        if (m_playState != kPlaying) FillOverlay(target, clip.IsEmpty() ? nullptr : &clip);
        return;
    }
    DrawFrame(target, clip.IsEmpty() ? m_screen : clip);
    if (m_playState != kPlaying) FillOverlay(target, clip.IsEmpty() ? nullptr : &clip);
}

void CMovieController::EndFrame(CEngineDisplay& display) {
    if (m_dirty.IsEmpty() && !m_firstFrame) return;
    if (m_firstFrame) {
        m_dirty = m_screen;
        m_firstFrame = false;
    }
    if (m_dirty.IsEmpty()) return;
    display.Present(&m_dirty);
    m_dirty = CIntRect();
}
