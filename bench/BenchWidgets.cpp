// One frame of 200 Buttons under a moving cursor: the cursor move reaches
// every button (hover test), the buttons it enters and leaves run their
// focus events, and the stage updates, prepares and draws the frame. Beside
// it the same tree made of plain decors (a Node with a Color face for each
// button, the same cursor moves) shows what the controls add.
#include "ArchivePacker.h"
#include "engine/CStageManager.h"
#include "core/BaseFolder.h"
#include "core/NativePath.h"
#include "decor/CDecor.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"
#include "platform/WindowMessages.h"
#include "stage/CStage.h"
#include "stage/StageSubsystem.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {
constexpr int kFrameMs = 16;

// 200 buttons in a 20 x 10 grid of 64-pixel cells, each with a face the
// focus events dim and restore; or the same grid of Nodes.
std::string GridScript(bool buttons) {
    const std::string parent = buttons ? "CreateButton(name = $name, x = mod($i, 20) * 64, y = ($i / 20) * 64, "
                                         "class = @Face());\r\n"
                                       : "CreateNode(name = $name, x = mod($i, 20) * 64, y = ($i / 20) * 64);\r\n";
    return "#version 604\r\n"
           "class Face {\r\n"
           "    method OnButton_Focus() { Opaque(to = \"face\", alpha = 60%); }\r\n"
           "    method OnButton_UnFocus() { Opaque(to = \"face\", alpha = 100%); }\r\n"
           "}\r\n"
           "method Main() {\r\n"
           "    int $i = 0;\r\n"
           "    while ($i < 200) {\r\n"
           "        string $name = \"b\" + String($i);\r\n"
           "        " + parent +
           "        CreateColor(name = $name + \"/face\", w = 60, h = 60, color = #336699FF);\r\n"
           "        Enter(to = $name);\r\n"
           "        Enter(to = $name + \"/face\");\r\n"
           "        operate $i++;\r\n"
           "    }\r\n"
           "    wait 100000000;\r\n"
           "}\r\n";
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

void RunFrames(benchmark::State& state, bool buttons) {
    InstallStageSubsystem();
    CBenchFolder folder(GridScript(buttons));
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
        stage->OnMessage(nullptr, WM_MOUSEMOVE, 0, MakePointLParam(x, y));
        stage->PreUpdate();
        stage->UpdateFrame(kFrameMs);
        stage->PrepareDraw(identity);
        stage->Draw(picture, identity, clip);
    }
    state.counters["decors"] = static_cast<double>(stage->GetRoot().GetChildren().size());
    manager.Stop();
}

void BM_Controls200_ours(benchmark::State& state) { RunFrames(state, true); }
void BM_Controls200_plain(benchmark::State& state) { RunFrames(state, false); }

BENCHMARK(BM_Controls200_ours)->Name("BM_Controls200/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Controls200_plain)->Name("BM_Controls200/plain")->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
