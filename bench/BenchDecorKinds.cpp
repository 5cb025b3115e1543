// A 1280 x 720 Layer Mask re-rendered in full: its child (a picture with
// alpha covering the mask) is drawn into the cleared picture and the alpha
// is multiplied by the mask's. The peer is pixman compositing the same
// picture through an a8 mask of the same coverage into a cleared picture
// (SRC with a mask: IN).
//
// 1,000 Create statements a frame: BM_DeferredCreate (a position from a
// variable: the statement is compiled when it first runs and what it
// compiled runs again while the value stays the same) beside
// BM_ConstantCreate (constants: one prototype copied each time);
// BM_ChangingCreate gives each run a new position, so every run compiles
// the statement again. Each created decor is deleted right after, so the
// name is free again.

#include "decor/CDecorSurface.h"
#include "stage/create/CreateCommon.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CCompileContext.h"
#include "script/runtime/CScriptHostBase.h"
#include "script/runtime/CScriptProgram.h"
#include "script/value/CCommand.h"
#include "decor/commands/StageCommands.h"
#include "decor/kinds/CDecorImage.h"
#include "decor/kinds/CDecorMask.h"
#include "graphics/image/CImage.h"
#include "script/value/CDecorRef.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <memory>
#include <random>
#include <vector>

namespace {
constexpr int kWidth = 1280, kHeight = 720;

std::unique_ptr<CImage> RandomPicture(std::mt19937& random, bool alphaOnly) {
    auto picture = std::make_unique<CImage>();
    (void)picture->Create(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        uint32_t* row = picture->GetRow(y);
        for (int x = 0; x < kWidth; ++x) row[x] = alphaOnly ? (random() & 0xFF000000u) : random();
    }
    picture->SetAlphaSignificant(true);
    return picture;
}

void BM_MaskRender_Ours(benchmark::State& state) {
    std::mt19937 random(21);
    CDecorNode root;
    root.Activate();
    root.Show();
    auto* source = new CDecorImage(0, 0, 0, CPath(), 1, false);
    root.AddChild("source", source);
    source->AttachImage(RandomPicture(random, true));
    CDecorRef ref(source);
    auto* mask = new CDecorMask(0, 0, 0, CPath(), ref, CDecorMask::kMaskAlpha, 1, false);
    root.AddChild("mask", mask);
    mask->Activate();
    mask->Show();
    auto* child = new CDecorImage(0, 0, 0, CPath(), 1, false);
    mask->AddChild("child", child);
    child->AttachImage(RandomPicture(random, false));
    child->Show();
    for (auto _ : state) {
        mask->RenderMask(true);
        benchmark::DoNotOptimize(mask->GetPicture()->GetRow(0)[0]);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_MaskRender_Ours)->Unit(benchmark::kMillisecond);

void BM_MaskRender_Pixman(benchmark::State& state) {
    std::mt19937 random(21);
    std::vector<uint32_t> picture(static_cast<size_t>(kWidth) * kHeight);
    std::vector<uint32_t> target(picture.size());
    std::vector<uint8_t> coverage(static_cast<size_t>(kWidth) * kHeight);
    for (auto& p : picture) p = random();
    for (auto& c : coverage) c = static_cast<uint8_t>(random() >> 24);
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, picture.data(), kWidth * 4);
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight,
                                                    reinterpret_cast<uint32_t*>(coverage.data()), kWidth);
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, target.data(), kWidth * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, source, mask, dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(target[0]);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    pixman_image_unref(source);
    pixman_image_unref(mask);
    pixman_image_unref(dest);
}
BENCHMARK(BM_MaskRender_Pixman)->Unit(benchmark::kMillisecond);

std::string CrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A host with a root decor that runs one script's Main per frame.
class CCreateHost : public CScriptHostBase {
public:
    explicit CCreateHost(const std::string& text) : m_text(CrLf(text)) {
        SetScriptPath(CPath("Script\\Bench.txt"));
        m_root.Activate();
        m_root.Show();
    }
    ~CCreateHost() override { GetProgramTable().Clear(); }
    void RunMain() {
        StartMethod(CCommand("Main"));
        Update(0);
        m_root.BeginFrame(); // deletes the decors destroyed in the frame
    }
    CDecor* GetRootDecor() override { return &m_root; }
    int32_t CountChildren() const { return static_cast<int32_t>(m_root.GetChildren().size()); }

protected:
    void CompileProgram(const CPath& path, CScriptProgram& program) override {
        (void)path;
        CCompileContext context(this, this, this, GetHostKind());
        CompileText(context, m_text, program);
    }
    void SendToDecorPath(const std::string& path, const CCodeNode& node) override {
        m_root.ApplyCommandByPath(path, node);
    }
    void ApplyToRootDecor(const CCodeNode& node) override { m_root.ApplyCommand(node); }

private:
    std::string m_text;
    CDecorNode m_root;
};

void RunCreates(benchmark::State& state, const char* statement) {
    InstallScriptCompiler();
    InstallStageCommands();
    InstallCreateCommands();
    const std::string text = std::string("method Main() {\n  int $x = 10;\n"
                                         "  for (int $i = 0; $i < 1000; $i++) {\n    ") +
                             statement + "\n    Delete(to = \"c\");\n  }\n}\n";
    CCreateHost host(text);
    host.RunMain(); // compiles once
    if (host.CountChildren() != 0) state.SkipWithError("the created decors were not deleted");
    for (auto _ : state) host.RunMain();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}

void BM_ConstantCreate(benchmark::State& state) {
    RunCreates(state, "CreateColor(name = \"c\", x = 10, y = 20, w = 16, h = 16, color = #ff8040);");
}
void BM_DeferredCreate(benchmark::State& state) {
    RunCreates(state, "CreateColor(name = \"c\", x = $x, y = 20, w = 16, h = 16, color = #ff8040);");
}
void BM_ChangingCreate(benchmark::State& state) {
    RunCreates(state, "CreateColor(name = \"c\", x = $i, y = 20, w = 16, h = 16, color = #ff8040);");
}
BENCHMARK(BM_ConstantCreate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeferredCreate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangingCreate)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
