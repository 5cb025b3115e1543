// The diagnosis report on fixed facts, byte for byte against its golden
// file, and written safely at a long path.
#include "support/AppTestSupport.h"
#include "app/CCheckScreen.h"
#include "app/CEngine.h"
#include "app/CMenuBar.h"
#include "app/MenuCommands.h"
#include "sound/script/CScriptSound.h"
#include "app/CDiagnosisReport.h"
#include "core/CSystemConfig.h"
#include "core/Md5.h"
#include "core/TempFolder.h"
#include "core/Timing.h"
#include "engine/CDialogModel.h"
#include "engine/UserFolders.h"
#include "app/CWindowDisplay.h"
#include "core/BaseFolder.h"
#include "core/NativePath.h"
#include "platform/PlatformText.h"
#include "platform/PlatformVideo.h"
#include "platform/PlatformWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>

#include <sys/statvfs.h>

namespace {

CMachineFacts FixedFacts() {
    CMachineFacts f;
    f.now.year = 126;
    f.now.month = 11;
    f.now.dayOfMonth = 3;
    f.now.hour = 9;
    f.now.minute = 5;
    f.now.second = 7;
    f.computerName = "testhost";
    f.osName = "Linux 6.1.0-18-amd64 (x86_64)";
    f.osMajor = 6;
    f.osMinor = 1;
    f.osBuild = 0;
    f.osExtra = "#1 SMP";
    f.sdlVersion = "2.26.5";
    f.videoDriver = "x11";
    f.tempFolder = "/tmp";
    f.currentFolder = "/home/user/game";
    f.baseFolder = "\\home\\user\\game\\";
    f.userFolders = {{1, "\\home\\user\\game\\UserData\\"}, {2, "\\home\\user\\game\\UserData\\"}, {4, "\\home\\user\\.local\\share\\Varlo\\Quenmarch\\UserData\\"},
                     {5, ""}, {6, ""}, {3, "\\opt\\Varlo\\Quenmarch\\UserData\\"}, {7, ""}};
    f.userDataFolder = "\\home\\user\\.local\\share\\Varlo\\Quenmarch\\UserData\\";
    f.cpuVendorName = "Intel";
    f.cpuVendorId = "GenuineIntel";
    f.cpuFamily = 6;
    f.cpuModel = 158;
    f.cpuStepping = 10;
    f.cpuId = f.fpu = f.mmx = f.sse = f.sse2 = true;
    f.totalMB = 48;
    f.freeMB = 20;
    // A folder mounted twice is listed once.
    f.drives = {{"/", "FIXED", 240000, 120000}, {"/mnt/share", "REMOTE", 0, 0}, {"/media/cdrom", "CDROM", 0, 0},
                {"/mnt/share", "REMOTE", 0, 0}};
    f.displayKnown = true;
    f.softwareRenderer = true;
    f.desktopWidth = 640;
    f.desktopHeight = 480;
    f.desktopBpp = 8;
    // Equal modes at two rates share a line; an unknown rate says so.
    f.modes = {{640, 480, 8, 60}, {1024, 768, 32, 60}, {640, 480, 8, 75}, {800, 600, 16, 0}};
    f.soundStarted = true;
    f.master = {true, false, 3};
    f.wave = {false, true, 0};
    f.modulePath = "\\home\\user\\game\\quenmarch";
    f.versionTexts = {"", "Varlo", "Quenmarch", "1.03c", "", "(C) Varlo", "", "", "", "Quenmarch", "1.03c", ""};
    return f;
}

class DiagnosisReport : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        m_previous = SetMachineFactsProvider(&FixedFacts);
    }
    void TearDown() override {
        (void)SetMachineFactsProvider(m_previous);
        CTempFolderTest::TearDown();
    }
    MachineFactsProvider m_previous;
};

std::string ReadGolden() {
    std::ifstream in(std::string(std::getenv("QM_SOURCE_DIR")) + "/tests/app/DiagnosisReport.golden", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST_F(DiagnosisReport, FixedFactsGiveTheGoldenBytes) {
    CDiagnosisReport report;
    ASSERT_EQ(report.WriteReport(Base() + "save\\Info.txt"), 0);
    const std::string written = ReadNative("save/Info.txt");
    if (const char* out = std::getenv("QM_WRITE_GOLDEN")) std::ofstream(out, std::ios::binary) << written;
    EXPECT_EQ(written, ReadGolden());
    // Nothing of the temporary file is left beside it.
    EXPECT_FALSE(std::filesystem::exists(Native("save/Info.txt.tmp")));
}

TEST_F(DiagnosisReport, LongPathsAreWrittenWhole) {
    // A folder path far past 512 bytes, in the report and as its place.
    std::string deep = "save";
    for (int i = 0; i < 12; ++i) deep += "\\" + std::string(50, static_cast<char>('a' + i));
    std::filesystem::create_directories(Native(deep));
    const std::string folder = Base() + deep + "\\";
    ASSERT_GT(folder.size(), 600u);
    (void)SetMachineFactsProvider([folder] {
        CMachineFacts f = FixedFacts();
        f.userDataFolder = folder;
        return f;
    });
    CDiagnosisReport report;
    ASSERT_EQ(report.WriteReport(folder + "Info.txt"), 0);
    std::string relative = deep + "\\Info.txt";
    const std::string written = ReadNative(relative);
    // Written as the system writes paths: with "/".
    std::string shown = folder;
    std::replace(shown.begin(), shown.end(), '\\', '/');
    EXPECT_NE(written.find("UserData        : " + shown + "\r\n"), std::string::npos);
}

namespace {

// The fixed machine as the check screen sees it: 48 MB (20 free), an 8-bit
// desktop without acceleration, the master line muted and the wave line
// unknown, the program on a CD-ROM, MMX switched off, full screen next.
struct CCheckRun {
    std::vector<uint32_t> pauses;
    int shows = 0;
    std::unique_ptr<CCheckScreen> screen;
};

CCheckRun RunFixedChecks(int32_t width, int32_t height) {
    CCheckRun run;
    CMachineFacts facts = FixedFacts();
    facts.modulePath = "/media/cdrom/game/quenmarch";
    CSystemSettings settings;
    settings.IsUseSound = true;
    settings.IsUseMMX = false;
    settings.ScreenMode = 6;
    run.screen = std::make_unique<CCheckScreen>(
        width, height, [&run](const CImage&) { ++run.shows; }, [&run](uint32_t ms) { run.pauses.push_back(ms); });
    run.screen->Run(facts, settings);
    return run;
}

std::string CanvasMd5(const CImage& canvas) {
    CMd5 md5;
    for (int y = 0; y < canvas.GetHeight(); ++y) md5.Update(canvas.GetRow(y), static_cast<uint32_t>(canvas.GetWidth()) * 4u);
    return Md5Hex(md5.Final());
}

bool HasPixel(const CImage& canvas, uint32_t colour) {
    return std::find(canvas.GetPixels(), canvas.GetPixels() + canvas.GetPixelCount(), colour) !=
           canvas.GetPixels() + canvas.GetPixelCount();
}

} // namespace

TEST(CheckScreen, FixedFactsGiveTheirLinesPausesAndPicture) {
    const CCheckRun run = RunFixedChecks(640, 480);
    using E = CCheckScreen::ELine;
    std::vector<std::string> headings, warnings;
    for (const CCheckScreen::CLine& line : run.screen->GetLines()) {
        if (line.kind == E::kHeading) headings.push_back(line.text);
        if (line.kind == E::kWarning) warnings.push_back(line.text);
        EXPECT_NE(line.kind, E::kError) << line.text;
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"Please Wait ...", "[CPU]", "[Memory]", "[OS]", "[Display]",
                                                  "[Graphics]", "[Sound]", ""}));
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "警告: 総メモリ容量が不足しています。",
                            "警告: 空きメモリ容量が不足しています。",
                            "警告: グラフィックアクセラレーションを使用できません。",
                            "      グラフィックドライバがハードウェア描画に対応していないか、",
                            "      ソフトウェア描画に設定されています。",
                            "      グラフィックの処理速度が著しく低下する可能性があります。",
                            "警告: 画面モードが256色モードになっています。",
                            "警告: マスターサウンドがミュートに設定されています。",
                            "警告: Waveサウンド情報を取得できません。",
                            "警告: CD-ROM,DVD-ROMなどの読み取り専用ドライブからプログラムを起動しています。",
                            "      ファイルの保存が行えない可能性があります。",
                            "警告: MMX拡張命令を使用しないように設定されています。",
                            "      パフォーマンスが著しく低下する可能性があります。",
                        }));
    const std::vector<CCheckScreen::CLine>& lines = run.screen->GetLines();
    EXPECT_EQ(lines[2], (CCheckScreen::CLine{E::kNormal, "Intel (SSE2,SSE,MMX)"}));
    EXPECT_EQ(lines[4], (CCheckScreen::CLine{E::kNormal, "Total   48 MB"}));
    EXPECT_EQ(lines.back(), (CCheckScreen::CLine{E::kNormal, "フルスクリーンモードに切り替えます。"}));
    // The lines speak of this system's display and mixer, the muted line's
    // advice included.
    bool mixerAdvice = false;
    for (const CCheckScreen::CLine& line : lines) {
        for (const char* foreign : {"Windows", "DirectX", "DirectDraw", "DirectSound", "Memoy"}) {
            EXPECT_EQ(line.text.find(foreign), std::string::npos) << line.text;
        }
        mixerAdvice = mixerAdvice || line.text.find("オーディオミキサー") != std::string::npos;
    }
    EXPECT_TRUE(mixerAdvice);
    // A pause after each group, the longer ones after warnings, and a last
    // second because the lines scrolled on a 480-pixel screen.
    EXPECT_EQ(run.pauses, (std::vector<uint32_t>{100, 1000, 1000, 100, 100, 100, 3000, 1000, 100, 1000, 100, 3000, 100,
                                                 1000}));
    EXPECT_EQ(run.screen->GetPausedMs(), 11700u);
    EXPECT_GT(run.screen->GetFirstVisibleLine(), 0);
    EXPECT_EQ(run.shows, static_cast<int>(lines.size()));
    // Warnings in yellow, no red; the picture as it was.
    const CImage& canvas = run.screen->GetCanvas();
    EXPECT_TRUE(HasPixel(canvas, 0xFFFFFF80u));
    EXPECT_FALSE(HasPixel(canvas, 0xFFFF4040u));
    EXPECT_EQ(CanvasMd5(canvas), "3210d424730e008903507c0b09ed9abd");
}

TEST(CheckScreen, LinesScrollOffTheTopAndErrorsAreRed) {
    struct Case {
        int normals;
        int32_t firstVisible;
    };
    // 480 pixels hold 26 lines of 18: the 27th pushes the first out.
    for (const Case& c : {Case{26, 0}, Case{27, 1}, Case{60, 34}}) {
        CCheckScreen screen(320, 480, nullptr, nullptr);
        for (int i = 0; i < c.normals; ++i) screen.AddNormalLine("line " + std::to_string(i));
        EXPECT_EQ(screen.GetFirstVisibleLine(), c.firstVisible) << c.normals;
    }
    CCheckScreen screen(320, 120, nullptr, nullptr);
    screen.AddHeading("[X]");
    screen.AddErrorLine("■■■■");
    EXPECT_TRUE(HasPixel(screen.GetCanvas(), 0xFFFF4040u));
    EXPECT_FALSE(HasPixel(screen.GetCanvas(), 0xFFFFFF80u));
    // Nothing is drawn left of a line's indent.
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(screen.GetCanvas().GetRow(y)[x], 0xFF000000u);
    }
}

// The environment group by where the program lies (the mount it is on,
// the longest root that holds it) and by the base folder's length.
TEST(CheckScreen, TheEnvironmentWarnsByTheProgramsDriveAndThePathLength) {
    const std::string network = "警告: ネットワークを介してプログラムを起動しています。";
    const std::string cdrom = "警告: CD-ROM,DVD-ROMなどの読み取り専用ドライブからプログラムを起動しています。";
    const std::string longPath = "警告: ファイルパスが128文字を超えています。";
    struct Case {
        const char* module;
        size_t baseLength;
        std::vector<std::string> firsts; // each warning's first line, in order
    };
    const Case cases[] = {
        {"/mnt/share/game/quenmarch", 20, {network}},
        {"\\mnt\\share\\quenmarch", 20, {network}},
        {"/mnt/shared/quenmarch", 20, {}}, // the root's name only begins it
        {"/media/cdrom/quenmarch", 20, {cdrom}},
        {"/home/user/game/quenmarch", 128, {}},
        {"/home/user/game/quenmarch", 129, {longPath}},
        {"/mnt/share/quenmarch", 300, {network, longPath}},
    };
    for (const Case& c : cases) {
        CMachineFacts facts = FixedFacts();
        facts.modulePath = c.module;
        facts.baseFolder = std::string(c.baseLength, 'a');
        CSystemSettings settings;
        settings.IsUseSound = true;
        settings.IsUseMMX = true;
        settings.ScreenMode = 1;
        std::vector<uint32_t> pauses;
        CCheckScreen screen(640, 480, nullptr, [&pauses](uint32_t ms) { pauses.push_back(ms); });
        screen.Run(facts, settings);
        std::vector<std::string> firsts;
        bool environment = false;
        for (const CCheckScreen::CLine& line : screen.GetLines()) {
            if (line.kind == CCheckScreen::ELine::kHeading) environment = line.text.empty();
            if (environment && line.kind == CCheckScreen::ELine::kWarning && line.text.rfind("警告", 0) == 0) {
                firsts.push_back(line.text);
            }
        }
        EXPECT_EQ(firsts, c.firsts) << c.module << " " << c.baseLength;
        // The group pauses three seconds after a warning, and always ends
        // with a tenth.
        ASSERT_GE(pauses.size(), 2u);
        const size_t last = pauses.size() - (screen.GetFirstVisibleLine() > 0 ? 2 : 1);
        EXPECT_EQ(pauses[last], 100u);
        EXPECT_EQ(pauses[last - 1] == 3000u, !c.firsts.empty()) << c.module << " " << c.baseLength;
    }
}

// The run's sound-available flag: the check screen's sound group sets it
// from sound being on and the device having started; without the
// diagnosis the device check alone sets it.
TEST(CheckScreen, TheSoundGroupSetsTheSoundAvailableFlag) {
    struct Case {
        bool useSound, started, available;
    };
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        CMachineFacts facts = FixedFacts();
        facts.soundStarted = c.started;
        CSystemSettings settings;
        settings.IsUseSound = c.useSound;
        CCheckScreen screen(64, 64, nullptr, nullptr);
        screen.Run(facts, settings);
        EXPECT_EQ(screen.IsSoundAvailable(), c.available) << c.useSound << c.started;
        EXPECT_EQ(GetSoundAvailableFlag(), c.available ? 1 : 0);
        // Cleared, no sound plays whatever the device says.
        if (!c.available) EXPECT_FALSE(IsSoundAvailable());
    }
    CSystemSettings off;
    off.IsUseSound = false;
    EXPECT_FALSE(CheckSoundDevice(off));
    EXPECT_EQ(GetSoundAvailableFlag(), 0);
    SetSoundAvailableFlag(-1);
}

// The diagnosis at the start of a run. With 起動時にシステム診断を行う on, the
// engine's start shows the check screen in the window, answers the window
// while it pauses (a quit cuts the pauses short and is left for the main
// loop), then writes Info.txt, which the menu then offers and the viewer
// shows; with it off there is no screen, no file and no menu item.
namespace {

constexpr UINT kProbe = WM_APP + 0x3A1;

// Notes when the window answered the message waiting in its queue.
struct CProbeListener : CWindowListener {
    int32_t OnMessage(CPlatformWindow*, UINT message, WPARAM, LPARAM) override {
        if (message != kProbe) return 0;
        handled = true;
        infoWritten = std::filesystem::exists(info);
        return 1;
    }
    std::filesystem::path info;
    bool handled = false, infoWritten = false;
};

class DiagnosisAtStart : public CUserDataFolderTest {
protected:
    void SetUp() override {
        CUserDataFolderTest::SetUp();
        m_previous = SetMachineFactsProvider(&FixedFacts);
    }
    void TearDown() override {
        (void)SetMachineFactsProvider(m_previous);
        CUserDataFolderTest::TearDown();
    }
    MachineFactsProvider m_previous;
};

bool HasColour(const CImage& picture, uint32_t colour) {
    return std::find(picture.GetPixels(), picture.GetPixels() + picture.GetPixelCount(), colour) !=
           picture.GetPixels() + picture.GetPixelCount();
}

} // namespace

TEST_F(DiagnosisAtStart, TheCheckScreenAnswersTheWindowThenInfoIsWrittenAndOffered) {
    struct Case {
        bool diagnosis, quit;
    };
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "diagnosis " << c.diagnosis << " quit " << c.quit);
        std::filesystem::remove(Native("save/Info.txt"));
        CManualClock clock(0, 0);
        CTestApplication app;
        app.loop = [&](CTestApplication& self) {
            CSystemSettings& s = GetSystemConfig().settings;
            s.IsDiagnosis = c.diagnosis;
            s.IsUseSound = true;
            CEngine engine;
            CPlatformMessage stale;
            while (PeekPlatformMessage(stale)) {
            }
            CProbeListener probe;
            probe.info = Native("save/Info.txt");
            self.GetMainWindow().GetDispatcher().AddListener(&probe, INT32_MAX);
            PostPlatformMessage(self.GetMainWindow().GetHandle(), kProbe, 0, 0);
            if (c.quit) PostPlatformQuitMessage(0);
            const uint32_t before = CManualClock::now;
            engine.Startup();
            const uint32_t paused = CManualClock::now - before;
            self.GetMainWindow().GetDispatcher().RemoveListener(&probe);
            // The quit is still there for the main loop.
            bool quitLeft = false;
            CPlatformMessage left;
            while (PeekPlatformMessage(left)) quitLeft = quitLeft || left.message == WM_QUIT;
            EXPECT_EQ(quitLeft, c.quit);

            const CImage& back = engine.GetDisplay().GetBackImage();
            if (c.diagnosis) {
                // Answered during a pause, before the report existed.
                EXPECT_TRUE(probe.handled);
                EXPECT_FALSE(probe.infoWritten);
                // The fixed facts warn: the last screen stays in the window.
                EXPECT_TRUE(HasColour(back, 0xFFFFFF80u));
                // Every pause the checks ask for, in full, unless a quit came.
                CCheckScreen alone(back.GetWidth(), back.GetHeight(), nullptr, nullptr);
                alone.Run(FixedFacts(), s);
                ASSERT_GT(alone.GetPausedMs(), 1000u);
                if (c.quit) {
                    EXPECT_LT(paused, 1000u);
                } else {
                    EXPECT_EQ(paused, alone.GetPausedMs());
                }
                EXPECT_EQ(ReadNative("save/Info.txt"), ReadGolden());
            } else {
                EXPECT_FALSE(HasColour(back, 0xFFFFFF80u));
                EXPECT_EQ(paused, 0u);
                EXPECT_FALSE(std::filesystem::exists(Native("save/Info.txt")));
            }

            // 診断情報を見る is offered only with a report, and shows it.
            engine.UpdateMenuState();
            CMenuBar* bar = self.GetMainWindow().GetMenuBar();
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->FindItem(MenuCommand::kDiagnosis)->enabled, c.diagnosis);
            std::string title, shown;
            const DialogRunner previous = SetDialogRunner([&](CDialogModel& dialog) {
                title = dialog.GetTitle();
                shown = dialog.GetText(0, 1525);
                return 1;
            });
            (void)engine.OnCommand(self.GetMainWindow().GetHandle(), MenuCommand::kDiagnosis);
            (void)SetDialogRunner(previous);
            if (c.diagnosis) {
                EXPECT_EQ(title, "診断情報");
                EXPECT_EQ(shown, ReadGolden());
            }
        };
        EXPECT_EQ(app.Run(), 0);
    }
}

// The facts of this machine, each group read from where the system keeps
// it, compared with the test's own reading of the same place: the host
// and kernel names, the memory, the mounted file systems (pseudo ones
// left out), the processor's vendor, the folders, the program's path, and
// the display's desktop and modes as the video layer reports them.
namespace {

std::string FirstLine(const char* file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The value after "key:" in a /proc file of such lines.
std::string ProcValue(const char* file, const std::string& key) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, key.size(), key) != 0) continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const size_t start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return {};
}

} // namespace

TEST(MachineFacts, EachGroupIsReadFromItsSource) {
    const MachineFactsProvider previous = SetMachineFactsProvider(nullptr);
    CTestApplication app;
    app.loop = [&](CTestApplication&) {
        CEngine engine;
        auto& video = dynamic_cast<CHeadlessVideo&>(dynamic_cast<CWindowDisplay&>(engine.GetDisplay()).GetVideo());
        video.SetDisplays(
            {{"One", {0, 0, 1920, 1200}, {1920, 1200, 32, 60}, {{1920, 1200, 32, 60}, {1280, 720, 16, 75}}}});
        const CMachineFacts f = GatherMachineFacts();

        EXPECT_EQ(Cp932ToUtf8(f.computerName), FirstLine("/proc/sys/kernel/hostname"));
        const std::string release = FirstLine("/proc/sys/kernel/osrelease");
        EXPECT_NE(f.osName.find(" " + release + " ("), std::string::npos) << f.osName;
        int major = -1, minor = -1;
        ASSERT_EQ(std::sscanf(release.c_str(), "%d.%d", &major, &minor), 2);
        EXPECT_EQ(f.osMajor, major);
        EXPECT_EQ(f.osMinor, minor);

        const unsigned long long totalKb = std::stoull(ProcValue("/proc/meminfo", "MemTotal"));
        EXPECT_EQ(f.totalMB, static_cast<uint32_t>(totalKb >> 10));
        EXPECT_LE(f.freeMB, f.totalMB);
        EXPECT_EQ(f.cpuVendorId, ProcValue("/proc/cpuinfo", "vendor_id"));

        // Every drive is a mount point; the root is one, with its size; the
        // kernel's own file systems are not drives.
        std::set<std::string> mountPoints;
        {
            std::ifstream mounts("/proc/self/mounts");
            std::string device, point, type, rest;
            while (mounts >> device >> point >> type && std::getline(mounts, rest)) mountPoints.insert(point);
        }
        bool rootSeen = false;
        for (const CMachineFacts::CDrive& drive : f.drives) {
            const std::string point = Cp932ToUtf8(drive.root);
            EXPECT_TRUE(mountPoints.count(point)) << point;
            EXPECT_NE(point, "/proc");
            EXPECT_NE(point, "/sys");
            if (point != "/") continue;
            rootSeen = true;
            struct statvfs info {};
            ASSERT_EQ(statvfs("/", &info), 0);
            EXPECT_EQ(drive.totalMB, (static_cast<uint64_t>(info.f_blocks) * info.f_frsize) >> 20);
        }
        EXPECT_TRUE(rootSeen);

        EXPECT_EQ(Cp932ToUtf8(f.currentFolder), std::filesystem::current_path().string());
        const char* tmp = std::getenv("TMPDIR");
        std::string wantTemp = tmp && tmp[0] == '/' ? tmp : "/tmp";
        while (wantTemp.size() > 1 && wantTemp.back() == '/') wantTemp.pop_back();
        EXPECT_EQ(Cp932ToUtf8(f.tempFolder), wantTemp);
        EXPECT_EQ(f.baseFolder, GetBaseFolder());
        EXPECT_EQ(f.userDataFolder, GetUserDataFolder());
        EXPECT_EQ(f.userFolders.size(), 7u);
        EXPECT_EQ(EngineTextToNative(f.modulePath), std::filesystem::read_symlink("/proc/self/exe").string());

        int sdlMajor = 0, sdlMinor = -1, sdlPatch = -1;
        EXPECT_EQ(std::sscanf(f.sdlVersion.c_str(), "%d.%d.%d", &sdlMajor, &sdlMinor, &sdlPatch), 3) << f.sdlVersion;
        EXPECT_EQ(sdlMajor, 2);
        // The display of the window: its desktop and every mode with its rate.
        EXPECT_TRUE(f.displayKnown);
        EXPECT_EQ(f.desktopWidth, 1920);
        EXPECT_EQ(f.desktopHeight, 1200);
        EXPECT_EQ(f.desktopBpp, 32);
        ASSERT_EQ(f.modes.size(), 2u);
        EXPECT_EQ(f.modes[1].width, 1280);
        EXPECT_EQ(f.modes[1].bpp, 16);
        EXPECT_EQ(f.modes[1].rate, 75);
        // Frames are composed in software here, and the report says so.
        EXPECT_TRUE(f.softwareRenderer);
        EXPECT_NE(CDiagnosisReport::FormatReport(f).find("Hardware Support : ×\n"), std::string::npos);
    };
    EXPECT_EQ(app.Run(), 0);
    (void)SetMachineFactsProvider(previous);
}

// A machine where nothing answers: every text the report cannot fill says
// "不明", the display groups say there is none, and nothing is left out.
TEST(MachineFacts, NothingKnownIsWrittenAsUnknown) {
    const std::string report = CDiagnosisReport::FormatReport(CMachineFacts());
    for (const char* line : {"コンピュータ名 : 不明\n", "OSの種類         : 不明\n", "追加情報         : 不明\n",
                             "Version : 不明 (不明)\n", "Vender  : 不明(不明)\n", "Temp    : 不明\n", "Current : 不明\n", "Base    : 不明\n",
                             "\n[現在のディスプレイモード]\n不明\n", "ディスプレイが使用できません\n",
                             "オーディオデバイスが使用できません\n[Sound Control Settings]\n", "Master Volume : 0%\n",
                             "SpecialBuild    : \n"}) {
        EXPECT_NE(report.find(line), std::string::npos) << line;
    }
    // The report names this system's display, audio and folders.
    for (const char* foreign : {"Windows", "DirectX", "DirectDraw", "DirectSound", "ApplicationData", "MyDocuments"}) {
        EXPECT_EQ(report.find(foreign), std::string::npos) << foreign;
    }
    EXPECT_EQ(report.find("FPS["), std::string::npos);
}
