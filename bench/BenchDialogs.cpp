// The shell's dialogs. BM_DialogLoop: the processor time of a frame of the
// modal loop (RunDrawnDialog itself, headless) with 詳細設定 open and left
// alone, after its first drawing, beside one idle pass of the engine over
// an empty stage at the same rate, both as a percentage of the frame
// length; the first drawing is reported apart. BM_ViewerOpen: a 4 MB CP932 text to the viewer's first page
// (read through the file layer, the line index, the dialog drawn) beside
// the peer doing the least the same view needs: the text converted to
// UTF-8 by iconv, and the first page's characters set with plain FreeType
// in the same face and size.
#include "app/CEngine.h"
#include "app/CFileNameDialog.h"
#include "app/CTextFileDialog.h"
#include "app/CWindowDisplay.h"
#include "app/settings/CSettingsDialog.h"
#include "core/BaseFolder.h"
#include "core/CFrameTimer.h"
#include "core/CMessageDispatcher.h"
#include "core/CSystemConfig.h"
#include "core/MainWindowLink.h"
#include "core/CPath.h"
#include "core/NativePath.h"
#include "core/Timing.h"
#include "engine/CDialogModel.h"
#include "engine/CStageBase.h"
#include "engine/EngineServices.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformGlyphs.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformTime.h"
#include "stage/dialog/DialogLayout.h"
#include "stage/dialog/DrawnDialogs.h"
#include "stage/dialog/CDialogView.h"
#include "stage/dialog/widgets/CWidgetDialogView.h"
#include "stage/dialog/widgets/WidgetDialogs.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kFps = 60;
constexpr int kFrames = 180;

double CpuMs() { return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC; }

// Processor time per frame in percent of the frame length, over the
// iterations of `state`.
template <class Pass>
void MeasureFrames(benchmark::State& state, Pass pass) {
    int64_t frames = 0;
    const double start = CpuMs();
    for (auto _ : state) {
        pass();
        ++frames;
    }
    const double frameMs = 1000.0 / kFps;
    state.counters["cpu_per_frame_pct"] = frames > 0 ? (CpuMs() - start) / static_cast<double>(frames) / frameMs * 100.0 : 0.0;
}

// The main window as the modal loop sees it: its listeners, nothing else.
class CBenchWindow : public CMainWindowInput {
public:
    CMessageDispatcher& GetDispatcher() override { return m_dispatcher; }
    void BeginCapture() override {}
    void EndCapture() override {}
    int32_t GetCaptureCount() const override { return 0; }
    bool IsActive() const override { return true; }

private:
    CMessageDispatcher m_dispatcher;
};

// The real clock; each sleep of the loop's frame wait counts a frame, and
// after the frames of one iteration the dialog is ended from there.
// The first sleep follows the first drawing and the last one ends the
// dialog: the processor time between them is the open dialog's steady cost
// (its settle frames included); opening and closing are reported apart.
CDialogModel* g_benchDialog = nullptr;
int g_sleeps = 0;
double g_steadyStart = 0, g_steadyEnd = 0;
uint32_t BenchClock() { return PlatformGetTickMs(); }
void BenchSleep(uint32_t ms) {
    if (g_sleeps == 0) g_steadyStart = CpuMs();
    PlatformSleepMs(ms);
    if (++g_sleeps >= kFrames && g_benchDialog) {
        g_steadyEnd = CpuMs();
        g_benchDialog->EndDialog(IDCANCEL);
    }
}

// The dialogs the loop is measured with.
enum class EBenchDialog { kWidgetSettings, kWidgetViewer, kWidgetList };

// The modal loop itself (RunDrawnDialog) with a dialog open and no input,
// one iteration of kFrames frames: 詳細設定, the ReadMe viewer with 4,000
// lines, or 画面を保存 listing 10,000 files, each built from the widgets.
void DialogLoop(benchmark::State& state, EBenchDialog kind) {
    SetHeadless(true);
    InitTimerResolution();
    CWindowDisplay display(nullptr, 1280, 720);
    display.SetCooperativeNormal();
    display.SetScreenMode(1, 0, 0, 0);
    CImage& back = display.GetBackImage();
    if (!back.HasPixels()) return state.SkipWithError("no back picture");
    std::fill(back.GetPixels(), back.GetPixels() + back.GetPixelCount(), 0xFF304060u);
    CBenchWindow window;
    SetMainWindowInput(&window);
    SetCurrentDisplay(&display);
    SetClockHooks(&BenchClock, &BenchSleep);
    CSystemConfig& config = GetSystemConfig();
    config.settings.BaseFPS = static_cast<int32_t>(kFps);
    int64_t frames = 0;
    double steady = 0, first = 0, close = 0;
    const DialogViewFactory previous = SetDialogViewFactory(nullptr);
    InstallWidgetDialogs();
    std::string lines;
    for (int i = 0; i < 4000; ++i) lines += "吾輩は猫である。名前はまだ無い。 " + std::to_string(i) + "\r\n";
    for (auto _ : state) {
        CSettingsDialog settings;
        CDialogModel dialog("詳細設定", CSettingsDialogBase::kWidth, CSettingsDialogBase::kHeight);
        if (kind == EBenchDialog::kWidgetViewer) {
            dialog.SetTitle("ReadMe");
            CTextFileDialog::Build(dialog);
            dialog.SetViewText(0, CTextFileDialog::kTextId, lines);
        } else if (kind == EBenchDialog::kWidgetList) {
            dialog.SetTitle("画面を保存");
            CFileNameDialog::Build(dialog, true);
            for (int32_t i = 0; i < 10000; ++i) {
                dialog.AddListRow(0, CFileNameDialog::kListId, "Screen" + std::to_string(i) + ".png", i);
                dialog.SetListCell(0, CFileNameDialog::kListId, i, 1, "ファイル");
            }
        } else {
            settings.Prepare(dialog, config);
        }
        g_benchDialog = &dialog;
        g_sleeps = 0;
        const double start = CpuMs();
        (void)RunDrawnDialog(dialog);
        first += g_steadyStart - start;
        steady += g_steadyEnd - g_steadyStart;
        close += CpuMs() - g_steadyEnd;
        frames += g_sleeps - 1;
    }
    g_benchDialog = nullptr;
    (void)SetDialogViewFactory(previous);
    SetClockHooks(nullptr, nullptr);
    SetCurrentDisplay(nullptr);
    SetMainWindowInput(nullptr);
    const double frameMs = 1000.0 / kFps;
    state.counters["cpu_per_frame_pct"] = frames > 0 ? steady / static_cast<double>(frames) / frameMs * 100.0 : 0.0;
    state.counters["first_frame_ms"] = first / static_cast<double>(state.iterations());
    state.counters["close_ms"] = close / static_cast<double>(state.iterations());
}

void EngineIdle(benchmark::State& state) {
    SetHeadless(true);
    InitTimerResolution();
    CEngine engine;
    engine.Initialize();
    GetFrameTimer().Start(kFps);
    engine.GetStageManager().StartFirstStage(new CEmptyStage());
    MeasureFrames(state, [&] { engine.RunPass(); });
    engine.Shutdown();
}

BENCHMARK_CAPTURE(DialogLoop, settings, EBenchDialog::kWidgetSettings)->Name("BM_DialogLoop/ours_widget_settings_open")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DialogLoop, widgets, EBenchDialog::kWidgetViewer)->Name("BM_DialogLoop/ours_widget_viewer_open")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DialogLoop, list, EBenchDialog::kWidgetList)->Name("BM_DialogLoop/ours_widget_list_open")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EngineIdle)->Name("BM_DialogLoop/engine_idle")->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- the viewer ----

constexpr size_t kTextBytes = 4u << 20;

// 4 MB of CP932 lines (kanji, kana, ASCII) with CR LF ends, in a folder
// that becomes the base folder.
const std::string& TextFolder() {
    static const std::string folder = [] {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qm-bench-dialogs";
        std::filesystem::create_directories(dir);
        const std::string line = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。 Line of text 0123456789\r\n";
        std::string text;
        text.reserve(kTextBytes + line.size());
        while (text.size() < kTextBytes) text += line;
        text.resize(kTextBytes);
        std::ofstream(dir / "Long.txt", std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
        return dir.string();
    }();
    return folder;
}

// The text to the first page of the viewer.
void WidgetViewerOpen(benchmark::State& state) {
    SetHeadless(true);
    SetBaseFolder(NativeTextToEngine(TextFolder()) + "\\");
    CWindowDisplay display(nullptr, 1280, 720);
    display.SetCooperativeNormal();
    display.SetScreenMode(1, 0, 0, 0);
    CImage& back = display.GetBackImage();
    if (!back.HasPixels()) return state.SkipWithError("no back picture");
    for (auto _ : state) {
        CDialogModel dialog("ReadMe", 620, 430);
        CTextFileDialog::Build(dialog);
        dialog.SetViewText(0, CTextFileDialog::kTextId, CTextFileDialog::ReadShownText(CPath("Long.txt")));
        CWidgetDialogView view(dialog);
        view.FocusInitial();
        (void)view.Advance(0);
        view.Paint(back, 330, 134);
        benchmark::DoNotOptimize(back.GetPixels());
    }
}

void PeerViewerOpen(benchmark::State& state) {
    const std::string path = TextFolder() + "/Long.txt";
    const CPlatformGlyphFace* ours = GetDialogFace();
    if (!ours) return state.SkipWithError("no face");
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    if (FT_New_Face(library, ours->GetFilePath().c_str(), 0, &face) != 0) return state.SkipWithError("no face");
    FT_Set_Pixel_Sizes(face, 0, DialogMetrics::kFontPixels);
    std::vector<uint32_t> page(600 * 400);
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string utf8(text.size() * 3 / 2 + 16, '\0');
        iconv_t cd = iconv_open("UTF-8", "CP932");
        char* from = text.data();
        char* to = utf8.data();
        size_t fromLeft = text.size(), toLeft = utf8.size();
        iconv(cd, &from, &fromLeft, &to, &toLeft);
        iconv_close(cd);
        utf8.resize(utf8.size() - toLeft);
        // The first page: the lines that fit 400 pixels, glyph by glyph.
        std::fill(page.begin(), page.end(), 0);
        const int lineHeight = DialogMetrics::kFontPixels + 4;
        int x = 0, y = 0;
        for (size_t i = 0; i < utf8.size() && y + lineHeight <= 400;) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            char32_t code = length == 1 ? c : c & (0x3F >> (length - 1));
            for (size_t k = 1; k < length && i + k < utf8.size(); ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
            i += length;
            if (code == '\r') continue;
            if (code == '\n') {
                x = 0;
                y += lineHeight;
                continue;
            }
            if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot g = face->glyph;
            const FT_Bitmap& b = g->bitmap;
            for (unsigned row = 0; row < b.rows; ++row) {
                const int py = y + DialogMetrics::kFontPixels - g->bitmap_top + static_cast<int>(row);
                if (py < 0 || py >= 400) continue;
                for (unsigned col = 0; col < b.width; ++col) {
                    const int px = x + g->bitmap_left + static_cast<int>(col);
                    if (px >= 0 && px < 600) page[static_cast<size_t>(py) * 600 + px] |= b.buffer[row * b.pitch + col];
                }
            }
            x += static_cast<int>(g->advance.x >> 6);
        }
        benchmark::DoNotOptimize(page.data());
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

BENCHMARK(WidgetViewerOpen)->Name("BM_ViewerOpen/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerViewerOpen)->Name("BM_ViewerOpen/iconv_freetype")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
