#include "balloon/render/BalloonPicture.h"

#include "balloon/outline/BalloonOutline.h"
#include "balloon/shape/BalloonShapes.h"
#include "core/ErrorBox.h"
#include "graphics/draw/GlyphMasks.h"
#include "graphics/image/CImage.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr uint32_t kRgb = 0x00FFFFFFu;

uint32_t AlphaOf(uint32_t argb) { return argb >> 24; }

// A mask that cannot be made is fatal at the line of the step that asked.
void CheckMask(int code, int line) {
    if (code != 0)
        ThrowFatalError(kBalloonPictureFile, line, static_cast<uint32_t>(code), "Graphic Error",
                        "グラフィックス処理中に不正な処理を行いました");
}

// The picture pixels a double-scale region can touch, cut to the picture.
CIntRect PictureBox(const CSpanRegion& doubleRegion, int32_t pw, int32_t ph) {
    if (doubleRegion.IsEmpty()) return {};
    const CIntRect b = doubleRegion.GetBox();
    auto down = [](int32_t v) { return v >= 0 ? v / 2 : -((1 - v) / 2); };
    auto up = [&](int32_t v) { return -down(-v); };
    const CIntRect box{std::clamp(down(b.left), 0, pw), std::clamp(down(b.top), 0, ph), std::clamp(up(b.right), 0, pw),
                       std::clamp(up(b.bottom), 0, ph)};
    return box.IsEmpty() ? CIntRect{} : box;
}

// Every picture pixel outside the box becomes `value`: what the reductions
// give where the whole mask is empty.
void FillOutside(CImage& picture, const CIntRect& box, uint32_t value) {
    for (int32_t y = 0; y < picture.GetHeight(); ++y) {
        uint32_t* row = picture.GetRow(y);
        if (box.IsEmpty() || y < box.top || y >= box.bottom) {
            std::fill(row, row + picture.GetWidth(), value);
        } else {
            std::fill(row, row + box.left, value);
            std::fill(row + box.right, row + picture.GetWidth(), value);
        }
    }
}

// Paints the box from up to two double-scale regions without a mask: every
// double-scale sample gets a class (0 outside, 1 in the first region, 2 in
// the second, the second winning), and every picture pixel the value the
// table holds for the classes of its four samples (index c00 + 3·c01 +
// 9·c10 + 27·c11). The tables are the 2 × 2 reductions of the masks the
// classes stand for, so the pixels are those of the masks.
class CClassPainter {
public:
    using Table = std::array<uint32_t, 81>;

    static void Paint(CImage& picture, const CIntRect& box, const CSpanRegion& first, const CSpanRegion* second,
                      const Table& table) {
        FillOutside(picture, box, table[0]);
        if (box.IsEmpty()) return;
        const int32_t left = 2 * box.left, columns = 2 * (box.right - box.left);
        std::vector<uint8_t> rows[2] = {std::vector<uint8_t>(columns), std::vector<uint8_t>(columns)};
        auto mark = [&](std::vector<uint8_t>& row, const CSpanRegion& region, int32_t y, uint8_t value) {
            region.ForEachSpanInRow(y, [&](int32_t x0, int32_t x1) {
                const int32_t a = std::max(x0 - left, 0), b = std::min(x1 - left, columns);
                if (a < b) std::fill(row.begin() + a, row.begin() + b, value);
            });
        };
        for (int32_t y = box.top; y < box.bottom; ++y) {
            for (int k = 0; k < 2; ++k) {
                std::fill(rows[k].begin(), rows[k].end(), uint8_t(0));
                mark(rows[k], first, 2 * y + k, 1);
                if (second) mark(rows[k], *second, 2 * y + k, 2);
            }
            uint32_t* out = picture.GetRow(y) + box.left;
            const uint8_t *r0 = rows[0].data(), *r1 = rows[1].data();
            const int32_t n = columns / 2;
            for (int32_t x = 0; x < n;) {
                // Four pixels whose eight samples share one class (inside
                // the body, or outside) at once.
                uint64_t upper = 0, lower = 0;
                if (x + 4 <= n) std::memcpy(&upper, r0 + 2 * x, 8), std::memcpy(&lower, r1 + 2 * x, 8);
                if (x + 4 <= n && upper == lower && upper == (upper & 255) * 0x0101010101010101ull) {
                    std::fill(out + x, out + x + 4, table[(upper & 255) * 40]);
                    x += 4;
                } else {
                    out[x] = table[r0[2 * x] + 3 * r0[2 * x + 1] + 9 * r1[2 * x] + 27 * r1[2 * x + 1]];
                    ++x;
                }
            }
        }
    }

    // The pixel of every class combination from how many of the four
    // samples each class holds.
    template <class F> static Table MakeTable(F pixel) {
        Table table{};
        for (int i = 0; i < 81; ++i) {
            int counts[3] = {};
            for (int k = 0, v = i; k < 4; ++k, v /= 3) ++counts[v % 3];
            table[i] = pixel(counts);
        }
        return table;
    }
};

// The 2 × 2 reduction the glyph masks make, of four samples of which
// `counts` hold each class's value.
uint32_t Average(const int (&counts)[3], const uint32_t (&values)[3]) {
    return Reduce2x2Coverage(counts[0] * values[0] + counts[1] * values[1] + counts[2] * values[2]);
}

// A reduced coverage mask: the colour's rgb, the average alpha.
uint32_t Coverage(const int (&counts)[3], uint32_t colour, uint32_t inside, uint32_t inSecond) {
    return Average(counts, {0, inside, inSecond}) << 24 | (colour & kRgb);
}

// The masks cover only the pixels the outline can touch; every other pixel
// takes what an empty mask would have given it.
struct CRegionPainter {
    CImage& picture;
    const CBalloonOutline& outline;
    int32_t pw, ph;
    CIntRect box = PictureBox(outline.doubleRegion, pw, ph);

    void FillBody(uint32_t body) {
        const auto table =
            CClassPainter::MakeTable([&](const int(&n)[3]) { return Coverage(n, body, AlphaOf(body), 0); });
        CClassPainter::Paint(picture, box, outline.doubleRegion, nullptr, table);
    }

    // A frame one picture pixel wide.
    void FrameRim(uint32_t rim) {
        const auto table =
            CClassPainter::MakeTable([&](const int(&n)[3]) { return Coverage(n, rim, AlphaOf(rim), 0); });
        CClassPainter::Paint(picture, box, VividRimFrame(outline.doubleRegion), nullptr, table);
    }

    // The body with the frame's colour blended in at the outline's edge: the
    // colour is the average of the samples' colours (outside ones take the
    // body's), the alpha the average of their alphas.
    void FillAndFrame(uint32_t body, uint32_t rim) {
        const auto table = CClassPainter::MakeTable([&](const int(&n)[3]) {
            uint32_t pixel = Average(n, {0, AlphaOf(body), AlphaOf(rim)}) << 24;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t b = body >> shift & 255, r = rim >> shift & 255;
                pixel |= Average(n, {b, b, r}) << shift;
            }
            return pixel;
        });
        const CSpanRegion frame = VividRimFrame(outline.doubleRegion);
        CClassPainter::Paint(picture, box, outline.doubleRegion, &frame, table);
    }

    // A blurred copy of the outline under the body: Fade blurs evenly
    // (8 passes), Shadow drifts down and right half a pixel a pass (4).
    void SoftRim(uint32_t rim, bool shadow) {
        CScratchMask first(0, pw, ph), second(1, pw, ph);
        const int lines[2][2] = {{285, 288}, {359, 362}};
        CheckMask(first.Code(), lines[shadow][0]);
        CheckMask(second.Code(), lines[shadow][1]);
        CImage &a = first.Image(), &b = second.Image();
        // Both masks start cleared, so the ring around the content box the
        // blurs read stays 0.
        outline.region.Fill(a, AlphaOf(rim));
        const int passes = shadow ? 4 : 8;
        for (int i = 0; i < passes; ++i) {
            CImage& dest = i % 2 == 0 ? b : a;
            const CImage& source = i % 2 == 0 ? a : b;
            if (shadow)
                BlurMask4(dest, source, &outline.contentBox);
            else
                BlurMask8(dest, source, &outline.contentBox);
        }
        // The glow never covers the body; its edge gets half the rim.
        outline.region.Fill(a, 0);
        outline.region.Frame(1, 1).Fill(a, shadow ? 0x808080u : 0x80u);
        // The blurs write only inside the content box, which holds the
        // outline: the mask is 0 everywhere else.
        const CIntRect& r = outline.contentBox;
        for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, ph); ++y) {
            uint32_t* row = picture.GetRow(y);
            const uint32_t* m = a.GetRow(y);
            for (int32_t x = std::max(r.left, 0); x < std::min(r.right, pw); ++x)
                if (m[x] & 255) row[x] = CompositeUnder(row[x], rim & kRgb, m[x] & 255);
        }
    }
};

void ClearPicture(CImage& picture) { picture.FillRect(0); }
} // namespace

CScratchMask::CScratchMask(int slot, int32_t width, int32_t height) {
    static thread_local CImage masks[4];
    m_mask = &masks[std::clamp(slot, 0, 3)];
    if (m_mask->HasPixels() && m_mask->GetWidth() == width && m_mask->GetHeight() == height)
        m_mask->FillRect(0);
    else if ((m_code = m_mask->CreateFilled(width, height, 0)) != 0)
        m_mask->Free();
}

CScratchMask::~CScratchMask() {
    if (m_code != 0 || m_mask->GetPixelCount() > (size_t(1) << 21)) m_mask->Free();
}

CSpanRegion VividRimFrame(const CSpanRegion& doubleRegion) {
    using Combine = CSpanRegion::Combine;
    const CSpanRegion inside = doubleRegion.Eroded(2, 2);
    CSpanRegion frame = CSpanRegion::Combined(doubleRegion, inside, Combine::Diff);
    // Where a part is thick, every frame sample half a pixel in touches the
    // inside; one that does not lies in a part too thin for a whole frame on
    // both sides, and shows the body.
    const CSpanRegion thin = CSpanRegion::Combined(doubleRegion.Eroded(1, 1), inside.Dilated(1, 1), Combine::Diff);
    if (!thin.IsEmpty()) frame.CombineWith(thin, Combine::Diff);
    return frame;
}

bool BalloonPictureFits(int32_t width, int32_t height, const CBalloonPictureStyle& style) {
    if (!CImage::IsValidSize(width, height)) return false;
    const bool rimShown = AlphaOf(style.rim) != 0 && style.effect != kBalloonRimNone;
    uint64_t pictures = 1;
    if (IsDrawnBalloonShape(style.shapeId))
        pictures += rimShown ? 4 : 0;
    else if (style.effect == kBalloonRimFade || style.effect == kBalloonRimShadow)
        pictures += rimShown ? 2 : 0;
    return uint64_t(width) * uint64_t(height) * 4 * pictures <= CImage::kMaxBytes;
}

void DrawBalloonPicture(CImage& picture, const CBalloonOutline& outline, const CBalloonPictureStyle& style,
                        CRandom& random) {
    const int32_t pw = picture.GetWidth(), ph = picture.GetHeight();
    if (!outline.present || !picture.HasPixels() || pw < 1 || ph < 1) return;
    const bool bodyClear = AlphaOf(style.body) == 0;
    const bool rimShown = AlphaOf(style.rim) != 0 && style.effect != kBalloonRimNone;

    if (IsDrawnBalloonShape(style.shapeId)) {
        struct Drawn {
            int32_t power;
            double reach;
        };
        static const Drawn bodies[7] = {{4, 0.95}, {3, 0.92}, {3, 0.55}, {4, 0.85}, {4, 0.95}, {4, 0.62}, {2, 1.0}};
        const Drawn& d = bodies[style.shapeId - 86];
        if (bodyClear)
            ClearPicture(picture);
        else
            FillRadialBody(picture, d.power, d.reach, style.body);
        if (!rimShown) return;
        switch (style.shapeId) {
        case 86: DrawPopUrchinRim(picture, style.rim); break;
        case 87: DrawHuskyUrchinRim(picture, style.rim, random); break;
        case 88: DrawPeakedUrchinRim(picture, style.rim, random); break;
        case 89: DrawGasRim(picture, style.rim, random); break;
        case 90: DrawUrchinRim(picture, style.rim, random); break;
        case 91: DrawBurstRim(picture, style.rim, random); break;
        default: break; // "Mist" has no strokes
        }
        return;
    }

    CRegionPainter paint{picture, outline, pw, ph};
    switch (style.effect) {
    case kBalloonRimNone:
        if (bodyClear)
            ClearPicture(picture);
        else
            paint.FillBody(style.body);
        break;
    case kBalloonRimVivide:
        if (bodyClear && rimShown)
            paint.FrameRim(style.rim);
        else if (bodyClear)
            ClearPicture(picture);
        else if (rimShown)
            paint.FillAndFrame(style.body, style.rim);
        else
            paint.FillBody(style.body);
        break;
    case kBalloonRimFade:
    case kBalloonRimShadow:
        if (bodyClear)
            ClearPicture(picture);
        else
            paint.FillBody(style.body);
        if (rimShown) paint.SoftRim(style.rim, style.effect == kBalloonRimShadow);
        break;
    default:
        ThrowFatalError(kBalloonPictureFile, 155, 0, "Internal Error", "内部で不正な処理を行いました");
    }
}

void FillRadialBody(CImage& picture, int32_t power, double reach, uint32_t body) {
    const int64_t cx = picture.GetWidth() / 2, cy = picture.GetHeight() / 2;
    if (reach == 0 || cx == 0 || cy == 0 || !picture.HasPixels()) return;
    const uint32_t alpha = AlphaOf(body), rgb = body & kRgb;
    // 64-bit squares: dy² × 510 leaves 32 bits above about 2,000 pixels.
    auto level = [reach](int64_t d, int64_t c) {
        const double v = double(d * d * 510 / (c * c)) / reach;
        return static_cast<int64_t>(std::min(v, 1e15));
    };
    // The pixel of every level up to 255, and the level of every column.
    uint32_t pixels[256];
    for (int64_t v = 0; v < 256; ++v) {
        int64_t r = v;
        for (int32_t i = 0; i < power; ++i) r = r * r / 255;
        int64_t u = 255 - r;
        for (int32_t i = 0; i < power; ++i) u = u * u / 255;
        pixels[v] = static_cast<uint32_t>(alpha * u / 255) << 24 | rgb;
    }
    std::vector<int64_t> columns(picture.GetWidth());
    for (int32_t x = 0; x < picture.GetWidth(); ++x) columns[x] = level(x - cx, cx);
    for (int32_t y = 0; y < picture.GetHeight(); ++y) {
        uint32_t* row = picture.GetRow(y);
        const int64_t vy = level(y - cy, cy);
        for (int32_t x = 0; x < picture.GetWidth(); ++x) {
            const int64_t r = (columns[x] + vy) / 2;
            row[x] = r > 255 ? rgb : pixels[r];
        }
    }
}

namespace {
// The pixels of a line from (x0, y0) to (x1, y1), both ends included, by
// integer steps along the longer axis.
template <class Stamp> void WalkLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Stamp stamp) {
    int64_t x = x0, y = y0;
    const int64_t dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    for (int64_t guard = 0; guard <= dx - dy; ++guard) {
        stamp(x, y);
        if (x == x1 && y == y1) break;
        const int64_t e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
}
} // namespace

void DrawMaskLine(CImage& mask, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t value, int32_t width) {
    if (!mask.HasPixels() || width < 1) return;
    const int32_t w = mask.GetWidth(), h = mask.GetHeight();
    // The ends are in the picture's neighbourhood, so the step count stays
    // small.
    if (width == 1) {
        WalkLine(x0, y0, x1, y1, [&](int64_t x, int64_t y) {
            if (x >= 0 && x < w && y >= 0 && y < h) mask.GetRow(int32_t(y))[x] = value;
        });
        return;
    }
    const int32_t before = width / 2, after = width - 1 - width / 2;
    WalkLine(x0, y0, x1, y1, [&](int64_t x, int64_t y) {
        const int64_t left = std::max<int64_t>(x - before, 0), right = std::min<int64_t>(x + after, w - 1);
        const int64_t top = std::max<int64_t>(y - before, 0), bottom = std::min<int64_t>(y + after, h - 1);
        for (int64_t py = top; py <= bottom; ++py) {
            uint32_t* row = mask.GetRow(int32_t(py));
            for (int64_t px = left; px <= right; ++px) row[px] = value;
        }
    });
}
