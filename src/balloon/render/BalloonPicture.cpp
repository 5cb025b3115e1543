#include "balloon/render/BalloonPicture.h"

#include "balloon/outline/BalloonOutline.h"
#include "balloon/shape/BalloonShapes.h"
#include "core/ErrorBox.h"
#include "graphics/draw/GlyphMasks.h"
#include "graphics/image/CImage.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr uint32_t kRgb = 0x00FFFFFFu;

uint32_t AlphaOf(uint32_t argb) { return argb >> 24; }

// A mask of the size, cleared; a mask that cannot be made is fatal at the
// line of the step that asked.
void CreateMask(CImage& mask, int32_t width, int32_t height, int line) {
    const int code = mask.CreateFilled(width, height, 0);
    if (code != 0)
        ThrowFatalError(kBalloonPictureFile, line, static_cast<uint32_t>(code), "Graphic Error",
                        "グラフィックス処理中に不正な処理を行いました");
}

// Every picture pixel takes the 2 × 2 average of the mask's colours, red
// and blue summed together, green apart; alpha 0.
void ReduceColours2x2(CImage& picture, const CImage& mask) {
    for (int32_t y = 0; y < picture.GetHeight(); ++y) {
        uint32_t* out = picture.GetRow(y);
        const uint32_t* r0 = mask.GetRow(2 * y);
        const uint32_t* r1 = mask.GetRow(2 * y + 1);
        for (int32_t x = 0; x < picture.GetWidth(); ++x) {
            const uint32_t a = r0[2 * x], b = r0[2 * x + 1], c = r1[2 * x], d = r1[2 * x + 1];
            const uint32_t rb = ((a & 0xFF00FF) + (b & 0xFF00FF) + (c & 0xFF00FF) + (d & 0xFF00FF)) >> 2;
            const uint32_t g = ((a & 0xFF00) + (b & 0xFF00) + (c & 0xFF00) + (d & 0xFF00)) >> 2;
            out[x] = (rb & 0xFF00FF) | (g & 0xFF00);
        }
    }
}

struct CRegionPainter {
    CImage& picture;
    const CBalloonOutline& outline;
    int32_t pw, ph;

    void FillBody(uint32_t body) {
        CImage mask;
        CreateMask(mask, 2 * pw, 2 * ph, 173);
        outline.doubleRegion.Fill(mask, AlphaOf(body));
        ReduceMaskToColour2x2(picture, mask, body & kRgb);
    }

    // A frame one picture pixel wide.
    void FrameRim(uint32_t rim) {
        CImage mask;
        CreateMask(mask, 2 * pw, 2 * ph, 196);
        outline.doubleRegion.Frame(2, 2).Fill(mask, AlphaOf(rim));
        ReduceMaskToColour2x2(picture, mask, rim & kRgb);
    }

    // Colours and coverage in two passes over one mask: the frame's colour
    // blends into the body's at the outline's edge.
    void FillAndFrame(uint32_t body, uint32_t rim) {
        CImage mask;
        CreateMask(mask, 2 * pw, 2 * ph, 221);
        const CSpanRegion frame = outline.doubleRegion.Frame(2, 2);
        mask.FillRect(body & kRgb);
        frame.Fill(mask, rim & kRgb);
        ReduceColours2x2(picture, mask);
        mask.FillRect(0);
        outline.doubleRegion.Fill(mask, AlphaOf(body));
        frame.Fill(mask, AlphaOf(rim));
        ReduceMaskToAlpha2x2(picture, mask);
    }

    // A blurred copy of the outline under the body: Fade blurs evenly
    // (8 passes), Shadow drifts down and right half a pixel a pass (4).
    void SoftRim(uint32_t rim, bool shadow) {
        CImage a, b;
        const int lines[2][2] = {{285, 288}, {359, 362}};
        CreateMask(a, pw, ph, lines[shadow][0]);
        CreateMask(b, pw, ph, lines[shadow][1]);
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
        BlendMaskUnder(picture, a, rim & kRgb);
    }
};

void ClearPicture(CImage& picture) { picture.FillRect(0); }
} // namespace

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
    for (int32_t y = 0; y < picture.GetHeight(); ++y) {
        uint32_t* row = picture.GetRow(y);
        const int64_t vy = level(y - cy, cy);
        for (int32_t x = 0; x < picture.GetWidth(); ++x) {
            int64_t r = (level(x - cx, cx) + vy) / 2;
            if (r > 255) {
                row[x] = rgb;
                continue;
            }
            for (int32_t i = 0; i < power; ++i) r = r * r / 255;
            int64_t u = 255 - r;
            for (int32_t i = 0; i < power; ++i) u = u * u / 255;
            row[x] = static_cast<uint32_t>(alpha * u / 255) << 24 | rgb;
        }
    }
}

void DrawMaskLine(CImage& mask, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t value, int32_t width) {
    if (!mask.HasPixels() || width < 1) return;
    const int32_t w = mask.GetWidth(), h = mask.GetHeight();
    const int32_t before = width / 2, after = width - 1 - width / 2;
    auto stamp = [&](int64_t x, int64_t y) {
        const int64_t left = std::max<int64_t>(x - before, 0), right = std::min<int64_t>(x + after, w - 1);
        const int64_t top = std::max<int64_t>(y - before, 0), bottom = std::min<int64_t>(y + after, h - 1);
        for (int64_t py = top; py <= bottom; ++py) {
            uint32_t* row = mask.GetRow(int32_t(py));
            for (int64_t px = left; px <= right; ++px) row[px] = value;
        }
    };
    // Integer steps along the longer axis; the ends are in the picture's
    // neighbourhood, so the step count stays small.
    int64_t x = x0, y = y0;
    const int64_t dx = std::llabs(int64_t(x1) - x0), dy = -std::llabs(int64_t(y1) - y0);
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
