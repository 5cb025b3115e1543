#pragma once
#include "core/CMessageDispatcher.h"
#include "engine/CStageBase.h"
#include "core/CPath.h"
#include "core/Rect.h"
#include "decor/CRenderList.h"
#include "decor/CHitGrid.h"
#include "decor/CTileGrid.h"
#include "script/runtime/CScriptHostBase.h"
#include "script/value/CCommand.h"
#include "stage/EngineBuiltins.h"
#include "decor/focus/CControlGroups.h"
#include "decor/focus/CFocusManager.h"
#include "decor/steps/CStepHost.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDecor;
class CImage;

// The colour under every scene: the root decor is white.
constexpr uint32_t kStageBackground = 0xFFFFFFFFu;

// Runs one compiled script scene as an entry of the stage stack: its decor
// tree, programs, main execution, threads, command batch and clock. Update
// advances them in slices that end exactly at the next wake-up, so a script
// runs as far as it can in zero time and every wait wakes on its millisecond;
// Draw repaints only the tiles that changed and EndFrame presents only them.
class CStage : public CStageBase,
               public CScriptHostBase,
               public CBuiltinStageContext,
               public CStepHost {
public:
    // `call` names the function run at Start (normally "Main") with its
    // named parameters as arguments; an empty path starts no script.
    CStage(const CPath& scriptPath, const CCommand& call);
    ~CStage() override;

    // ---- CStageBase ------------------------------------------------------
    void Enter(CStageManager& manager) override; // Start
    void Teardown() override;                    // End
    void Suspend() override;
    void Resume() override;
    void Refresh() override; // the whole tree is redrawn
    void BeforeReturn(CStageBase* returning, const std::string& result) override;
    CStageBase* Clone() const override;
    int GetStageKind() const override { return 1; }
    bool IsStage() const override { return true; }
    void PreUpdate() override;
    void UpdateFrame(uint32_t elapsedMs) override;
    void PrepareDraw(const CDrawState& state) override;
    void Draw(CImage& target, const CDrawState& state, const CIntRect& clip) override;
    void EndFrame(CEngineDisplay& display) override;
    // The mouse cache first, then the stage's listeners in order.
    int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Starts `call` of the program at `path` on a fresh main execution and
    // runs it up to its first wait.
    void RunFunction(const CPath& path, const CCommand& call);
    // Advances everything by `milliseconds` of stage time.
    void Update(int32_t milliseconds) override;

    // ---- The decor tree -------------------------------------------------
    CDecor& GetRoot() { return *m_root; }
    const CDecor& GetRoot() const { return *m_root; }
    // The root adds the decor under the name; it is activated and shown.
    void AttachToRoot(const std::string& name, CDecor* decor);
    // Whether the topmost decor at an off-screen point answers the hit test
    // (`mode` as the tree's hit tests take it), with its full name.
    bool HitTestAt(int32_t mode, std::string& name, double x, double y);
    const CHitGrid& GetHitGrid() const { return m_hitGrid; }
    // The full name of the decor under the cursor, computed once a frame;
    // `overWindowOnly`: empty while the cursor is over another window.
    std::string GetDecorNameAtMouse(bool overWindowOnly);
    void RefreshMouse();
    // A mouse move at an off-screen point.
    void RefreshMouseAt(int32_t x, int32_t y);
    // Whether a mouse move passes by the unlit buttons the cursor is not
    // over (on by default); tests compare it with the move every listener
    // hears.
    void SetHoverFilter(bool on) { m_hoverFilter = on; }
    CIntPoint GetMousePosition() const { return m_mouse; }
    CIntPoint GetMouseScreenPosition() const { return m_mouseScreen; }
    // The whole tree painted into a new picture of the off-screen size
    // (0 x 0 without one).
    std::unique_ptr<CImage> CaptureScreen();
    // The rectangles the last Draw repainted (merged tiles), and their union.
    const std::vector<CIntRect>& GetDirtyRects() const { return m_dirtyRects; }
    const CIntRect& GetCurrentBounds() const { return m_currentBounds; }
    const CIntRect& GetPreviousBounds() const { return m_previousBounds; }

    // ---- Carried decors -------------------------------------------------
    // The decor at `path` goes along to another stage as `name`; with
    // `returns` it comes back when that stage returns here.
    void AddCarriedDecor(const std::string& path, const std::string& name, bool returns);
    void TakeCarriedDecors();
    void AttachCarriedDecors(CStage& into);
    void ReturnCarriedDecors(CStage& from);
    // Replaces this stage by `stage`, which receives the carried decors.
    int32_t ReplaceKeepingCarriedDecors(CStage* stage);
    size_t GetCarriedDecorCount() const { return m_carried.size(); }

    // ---- CScriptHost ----------------------------------------------------
    // The rest of the frame's time is dropped, unless a movie or the sound
    // clock drives time; the next frame then counts 17 ms.
    void YieldFrame() override;
    CDecor* GetRootDecor() override { return m_root.get(); }
    // The run's sound manager, whose groups advance with the scene's time.
    CSoundManager* GetSoundManager() override;
    void AddListener(CWindowListener* listener, int32_t priority) override;
    void RemoveListener(CWindowListener* listener) override;
    CStageManager* GetOwner() override { return GetManager(); }
    CFocusManager* GetFocusKeyDispatcher() override { return &m_focus; }
    CControlGroups* GetControlGroups() override { return &m_groups; }
    void BeginPassBlock(const CPassBlockRecord& record) override;
    void EndPassBlock(const CPassBlockRecord& record) override;
    bool IsInPassBlock() const { return m_passFlag; }
    const CPassBlockRecord& GetPassBlock() const { return m_passBlock; }

    // ---- CStepHost: the waits see the stage's own window state (kept by
    // its focus manager), hover block, mouse cache and hit test.
    bool IsMainWindowActive() override { return m_focus.IsWindowActive(); }
    // The owner's hover block: its first flag always, its second for
    // scripts of the current version.
    bool IsHoverBlocked() override;
    std::string GetDecorNameAtMouse(CScriptHost& host, bool windowCheck) override;
    std::string GetDecorNameAt(CScriptHost& host, int32_t x, int32_t y) override;

    // ---- CBuiltinStageContext -------------------------------------------
    bool IsFirstRunning() const override { return m_firstRunning; }
    // A stage that goes on with other work without being entered again (a
    // story scene restarted for the next episode) no longer runs first.
    void ClearFirstRunning() { m_firstRunning = false; }
    uint32_t GetStageClock() const override { return static_cast<uint32_t>(GetClock() - m_clockStart); }
    int32_t GetHostVersion() const override { return kStageHostVersion; }
    std::string GetReturnedResult() const override { return m_returnedResult; }

    const CPath& GetPath() const { return m_path; }
    const CCommand& GetCall() const { return m_call; }

protected:
    const CModuleMap* GetModuleMap() const override { return &GetEngineBuiltins(); }
    void AdvanceTime(int32_t milliseconds) override;
    void SendToDecorPath(const std::string& path, const CCodeNode& node) override;
    void ApplyToRootDecor(const CCodeNode& node) override;

private:
    struct CCarriedDecor {
        std::string path;
        std::string name;
        bool returns = false;
        CDecor* decor = nullptr; // owned while taken
        bool taken = false;
    };

    // Binds the root to this stage and gives it the off-screen size.
    void StartRoot();
    void ClearCarriedDecors();
    // Clears the cached name at the mouse unless it still holds there.
    void ForgetNameAtMouseUnlessSame();

    CPath m_path;
    CCommand m_call;
    std::unique_ptr<CDecor> m_root;
    CMessageDispatcher m_listeners;
    CFocusManager m_focus;
    CControlGroups m_groups;
    bool m_firstRunning = false;
    // What the last scene this stage called returned with.
    std::string m_returnedResult;
    bool m_started = false;
    int64_t m_clockStart = 0;
    bool m_passFlag = false;
    CPassBlockRecord m_passBlock;

    // Drawing: the grid of 100 x 75 tiles over the off-screen picture.
    int32_t m_width = 0;
    int32_t m_height = 0;
    CTileGrid m_grid;
    // The root's hit tests by the same tiles (the root is a Color decor,
    // whose hit test is the walk's).
    CHitGrid m_hitGrid;
    CRenderList m_renderList; // kept, so its nodes are reused
    std::vector<CIntRect> m_dirtyRects;
    CIntRect m_previousBounds;
    CIntRect m_currentBounds;
    bool m_redrawAll = false;
    // The cursor drawn over the last frame, where the desktop would not move
    // its own.
    bool m_cursorDrawn = false;
    CIntRect m_cursorRect;

    // The mouse, cached for the frame.
    CIntPoint m_mouse;
    CIntPoint m_mouseScreen;
    std::string m_nameAtMouse;
    std::string m_nameAtMouseOverWindow;
    bool m_nameCached = false;
    // The tree's rest when the name was found, and the point it was found
    // at: a refresh at the same point over a tree that rested since keeps
    // the name.
    bool m_nameAtRest = false;
    uint32_t m_nameRestStarts = 0;
    CIntPoint m_namePoint;
    bool m_hoverFilter = true;

    std::vector<CCarriedDecor> m_carried;
};

// Sends "ButtonPush" to every decor the path matches under the stage's
// root: presses buttons from code.
void SendButtonPushByPath(CStage& stage, const std::string& path);
