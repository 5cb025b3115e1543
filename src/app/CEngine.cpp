/*
 * Runs the program from start-up to shutdown and ties the main window's messages to the display,
 * the stages and the sound device. Run prepares the display and the first stage, then the main
 * loop repeats RunPass, which measures time, updates and draws the current stage and waits for the
 * frame timer. Window messages arrive through the listener in OnMessage. Menu commands store a
 * screen mode in the configuration, and the change returns as WM_CONFIG_CHANGED, where the display
 * is switched. m_inMainLoop and m_active are shared by both paths: they decide whether a message
 * shows the scene or black, and whether a pass advances it.
 */
#include "app/CEngine.h"

#include "app/CApplication.h"
#include "app/CCheckScreen.h"
#include "app/CDiagnosisReport.h"
#include "app/CFileNameDialog.h"
#include "app/CMenuBar.h"
#include "app/CTextFileDialog.h"
#include "engine/CDialogModel.h"
#include "engine/CProductInfo.h"
#include "engine/CStageBase.h"
#include "app/CWindowDisplay.h"
#include "app/MenuCommands.h"
#include "app/SystemInfo.h"
#include "engine/UserFolders.h"
#include "core/BaseFolder.h"
#include "core/CDateTime.h"
#include "core/CException.h"
#include "core/CFile.h"
#include "core/CPath.h"
#include "core/CFrameTimer.h"
#include "core/CMouseHook.h"
#include "core/CSystemConfig.h"
#include "core/ErrorBox.h"
#include "core/KeyState.h"
#include "core/NativePath.h"
#include "core/PathText.h"
#include "core/SjisString.h"
#include "core/Timing.h"
#include "graphics/draw/TintPainter.h"
#include "graphics/image/CImage.h"
#include "graphics/image/CImageCache.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformSystemInfo.h"
#include "platform/PlatformText.h"
#include "platform/PlatformWindow.h"
#include "sound/CSoundDevice.h"
#include "sound/script/CScriptSound.h"
#include "graphics/text/CFont.h"
#include "graphics/text/CFontManager.h"
#include "graphics/text/CGlyphCache.h"
#include "graphics/text/CRasterFont.h"
#include "text/fontdefs/FontDefinitionReader.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// About one frame at 60 per second (1000 / 60 = 16.7). It stands in for a measured gap that the
// scene should not catch up, such as a stage switch or a long stall.
constexpr uint32_t kSwitchElapsedMs = 17;
constexpr int32_t kVirtualKeyShift = 0x10;
constexpr uint32_t kLongGapMs = 3000;
constexpr uint32_t kHugeGapMs = 10000;

// Set when the previous reading of the plain clock was a long gap that was replaced. It lives at
// file scope, so it outlasts a single engine.
bool g_longGap = false;
// Keeps InitTimerResolution to one call per process, even when another engine is initialised
// later.
bool g_timerRaised = false;

CSystemSettings& Settings() { return GetSystemConfig().settings; }

void ShowErrorBox(const std::string& text) { ShowPlatformMessageBox("エラー", text, MessageBoxStyle::kOkError); }

} // namespace

// Takes ownership of the given display; without one it builds a window display as large as the
// window's offscreen picture, or of the default size when there is no window. The listener and the
// current display registered here are withdrawn again in the destructor.
CEngine::CEngine(std::unique_ptr<CEngineDisplay> display) : m_listener(*this), m_display(std::move(display)) {
    CMainWindow* window = GetMainWindow();
    if (!m_display) {
        const int32_t width = window ? window->GetOffscreenWidth() : CApplication::kDefaultOffscreenWidth;
        const int32_t height = window ? window->GetOffscreenHeight() : CApplication::kDefaultOffscreenHeight;
        m_display = std::make_unique<CWindowDisplay>(window, width, height);
    }
    if (window) window->GetDispatcher().AddListener(&m_listener, 0);
    SetCurrentDisplay(m_display.get());
    // The engine holds the sound device for its whole life.
    AcquireSoundDevice();
}

// Undoes the constructor while the parts that others depend on still exist: the desktop mode is
// restored first, the listener goes before the stages stop so that no message reaches a half-ended
// engine, and the sound device goes last.
CEngine::~CEngine() {
    ReleaseNoiseCut();
    try {
        m_display->SetScreenMode(1, 0, 0, 0);
    } catch (const CException_Abort&) {
        // The display could not restore the desktop's mode and said so in
        // its fatal box; the run is ending anyway.
    }
    // Only this engine's own display is withdrawn; one that has been made current since then
    // stays.
    if (GetCurrentDisplay() == m_display.get()) SetCurrentDisplay(nullptr);
    if (CMainWindow* window = GetMainWindow()) window->GetDispatcher().RemoveListener(&m_listener);
    m_stageManager.Stop();
    // The silent buffer was created on the shared device's audio, so it has to go before the
    // device is released. ReleaseNoiseCut above only stops it.
    m_silentBuffer.reset();
    ReleaseSoundDevice();
    // The start-up's finding held for this run only.
    SetSoundAvailableFlag(-1);
}

// The order is fixed: Initialize applies the settings and the screen mode, and the first stage is
// created only on that prepared display. When the loop ends normally, Shutdown clears the stages
// and caches before Finish runs.
void CEngine::Run() {
    Startup();
    Initialize();
    CreateFirstStage();
    try {
        MainLoop();
    } catch (const CException_Abort&) {
        // The fault's box was shown; what the player built up is still kept.
        KeepAfterFault();
        // Rethrown so that the caller learns of the abort; the Shutdown and Finish calls below are
        // skipped on this path.
        throw;
    }
    Shutdown();
    ReleaseNoiseCut();
    Finish();
    // A fault the streaming thread met in the last frame waited while the
    // stages went; it is reported once the files are written.
    ReportStreamingFault();
}

// Takes one of two ways: without the diagnosis it only checks the sound device, with it the check
// screen runs and then the report is written.
void CEngine::Startup() {
    // The display here always exists, so start-up cannot fail. Tinted
    // pictures are painted by the drawing layer.
    InstallImageTintPainter();
    // With the diagnosis switched on, the check screen shows in the window,
    // then the report goes to the user-data folder (a failed write has
    // shown its box). Every start does it.
    if (!Settings().IsDiagnosis) {
        (void)CheckSoundDevice(Settings());
        return;
    }
    RunCheckScreen();
    const std::string userData = GetUserDataFolder();
    // An empty folder text would leave the bare name "Info.txt", a path relative to the current
    // folder, so the report is skipped then.
    if (!userData.empty()) (void)CDiagnosisReport().WriteReport(userData + "Info.txt");
}

// Lends the check screen two callbacks: one copies its canvas to the back image and presents it,
// the other waits while messages are served. The main loop is not running yet, so nothing else
// would answer the window here.
void CEngine::RunCheckScreen() {
    // Initialize has not run at this point, so the back image may have no pixels yet; setting
    // window mode gives the display a chance to make them. If there are still none, the check
    // screen is left out.
    if (!m_display->GetBackImage().HasPixels()) {
        m_display->SetCooperativeNormal();
        m_display->SetScreenMode(1, 0, 0, 0);
    }
    CImage& back = m_display->GetBackImage();
    if (!back.HasPixels()) return;
    bool quit = false;
    auto show = [&](const CImage& canvas) {
        // The copy below takes its length from the canvas, so a canvas of another size would run
        // past the back image or fill just part of it.
        if (canvas.GetPixelCount() != back.GetPixelCount()) return;
        std::copy(canvas.GetPixels(), canvas.GetPixels() + canvas.GetPixelCount(), back.GetPixels());
        m_display->Present(nullptr);
    };
    // A pause keeps the window answering; a quit cuts the pauses short and
    // is left for the main loop.
    auto pause = [&](uint32_t ms) {
        // The unsigned difference stays right when the millisecond counter wraps: with a start of
        // 4294967290 and a reading of 4, it gives 10.
        const uint32_t start = GetTimeMs();
        while (!quit && GetTimeMs() - start < ms) {
            CPlatformMessage message;
            while (PeekPlatformMessage(message)) {
                if (message.message == WM_QUIT) {
                    // Peeking has taken the quit message off the queue, so it is posted again for
                    // the main loop to find.
                    PostPlatformQuitMessage(static_cast<int>(message.wParam));
                    quit = true;
                    break;
                }
                DispatchPlatformMessage(message);
            }
            // Sleeps in steps of at most 10 ms so that messages are answered in between. With 25
            // ms asked and 20 gone, it sleeps 5. Should the time run out between the two readings,
            // the difference wraps to a huge number and the cap still holds it to 10.
            SleepMs(std::min<uint32_t>(10, ms - (GetTimeMs() - start)));
        }
    };
    CCheckScreen screen(back.GetWidth(), back.GetHeight(), show, pause);
    screen.Run(GatherMachineFacts(), Settings());
}

void CEngine::LoadSystemDefinitions() {
    // Font definitions first: the text styles that subsystems load name
    // their faces. Each font definition file present replaces the table, so
    // "Font.txt" wins over "Font.def". Balloon paddings and text styles are
    // loaded by their subsystems from the "System" archive.
    ClearFontDefinitions();
    for (const char* name : {"System\\Font.def", "System\\Font.txt"})
        if (ExistsInArchive(CPath(name))) LoadFontDefinitions(CPath(name));
    for (const CEngineSubsystem& subsystem : GetEngineSubsystems()) {
        // A subsystem may leave this hook empty, hence the test; shutdown is treated the same way.
        if (subsystem.loadSystemDefinitions) subsystem.loadSystemDefinitions();
    }
}

// Carries the stored settings over to the display, window, frame timer and sound. The display and
// window options are set before ApplyScreenMode, so the first mode switch already works with them.
void CEngine::Initialize() {
    // Static, so the memory size is read and the glyph cache decided once per process rather than
    // once per engine.
    static bool memoryChecked = false;
    if (!memoryChecked) {
        uint32_t total = 0, available = 0;
        GetTotalMemory(total, available);
        IsLargeMemory = total >= 64;
        SetGlyphCacheEnabled(IsLargeMemory);
        memoryChecked = true;
    }
    if (!g_timerRaised) {
        InitTimerResolution();
        g_timerRaised = true;
    }
    std::srand(GetTimeMs());
    const CSystemSettings& s = Settings();
    m_display->SetSyncRefresh(s.IsSyncReflesh);
    m_display->SetSmooth(s.IsSmoothScreen);
    m_display->SetCooperativeNormal();
    m_display->FollowWindowMonitor();

    if (CMainWindow* window = GetMainWindow()) {
        window->SetLockSize(s.IsLockWindowSize);
        window->SetUserOrigin(s.FullVirtualX, s.FullVirtualY);
        window->SetUserSize(s.FullVirtualW, s.FullVirtualH);
    }
    // These two must be in place before ApplyScreenMode below; later changes to them arrive
    // through OnConfigChanged.
    m_display->SetFullDisplay(s.FullDisplay);
    m_display->SetFullChange(s.FullChange);
    if (CMainWindow* window = GetMainWindow()) window->SetFitMode(s.FullVirtualMode);

    CImage& back = m_display->GetBackImage();
    ApplyScreenMode(s.ScreenMode, back.GetWidth(), back.GetHeight(), s.FullBpp);
    // A negative rate is raised to 0 before the cast, since -1 would otherwise become 4294967295.
    GetFrameTimer().Start(static_cast<uint32_t>(std::max(s.BaseFPS, 0)));
    UpdateNoiseCut();
}

// Brings the silent buffer in line with the setting. Without sound in use, or without an open
// audio device, it changes nothing. Called at initialisation and again whenever the noise-cut
// setting changes.
void CEngine::UpdateNoiseCut() {
    const CSystemSettings& s = Settings();
    CSoundDevice* device = GetSharedSoundDevice();
    if (!s.IsUseSound || !device || !device->GetAudio()) return;
    if (s.IsNoiseCut) {
        // The buffer is created on first need and kept after a stop, so switching the setting off
        // and on again plays the same one.
        if (!m_silentBuffer) {
            m_silentBuffer = std::make_unique<CSilentSoundBuffer>();
            m_silentBuffer->Create(*device->GetAudio());
        }
        m_silentBuffer->Play();
        m_noiseCutPlaying = true;
    } else {
        ReleaseNoiseCut();
    }
}

void CEngine::MainLoop() {
    m_inMainLoop = true;
    m_active = true;
    m_appActive = true;
    // Restarts the clock here so that the time spent on start-up and on creating the first stage
    // does not appear as the first pass's elapsed time.
    m_lastClock = GetTimeMs();
    CApplication* application = GetApplication();
    while (application && application->PumpMessages()) RunPass();
    // From here on, paint and activation messages fill the window with black instead of showing a
    // scene that is about to go, and a screen-mode change is no longer applied.
    m_inMainLoop = false;
}

// One turn of the main loop. It has four ways out: menu open, paused while inactive, window not on
// screen, and the full pass with drawing. Each of them waits on the frame timer, so no way out
// lets the loop spin at full speed.
void CEngine::RunPass() {
    // A fault of the streaming thread is reported while the game runs, not
    // left for the voice's next call, which may come only at exit.
    ReportStreamingFault();
    // Pictures released last pass leave first when the cache is over budget.
    GetImageCache().Trim();
    // An open menu holds the scene still, as the desktop's modal menu loop
    // does: nothing moves or is drawn over the menu, and the plain clock's
    // time meanwhile is not caught up afterwards (a movie's or a sound's
    // clock goes on, and the scene follows it then).
    if (CMainWindow* window = GetMainWindow(); window && window->IsInMenuLoop()) {
        // Called for its side effect: it moves m_lastClock forward, so the time spent in the menu
        // is dropped. With a movie or sound clock the reading is left alone, and the scene catches
        // up after the menu closes.
        if (!IsMovieClock && !IsSoundClock) (void)GetElapsedTime();
        GetFrameTimer().WaitNextFrame();
        return;
    }
    CStageBase* stage = m_stageManager.GetCurrentStage();
    if (stage) stage->PreUpdate();
    // Read before the pause test, so m_lastClock keeps moving during a pause and the paused time
    // is not handed to the scene on return.
    const uint32_t elapsed = GetElapsedTime();

    if (!m_active && Settings().IsAutoPause) {
        // While paused, a movie or sound plays on by its own clock, so the stage is still updated
        // to stay in step with it, but not drawn. On the plain clock the scene stands still.
        if (IsMovieClock || IsSoundClock) {
            m_stageManager.DestroyPending();
            m_stageManager.GetMouseHook().UpdateIdle(elapsed);
            if (CStageBase* current = m_stageManager.GetCurrentStage()) current->UpdateFrame(elapsed);
        }
        GetFrameTimer().WaitNextFrame();
        return;
    }

    CImage& back = m_display->GetBackImage();
    const CIntRect clip{0, 0, back.GetWidth(), back.GetHeight()};
    m_stageManager.DestroyPending();
    m_stageManager.GetMouseHook().UpdateIdle(elapsed);
    // The stage is fetched anew before each step, because a step may end or replace the current
    // one; a pointer kept from the top of the pass could then be stale.
    if (CStageBase* current = m_stageManager.GetCurrentStage()) current->UpdateFrame(elapsed);
    // Nobody sees a minimised or hidden window: the scene goes on, but
    // nothing is drawn or presented. The changes stay marked, so the first
    // frame seen again paints all of them.
    CMainWindow* mainWindow = GetMainWindow();
    if (mainWindow && mainWindow->GetHandle() && !mainWindow->GetHandle()->IsOnScreen()) {
        GetFrameTimer().WaitNextFrame();
        return;
    }
    const CDrawState prepareState;
    if (CStageBase* current = m_stageManager.GetCurrentStage()) current->PrepareDraw(prepareState);
    const CDrawState drawState;
    if (CStageBase* current = m_stageManager.GetCurrentStage()) current->Draw(back, drawState, clip);
    // The wait lies between drawing and EndFrame: the picture is finished beforehand, so differing
    // drawing times do not shift the moment the frame is handed to the display.
    GetFrameTimer().WaitNextFrame();
    if (CStageBase* current = m_stageManager.GetCurrentStage()) {
        current->EndFrame(*m_display);
    }
    if (CMainWindow* window = GetMainWindow()) window->AutoShowMenuBar();
}

// Gives the milliseconds the scene should advance. The sound clock comes first if it is on;
// otherwise the time since the last call is used, with long stalls and stage switches cut to one
// short step. Each call moves m_lastClock, so a second call within a pass would take time away
// from the scene.
uint32_t CEngine::GetElapsedTime() {
    const uint32_t now = GetTimeMs();
    // Read as signed, a clock that stepped back gives a negative number: last 1000 and now 990
    // make -10, which becomes 0 instead of some 4.29 billion ms. A wrap of the counter still gives
    // the true small difference.
    const auto signedDelta = static_cast<int32_t>(now - m_lastClock);
    uint32_t delta = signedDelta < 0 ? 0 : static_cast<uint32_t>(signedDelta);
    m_lastClock = now;

    if (IsSoundClock) {
        uint32_t step = 0;
        if (ReadSoundClockStep(step)) return step;
        // The sound clock gave no step, so it is switched off and this call goes on with the plain
        // difference. That difference is small, because m_lastClock is updated above even while
        // the sound clock leads.
        IsSoundClock = false;
    }
    if (!IsMovieClock) {
        // Only the first of two long gaps in a row is shortened. With gaps of 4000 and 4000 the
        // first gives 17 and the second passes as 4000, so a scene that really runs that slowly
        // still advances. A movie clock skips this test.
        if (delta > kLongGapMs && !g_longGap) {
            g_longGap = true;
            delta = kSwitchElapsedMs;
        } else {
            g_longGap = false;
        }
    }
    // This cap holds for the movie clock too, and for the second long gap in a row: 12000 gives
    // 17.
    if (delta > kHugeGapMs) delta = kSwitchElapsedMs;
    if (IsStageSwitched()) {
        // The mark is used up by a single reading, so just one step after a switch is fixed at 17
        // ms and the next is measured again.
        ClearStageSwitched();
        return kSwitchElapsedMs;
    }
    return delta;
}

// Repaints the current stage into the back image without advancing its time. It does not present,
// so a caller that needs the result on screen at once has to call Present afterwards.
void CEngine::RedrawAll() {
    CStageBase* stage = m_stageManager.GetCurrentStage();
    if (stage) stage->Refresh();
    GetImageCache().Trim();
    // Fetched again because Refresh may have changed the current stage.
    stage = m_stageManager.GetCurrentStage();
    if (!stage) return;
    stage->PreUpdate();
    CImage& back = m_display->GetBackImage();
    const CDrawState state;
    stage->PrepareDraw(state);
    stage->Draw(back, state, CIntRect{0, 0, back.GetWidth(), back.GetHeight()});
}

// The stages stop first because they use what the subsystems and caches hold; the subsystems
// follow, and the pictures, glyphs and fonts go last. Both Run and WM_ENDSESSION call this, so its
// steps must bear being run a second time.
void CEngine::Shutdown() {
    m_stageManager.Stop();
    IsMovieClock = false;
    IsSoundClock = false;
    for (const CEngineSubsystem& subsystem : GetEngineSubsystems()) {
        if (subsystem.shutdown) subsystem.shutdown();
    }
    // The stages are gone: every picture nobody holds leaves, kept or not.
    GetImageCache().PurgeUnreferenced();
    CGlyphCache::Get().Clear();
    ClearRasterFonts();
    ClearFontDefinitions();
}

void CEngine::ReleaseNoiseCut() {
    if (m_silentBuffer) m_silentBuffer->Stop();
    m_noiseCutPlaying = false;
}

void CEngine::FillClientBlack() { m_display->FillBlack(); }

void CEngine::HandleActivate(WPARAM wParam) {
    // The high word of WM_ACTIVATE is non-zero for a minimised window, which therefore counts as
    // inactive even when the low word reports an activation.
    const bool active = HighWord(wParam) == 0 && (LowWord(wParam) == WA_ACTIVE || LowWord(wParam) == WA_CLICKACTIVE);
    if (IsDialogRunning() && !IsAborting) {
        // A dialog over the kept frame owns the picture (the scene is paused
        // under it): shown again as it is, never drawn over.
        if (active) m_display->Present(nullptr);
    } else if (!m_inMainLoop || IsAborting) {
        FillClientBlack();
    } else if (active) {
        RedrawAll();
        m_display->Present(nullptr);
        // The next reading of the clock then gives one short step instead of the time spent away.
        SetStageSwitched();
    }
    m_active = active;
    // Under auto-pause the frame timer starts afresh on return, so that frames missed during the
    // pause are not made up.
    if (active && Settings().IsAutoPause) GetFrameTimer().ResetClock();
}

// Adjusts the rectangle being dragged, in place, so that the client area keeps the offscreen
// picture's shape, or its present size when the size is locked. Holding Shift leaves the rectangle
// as the user drew it.
void CEngine::HandleSizing(WPARAM edge, LPARAM lParam) {
    auto* rect = reinterpret_cast<CWindowEdges*>(lParam);
    CMainWindow* window = GetMainWindow();
    if (!rect || !window) return;
    // While this is set, a WM_SIZE arriving from the calculation is ignored by OnMessage.
    m_inSizing = true;
    const CWindowParams& params = window->GetParams();
    CWindowRect outer;
    if (Settings().IsLockWindowSize) {
        window->WindowRectForClient(params.clientWidth, params.clientHeight, outer);
        rect->right = rect->left + outer.width;
        rect->bottom = rect->top + outer.height;
    } else if (!IsKeyDownWhileActive(kVirtualKeyShift)) {
        // Shift held: the user sizes freely.
        const int32_t offW = std::max(window->GetOffscreenWidth(), 1);
        const int32_t offH = std::max(window->GetOffscreenHeight(), 1);
        // The menu bar takes height but is not part of the picture, so it is taken off before the
        // ratio is applied.
        const int32_t bar = window->GetMenuBarHeight();
        const int32_t clientW = rect->right - rect->left;
        const int32_t clientH = rect->bottom - rect->top - bar;
        switch (edge) {
        case WMSZ_TOP:
        case WMSZ_BOTTOM: {
            // Dragging the top or bottom edge sets the height, and the width follows on the right
            // side. For a 640×480 picture, a client height of 600 gives 640 / 480 * 600 = 800.
            const auto width = static_cast<int32_t>(static_cast<double>(offW) / offH * clientH);
            window->WindowRectForClient(width, clientH, outer);
            rect->right = rect->left + outer.width;
            break;
        }
        case WMSZ_TOPLEFT:
        case WMSZ_TOPRIGHT: {
            const auto height = static_cast<int32_t>(static_cast<double>(offH) / offW * clientW);
            window->WindowRectForClient(clientW, height, outer);
            // With a top corner the bottom edge stays put and the top moves, so the window does
            // not slide away from the corner being held.
            rect->top = rect->bottom - outer.height;
            break;
        }
        // The side edges and bottom corners let the width lead: for a 640×480 picture, a width of
        // 800 gives a height of 600, added at the bottom.
        default: {
            const auto height = static_cast<int32_t>(static_cast<double>(offH) / offW * clientW);
            window->WindowRectForClient(clientW, height, outer);
            rect->bottom = rect->top + outer.height;
            break;
        }
        }
    }
    m_inSizing = false;
}

// Handles the main window's messages for the engine. The meaning of the result depends on the
// message, so a new case has to follow the convention of its own message.
int32_t CEngine::OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    CMainWindow* mainWindow = GetMainWindow();
    CSystemConfig& config = GetSystemConfig();
    switch (message) {
    case WM_MOVE:
        m_display->FollowWindowMonitor();
        return 0;
    case WM_SIZE:
        // A locked size, a running mode switch and the engine's own sizing all cause size messages
        // that are not the user's choice, so the client size is not taken over from them.
        if (Settings().IsLockWindowSize || (mainWindow && mainWindow->IsSwitching()) || m_inSizing) return 0;
        SetStageSwitched();
        if (mainWindow) (void)mainWindow->UpdateClientSize();
        return 0;
    case WM_ACTIVATE:
        HandleActivate(wParam);
        return 0;
    case WM_PAINT:
        // The display owns the window's drawing area: the window layer's
        // own painting must not touch it.
        if (window) window->ValidatePaint();
        if (m_inMainLoop && !IsAborting) {
            m_display->Present(nullptr);
        } else {
            FillClientBlack();
        }
        return 1;
    case WM_ERASEBKGND:
        if (m_inMainLoop && !IsAborting) {
            if (mainWindow && !mainWindow->IsMinimized() && !m_appActive) m_display->Present(nullptr);
            return 1;
        }
        return 0;
    case WM_QUERYENDSESSION:
        // ConfirmExit gives 0 when the exit goes ahead, so a refusal becomes -1 here and consent
        // 1.
        return ConfirmExit() != 0 ? -1 : 1;
    case WM_ENDSESSION: {
        Shutdown();
        CApplication* application = GetApplication();
        if (application) application->SetRunning(false);
        ReleaseNoiseCut();
        Finish();
        // The application's end (OnExit) and the window's destruction follow
        // when the main loop returns; doing them here as well would write the
        // configuration from a window that is already gone.
        return 0;
    }
    case WM_ACTIVATEAPP:
        m_appActive = wParam != 0;
        return 0;
    case WM_POWER:
        if (wParam == PWR_SUSPENDREQUEST) return Settings().IsCancelSleep ? -1 : 1;
        return 0;
    case WM_KEYDOWN:
        return 0;
    case WM_SYSKEYUP:
        // Alt+Enter toggles between the window and the last chosen full-screen mode. With no mode
        // stored (0), mode 6 is used.
        if (wParam != VK_RETURN) return 0;
        if (Settings().ScreenMode == 1) {
            config.SetScreenMode(Settings().FullMode != 0 ? Settings().FullMode : 6);
        } else {
            config.SetScreenMode(1);
        }
        return 1;
    case WM_COMMAND:
        return OnCommand(window, LowWord(wParam));
    case WM_SYSCOMMAND:
        // The system uses the low four bits of a system command for itself, so they are masked off
        // before comparing.
        switch (wParam & 0xFFF0) {
        case SC_MAXIMIZE:
            config.SetScreenMode(Settings().FullMode != 0 ? Settings().FullMode : 6);
            return 1;
        case SC_CLOSE:
            return ConfirmExit();
        case SC_SCREENSAVE:
            return Settings().IsCancelScreenSave ? 1 : 0;
        case SC_MONITORPOWER:
            return Settings().IsCancelMonitorOff ? 1 : 0;
        default:
            return 0;
        }
    case WM_INITMENU:
        SetStageSwitched();
        UpdateMenuState();
        return 0;
    case WM_SIZING:
        HandleSizing(wParam, lParam);
        return 0;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMQUERYSUSPEND && Settings().IsCancelSleep) return BROADCAST_QUERY_DENY;
        return 0;
    case WM_IME_NOTIFY:
        return wParam == IMN_OPENSTATUSWINDOW ? 1 : 0;
    case WM_CONFIG_CHANGED:
        return OnConfigChanged(static_cast<int32_t>(wParam), static_cast<int32_t>(lParam));
    case WM_BACK_TO_WINDOW:
        // A full-screen mode that could not be had is not kept as the one to
        // come back to, nor saved: the last one that worked in this run is.
        if (wParam == kScreenModeFailed) {
            Settings().FullMode = m_workedFullMode;
            // A negative depth means that none is on record for this run, so the stored one stays.
            if (m_workedFullBpp >= 0) Settings().FullBpp = m_workedFullBpp;
        }
        config.SetScreenMode(1);
        return 1;
    default:
        return 0;
    }
}

// Applies a setting that has already been stored to the part it concerns. A new setting that must
// act while the program runs needs a case here as well as a line in Initialize.
int32_t CEngine::OnConfigChanged(int32_t setting, int32_t value) {
    CMainWindow* window = GetMainWindow();
    const CSystemSettings& s = Settings();
    switch (setting) {
    case SettingNumber::kBaseFPS:
        GetFrameTimer().Start(static_cast<uint32_t>(std::max(value, 0)));
        return 1;
    case SettingNumber::kIsNoiseCut:
        UpdateNoiseCut();
        return 1;
    case SettingNumber::kIsLockWindowSize:
        if (window) window->SetLockSize(s.IsLockWindowSize);
        return 0;
    case SettingNumber::kIsTopMost:
        if (window) window->SetTopMost(s.IsTopMost);
        return 0;
    case SettingNumber::kIsSmoothScreen:
        m_display->SetSmooth(s.IsSmoothScreen);
        RedrawAll();
        m_display->Present(nullptr);
        return 0;
    case SettingNumber::kScreenMode:
        // Before the loop runs, Initialize applies the mode itself, and after it the window is
        // closing, so a change outside the loop is ignored.
        if (m_inMainLoop) SwitchScreenMode(value);
        return 0;
    case SettingNumber::kFullDisplay:
        m_display->SetFullDisplay(s.FullDisplay);
        return 0;
    case SettingNumber::kFullChange:
        m_display->SetFullChange(s.FullChange);
        return 0;
    case SettingNumber::kFullVirtualMode:
        if (window) window->SetFitMode(s.FullVirtualMode);
        return 0;
    case SettingNumber::kFullVirtualPos:
        if (window) window->SetUserOrigin(s.FullVirtualX, s.FullVirtualY);
        return 0;
    case SettingNumber::kFullVirtualSize:
        if (window) window->SetUserSize(s.FullVirtualW, s.FullVirtualH);
        return 0;
    default:
        return 0;
    }
}

// Surrounds the switch with two sent messages, so listeners can let go before it and recover after
// it. The scene is redrawn before the second one, so they find a current picture.
bool CEngine::SwitchScreenMode(int32_t mode) {
    CPlatformWindow* handle = GetMainWindowHandle();
    SendPlatformMessage(handle, WM_BEFORE_SCREEN_MODE, 0, mode);
    if (handle) handle->Invalidate();
    CImage& back = m_display->GetBackImage();
    ApplyScreenMode(mode, back.GetWidth(), back.GetHeight(), Settings().FullBpp);
    RedrawAll();
    SendPlatformMessage(handle, WM_AFTER_SCREEN_MODE, 0, mode);
    return true;
}

// Translates the setting's mode to the display's own number: 1 stays 1, 5 becomes 3, and 6 becomes
// 2 with a size and depth. Other values change nothing. A full-screen mode is recorded as working
// only once the display reports full screen.
int32_t CEngine::ApplyScreenMode(int32_t mode, int32_t width, int32_t height, int32_t bits) {
    switch (mode) {
    case 1:
        m_display->SetScreenMode(1, 0, 0, 0);
        break;
    case 5:
        m_display->SetScreenMode(3, 0, 0, 0);
        if (m_display->IsFullScreen()) m_workedFullMode = 5;
        break;
    case 6:
        if (m_display->HasDisplayMode(width, height, bits)) {
            m_display->SetScreenMode(2, width, height, bits);
            if (m_display->IsFullScreen()) {
                m_workedFullMode = 6;
                m_workedFullBpp = bits;
            }
        } else {
            char text[256];
            std::snprintf(text, sizeof text,
                          "フルスクリーン化に失敗しました。\nビデオカードが以下の解像度をサポートしていません。\n\n%d×%d (%d bpp)",
                          width, height, bits);
            ShowErrorBox(text);
            // Posted, not called, so the switch in progress can end first. WM_BACK_TO_WINDOW then
            // restores the last working mode and returns to the window.
            PostPlatformMessage(GetMainWindowHandle(), WM_BACK_TO_WINDOW, kScreenModeFailed, 0);
        }
        break;
    default:
        break;
    }
    return 0;
}

// Returns 0 when the exit goes ahead and 1 when the user declines. It merely clears the running
// flag; the real shutdown comes once the main loop has returned. With the dialog setting off it
// does not ask.
int32_t CEngine::ConfirmExit() {
    CApplication* application = GetApplication();
    if (Settings().IsValidExitDialog) {
        const std::string text = std::string(GetProductInfo().GetProductTitle()) + "を終了しますか？";
        // Return answers "No": a stray key press must not end the game.
        if (ShowPlatformMessageBox("終了確認", text, MessageBoxStyle::kYesNoWarning, MessageBoxDefault::kSecond) !=
            kAnswerYes) {
            return 1;
        }
    }
    if (application) application->SetRunning(false);
    return 0;
}

// Called each time a menu is about to open, so that ticks and enabled items follow the current
// settings, display modes and files.
void CEngine::UpdateMenuState() {
    CMainWindow* window = GetMainWindow();
    CMenuBar* bar = window ? window->GetMenuBar() : nullptr;
    if (!bar) return;
    const CSystemSettings& s = Settings();
    CImage& back = m_display->GetBackImage();
    const int32_t w = back.GetWidth(), h = back.GetHeight();
    using namespace MenuCommand;
    bar->EnableItem(kWindow, true);
    bar->CheckItem(kWindow, s.ScreenMode == 1);
    bar->EnableItem(kWindowAlt, true);
    bar->CheckItem(kWindowAlt, s.ScreenMode == 1);
    bar->EnableItem(kFullScreen, m_display->HasDisplayMode(w, h, s.FullBpp));
    bar->CheckItem(kFullScreen, s.ScreenMode == 6);
    bar->EnableItem(kVirtualFullScreen, true);
    bar->CheckItem(kVirtualFullScreen, s.ScreenMode == 5);
    bar->EnableItem(kVirtualFullScreenAlt, true);
    bar->CheckItem(kVirtualFullScreenAlt, s.ScreenMode == 5);
    const std::pair<uint32_t, int32_t> depths[] = {{kFull16, 16}, {kFull24, 24}, {kFull32, 32}};
    for (const auto& [id, depth] : depths) {
        bar->EnableItem(id, m_display->HasDisplayMode(w, h, depth));
        // A depth is ticked only in mode 6: in mode 5 with FullBpp at 32, none of the three is
        // marked.
        bar->CheckItem(id, s.ScreenMode == 6 && s.FullBpp == depth);
    }
    const CWindowParams& params = window->GetParams();
    bar->EnableItem(kStandardSize, params.clientWidth != w || params.clientHeight != h);
    auto isFile = [](const std::string& engineFile) {
        // The native path is needed only as proof that the file can be found; a folder of the same
        // name does not count.
        std::string native;
        return GetNativePath(CPath(engineFile), PathAccess::kRead, native) && !IsDirectory(CPath(engineFile));
    };
    bar->EnableItem(kReadMe, isFile(GetBaseFolder() + "ReadMe.txt"));
    const std::string userData = GetUserDataFolder();
    bar->EnableItem(kDiagnosis, !userData.empty() && isFile(userData + "Info.txt"));
    bar->EnableItem(kSettings, HasSettingsDialog());
}

int32_t CEngine::OnCommand(CPlatformWindow*, uint32_t id) {
    using namespace MenuCommand;
    CSystemConfig& config = GetSystemConfig();
    CSystemSettings& s = config.settings;
    // A full-screen choice stores the mode in both keys; the posted change
    // comes back as WM_CONFIG_CHANGED and switches the mode.
    auto chooseFull = [&](int32_t mode) {
        if (s.ScreenMode == mode) return;
        // Stored before the switch, so that Alt+Enter and maximise later come back to this same
        // mode.
        s.FullMode = mode;
        config.SetScreenMode(mode);
    };
    switch (id) {
    case kCopyScreen: CopyScreen(); return 1;
    case kSaveScreen: SaveScreen(); return 1;
    case kExit: (void)ConfirmExit(); return 1;
    case kWindow:
    case kWindowAlt:
        if (s.ScreenMode != 1) config.SetScreenMode(1);
        return 0;
    case kFullScreen: chooseFull(6); return 0;
    case kVirtualFullScreen:
    case kVirtualFullScreenAlt: chooseFull(5); return 0;
    case kFull16:
    case kFull24:
    case kFull32: {
        const int32_t depth = id == kFull16 ? 16 : id == kFull24 ? 24 : 32;
        // Compared before SetFullBpp, since afterwards the stored depth would match the choice.
        // Going from 32 to 16 in mode 6 gives false, and the switch is posted below; choosing 32
        // again gives true and does nothing more.
        const bool sameMode = s.ScreenMode == 6 && s.FullBpp == depth;
        // Notes the depth held before the first change, so that a failed switch has one to go back
        // to. A depth already on record is kept.
        if (m_workedFullBpp < 0) m_workedFullBpp = s.FullBpp;
        config.SetFullBpp(depth);
        s.FullMode = 6;
        if (s.ScreenMode != 6) {
            config.SetScreenMode(6);
        } else if (!sameMode) {
            // Already full screen at another depth: switch again.
            PostPlatformMessage(GetMainWindowHandle(), WM_CONFIG_CHANGED, SettingNumber::kScreenMode, 6);
        }
        return 0;
    }
    case kStandardSize: RestoreWindowSize(); return 1;
    case kSettings: return 1;
    case kVolumeControl: OpenVolumeControl(); return 1;
    case kReadMe: ShowReadMe(); return 1;
    case kDiagnosis: ShowDiagnosis(); return 1;
    case kWebSite: OpenWebSite(); return 1;
    case kInstallFolder: OpenInstallFolder(); return 1;
    case kUserDataFolder: OpenUserDataFolder(); return 1;
    case kVersion: ShowVersion(); return 1;
    default: return 0;
    }
}

void CEngine::ShowReadMe() { (void)CTextFileDialog().Run("ReadMe", CPath(GetBaseFolder() + "ReadMe.txt")); }

void CEngine::ShowDiagnosis() { (void)CTextFileDialog().Run("診断情報", CPath(GetUserDataFolder() + "Info.txt")); }

void CEngine::ShowVersion() {
    const CProductInfo& info = GetProductInfo();
    std::string text = std::string(info.GetVersionText()) + "\n\n" + info.GetEngineBanner() + "\n" +
                       info.GetCreditLine() + "\n" + info.GetLegalNotice() + "\n\nUsing Library:\n";
    // Every library the program links (its build files name the same ones).
    for (const char* notice : {"SDL2 (zlib license)", "FreeType (FreeType License)", "Fontconfig (MIT license)",
                               "zlib (zlib license)", "libpng (libpng license)",
                               "libjpeg-turbo (IJG and BSD licenses)", "FFmpeg (LGPL 2.1 or later)",
                               "libvorbis (BSD license)", "libogg (BSD license)", "libtheora (BSD license)",
                               "ALSA library (LGPL 2.1 or later)", "Xlib (MIT license)"}) {
        text += std::string(notice) + "\n";
    }
    ShowPlatformMessageBox("バージョン情報", text, MessageBoxStyle::kOkInfo);
}

void CEngine::OpenWebSite() {
    if (OpenWithDesktop(kWebSiteAddress, true) == 0) return;
    ShowErrorBox(std::string("Webサイト(") + kWebSiteAddress +
                 ")を開けませんでした。\nコンピュータにWebブラウザが正しくインストールされているか確認してください。");
}

// Tries the programs in turn and stops at the first that starts; the error box appears only after
// all three have failed.
void CEngine::OpenVolumeControl() {
    // The desktop's mixer programs, most common first.
    for (const char* program : {"pavucontrol", "gnome-control-center", "pwvucontrol"}) {
        std::vector<std::string> argv{program};
        // This program is the desktop's general settings window, so it is told to open its sound
        // page.
        if (std::string(program) == "gnome-control-center") argv.push_back("sound");
        if (PlatformStartDetached(argv)) return;
    }
    ShowErrorBox("オーディオミキサーを起動できませんでした。\npavucontrol, gnome-control-center, pwvucontrol のどれも見つかりません。");
}

void CEngine::SaveScreen() {
    CDateTime now;
    now.SetNow();
    SaveScreenPicture(m_display->GetBackImage(), GetUserDataFolder(), now);
}

void CEngine::CopyScreen() {
    // The clipboard here holds text only: the picture goes to a file.
    SaveScreen();
}

void CEngine::OpenInstallFolder() {
    if (OpenFolderInExplorer(GetProgramFolder()) != 0) ShowErrorBox(FolderNotOpenedText(GetProgramFolder()));
}

void CEngine::OpenUserDataFolder() {
    if (OpenFolderInExplorer(GetUserDataFolder()) != 0) ShowErrorBox(FolderNotOpenedText(GetUserDataFolder()));
}

// Sets the client area to the back image's size, so that one picture pixel covers one window pixel
// again.
void CEngine::RestoreWindowSize() {
    CMainWindow* window = GetMainWindow();
    if (!window) return;
    CImage& back = m_display->GetBackImage();
    (void)window->SetClientSize(back.GetWidth(), back.GetHeight());
}
