#pragma once
#include "app/CApplication.h"
#include "core/CSystemConfig.h"
#include "core/TempFolder.h"
#include "engine/CStageBase.h"
#include "engine/UserFolders.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class CDialogModel;

// An application over a 1280 x 720 frame with the main menu, whose main
// loop is the test's script.
class CTestApplication : public CApplication {
public:
    std::function<void(CTestApplication&)> loop;
    int32_t offWidth = 1280, offHeight = 720;

    void MainLoop() override { loop(*this); }
    int GetWindowParams(CWindowParams& params) override;
};

// A stage that writes every call it receives into a shared log as
// "name:Call" (with the argument where one matters).
class CLogStage : public CStageBase {
public:
    CLogStage(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    ~CLogStage() override { Log("Deleted"); }

    void Enter(CStageManager& manager) override { Log("Enter"); CStageBase::Enter(manager); }
    void Teardown() override { Log("Teardown"); CStageBase::Teardown(); }
    void Suspend() override { Log("Suspend"); CStageBase::Suspend(); }
    void Resume() override { Log("Resume"); CStageBase::Resume(); }
    void Refresh() override { Log("Refresh"); }
    bool AcceptReturn(CStageBase*, const std::string& result) override {
        Log("AcceptReturn " + result);
        return acceptReturns;
    }
    void BeforeReturn(CStageBase*, const std::string& result) override { Log("BeforeReturn " + result); }
    void OnCalleeReturned(CStageBase* returned, const std::string& result) override;
    CStageBase* Clone() const override { return new CLogStage(m_name, m_log); }
    void OnDispose() override { Log("OnDispose"); }
    void PreUpdate() override { Log("PreUpdate"); }
    void UpdateFrame(uint32_t elapsed) override;
    void PrepareDraw(const CDrawState&) override { Log("PrepareDraw"); }
    void Draw(CImage& target, const CDrawState& state, const CIntRect& clip) override;
    void EndFrame(CEngineDisplay& display) override { Log("EndFrame"); CStageBase::EndFrame(display); }

    bool acceptReturns = true;
    // Thrown from UpdateFrame when set.
    std::function<void()> onUpdate;

private:
    void Log(const std::string& what) { m_log.push_back(m_name + ":" + what); }
    std::string m_name;
    std::vector<std::string>& m_log;
};

// A clock the test moves by hand; sleeping moves it too.
struct CManualClock {
    static uint32_t now;
    static uint32_t step; // added on every reading (0: still)
    static uint32_t Read() { return now += step; }
    static void Sleep(uint32_t ms) { now += ms; }
    CManualClock(uint32_t start, uint32_t readStep);
    ~CManualClock();
};

// A private root below /tmp for one test: the data home, the configuration
// home and the temporary folder point into it while the object lives (the
// checkout itself may lie in the temporary folder, and the warning about
// running from it is not what such tests look at).
class CPrivateHomes {
public:
    explicit CPrivateHomes(const char* prefix);
    ~CPrivateHomes();
    CPrivateHomes(const CPrivateHomes&) = delete;
    CPrivateHomes& operator=(const CPrivateHomes&) = delete;
    const std::filesystem::path& Root() const { return m_root; }

private:
    struct CSaved {
        std::string name, value;
        bool set;
    };
    std::filesystem::path m_root;
    std::vector<CSaved> m_saved;
};

// A temporary base folder whose "save" folder is the chosen user-data
// folder; the system settings the test changes are put back afterwards.
class CUserDataFolderTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        ResetFolderRegistry();
        SetFolderEntry(1, FolderKind::kCustom, Base() + "save\\");
        ASSERT_EQ(SelectUserFolderKind("ZELShare.dat", "Quenmarch"), 0);
        m_savedSettings = GetSystemConfig().settings;
    }
    void TearDown() override {
        GetSystemConfig().settings = m_savedSettings;
        ResetFolderRegistry();
        CTempFolderTest::TearDown();
    }
    CSystemSettings m_savedSettings;
};

// The drawn runner, keeping the dialog it shows for the checks a test makes
// while it is up: install RunAndKeepDialog as the runner, read ShownDialog
// (null when none is up).
int32_t RunAndKeepDialog(CDialogModel& dialog);
CDialogModel* ShownDialog();

// Drops what earlier runs left in the program's queue (their close, say).
void DropQueuedMessages();
