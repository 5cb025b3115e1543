#include "StageRun.h"

#include "EventRun.h"
#include "FlowRun.h"

#include "app/CFileNameDialog.h"
#include "app/CTextFileDialog.h"
#include "app/settings/CSettingsDialog.h"
#include "core/BaseFolder.h"
#include "core/CMouseHook.h"
#include "core/CDateTime.h"
#include "core/NativePath.h"
#include "engine/CDialogModel.h"
#include "engine/CProductInfo.h"
#include "engine/UserFolders.h"
#include "platform/PlatformText.h"
#include "platform/PlatformForkChild.h"
#include "stage/dialog/CDialogView.h"
#include "stage/dialog/DialogLayout.h"

#include "engine/CStageManager.h"
#include "core/CPath.h"
#include "core/EngineMessages.h"
#include "core/KeyState.h"
#include "core/MainWindowLink.h"
#include "core/Rect.h"
#include "core/Timing.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CDisplay.h"
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"
#include "platform/PlatformTextInput.h"
#include "platform/PlatformVideo.h"
#include "platform/WindowMessages.h"
#include "stage/CStage.h"
#include "stage/CMoviePlayer.h"
#include "stage/CTitleStage.h"
#include "stage/sound/SoundSubsystem.h"
#include "BattleRun.h"
#include "game/adventure/control/CAdvLayer.h"
#include "game/battle/scene/BattleModule.h"
#include "game/battle/scene/BattleScenes.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/CTitleScene.h"
#include "game/scenes/EventLayer.h"
#include "game/scenes/MapSceneEntry.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/UserDataBoot.h"
#include "game/scenes/map/CMapScene.h"
#include "game/scenes/map/StandInBattle.h"
#include "game/api/GameDataStore.h"
#include "game/campaign/UserData.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace {

// One posted input at a frame: a key press (virtual-key code), a left click
// at an off-screen point, or one of the finer inputs below.
struct CInputEvent {
    std::string kind;
    int code = 0;
    int x = 0, y = 0;
    std::string text; // "text": typed UTF-8
    bool shift = false, ctrl = false, alt = false;
};

// Lines "FRAME key CODE" or "FRAME click X Y"; "#" starts a comment. Finer
// inputs: "keyup CODE", "repeat CODE", "move X Y", "down X Y", "up X Y",
// "wheel DELTA", "deactivate", "activate", "text UTF-8..." (typed text, as
// the desktop's input method hands it over), "step MS" (that frame
// lasts MS milliseconds), "rdown X Y" and "rup X Y" (the right button),
// "hold CODE" and "release CODE" (a key held down as the desktop reports
// it, 16 Shift, 17 Ctrl) and "battle Win|Lose|Escape|Stop|Scene" (how the
// next battle is fought: the stand-in ends it so, or the battle scene plays
// it from the inputs that follow), "checkpoint NAME" (the checksum of the
// frame shown, by name: see PlayRun.h), "warp off" and "warp on" (the
// desktop refuses to move its cursor for the program from then on, as
// some desktops do, or lets it again). "command ID" chooses a menu item (詳細設定 40234,
// ReadMe 40151, 画面を保存 40687), whose dialog then takes the inputs of the frames that
// follow until it closes; a key may be followed by "shift", "ctrl" or "alt"
// (held with it, for the dialogs).
// Empty when the file was read, else what was wrong and on which line.
std::string ReadInputFile(const std::string& path, std::multimap<int, CInputEvent>& events) {
    std::ifstream in(path);
    if (!in) return "it cannot be opened";
    std::string line;
    int number = 0;
    const auto refused = [&] {
        return "line " + std::to_string(number) + " (\"" + line +
               "\") is no input: a frame number, then key, keyup, repeat, wheel, step, command, hold, release, click, "
               "move, down, up, rdown, rup, text, checkpoint, battle, warp, activate or deactivate with its values";
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int frame = 0;
        CInputEvent event;
        if (!(fields >> frame >> event.kind)) return refused();
        const std::string& k = event.kind;
        bool ok = true;
        if (k == "key" || k == "keyup" || k == "repeat" || k == "wheel" || k == "step" || k == "command" ||
            k == "hold" || k == "release") {
            ok = static_cast<bool>(fields >> event.code);
            std::string held;
            while (ok && k == "key" && fields >> held) {
                if (held == "shift") event.shift = true;
                else if (held == "ctrl") event.ctrl = true;
                else if (held == "alt") event.alt = true;
                else ok = false;
            }
        } else if (k == "click" || k == "move" || k == "down" || k == "up" || k == "rdown" || k == "rup") {
            ok = static_cast<bool>(fields >> event.x >> event.y);
        } else if (k == "text") {
            std::getline(fields >> std::ws, event.text);
        } else if (k == "checkpoint") {
            ok = static_cast<bool>(fields >> event.text);
        } else if (k == "battle") {
            ok = static_cast<bool>(fields >> event.text) && (BattleResultCode(event.text) != 0 || event.text == "Scene");
        } else if (k == "warp") {
            ok = static_cast<bool>(fields >> event.text) && (event.text == "on" || event.text == "off");
        } else {
            ok = k == "deactivate" || k == "activate";
        }
        if (!ok) return refused();
        events.emplace(frame, event);
    }
    return std::string();
}

std::set<int> ParseShots(const std::string& text) {
    std::set<int> shots;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        if (!item.empty()) shots.insert(std::atoi(item.c_str()));
    }
    return shots;
}

// The main window as the controls see it: active until "deactivate", the
// cursor where the last mouse input put it, off-screen pixels one to one.
class CRunWindow : public CMainWindowLink {
public:
    bool IsActive() const override { return active; }
    intptr_t SendMessage(uint32_t, uintptr_t, intptr_t) override { return 0; }
    void PostMessage(uint32_t message, uintptr_t, intptr_t) override {
        if (message == WM_CLOSE) closePosted = true;
    }
    void SetCursorVisible(bool) override {}
    void GetMouseScale(double& scaleX, double& scaleY, double& offsetX, double& offsetY) const override {
        scaleX = scaleY = 1.0;
        offsetX = offsetY = 0.0;
    }
    CIntPoint ScreenToClient(CIntPoint screen) const override { return screen; }
    CIntPoint ClientToScreen(CIntPoint client) const override { return client; }
    CIntPoint GetCursorPos() const override { return cursor; }
    CIntRect GetWindowRect() const override { return {0, 0, 1280, 720}; }
    bool IsKeyboardInput() const override { return keyboard; }
    bool WarpCursor(CIntPoint client) override {
        if (refuseWarp) return false;
        cursor = client;
        return true;
    }

    bool active = true;
    bool refuseWarp = false; // a desktop that never moves the cursor for a program
    CIntPoint cursor;
    bool keyboard = false;    // the latest input was a key, as the program's window tells it
    bool closePosted = false; // the game asked its window to close
};
CRunWindow g_runWindow;

// Where the latest input came from, by the program's window's own rule
// applied to the window messages that the input line stands for: a pointer
// line first moves the desktop's pointer to its point (which counts only
// when it moved); a key, held or not, goes down or up; typed text and the
// window's activation are neither.
void NoteInputSource(const CInputEvent& event) {
    const std::string& k = event.kind;
    auto note = [](UINT message, LPARAM lParam) {
        const EInputSource source = InputSourceOfMessage(message, lParam, g_runWindow.cursor);
        if (source != EInputSource::kUnchanged) g_runWindow.keyboard = source == EInputSource::kKeyboard;
    };
    const LPARAM point = MakePointLParam(event.x, event.y);
    if (k == "click" || k == "move" || k == "down" || k == "up" || k == "rdown" || k == "rup") {
        note(WM_MOUSEMOVE, point);
    }
    if (k == "click" || k == "down") note(WM_LBUTTONDOWN, point);
    if (k == "rdown") note(WM_RBUTTONDOWN, point);
    if (k == "wheel") note(WM_MOUSEWHEEL, 0);
    if (k == "key" || k == "repeat" || k == "hold") note(WM_KEYDOWN, 0);
    if (k == "keyup" || k == "release") note(WM_KEYUP, 0);
}

void Post(CStageBase& stage, const CInputEvent& event) {
    const std::string& k = event.kind;
    const LPARAM point = MakePointLParam(event.x, event.y);
    NoteInputSource(event);
    if (k == "click" || k == "move" || k == "down" || k == "up" || k == "rdown" || k == "rup") {
        // The desktop's cursor moved there: it stands for the pointer again.
        g_runWindow.cursor = {event.x, event.y};
        ClearLogicalPointer();
    }
    if (k == "deactivate" || k == "activate") g_runWindow.active = k == "activate";
    if (k == "warp") g_runWindow.refuseWarp = event.text == "off";
    if (k == "click") {
        stage.OnMessage(nullptr, WM_MOUSEMOVE, 0, point);
        stage.OnMessage(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, point);
        stage.OnMessage(nullptr, WM_LBUTTONUP, 0, point);
    } else if (k == "move") {
        stage.OnMessage(nullptr, WM_MOUSEMOVE, 0, point);
    } else if (k == "down") {
        stage.OnMessage(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, point);
    } else if (k == "up") {
        stage.OnMessage(nullptr, WM_LBUTTONUP, 0, point);
    } else if (k == "rdown") {
        stage.OnMessage(nullptr, WM_RBUTTONDOWN, MK_RBUTTON, point);
    } else if (k == "rup") {
        stage.OnMessage(nullptr, WM_RBUTTONUP, 0, point);
    } else if (k == "hold" || k == "release") {
        SetAsyncKeyDown(event.code, k == "hold");
    } else if (k == "wheel") {
        stage.OnMessage(nullptr, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(event.code)) << 16, 0);
    } else if (k == "deactivate" || k == "activate") {
        const WPARAM active = k == "activate" ? WA_ACTIVE : WA_INACTIVE;
        stage.OnMessage(nullptr, WM_ACTIVATE, active, 0);
        stage.OnMessage(nullptr, WM_ACTIVATEAPP, active, 0);
    } else if (k == "text") {
        // Text reaches the program only while a field takes it.
        if (!IsTextInputOn()) return;
        for (const CTextInputMessage& m : MapTextInput(event.text)) {
            stage.OnMessage(nullptr, m.message, m.wParam, m.lParam);
        }
    } else if (k == "key" || k == "keyup" || k == "repeat") {
        const UINT message = k == "key" ? WM_KEY_PRESSED : k == "keyup" ? WM_KEY_RELEASED : WM_KEY_REPEATED;
        // Ctrl stays held from its press to its release, as the scenes ask it.
        if (event.code == 17) SetAsyncKeyDown(17, k != "keyup");
        stage.OnMessage(nullptr, message, static_cast<WPARAM>(event.code), 0);
    }
}

// The battles of a run that fights some in the battle scene and lets the
// stand-in end the others: each "battle" line queues how the next battle
// the map starts is fought, in order; a battle nothing was queued for is
// the stand-in's win, as in a run of the stand-in alone.
class CMixedBattles : public CBattleSceneFactory {
public:
    std::unique_ptr<CBattleEntry> CreateBattleScene() override {
        const int32_t way = m_queued.empty() ? BattleResultCode("Win") : m_queued.front();
        if (!m_queued.empty()) m_queued.pop_front();
        if (way == kScene) return scenes ? scenes->CreateBattleScene() : nullptr;
        QueueStandInBattleResult(way);
        return m_standIn.CreateBattleScene();
    }
    void Queue(const std::string& word) { m_queued.push_back(word == "Scene" ? kScene : BattleResultCode(word)); }

    CBattleSceneFactory* scenes = nullptr; // the program's battle scenes, seeded as the run says

private:
    static constexpr int32_t kScene = 0;
    std::deque<int32_t> m_queued;
    CStandInBattleFactory m_standIn;
};

// The engine's clock follows the frames, so press timing, the particle
// effects (which start their generators from the clock) and typing start
// times are the same on every run. The sound thread reads it too.
std::atomic<uint32_t> g_runClock{0};
uint32_t RunClock() { return g_runClock.load(); }
void RunSleep(uint32_t ms) { g_runClock += ms; }

// The frames of one run: the picture they are drawn into, the inputs still
// to post and the frames whose checksums are printed.
struct CRun {
    explicit CRun(const CStageRunOptions& runOptions) : options(runOptions) {}
    const CStageRunOptions& options;
    std::multimap<int, CInputEvent> events;
    std::set<int> shots;
    CImage* picture = nullptr;
    int frame = 1;
    int status = 0;

    // The inputs that follow a load (CStageRunOptions::continueInput), not
    // yet placed, and the last frame of the run's own inputs.
    std::multimap<int, CInputEvent> continuation;
    int lastInputFrame = 0;
    // The frame after which the run stops (0: none): with a continued
    // input, placed when that input is.
    int stopFrame = 0;
    // The frames after which the user folder is kept, and where; with a
    // continued input, placed when that input is.
    std::multimap<int, std::string> keepUser;
    // The frame after which the kill timer starts (0: none); with a
    // continued input, placed when that input is.
    int killTimerFrame = 0;

    void Shoot() {
        if (!shots.count(frame)) return;
        std::printf("frame %d %s\n", frame, FrameChecksum(*picture).c_str());
        std::fflush(stdout);
        if (options.pngDir.empty()) return;
        std::vector<uint8_t> bytes;
        if (EncodePng(*picture, bytes) != 0) {
            status = 2;
            return;
        }
        std::ofstream out(options.pngDir + "/frame-" + std::to_string(frame) + ".png", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The menu's dialogs, run as the program's modal loop runs them, on the
    // run's clock: the scene stands still under the dialog, which takes the
    // inputs of each following frame and is drawn centred over the last
    // scene frame. The inputs of the frame that closes it are its own.
    int32_t RunDialog(CDialogModel& dialog) {
        CImage& back = *picture;
        const std::vector<uint32_t> saved(back.GetPixels(), back.GetPixels() + back.GetPixelCount());
        const std::unique_ptr<CDialogView> view = MakeDialogView(dialog);
        if (!view) return -1;
        view->FocusInitial();
        const int32_t left = (back.GetWidth() - dialog.GetWidth()) / 2;
        const int32_t top = std::max(0, (back.GetHeight() - dialog.GetHeight() - DialogMetrics::kCaptionHeight) / 2);
        const int32_t bodyTop = top + DialogMetrics::kCaptionHeight;
        while (true) {
            (void)view->Advance(static_cast<uint32_t>(options.frameMs));
            std::copy(saved.begin(), saved.end(), back.GetPixels());
            view->Paint(back, left, top);
            Shoot();
            if (frame >= options.frames) break;
            ++frame;
            g_runClock += static_cast<uint32_t>(options.frameMs);
            auto range = events.equal_range(frame);
            for (auto it = range.first; it != range.second && !dialog.IsEnded(); ++it) {
                const CInputEvent& e = it->second;
                // The dialog's input passes the program's window too.
                NoteInputSource(e);
                if (e.kind == "click" || e.kind == "move" || e.kind == "down" || e.kind == "up") {
                    g_runWindow.cursor = {e.x, e.y};
                }
                const int32_t x = e.x - left, y = e.y - bodyTop;
                if (e.kind == "key" || e.kind == "repeat") view->OnKey(e.code, e.shift, e.ctrl, e.alt);
                else if (e.kind == "keyup") view->OnKeyUp(e.code);
                else if (e.kind == "text") view->OnText(Utf8ToCp932(e.text));
                else if (e.kind == "move") view->OnMouseMove(x, y);
                else if (e.kind == "down") view->OnMouseDown(x, y);
                else if (e.kind == "up") view->OnMouseUp(x, y);
                else if (e.kind == "wheel") view->OnWheel(e.code / 120);
                else if (e.kind == "click") {
                    view->OnMouseMove(x, y);
                    view->OnMouseDown(x, y);
                    view->OnMouseUp(x, y);
                }
            }
            if (dialog.IsEnded()) break;
        }
        std::copy(saved.begin(), saved.end(), back.GetPixels());
        const int32_t result = dialog.IsEnded() ? dialog.GetResult() : IDCANCEL;
        std::printf("dialog %s: %d\n", Cp932ToUtf8(dialog.GetTitle()).c_str(), result);
        std::fflush(stdout);
        return result;
    }
};

// The menu items a run can choose. "画面を保存" starts in a folder of a fixed
// name and takes a fixed date for its default name, so its frames repeat.
void RunCommand(int id, const CImage& picture) {
    if (id == 40234) (void)ShowGameSettingsDialog();
    if (id == 40151) (void)CTextFileDialog().Run("ReadMe", CPath(GetBaseFolder() + "ReadMe.txt"));
    if (id == 40687 || id == 40490) {
        std::error_code ec;
        std::filesystem::create_directories("/tmp/qm-stage-screens", ec);
        CDateTime date;
        date.year = 126;
        date.month = 0;
        date.dayOfMonth = 1;
        SaveScreenPicture(picture, NativeTextToEngine("/tmp/qm-stage-screens") + "\\", date);
    }
}

// The run's user folder, the only one the program could choose; made when
// missing.
bool UseRunUserFolder(const std::string& native) {
    ResetFolderRegistry();
    const std::string folder = NativeTextToEngine(native);
    for (int32_t id : {1, 2}) SetFolderEntry(id, FolderKind::kCustom, folder);
    if (!CreateUserDataFolder(GetFolderPath(2, FolderKind::kCustom))) return false;
    const CProductInfo& product = GetProductInfo();
    return SelectUserFolderKind(product.GetShareFileName(), product.GetProductTitle()) == 0 &&
           GetCurrentFolderKind() == FolderKind::kCustom;
}

// The game's user folder copied whole to `native` (emptied first), as it
// stands between two frames: no file of it is being written then.
bool KeepUserFolder(const std::string& native) {
    const std::filesystem::path from = EngineTextToNative(GetShareDataFolder());
    std::error_code ec;
    std::filesystem::remove_all(native, ec);
    if (!ec) std::filesystem::create_directories(native, ec);
    if (!ec) std::filesystem::copy(from, native, std::filesystem::copy_options::recursive, ec);
    if (!ec) return true;
    std::fprintf(stderr, "cannot keep the user folder %s in %s: %s\n", from.string().c_str(), native.c_str(),
                 ec.message().c_str());
    return false;
}

CRun* g_run = nullptr;

// Files of the run's folder print relative to it: the folder is a fresh
// temporary copy each run, and a trace must read the same every time.
void PrintTraceLine(const std::string& line) {
    const std::string& base = GetBaseFolder();
    std::string shown = line;
    if (!base.empty()) {
        for (size_t at = shown.find(base); at != std::string::npos; at = shown.find(base, at)) shown.erase(at, base.size());
    }
    std::printf("%s\n", Cp932ToUtf8(shown).c_str());
    std::fflush(stdout);
    if (!g_run) return;
    CRun& run = *g_run;
    MarkPlayTrace(line);
    // The loaded play reached the point the continued input starts from.
    if (run.continuation.empty() || run.frame < run.lastInputFrame ||
        Cp932ToUtf8(line).find(run.options.continueAt) == std::string::npos)
        return;
    // The clock goes on from where the saving play's stood, so that what
    // runs on it (animations, effects) is where it was.
    if (run.options.continueClock >= 0) g_runClock = static_cast<uint32_t>(run.options.continueClock);
    for (const auto& [at, event] : run.continuation) {
        if (at > run.options.continueFrom) run.events.emplace(at - run.options.continueFrom + run.frame, event);
    }
    if (run.options.stopAfter > run.options.continueFrom) {
        run.stopFrame = run.options.stopAfter - run.options.continueFrom + run.frame;
    }
    for (const auto& [at, folder] : run.options.keepUser) {
        if (at > run.options.continueFrom) run.keepUser.emplace(at - run.options.continueFrom + run.frame, folder);
    }
    if (run.options.killTimerFrame > run.options.continueFrom) {
        run.killTimerFrame = run.options.killTimerFrame - run.options.continueFrom + run.frame;
    }
    run.continuation.clear();
}

} // namespace

int RunStage(const std::string& script, const CStageRunOptions& options) {
    CRun run(options);
    // The files' own faults, as a bad argument is.
    for (const auto& [file, events] : {std::pair{&options.inputFile, &run.events},
                                       std::pair{&options.continueInput, &run.continuation}}) {
        if (file->empty()) continue;
        const std::string failure = ReadInputFile(*file, *events);
        if (failure.empty()) continue;
        std::fprintf(stderr, "cannot read the input file %s: %s\n", file->c_str(), failure.c_str());
        return 2;
    }
    if (!run.events.empty()) run.lastInputFrame = run.events.rbegin()->first;
    if (options.continueInput.empty()) {
        run.stopFrame = options.stopAfter;
        run.keepUser.insert(options.keepUser.begin(), options.keepUser.end());
        run.killTimerFrame = options.killTimerFrame;
    }
    run.shots = ParseShots(options.shots);
    // A headless display gives the stage its off-screen picture, into which
    // the frames are drawn.
    CHeadlessVideo video;
    CDisplay display(&video);
    video.OpenWindow(1280, 720, "stage");
    video.SetClientSize(1280, 720);
    display.SetOffscreenSize(1280, 720);
    display.SetCooperativeNormal();
    CImage& picture = *display.GetBackImage();
    run.picture = &picture;

    g_runClock = 0;
    SetClockHooks(&RunClock, &RunSleep);
    SetMainWindowLink(&g_runWindow);
    const DialogRunner previousRunner = SetDialogRunner([&run](CDialogModel& dialog) { return run.RunDialog(dialog); });
    CStageManager manager;
    // Main is the title. The game's own title script runs as the game's
    // title (with its orders, such as the name dialog); any other game
    // script's Main runs in a game scene, whose built-ins reach the scene.
    const bool title = options.call == "Main";
    std::string folded = script;
    for (char& c : folded) c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool gameTitle = options.game && title && folded == "zelsysmain/script/title.txt";
    g_run = &run;
    g_runWindow.closePosted = false;
    g_runWindow.keyboard = false;
    if (options.trace) SetSceneTraceSink(PrintTraceLine);
    // The game's title runs as in the program: the run's user files are
    // read by the first scene and written by the last, and the bonus
    // selection leads to the map.
    if (gameTitle) {
        // The user folders as the program chooses them (XDG_DATA_HOME for a
        // first start), made when missing.
        const CProductInfo& product = GetProductInfo();
        product.RegisterUserFolders(1);
        product.RegisterUserFolders(2);
        if (SelectUserFolderKind(product.GetShareFileName(), product.GetProductTitle()) != 0 ||
            !CreateUserDataFolder(GetShareDataFolder())) {
            std::fprintf(stderr, "no user folder for the game's files\n");
            return 2;
        }
        InstallGameSubsystem();
        InstallMapScene();
        // The map's events play as stories, as in the program, and their
        // films in the movie stage.
        InstallAdvLayer();
        // A whole play traces the stories' own steps too.
        if (options.trace && options.play.seeded) TraceStoryControl();
        SetMoviePlayerFactory(CreateStageMoviePlayer);
    }
    // A run given a user folder keeps the user's files there from run to
    // run, as the program keeps them in the folder it chose: the first game
    // scene reads them, the last one to end writes them (the read text of
    // one run is what the next one skips).
    if (options.game && !gameTitle && !options.userFolder.empty()) {
        if (!UseRunUserFolder(options.userFolder)) {
            std::fprintf(stderr, "cannot make the user folder %s\n", options.userFolder.c_str());
            return 2;
        }
        InstallGameSubsystem();
    }
    // A run whose input says how its battles end fights them with the
    // stand-in; the others fight them in the battle scene. A run that also
    // sends some battles to the scene ("battle Scene") mixes the two, battle
    // by battle. The input a load continues with counts too: a play taken
    // up from its save fights as the saving play did.
    const auto saysResult = [](const auto& entry) {
        return entry.second.kind == "battle" && entry.second.text != "Scene";
    };
    const auto saysScene = [](const auto& entry) {
        return entry.second.kind == "battle" && entry.second.text == "Scene";
    };
    const bool mixed = std::any_of(run.events.begin(), run.events.end(), saysScene) ||
                       std::any_of(run.continuation.begin(), run.continuation.end(), saysScene);
    const bool standIn = !mixed && (std::any_of(run.events.begin(), run.events.end(), saysResult) ||
                                    std::any_of(run.continuation.begin(), run.continuation.end(), saysResult));
    if (options.game && !standIn) InstallBattleScenes();
    if (options.game && standIn) {
        SetBattleSceneFactory(nullptr);
        InstallStandInBattleIfNone();
        // The definitions' battle conditions still compile with the battle's names.
        InstallBattleFunctionSource();
    }
    if (!InstallPlayRun(options.play)) {
        g_run = nullptr;
        SetSceneTraceSink(nullptr);
        return 2;
    }
    CMixedBattles mixedBattles;
    if (options.game && mixed) {
        mixedBattles.scenes = GetBattleSceneFactory();
        SetBattleSceneFactory(&mixedBattles);
    }
    // A battle's events, and the stories a scene script starts, play as
    // stories, as in the program.
    if (options.game && !gameTitle) InstallAdvLayer();
    CStage* stage = gameTitle             ? new CTitleScene(true)
                    : !options.battle.empty() ? CreateBattleRun(script, options.battle, options.seed, options.battleSpeed)
                    : options.game        ? CreateEventRunScene(CPath(script), CCommand(options.call))
                    : title               ? new CTitleStage(CPath(script))
                                          : new CStage(CPath(script), CCommand(options.call));
    manager.StartFirstStage(stage);
    StepEventRun(manager);
    StepFlowRun(manager);
    const CDrawState identity;
    const CIntRect clip{0, 0, picture.GetWidth(), picture.GetHeight()};
    bool killArmed = false;
    for (; run.frame <= options.frames; ++run.frame) {
        manager.DestroyPending();
        CStageBase* current = manager.GetCurrentStage();
        if (!current) break;
        const int frame = run.frame;
        uint32_t elapsed = frame == 1 ? 0u : static_cast<uint32_t>(options.frameMs);
        auto range = run.events.equal_range(frame);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second.kind == "step") elapsed = static_cast<uint32_t>(std::max(it->second.code, 0));
        }
        g_runClock += elapsed;
        SetPlayRunFrame(frame, g_runClock.load());
        // Copied: a dialog opened by a command goes on through later frames.
        const std::vector<CInputEvent> inputs = [&] {
            std::vector<CInputEvent> list;
            for (auto it = range.first; it != range.second; ++it) list.push_back(it->second);
            return list;
        }();
        for (const CInputEvent& input : inputs) {
            if (input.kind == "battle") {
                if (mixed) mixedBattles.Queue(input.text);
                else QueueStandInBattleResult(BattleResultCode(input.text));
                continue;
            }
            if (input.kind == "command") {
                RunCommand(input.code, picture);
                // The dialog's frames were drawn and shot: the scene goes on
                // from the frame that closed it.
                if (run.frame != frame) break;
                continue;
            }
            Post(*current, input);
            // An input may end the stage.
            if ((current = manager.GetCurrentStage()) == nullptr) break;
        }
        if (current == nullptr) break;
        current->PreUpdate();
        current->UpdateFrame(elapsed);
        if ((current = manager.GetCurrentStage()) == nullptr) break;
        StepEventRun(manager);
        StepFlowRun(manager);
        if ((current = manager.GetCurrentStage()) == nullptr) break;
        current->PrepareDraw(identity);
        current->Draw(picture, identity, clip);
        run.Shoot();
        // A whole play ends where the program would: when the game closes
        // its window (the title's 終了, the system menu's exit).
        const bool closed = options.play.seeded && g_runWindow.closePosted;
        for (const CInputEvent& input : inputs) {
            if (input.kind == "checkpoint") PrintCheckpoint(input.text, picture);
        }
        const auto kept = run.keepUser.equal_range(frame);
        for (auto it = kept.first; it != kept.second; ++it) {
            if (!KeepUserFolder(it->second)) run.status = 2;
        }
        if (frame == run.killTimerFrame) {
            KillCurrentProcessLater(static_cast<uint32_t>(options.killTimerMs));
            killArmed = true;
        }
        if (run.stopFrame != 0 && frame >= run.stopFrame) {
            if (!options.stopByKill) break;
            std::fflush(stdout);
            KillCurrentProcess();
        }
        if (closed) break;
    }
    // An armed kill always comes: a run that reaches its end first (a fast
    // machine plays the frames before the moment) waits for it there
    // instead of ending as the program ends, so the kill test sees a kill
    // at every moment it asks for whatever the machine's speed.
    if (killArmed) {
        std::fflush(stdout);
        for (;;) SleepMs(1000);
    }
    EndEventRun();
    EndFlowRun();
    if (GetBattleSceneFactory() == &mixedBattles) SetBattleSceneFactory(mixedBattles.scenes);
    EndPlayRun();
    g_run = nullptr;
    if (!options.battle.empty()) FinishBattleRun();
    manager.Stop();
    SetMapSceneFactory(nullptr);
    SetEventLayerFactory(nullptr);
    SetSceneTraceSink(nullptr);
    (void)SetDialogRunner(previousRunner);
    SetClockHooks(nullptr, nullptr);
    SetMainWindowLink(nullptr);
    return run.status;
}
