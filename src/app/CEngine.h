#pragma once
#include "core/CMessageDispatcher.h"
#include "engine/CEngineDisplay.h"
#include "engine/CStageManager.h"
#include "engine/EngineServices.h"

#include <cstdint>
#include <memory>
#include <string>

class CEngineDisplay;
class CSilentSoundBuffer;
class CMainWindow;
class CImage;

// Runs a game: start-up checks, initialisation, the first stage, the frame
// loop, shutdown. One instance at a time; it owns the display object and
// the stage manager and listens to the main window.
class CEngine {
public:
    // Builds the display for the main window (and its off-screen size) and
    // subscribes to the window. A null `display` makes the window's own.
    explicit CEngine(std::unique_ptr<CEngineDisplay> display = nullptr);
    virtual ~CEngine();
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    // Startup, Initialize, CreateFirstStage, MainLoop, Shutdown,
    // ReleaseNoiseCut, Finish. An exception leaves at once, after
    // KeepAfterFault when the frame loop ended in a fatal box.
    virtual void Run();
    virtual void Startup();
    // The diagnosis check screen in the window (Startup, with the diagnosis on).
    void RunCheckScreen();
    virtual void LoadSystemDefinitions();
    virtual void Initialize();
    virtual void CreateFirstStage() {}
    virtual void MainLoop();
    virtual void Shutdown();
    virtual void ReleaseNoiseCut();
    virtual void Finish() {}
    // Writes what must outlive a fatal box in the frame loop.
    virtual void KeepAfterFault() {}

    // One pass of the frame loop (the loop calls it while the application
    // runs).
    void RunPass();
    // Milliseconds to advance this pass.
    uint32_t GetElapsedTime();
    // Redraws the whole frame from the current stage without updating it;
    // the caller presents.
    void RedrawAll();

    // The window listener: results as the window procedure answers them.
    virtual int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam);
    int32_t OnConfigChanged(int32_t setting, int32_t value);
    bool SwitchScreenMode(int32_t mode);
    int32_t ApplyScreenMode(int32_t mode, int32_t width, int32_t height, int32_t bits);
    // 0: the program ends (the running flag is cleared); 1: the user refused.
    int32_t ConfirmExit();
    virtual int32_t OnCommand(CPlatformWindow* window, uint32_t id);
    // Enables and checks the menu items (before a menu opens).
    void UpdateMenuState();

    void ShowReadMe();
    void ShowDiagnosis();
    void ShowVersion();
    void OpenWebSite();
    void OpenVolumeControl();
    void SaveScreen();
    void CopyScreen();
    void OpenInstallFolder();
    void OpenUserDataFolder();
    void RestoreWindowSize();

    CStageManager& GetStageManager() { return m_stageManager; }
    CEngineDisplay& GetDisplay() { return *m_display; }
    bool IsInMainLoop() const { return m_inMainLoop; }
    bool IsActive() const { return m_active; }

    // The web site the menu opens.
    static constexpr const char* kWebSiteAddress = "https://varlo.example/quenmarch/";

protected:
    class CListener : public CWindowListener {
    public:
        explicit CListener(CEngine& engine) : m_engine(engine) {}
        int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override {
            return m_engine.OnMessage(window, message, wParam, lParam);
        }
    private:
        CEngine& m_engine;
    };

    void HandleActivate(WPARAM wParam);
    void HandleSizing(WPARAM edge, LPARAM lParam);
    void FillClientBlack();

    CListener m_listener;
    bool m_inMainLoop = false;
    int32_t m_workedFullMode = 0; // the last full-screen mode had in this run (0 none)
    // The colour depth to fall back on when a chosen one cannot be had: the
    // last that worked in this run, else the one set before the choice
    // (0 is the desktop's own depth; -1 none yet).
    int32_t m_workedFullBpp = -1;
    bool m_active = false;
    bool m_appActive = false;
    bool m_inSizing = false;
    std::unique_ptr<CEngineDisplay> m_display;
    bool m_noiseCutPlaying = false;
    // Plays while the noise-cut setting is on, so the output never falls
    // silent between sounds.
    std::unique_ptr<CSilentSoundBuffer> m_silentBuffer;
    void UpdateNoiseCut();
    uint32_t m_lastClock = 0;
    CStageManager m_stageManager;
};

