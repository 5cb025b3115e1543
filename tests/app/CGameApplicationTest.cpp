#include "support/AppTestSupport.h"
#include "ArchivePacker.h"
#include "app/CGameApplication.h"
#include "app/CGameEngine.h"
#include "app/ProgramEntry.h"
#include "engine/CProductInfo.h"
#include "engine/UserFolders.h"
#include "core/ArchiveReader.h"
#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/CSystemConfig.h"
#include "core/ErrorBox.h"
#include "core/NativePath.h"
#include "graphics/pixel/PixelPaths.h"
#include "platform/PlatformDisplay.h"
#include "platform/PlatformForkChild.h"
#include "platform/PlatformProcess.h"
#include "platform/PlatformWindow.h"
#include "script/runtime/PersistentDeclarations.h"
#include "script/runtime/ShareVariables.h"
#include "sound/CSoundDevice.h"
#include "stage/StageSubsystem.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <csignal>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

TEST(SettingFile, OffScreenSizeLines) {
    struct Case {
        const char* text;
        int32_t width, height;
    };
    const Case cases[] = {
        {"OffScreenWidth = 800\r\nOffScreenHeight = 600\r\n", 800, 600},
        {"// comment\r\nFoo = 1 2 3\r\nOffScreenHeight = 480", 1280, 480}, // other keys skip their line
        {"OffScreenWidth 800\r\nOffScreenHeight = 600", 1280, 720},        // no "=": reading ends
        {"OffScreenWidth = -5", -5, 720},
        {"", 1280, 720},
        {"OffScreenWidth =", 0, 720}, // the value is missing: 0
    };
    for (const Case& c : cases) {
        COffScreenSetting setting;
        ParseSettingText(setting, c.text);
        EXPECT_EQ(setting.OffScreenWidth, c.width) << c.text;
        EXPECT_EQ(setting.OffScreenHeight, c.height) << c.text;
    }
}

namespace {

// An engine whose first stage runs the test's code in its update.
class CThrowingEngine : public CGameEngine {
public:
    // The log outlives the engine: the stage writes to it while the engine's
    // base part deletes it.
    CThrowingEngine(std::function<void()> fault, std::vector<std::string>& log) : m_fault(std::move(fault)), m_log(log) {}
    void CreateFirstStage() override {
        LoadSystemDefinitions();
        auto* stage = new CLogStage("S", m_log);
        stage->onUpdate = m_fault;
        GetStageManager().StartFirstStage(stage);
    }
private:
    std::function<void()> m_fault;
    std::vector<std::string>& m_log;
};

class CFaultApplication : public CGameApplication {
public:
    std::function<void()> fault;
    std::vector<std::string> log;
protected:
    void RunEngine() override {
        CThrowingEngine engine(fault, log);
        engine.Run();
    }
};

// A private data home, so the configuration lands in a folder of the test.
class GameApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_homes = std::make_unique<CPrivateHomes>("qma");
        m_root = m_homes->Root();
        ResetFolderRegistry();
        InstallProductInfo();
    }
    void TearDown() override {
        ResetFolderRegistry();
        ClearUserDataFolders();
        IsAborting = false;
        m_homes.reset();
    }
    fs::path ConfigFile() const { return m_root / "data/Varlo/Quenmarch/UserData/Config.ini"; }

    std::unique_ptr<CPrivateHomes> m_homes;
    fs::path m_root;
};

} // namespace

TEST_F(GameApplicationTest, FaultsInAStageEndInTheirBoxAndTheConfigurationIsWritten) {
    struct Case {
        std::function<void()> fault;
        const char* caption; // nullptr: the fault's own box only
        const char* text;
    };
    const Case cases[] = {
        {[] { throw std::out_of_range("index 9"); }, "ロジックエラー(範囲外参照)", "index 9"},
        {[] { throw std::overflow_error("too big"); }, "ランタイムエラー(オーバーフロー)", "too big"},
        {[] { throw CException_IO("read failed"); }, "予期せぬ入出力エラー", "read failed"},
        {[] { throw CException_Script(); }, "予期せぬスクリプトエラー", "スクリプトの実行に失敗しました。"},
        {[] { throw std::bad_alloc(); }, "メモリエラー", "メモリの確保に失敗しました。"},
        {[] { ThrowFatalError(20000, 1, 0, "Internal Error", "broken"); }, "Internal Error", nullptr},
    };
    CManualClock clock(0, 1); // frames pass without waiting
    for (const Case& c : cases) {
        fs::remove(ConfigFile());
        IsAborting = false;
        CMessageBoxScript boxes;
        CFaultApplication app;
        app.fault = c.fault;
        EXPECT_EQ(app.Run(), 0) << c.caption;
        ASSERT_EQ(boxes.Shown().size(), 1u) << c.caption;
        EXPECT_EQ(boxes.Shown()[0].caption, c.caption);
        if (c.text) {
            EXPECT_EQ(boxes.Shown()[0].text, c.text);
        }
        EXPECT_TRUE(fs::exists(ConfigFile())) << c.caption;
    }
}

// The warning about the temporary folder is about the user data: a program
// started from a temporary folder whose data go to the data home loses
// nothing and is not warned.
TEST_F(GameApplicationTest, TemporaryFolderWarningOnlyWhenTheUserDataLieInIt) {
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path();
    struct Case {
        fs::path temp;
        bool warns;
    };
    const Case cases[] = {{m_root, true}, {program.parent_path(), false}, {m_root / "tmp", false}};
    CManualClock clock(0, 1);
    for (const Case& c : cases) {
        SetEnvironmentValue("TMPDIR", c.temp.string());
        ResetFolderRegistry();
        InstallProductInfo();
        CMessageBoxScript boxes;
        CFaultApplication app;
        app.fault = [] {
            if (CApplication* running = GetApplication()) running->SetRunning(false);
        };
        EXPECT_EQ(app.Run(), 0);
        const auto& shown = boxes.Shown();
        const bool warned = std::any_of(shown.begin(), shown.end(), [](const auto& box) {
            return box.text.find("テンポラリフォルダ") != std::string::npos;
        });
        EXPECT_EQ(warned, c.warns) << c.temp;
    }
}

TEST_F(GameApplicationTest, ConfigurationIsReadBackAndWindowSizeKept) {
    fs::create_directories(ConfigFile().parent_path());
    std::ofstream(ConfigFile()) << "// System Config\r\nWidth\t\t\t= 640\r\nHeight\t\t\t= 360\r\nBaseFPS\t\t\t= 30\r\n"
                                   "IsUseSSE\t\t= false\r\n";
    CManualClock clock(0, 1);
    CMessageBoxScript boxes;
    CFaultApplication app;
    app.fault = [] {
        CApplication* running = GetApplication();
        if (running) running->SetRunning(false);
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(GetSystemConfig().settings.BaseFPS, 30);
    EXPECT_FALSE(IsPixelSseOn()); // the pixel engine got its switch
    SetPixelSwitches(true, true);
    EXPECT_EQ(app.GetMainWindow().GetParams().clientWidth, 640);
    std::ifstream in(ConfigFile(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Width\t\t\t= 640\r\n"), std::string::npos) << text.str();
}

TEST_F(GameApplicationTest, FrameSizeFromTheSystemArchiveOnly) {
    const std::string savedBase = GetBaseFolder();
    const fs::path base = m_root / "game";
    fs::create_directories(base / "System");
    SetBaseFolder(NativeTextToEngine(base.string()));
    ForgetArchives();
    struct Case {
        bool packed;
        int32_t width, height;
    };
    // A loose file beside the program is not read; the archive's is.
    for (const Case& c : {Case{false, 1280, 720}, Case{true, 800, 600}}) {
        const std::string text = "OffScreenWidth = 800\r\nOffScreenHeight = 600\r\n";
        std::ofstream(base / "System/Setting.txt") << text;
        if (c.packed) {
            const auto archive = BuildArchive("System.dat", {{"Setting.txt", std::vector<uint8_t>(text.begin(), text.end())}});
            std::ofstream(base / "System.dat", std::ios::binary).write(reinterpret_cast<const char*>(archive.data()),
                                                                         static_cast<std::streamsize>(archive.size()));
            ForgetArchives();
        }
        GetOffScreenSetting() = COffScreenSetting();
        CGameApplication app;
        CWindowParams params;
        ASSERT_EQ(app.GetWindowParams(params), 0);
        EXPECT_EQ(params.offscreenWidth, c.width) << c.packed;
        EXPECT_EQ(params.offscreenHeight, c.height) << c.packed;
        EXPECT_EQ(params.clientWidth, c.width) << c.packed;
        EXPECT_EQ(params.menuId, 300);
    }
    ForgetArchives();
    GetOffScreenSetting() = COffScreenSetting();
    SetBaseFolder(savedBase);
}

namespace {

// The number after "Key = " in a Config.ini text, or INT32_MIN.
int32_t ConfigNumber(const std::string& text, const std::string& key) {
    const size_t at = text.find(key + "\t");
    if (at == std::string::npos) return INT32_MIN;
    const size_t equals = text.find('=', at);
    return static_cast<int32_t>(std::strtol(text.c_str() + equals + 1, nullptr, 10));
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST_F(GameApplicationTest, StoredPlacementIsPulledOntoTheMonitorAndWrittenBackUsable) {
    struct Case {
        int32_t posX, posY, width, height;
        int32_t wantX, wantY, wantWidth; // wantY < 0: measured from the bottom
    };
    // One 1920 x 1080 monitor (the headless desktop).
    const Case cases[] = {
        // Larger than any monitor and than a picture may be; far off-screen.
        {-40000, 50000, 65535, 65535, 0, 0, 1920},
        // On the monitor but sticking out: pulled inside.
        {1800, 1000, 640, 360, 1920 - 640, -360, 640},
        // Fully visible: kept.
        {100, 50, 640, 360, 100, 50, 640},
    };
    for (const Case& c : cases) {
        fs::create_directories(ConfigFile().parent_path());
        std::ofstream(ConfigFile()) << "// System Config\r\nPosX\t\t\t= " << c.posX << "\r\nPosY\t\t\t= " << c.posY
                                    << "\r\nWidth\t\t\t= " << c.width << "\r\nHeight\t\t\t= " << c.height << "\r\n";
        CManualClock clock(0, 1);
        CMessageBoxScript boxes;
        CFaultApplication app;
        int32_t bar = 0;
        app.fault = [&] {
            bar = GetMainWindow()->GetMenuBarHeight();
            if (CApplication* running = GetApplication()) running->SetRunning(false);
        };
        EXPECT_EQ(app.Run(), 0);
        const std::string text = ReadAll(ConfigFile());
        const int32_t width = ConfigNumber(text, "Width"), height = ConfigNumber(text, "Height");
        const int32_t x = ConfigNumber(text, "PosX"), y = ConfigNumber(text, "PosY");
        EXPECT_EQ(width, c.wantWidth) << c.posX;
        EXPECT_LE(height + bar, 1080) << c.posX;
        if (c.width < 1920) {
            EXPECT_EQ(height, c.height) << c.posX;
            EXPECT_EQ(x, c.wantX) << c.posX;
            EXPECT_EQ(y, c.wantY >= 0 ? c.wantY : 1080 + c.wantY - bar) << c.posX;
        } else {
            // Centred: the whole window on the monitor.
            EXPECT_EQ(x, 0);
            EXPECT_GE(y, 0);
            EXPECT_LE(y + height + bar, 1080);
        }
    }
}

// Starts in a row on a desktop that frames the window once it is shown
// (1 on the sides, 20 for the title bar, 5 below) and puts the frame's
// corner where it is told: the first start centres the whole frame, and
// every start writes back the place it opened at, so the next opens there
// too, never a title bar higher or lower.
TEST_F(GameApplicationTest, StartsInARowOpenWhereTheLastOneWasLeft) {
    PlatformSetHeadlessMonitors({{"Small", 0, 0, 1600, 900}});
    fs::remove(ConfigFile());
    int32_t lastX = INT32_MIN, lastY = INT32_MIN;
    for (int start = 1; start <= 3; ++start) {
        CManualClock clock(0, 1);
        CMessageBoxScript boxes;
        CFaultApplication app;
        int32_t openX = 0, openY = 0, bar = 0;
        app.fault = [&] {
            CMainWindow* window = GetMainWindow();
            bar = window->GetMenuBarHeight();
            // Shown unframed; the desktop frames it and reports the move.
            PlatformSetHeadlessWindowFrame(1, 20, 1, 5);
            PlatformSetHeadlessPlaceOffset(1, 20);
            int x = 0, y = 0;
            window->GetHandle()->GetPosition(x, y);
            SendPlatformMessage(window->GetHandle(), WM_MOVE, 0, MakePointLParam(x + 1, y + 20));
            window->GetHandle()->GetPosition(x, y);
            openX = x;
            openY = y;
            if (CApplication* running = GetApplication()) running->SetRunning(false);
        };
        EXPECT_EQ(app.Run(), 0) << start;
        PlatformSetHeadlessPlaceOffset(0, 0);
        PlatformSetHeadlessWindowFrame(0, 0, 0, 0);
        const std::string text = ReadAll(ConfigFile());
        const int32_t storedX = ConfigNumber(text, "PosX"), storedY = ConfigNumber(text, "PosY");
        EXPECT_EQ(storedX, openX) << start;
        EXPECT_EQ(storedY, openY) << start;
        if (start == 1) {
            EXPECT_EQ(openX, (1600 - 1282) / 2);
            EXPECT_EQ(openY, (900 - 720 - bar - 25) / 2);
        } else {
            EXPECT_EQ(openX, lastX) << start;
            EXPECT_EQ(openY, lastY) << start;
        }
        lastX = openX;
        lastY = openY;
    }
    PlatformSetHeadlessMonitors({{"Headless 1", 0, 0, 1920, 1080}});
}

TEST_F(GameApplicationTest, TerminationClosesAnOpenBoxAndEndsWithoutAsking) {
    fs::create_directories(ConfigFile().parent_path());
    std::ofstream(ConfigFile()) << "// System Config\r\nIsValidExitDialog\t= true\r\n";
    fs::path marker = m_root / "box-was-open";
    // In a child process: the signal handlers and the signal stay there.
    const ChildOutcome outcome = RunInChildProcess([&] {
        InstallTerminationSignalHandlers();
        CManualClock clock(0, 1);
        std::thread signaller;
        // The exit question stays open; the system's end request arrives
        // while it is on screen.
        SetMessageBoxResponder([&](const CMessageBoxRequest& request) {
            if (request.caption != "終了確認") return static_cast<int>(kAnswerOk);
            std::ofstream(marker) << "open";
            signaller = std::thread([] { std::raise(SIGTERM); });
            return static_cast<int>(kAnswerPending);
        });
        CFaultApplication app;
        bool asked = false;
        app.fault = [&] {
            if (asked) return;
            asked = true;
            PostPlatformMessage(GetMainWindowHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        };
        (void)app.Run();
        if (signaller.joinable()) signaller.join();
        SetMessageBoxResponder(nullptr);
    });
    ASSERT_EQ(outcome, ChildOutcome::kExited);
    EXPECT_TRUE(fs::exists(marker));
    // The run ended through its ordinary close: the configuration was written.
    EXPECT_NE(ReadAll(ConfigFile()).find("PosX"), std::string::npos);
}

// The share variables declared in "System/Data.def" outlive a run in
// "Share.dat"; a damaged file offers the reset, and declining it ends the run
// without touching the file.
TEST_F(GameApplicationTest, ShareVariablesOutliveTheRun) {
    const std::string savedBase = GetBaseFolder();
    const fs::path base = m_root / "game";
    fs::create_directories(base);
    SetBaseFolder(NativeTextToEngine(base.string()));
    const std::string declarations = "share int $Count = 3;\r\n";
    const auto archive =
        BuildArchive("System.dat", {{"Data.def", std::vector<uint8_t>(declarations.begin(), declarations.end())}});
    std::ofstream(base / "System.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    ForgetArchives();
    const fs::path shareFile = m_root / "data/Varlo/Quenmarch/UserData/Share.dat";

    CManualClock clock(0, 1);
    // One run of the program: the stage reads Count and then sets it.
    auto run = [](std::deque<int> answers, int32_t set, int32_t& seen) {
        CMessageBoxScript boxes(std::move(answers));
        CFaultApplication app;
        app.fault = [&] {
            CTypedVariable* count = FindShareVariable("Count");
            seen = count ? count->GetValue().GetInt() : -1;
            if (count) count->Value().SetInt(set);
            GetApplication()->SetRunning(false);
        };
        EXPECT_EQ(app.Run(), 0);
        return boxes.Shown();
    };
    int32_t seen = 0;
    EXPECT_TRUE(run({}, 42, seen).empty());
    EXPECT_EQ(seen, 3); // the declared start value
    EXPECT_TRUE(fs::exists(shareFile));
    EXPECT_TRUE(run({}, 43, seen).empty());
    EXPECT_EQ(seen, 42);

    std::ofstream(shareFile, std::ios::binary) << "SharData damaged";
    for (int answer : {kAnswerNo, kAnswerYes}) {
        seen = 0;
        const auto shown = run({answer}, 7, seen);
        ASSERT_EQ(shown.size(), 1u) << answer;
        EXPECT_EQ(shown[0].caption, "エラー");
        EXPECT_EQ(shown[0].style, MessageBoxStyle::kYesNoError);
        if (answer == kAnswerNo) {
            EXPECT_EQ(seen, 0); // the run ended before the stage
            std::ifstream in(shareFile, std::ios::binary);
            std::stringstream kept;
            kept << in.rdbuf();
            EXPECT_EQ(kept.str(), "SharData damaged");
        } else {
            EXPECT_EQ(seen, 3); // reset to the start value
        }
    }
    EXPECT_TRUE(run({}, 0, seen).empty());
    EXPECT_EQ(seen, 7);

    GetPersistentDeclarations().Clear();
    GetShareVariables().Reset();
    ForgetArchives();
    SetBaseFolder(savedBase);
}

// A fault the streaming thread kept is reported by the next frame, while
// the game runs; the run still writes the share file and the configuration,
// and the program's exit status tells of the fatal box.
TEST_F(GameApplicationTest, AStreamingFaultEndsTheRunWithItsFilesWritten) {
    const fs::path shareFile = m_root / "data/Varlo/Quenmarch/UserData/Share.dat";
    CManualClock clock(0, 1);
    CMessageBoxScript boxes;
    CFaultApplication app;
    int frames = 0;
    app.fault = [&] {
        if (++frames == 1) StoreStreamingFault(10522, 120, -3);
    };
    EXPECT_EQ(app.Run(), 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Sound Error");
    EXPECT_EQ(frames, 1);
    EXPECT_TRUE(fs::exists(ConfigFile()));
    EXPECT_TRUE(fs::exists(shareFile));
}

// The program whose title script is damaged shows the fatal Sintax Error box
// and ends in failure; so does one whose data folder holds no title script,
// or does not exist, with the Load Error naming the script (never an empty
// white window that nothing ends).
TEST_F(GameApplicationTest, TheProgramExitsNonZeroAfterAFatalBox) {
    const fs::path damaged = m_root / "damaged";
    fs::create_directories(damaged / "ZELSysMain");
    const std::string title = "method Main() { this is not a script\r\n";
    const auto archive = BuildArchive("Script.dat", {{"Title.txt", std::vector<uint8_t>(title.begin(), title.end())}});
    std::ofstream(damaged / "ZELSysMain/Script.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    fs::create_directories(m_root / "empty");
    struct Case {
        fs::path folder;
        const char* caption;
        const char* named; // a text the box must hold
    };
    const Case cases[] = {{damaged, "Sintax Error", "Code: "},
                          {m_root / "empty", "Load Error", "ZELSysMain/Script/Title.txt"},
                          {m_root / "missing", "Load Error", "ZELSysMain/Script/Title.txt"}};
    for (const Case& c : cases) {
        const ChildCost cost = MeasureInChildProcess([&] {
            // As the program's own entry does: the title is the script stage.
            InstallStageSubsystem();
            SetEnvironmentValue("QM_DATA_DIR", c.folder.string());
            ForgetArchives();
            CManualClock clock(0, 1);
            CMessageBoxScript boxes;
            const int status = RunProgramEntry();
            const bool named = boxes.Shown().size() == 1 && boxes.Shown()[0].caption == c.caption &&
                               boxes.Shown()[0].text.find(c.named) != std::string::npos;
            return named ? status : 100;
        });
        ASSERT_EQ(cost.outcome, ChildOutcome::kExited) << c.folder;
        EXPECT_EQ(cost.result, 1) << c.folder;
    }
}
