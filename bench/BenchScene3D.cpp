// A 1280 × 720 view of the textured sample torus (4,032 triangles, "Flat",
// bilinear) in front of 200 coloured quads, beside pixman:
// - Frame3D/ours: the preparation (transform, cull, light, sort) and the
//   render pass;
// - Frame3D/pixman: the same projected triangles in the same order through
//   pixman_composite_triangles, the textured ones from a bilinear source
//   whose affine transform maps the triangle onto its texels, the quads from
//   solid sources. pixman has no tinted source, so its textured triangles
//   are drawn untinted: it does a little less than ours.
// - Prepare3D/flat and Wire3D/ours: the preparation alone, in "Flat" and
//   in "SharpWire" (whose lines are deduplicated).
#include "ModelWriter.h"
#include "SamplePictures.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformMessageBox.h"
#include "scene3d/CModel3D.h"
#include "scene3d/CModelInstance.h"
#include "scene3d/ModelFileReader.h"

#include "SampleTextures.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {
// Both frame benchmarks read back the pixel at row 360, column 640, the middle of this size, and
// pixman is given a stride of kWidth * 4 bytes. A new size needs a new probe.
constexpr int kWidth = 1280, kHeight = 720;
// Both frame loops fill the target with this at the start of an iteration, so the cost of the
// clear is in both times.
constexpr uint32_t kBackground = 0xFF102030u;

// The four benchmarks share this scene and differ in the torus's draw mode. torus and quads are
// borrowed pointers: instance owns the models once AttachToRoot has taken them.
struct CScene {
    CModelInstance instance;
    CModel3D* torus = nullptr;
    CModel3D* quads = nullptr;
    CImage checker;
    CImage target;

    explicit CScene(int32_t torusMode) {
        // No dialog may wait for a click during a run, so a message box is answered with yes by
        // the responder.
        SetHeadless(true);
        SetMessageBoxResponder([](const CMessageBoxRequest&) { return static_cast<int>(kAnswerYes); });
        (void)checker.Create(128, 128);
        // BuildPeer hands pixman this picture as 128 × 128 with 128 * 4 bytes per row, so a change
        // of size has to be made there too.
        DrawCheckerTexture(checker);
        instance.SetViewport(0, 0, kWidth, kHeight);
        // The cast makes the ratio 1.78; as integers 1280 / 720 would give 1.
        instance.SetPerspective(0.5, 50, std::numbers::pi / 4, double(kWidth) / kHeight);
        // The eye is at z = -2.6 and looks at the origin, so the wall, at z from 1.5 to 1.995,
        // lies beyond it.
        instance.LookAt(CVector3(0, 0.6, -2.6), CVector3(0, 0, 0), CVector3(0, 1, 0));
        instance.lightDirection = CVector3(-1, 1, -1);
        instance.ambientColour = 0xFF808080u;

        auto model = std::make_unique<CModel3D>();
        // The torus is picked by its place at the end of the sample list, so a model appended
        // after it would change what is measured.
        const std::vector<uint8_t> bytes = GetSampleModels().back().write();
        (void)ReadModelData(bytes.data(), bytes.size(), SampleTextureFolder(), *model);
        // The model gets the address of the scene's own picture, the one BuildPeer wraps for
        // pixman, so both sides sample the same texels.
        model->SetTexture(1, &checker);
        model->ComputeTextureCoordinates();
        model->shown = true;
        // The mode given to the constructor reaches the torus alone; the quads stay flat, in the
        // wire benchmark too.
        model->drawMode = torusMode;
        // This has to agree with PIXMAN_FILTER_BILINEAR in BuildPeer, or the two frames would do
        // different work per pixel.
        model->sampling = 1;
        model->rotation = CVector3(0.5, 0.3, 0);
        // Taken before the move below, which leaves the local pointer empty.
        torus = model.get();
        instance.AttachToRoot(std::move(model));

        // 200 quads of 0.3 × 0.3 on a wall behind the torus.
        auto wall = std::make_unique<CModel3D>();
        // The fixed seed gives the same depths and colours on every run, so times can be compared
        // between runs.
        std::mt19937 random(3);
        for (int i = 0; i < 200; ++i) {
            // Twenty columns by ten rows at a pitch of 0.22, which leaves 0.02 between quads 0.2
            // wide. For i = 45, column 5 and row 2 give x = -1.1 and y = -0.66.
            const double x = -2.2 + (i % 20) * 0.22, y = -1.1 + (i / 20) * 0.22, z = 1.5 + (random() % 100) / 200.0;
            // Read before the four points are added, so that the quad refers to its own corners:
            // the second quad starts at point 4.
            const int32_t base = wall->GetPointCount();
            wall->AddPoint(x, y, z);
            wall->AddPoint(x, y + 0.2, z);
            wall->AddPoint(x + 0.2, y + 0.2, z);
            wall->AddPoint(x + 0.2, y, z);
            // The right side of an assignment is evaluated first, so the surface is added before
            // the quad that receives it.
            wall->AddQuad(base, base + 1, base + 2, base + 3)->surface = wall->AddSurface(std::to_string(i));
            wall->surfaces.back().colour = 0xFF000000u | (random() & 0xFFFFFFu);
            wall->surfaces.back().diffuse = 0.7;
        }
        wall->NormalizePointNormals();
        wall->shown = true;
        wall->drawMode = kRenderFlat;
        quads = wall.get();
        instance.AttachToRoot(std::move(wall));
        (void)target.CreateFilled(kWidth, kHeight, kBackground);
    }
};

// pixman's view of one projected polygon: its triangles and its source.
struct PeerPolygon {
    std::vector<pixman_triangle_t> triangles;
    // A plain pointer that copies of the struct share without counting. The list entry holds the
    // one reference, which BM_Frame3D_pixman gives back at its end.
    pixman_image_t* source = nullptr;
    // False when a textured polygon got no usable transform. The frame loop then skips it, yet its
    // source still has to be released.
    bool ok = true;
};

// Screen positions are already in 65536ths of a pixel, which is pixman's 16.16 format, so they
// pass over without conversion or rounding.
pixman_point_fixed_t Fixed(const TransformedVertex& v) { return {v.screenX, v.screenY}; }

// The affine transform from destination pixels to texel coordinates of a
// triangle, or false when the triangle is degenerate.
bool TexelTransform(const TransformedVertex* v[3], const double u[3], const double t[3], pixman_transform_t& out) {
    const double x0 = v[0]->screenX / 65536.0, y0 = v[0]->screenY / 65536.0;
    const double x1 = v[1]->screenX / 65536.0, y1 = v[1]->screenY / 65536.0;
    const double x2 = v[2]->screenX / 65536.0, y2 = v[2]->screenY / 65536.0;
    // Twice the signed area of the triangle. Corners on one line give 0, and the solution below
    // divides by it.
    const double det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (std::fabs(det) < 1e-9) return false;
    double row[2][3];
    const double* values[2] = {u, t};
    for (int r = 0; r < 2; ++r) {
        const double* c = values[r];
        // Cramer's rule for value = a * x + b * y + constant. With corners (0, 0), (10, 0), (0,
        // 10) and values 0, 20, 0, det is 100, a is 2 and b is 0: two texels per pixel to the
        // right.
        const double a = ((c[1] - c[0]) * (y2 - y0) - (c[2] - c[0]) * (y1 - y0)) / det;
        const double b = ((c[2] - c[0]) * (x1 - x0) - (c[1] - c[0]) * (x2 - x0)) / det;
        row[r][0] = a;
        row[r][1] = b;
        // The constant is chosen so that the first corner lands exactly on its own value.
        row[r][2] = c[0] - a * x0 - b * y0;
    }
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
            // A 16.16 number ends just below 32768, so larger coefficients, as very thin triangles
            // can give, are refused before the conversion could overflow.
            if (std::fabs(row[r][c]) > 32000) return false;
            out.matrix[r][c] = pixman_double_to_fixed(row[r][c]);
        }
    }
    out.matrix[2][0] = out.matrix[2][1] = 0;
    out.matrix[2][2] = pixman_fixed_1;
    return true;
}

// Reads the projected vertices and draw list that Prepare left in the instance, so Prepare has to
// run first. The result is a snapshot, and its textured sources point into the scene's checker,
// which must outlive them.
std::vector<PeerPolygon> BuildPeer(const CScene& scene) {
    std::vector<PeerPolygon> list;
    const auto& vertices = scene.instance.Vertices();
    for (const DrawPrimitive* p : scene.instance.DrawList()) {
        // The downcast below is valid for this kind alone, so other primitives are left out.
        if (p->kind != kPrimitivePolygon) continue;
        const PolygonPrimitive& polygon = *static_cast<const PolygonPrimitive*>(p);
        PeerPolygon peer;
        // Splits the polygon into a fan around its first vertex: four vertices give (0, 1, 2) and
        // (0, 2, 3).
        for (int k = 1; k + 1 < polygon.vertexCount; ++k) {
            const TransformedVertex& a = vertices[static_cast<size_t>(polygon.vertices[0])];
            const TransformedVertex& b = vertices[static_cast<size_t>(polygon.vertices[k])];
            const TransformedVertex& c = vertices[static_cast<size_t>(polygon.vertices[k + 1])];
            peer.triangles.push_back({Fixed(a), Fixed(b), Fixed(c)});
        }
        if (polygon.textured) {
            const TransformedVertex* v[3] = {&vertices[static_cast<size_t>(polygon.vertices[0])],
                                             &vertices[static_cast<size_t>(polygon.vertices[1])],
                                             &vertices[static_cast<size_t>(polygon.vertices[2])]};
            const PrimitiveTexels& texels = scene.instance.TexelsOf(polygon);
            const double u[3] = {texels.u[0] / 65536, texels.u[1] / 65536, texels.u[2] / 65536};
            const double t[3] = {texels.v[0] / 65536, texels.v[1] / 65536, texels.v[2] / 65536};
            pixman_transform_t transform;
            peer.ok = TexelTransform(v, u, t, transform);
            // pixman uses these pixels in place and, as a source, does not write to them, hence
            // the const_cast. The x8 format ignores the top byte, so the texels count as opaque.
            peer.source = pixman_image_create_bits(PIXMAN_x8r8g8b8, 128, 128,
                                                   const_cast<uint32_t*>(scene.checker.GetPixels()), 128 * 4);
            pixman_image_set_transform(peer.source, &transform);
            pixman_image_set_filter(peer.source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
            // Coordinates beyond the picture wrap round; with pixman's default they would read as
            // transparent.
            pixman_image_set_repeat(peer.source, PIXMAN_REPEAT_NORMAL);
        } else {
            const uint32_t c = polygon.flatColour;
            // Multiplying by 257 spreads 8 bits over 16 exactly: 0xFF becomes 0xFFFF and 0x80
            // becomes 0x8080.
            const pixman_color_t colour{static_cast<uint16_t>(((c >> 16) & 0xFF) * 257),
                                        static_cast<uint16_t>(((c >> 8) & 0xFF) * 257),
                                        static_cast<uint16_t>((c & 0xFF) * 257), 0xFFFF};
            peer.source = pixman_image_create_solid_fill(&colour);
        }
        list.push_back(peer);
    }
    return list;
}

void BM_Frame3D_ours(benchmark::State& state) {
    CScene scene(kRenderFlat);
    const CIntRect clip{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        (void)scene.target.FillRect(kBackground);
        scene.instance.Prepare();
        scene.instance.Render(scene.target, clip, 1);
        benchmark::DoNotOptimize(scene.target.GetPixels()[kWidth * 360 + 640]);
    }
    state.counters["polygons"] = static_cast<double>(scene.instance.DrawList().size());
}

// Prepare and BuildPeer run once before the loop, so the measured time holds the fill and the
// compositing.
void BM_Frame3D_pixman(benchmark::State& state) {
    CScene scene(kRenderFlat);
    scene.instance.Prepare();
    std::vector<PeerPolygon> peer = BuildPeer(scene);
    // The image wraps the target's own pixels, so filling the target clears what pixman draws on.
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, scene.target.GetPixels(), kWidth * 4);
    for (auto _ : state) {
        (void)scene.target.FillRect(kBackground);
        for (const PeerPolygon& p : peer) {
            if (!p.ok) continue;
            // A polygon's triangles go in one call, so their coverage is gathered in one mask. The
            // zero offsets keep source coordinates equal to destination pixels, as TexelTransform
            // assumes.
            pixman_composite_triangles(PIXMAN_OP_OVER, p.source, dest, PIXMAN_a8, 0, 0, 0, 0,
                                       static_cast<int>(p.triangles.size()), p.triangles.data());
        }
        benchmark::DoNotOptimize(scene.target.GetPixels()[kWidth * 360 + 640]);
    }
    for (const PeerPolygon& p : peer) pixman_image_unref(p.source);
    pixman_image_unref(dest);
}

void BM_Prepare3D_flat(benchmark::State& state) {
    CScene scene(kRenderFlat);
    for (auto _ : state) {
        scene.instance.Prepare();
        benchmark::DoNotOptimize(scene.instance.DrawList().data());
    }
}

void BM_Wire3D_ours(benchmark::State& state) {
    CScene scene(kRenderSharpWire);
    for (auto _ : state) {
        scene.instance.Prepare();
        benchmark::DoNotOptimize(scene.instance.DrawList().data());
    }
    // The count is read after the last Prepare, when the draw list holds the wire lines that
    // remained.
    state.counters["primitives"] = static_cast<double>(scene.instance.DrawList().size());
}
} // namespace

BENCHMARK(BM_Frame3D_ours)->Name("BM_Frame3D/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame3D_pixman)->Name("BM_Frame3D/pixman")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prepare3D_flat)->Name("BM_Prepare3D/flat")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wire3D_ours)->Name("BM_Wire3D/ours")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
