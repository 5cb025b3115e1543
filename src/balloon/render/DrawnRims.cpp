// The stroke rims of the drawn balloon shapes: a ring of lines, spikes or
// blobs around the radial body, its randomness from the balloon's generator
// in a fixed order so that a seed repeats the rim.
#include "balloon/render/BalloonPicture.h"

#include "balloon/region/CSpanRegion.h"
#include "core/CRandom.h"
#include "graphics/draw/GlyphMasks.h"
#include "graphics/image/CImage.h"

#include <cmath>
#include <numbers>

namespace {
constexpr double kPi = std::numbers::pi;
constexpr uint32_t kRgb = 0x00FFFFFFu;

int32_t R(CRandom& random, int32_t n) { return random.Next() % n; }

// The drawn masks are made without a check: one that cannot be made stays
// empty and the rim draws nothing. Slots 2 and 3 are the rims'.
struct CMask : CScratchMask {
    CMask(int slot, int32_t width, int32_t height) : CScratchMask(slot, width, height) {}
    operator CImage&() { return Image(); }
};

// Points on the picture's inscribed ellipse scaled by ρ, at picture scale
// (scale 1) or double scale (2).
struct CPolar {
    int32_t cx, cy, scale;
    CIntPoint At(double rho, double theta) const {
        return {scale * static_cast<int32_t>((rho * std::cos(theta) + 1) * cx),
                scale * static_cast<int32_t>((rho * std::sin(theta) + 1) * cy)};
    }
};

int32_t StrokeCount(const CImage& picture, double factor) {
    return static_cast<int32_t>((double(picture.GetWidth()) + picture.GetHeight()) * factor);
}

// A ring of n strokes over a double mask: the mask, where the strokes' ends
// land and how many there are (`perimeter` times the picture's half
// perimeter).
struct CRing {
    CMask scratch;
    CImage& mask;
    CPolar polar;
    int32_t n;
    CRing(const CImage& picture, double perimeter)
        : scratch(2, 2 * picture.GetWidth(), 2 * picture.GetHeight()), mask(scratch),
          polar{picture.GetWidth() / 2, picture.GetHeight() / 2, 2}, n(StrokeCount(picture, perimeter)) {}
};

void Stroke(CImage& mask, const CPolar& polar, double inner, double outer, double theta, uint32_t value) {
    const CIntPoint a = polar.At(inner, theta), b = polar.At(outer, theta);
    DrawMaskLine(mask, a.x, a.y, b.x, b.y, value, 1);
}

// Burst and HuskyUrchin: two phases wander round the ring and shape the
// stroke ends, some strokes reaching further in or out.
struct CWanderRim {
    int32_t phaseSteps1, phaseSteps2;
    double innerWave, innerAmp, innerBase, outerWave, outerAmp, outerBase;
    int32_t outerChance;
};

void DrawWanderRim(CImage& picture, uint32_t rim, CRandom& random, const CWanderRim& rule) {
    CRing ring(picture, kPi);
    const int32_t n = ring.n;
    double phi1 = R(random, 1000) * 2 * kPi / 1000;
    double phi2 = R(random, 1000) * 2 * kPi / 1000;
    for (int32_t i = 0; i < n; ++i) {
        if (rule.phaseSteps1 == 0) {
            phi1 += R(random, 100) * (2 * kPi / n) * 0.01;
            phi2 += R(random, 100) * (2 * kPi / n) * 0.01;
        } else {
            phi1 += R(random, rule.phaseSteps1) * 2 * kPi / rule.phaseSteps1;
            phi2 += R(random, rule.phaseSteps2) * 2 * kPi / rule.phaseSteps2;
        }
        double inner = R(random, 100) * std::sin(rule.innerWave * phi2) * rule.innerAmp + rule.innerBase;
        double outer = R(random, 100) * std::sin(rule.outerWave * phi1) * rule.outerAmp + rule.outerBase;
        if (R(random, 5) == 0) inner -= R(random, 10) * 0.01;
        if (R(random, rule.outerChance) == 0) outer += R(random, 10) * 0.01;
        Stroke(ring.mask, ring.polar, inner, outer, 2 * kPi * i / n, rim >> 24);
    }
    BlendGlyph2x2(picture, ring.mask, rim & kRgb);
}
} // namespace

void DrawBurstRim(CImage& picture, uint32_t rim, CRandom& random) {
    DrawWanderRim(picture, rim, random, {0, 0, 24, 0.001, 0.7, 32, 0.002, 0.8, 3});
}

void DrawHuskyUrchinRim(CImage& picture, uint32_t rim, CRandom& random) {
    DrawWanderRim(picture, rim, random, {5000, 2500, 48, 0.001, 0.8, 64, 0.001, 0.9, 5});
}

void DrawPeakedUrchinRim(CImage& picture, uint32_t rim, CRandom& random) {
    CRing ring(picture, kPi);
    for (int32_t i = 0; i < ring.n; ++i) {
        const double theta = 2 * kPi * i / ring.n;
        const int32_t q1 = R(random, 100), q2 = R(random, 100);
        const double outer = q2 * std::sin(64 * theta) * 0.002 + 0.8;
        const double inner = q1 * std::sin(48 * theta) * 0.001 + 0.6;
        Stroke(ring.mask, ring.polar, inner, outer, theta, rim >> 24);
    }
    BlendGlyph2x2(picture, ring.mask, rim & kRgb);
}

void DrawGasRim(CImage& picture, uint32_t rim, CRandom& random) {
    const int32_t pw = picture.GetWidth(), ph = picture.GetHeight();
    CMask scratch(2, 2 * pw, 2 * ph);
    CImage& mask = scratch;
    const CPolar polar{pw / 2, ph / 2, 1};
    const int32_t n = StrokeCount(picture, 2 * kPi);
    for (int32_t i = 0; i < n; ++i) {
        const double rho = (R(random, 30) + 60) * 0.01;
        const int32_t s = R(random, 6);
        const int32_t d = static_cast<int32_t>(s * (rho - 0.6) * 3.3333333333333335);
        const CIntPoint c = polar.At(rho, 2 * kPi * i / n);
        CSpanRegion::FillEllipse(mask, 2 * (c.x - d), 2 * (c.y - d), 2 * (c.x + d), 2 * (c.y + d), rim >> 24);
    }
    BlendGlyph2x2(picture, mask, rim & kRgb);
}

void DrawUrchinRim(CImage& picture, uint32_t rim, CRandom& random) {
    CRing ring(picture, kPi);
    for (int32_t i = 0; i < ring.n; ++i) {
        const double u = R(random, 100) * 0.01 * 0.1;
        Stroke(ring.mask, ring.polar, 0.9 + u, 0.9 - u, 2 * kPi * i / ring.n, rim >> 24);
    }
    // Reduced to a single mask: the 2 × 2 average lands in the alpha byte
    // and moves down to the low byte.
    CMask scratch(3, picture.GetWidth(), picture.GetHeight());
    CImage& mask = scratch;
    ReduceMaskToColour2x2(mask, ring.mask, 0);
    AlphaToMask(mask);
    BlendMaskOver(picture, mask, rim & kRgb);
}

void DrawPopUrchinRim(CImage& picture, uint32_t rim) {
    const int32_t pw = picture.GetWidth(), ph = picture.GetHeight();
    CMask scratch(3, pw, ph);
    CImage& mask = scratch;
    const double cx = pw / 2, cy = ph / 2;
    const int32_t n = StrokeCount(picture, 0.19634954084936207);
    for (int32_t i = 0; i < n; ++i) {
        const double theta = 2 * kPi * i / n;
        DrawMaskLine(mask, static_cast<int32_t>(cx + 0.8 * cx * std::cos(theta)),
                     static_cast<int32_t>(cy + 0.8 * cy * std::sin(theta)),
                     static_cast<int32_t>(cx + 0.95 * cx * std::cos(theta)),
                     static_cast<int32_t>(cy + 0.95 * cy * std::sin(theta)), rim >> 24, 4);
    }
    BlendMaskUnder(picture, mask, rim & kRgb);
}
