// One frame of 200 Buttons under a moving cursor: the cursor move reaches
// every button (hover test), the buttons it enters and leaves run their
// focus events, and the stage updates, prepares and draws the frame. Beside
// it the same tree made of plain decors (a Node with a Color face for each
// button, the same cursor moves) shows what the controls add. The same
// pair for 100 3-D buttons in a 3-D stage, whose hover tests pick.
#include "ArchivePacker.h"
#include "engine/CStageManager.h"
#include "core/BaseFolder.h"
#include "core/MainWindowLink.h"
#include "core/NativePath.h"
#include "decor/CDecor.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CDisplay.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformVideo.h"
#include "platform/WindowMessages.h"
#include "stage/CStage.h"
#include "script/compiler/ScriptCompiler.h"
#include "stage/StageSubsystem.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {
constexpr int kFrameMs = 16;

// The scene: `first` (what the grid stands in), then `count` cells each
// made by `parent` with a face of `side` units that the focus events dim
// and restore, `next` after each.
std::string GridScriptOf(const std::string& parent, const std::string& first, int count, const std::string& side,
                         const std::string& faceKeys, const std::string& next = "") {
    const bool threeD = !first.empty();
    return "#version 604\r\n"
           "class Face {\r\n"
           "    method OnButton_Focus() { Trace(text = \"focus\"); Opaque(to = \"face\", alpha = 60%); }\r\n"
           "    method OnButton_UnFocus() { Opaque(to = \"face\", alpha = 100%); }\r\n"
           "}\r\n"
           "method Main() {\r\n" +
           first +
           "    int $i = 0;\r\n"
           "    while ($i < " + std::to_string(count) + ") {\r\n"
           "        string $name = \"" + (threeD ? "st/b" : "b") + "\" + String($i);\r\n"
           "        " + parent + "        " + (threeD ? "Create3DColor" : "CreateColor") +
           "(name = $name + \"/face\", w = " + side + ", h = " + side + ", color = #336699FF" + faceKeys + ");\r\n"
           "        Enter(to = $name);\r\n"
           "        Enter(to = $name + \"/face\");\r\n"
           "        operate $i++;\r\n" +
           next +
           "    }\r\n"
           "    wait 100000000;\r\n"
           "}\r\n";
}

// 200 buttons in a 20 x 10 grid of 64-pixel cells; or the same grid of
// Nodes.
std::string GridScript(bool buttons) {
    const std::string parent = buttons ? "CreateButton(name = $name, x = mod($i, 20) * 64, y = ($i / 20) * 64, "
                                         "class = @Face());\r\n"
                                       : "CreateNode(name = $name, x = mod($i, 20) * 64, y = ($i / 20) * 64);\r\n";
    return GridScriptOf(parent, "", 200, "60", "");
}

// 100 3-D buttons (or 3-D nodes) in a 10 x 10 grid of 64-unit cells on an
// orthographic stage, each with a face that picking finds.
std::string GridScript3D(bool buttons) {
    const std::string place = "(name = $name, x = $x, y = $y";
    const std::string parent = buttons ? "Create3DButton" + place + ", class = @Face());\r\n"
                                       : "Create3DNode" + place + ");\r\n";
    return GridScriptOf(parent,
                        "    Create3DStage(name = \"st\", projection = \"Ortho\");\r\n"
                        "    Enter(to = \"st\");\r\n"
                        "    float $x = -320.0;\r\n"
                        "    float $y = 300.0;\r\n",
                        100, "60.0", ", hit = \"Normal\"",
                        "        operate $x = $x + 64.0;\r\n"
                        "        if (mod($i, 10) == 0) {\r\n"
                        "            operate $x = -320.0;\r\n"
                        "            operate $y = $y - 64.0;\r\n"
                        "        }\r\n");
}

// The scene is a packed script in a temporary base folder, so the buttons
// find their class in the program of the file they were compiled from.
class CBenchFolder {
public:
    explicit CBenchFolder(const std::string& script) {
        std::random_device random;
        m_root = std::filesystem::temp_directory_path() / ("qm-bench-widgets-" + std::to_string(random()));
        std::filesystem::create_directories(m_root / "Scene");
        std::ofstream(m_root / "Scene" / "Main.txt", std::ios::binary) << script;
        std::string error;
        m_ok = PackFolder((m_root / "Scene").string(), error);
        m_savedBase = GetBaseFolder();
        SetBaseFolder(NativeTextToEngine(m_root.string()));
    }
    ~CBenchFolder() {
        SetBaseFolder(m_savedBase);
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    bool IsReady() const { return m_ok; }

private:
    std::filesystem::path m_root;
    std::string m_savedBase;
    bool m_ok = false;
};

// The main window as the stage sees it: active, its client area the
// 1280 x 720 frame at the screen's corner, the cursor where the bench puts
// it; and the display whose off-screen size the stage takes (its hit tests
// lie inside it).
class CBenchWindow : public CMainWindowLink {
public:
    CBenchWindow() {
        m_video.OpenWindow(1280, 720, "bench");
        m_video.SetClientSize(1280, 720);
        m_display.SetOffscreenSize(1280, 720);
        m_display.SetCooperativeNormal();
        SetMainWindowLink(this);
    }
    ~CBenchWindow() override { SetMainWindowLink(nullptr); }
    CBenchWindow(const CBenchWindow&) = delete;
    CBenchWindow& operator=(const CBenchWindow&) = delete;
    bool IsActive() const override { return true; }
    intptr_t SendMessage(uint32_t, uintptr_t, intptr_t) override { return 0; }
    void PostMessage(uint32_t, uintptr_t, intptr_t) override {}
    void SetCursorVisible(bool) override {}
    void GetMouseScale(double& sx, double& sy, double& ox, double& oy) const override {
        sx = sy = 1.0;
        ox = oy = 0.0;
    }
    CIntPoint ScreenToClient(CIntPoint p) const override { return p; }
    CIntPoint ClientToScreen(CIntPoint p) const override { return p; }
    CIntPoint GetCursorPos() const override { return cursor; }
    CIntRect GetWindowRect() const override { return {0, 0, 1280, 720}; }

    CIntPoint cursor;

private:
    CHeadlessVideo m_video;
    CDisplay m_display{&m_video};
};

// Counts the focus events the buttons trace: the run shows that the
// cursor did light buttons.
class CFocusCount : public CDiagnosticSink {
public:
    void Trace(const std::string&) override { ++count; }
    void AssertFailed(const std::string&, int32_t) override {}
    void MessageBox(const std::string&, const std::string&) override {}
    int64_t count = 0;
};

void RunFrames(benchmark::State& state, const std::string& script) {
    InstallStageSubsystem();
    CFocusCount focus;
    SetDiagnosticSink(&focus);
    CBenchWindow window;
    CBenchFolder folder(script);
    if (!folder.IsReady()) state.SkipWithError("cannot pack the scene");
    CStageManager manager;
    auto* stage = new CStage(CPath("Scene\\Main.txt"), CCommand("Main"));
    manager.StartFirstStage(stage);
    CImage picture;
    if (picture.CreateFilled(1280, 720, 0) != 0) state.SkipWithError("no picture");
    const CDrawState identity;
    const CIntRect clip{0, 0, 1280, 720};
    stage->UpdateFrame(0);
    // The cursor sweeps the grid diagonally, a few pixels a frame, so it
    // enters and leaves buttons now and then as a user's would.
    int step = 0;
    for (auto _ : state) {
        const int x = (step * 7) % 1280, y = (step * 3) % 640;
        ++step;
        window.cursor = {x, y};
        stage->OnMessage(nullptr, WM_MOUSEMOVE, 0, MakePointLParam(x, y));
        stage->PreUpdate();
        stage->UpdateFrame(kFrameMs);
        stage->PrepareDraw(identity);
        stage->Draw(picture, identity, clip);
    }
    state.counters["decors"] = static_cast<double>(stage->GetRoot().GetChildren().size());
    state.counters["focus"] = static_cast<double>(focus.count);
    manager.Stop();
    SetDiagnosticSink(nullptr);
}

void BM_Controls200_ours(benchmark::State& state) { RunFrames(state, GridScript(true)); }
void BM_Controls200_plain(benchmark::State& state) { RunFrames(state, GridScript(false)); }
void BM_Buttons3D100_ours(benchmark::State& state) { RunFrames(state, GridScript3D(true)); }
void BM_Buttons3D100_plain(benchmark::State& state) { RunFrames(state, GridScript3D(false)); }

BENCHMARK(BM_Controls200_ours)->Name("BM_Controls200/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Controls200_plain)->Name("BM_Controls200/plain")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Buttons3D100_ours)->Name("BM_Buttons3D100/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Buttons3D100_plain)->Name("BM_Buttons3D100/plain")->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
