// The toothed shapes: crenellations, random steps, zigzags, warts, prickles,
// puffs, spines, saw teeth, petals and holly leaves around an ellipse or a
// rectangle. None reads a parameter.
#include "balloon/outline/ShapeWalks.h"

#include <algorithm>

namespace {
// With no tail the angle counts as 0, so shapes that align their pattern with it still get a fixed
// phase.
double TailDegrees(CBalloonShaper& shaper) { return shaper.HasTail() ? double(shaper.TailAngle()) : 0; }

// A phase that aligns a pattern with the tail; a negative one is brought up
// by fmod(φ, π) + π.
double Phase(double phi) { return phi < 0 ? Fmod(phi, kShapePi) + kShapePi : phi; }

// An ellipse shape: count angles, the radius of each from `rho`.
template <class Rho> void RadialShape(CBalloonShaper& shaper, const CShapeArea& a, int64_t count, Rho rho, bool tail) {
    SetPolygon(shaper, EllipseWalk(count, 0, [&](int64_t i, double theta) { return a.AtSideFirst(rho(i, theta), theta); }));
    if (tail) shaper.PlaceTail(1);
}

// Even points lie at radius n and odd ones 16 further in. The count is forced even so that the
// alternation also holds where the last point meets the first: N = 100 gives 24 points, 12 out and
// 12 in.
void BuildJaggedCircle(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    RadialShape(shaper, a, 2 * (a.N() / 8), [&](int64_t i, double) { return i % 2 == 0 ? a.n : a.n - 16; }, true);
}

// 4f half-waves run round the ellipse by turns: an even one dips from n to n − 64 and back, an odd
// one only from n − 48 to n − 64, so the radius jumps where two meet.
void BuildPrickleEllipse(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    // 64f + 1 shares no factor with 4f, so after i = 0 no point falls exactly on the border of two
    // half-waves, where the integer k and the rounded Fmod could disagree.
    const int64_t f = a.N() / 64, count = 64 * f + 1;
    RadialShape(
        shaper, a, count,
        [&](int64_t i, double) {
            const int64_t k = i * 4 * f / count;
            const double s = std::sin(Fmod(double(i * 4 * f) * kShapePi / double(count), kShapePi));
            return a.n - (k % 2 == 0 ? 64 * s : 16 * s + 48);
        },
        true);
}

// Since count is 16k, u is i / 16. Tips alternate between n + 48 and n − 32 with valleys at n − 80
// between them, and k is even so that the two tip heights still alternate at the seam.
void BuildPlosiveEllipse(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const int64_t k = 2 * (a.N() / 32), count = 16 * k;
    RadialShape(
        shaper, a, count,
        [&](int64_t i, double) {
            const double u = double(k * i) / double(count), s = std::sin(kShapePi * Fmod(u, 1));
            // Rounding u switches the formula at the valley, where s = 1 and both depths are 128,
            // so the outline does not jump: i = 0 gives n + 48, i = 8 gives n − 80, i = 16 gives n
            // − 32.
            return a.n + 48 - (int64_t(u + 0.5) % 2 == 0 ? 128 * s : 48 * s + 80);
        },
        false);
}

// The curve has 2f cusps at radius n and dips by 64 between them. The phase puts a dip, not a
// cusp, where 2πi / n equals minus the tail angle; there the sine's argument is π/2.
void BuildSpineEllipse(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const int64_t f = a.N() / 32;
    const double phi = Phase(TailDegrees(shaper) * double(f) * kShapePi / 180 + kShapePi / 2);
    RadialShape(
        shaper, a, a.N(),
        [&](int64_t i, double) {
            return a.n - 64 * std::sin(Fmod(double(2 * f * i) * kShapePi / a.n + phi, kShapePi));
        },
        true);
}

// The cosine falls from 1 to −1 and Fmod then throws it back, so the radius slides from n + 32 to
// n − 32 and jumps out again, 4f times a turn. With N below 64, f is 0 and a plain ellipse of
// radius n is left.
void BuildSawEllipse(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const int64_t f = a.N() / 64;
    const double phi = Phase(TailDegrees(shaper) * double(2 * f) * kShapePi / 180 + kShapePi / 2);
    RadialShape(
        shaper, a, a.N(),
        [&](int64_t i, double) {
            return a.n + 32 * std::cos(Fmod(phi + double(4 * f * i) * kShapePi / a.n, kShapePi));
        },
        false);
}

// The 2f petals bulge to n and meet in cusps at n − 32. The phase turns a cusp to minus the tail
// angle; N = 200 gives f = 3 and six petals.
void BuildFlowerEllipse(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const int64_t f = a.N() / 64;
    const double phi = Phase(TailDegrees(shaper) * double(f) * kShapePi / 180);
    RadialShape(
        shaper, a, a.N(),
        [&](int64_t, double theta) { return a.n - 32 + 32 * std::sin(Fmod(double(f) * theta + phi, kShapePi)); },
        true);
}

// Tips reach n, while the valleys jump between n − 32 and n − 64: the shift by π/2 puts the sine
// at 1 where i · 4f / count passes a whole number, which is where c changes.
void BuildHollyEllipse(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const int64_t f = a.N() / 64, count = 64 * f + 1;
    RadialShape(
        shaper, a, count,
        [&](int64_t i, double) {
            const double c = (i * 4 * f / count) % 2 == 1 ? 64 : 32;
            return a.n - c * std::sin(Fmod(double(4 * f * i) * kShapePi / double(count) + kShapePi / 2, kShapePi));
        },
        true);
}

// "BlockEllipse": two points an angle, out then in or in then out by turns.
void BuildBlockEllipse(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const int64_t count = 2 * (a.N() / 8);
    std::vector<CIntPoint> points;
    if (count > kMaxShapePoints) return;
    // Position i ends on the level where position i + 1 begins, which makes level stretches joined
    // by radial steps; the even count brings the last step back to n.
    for (int64_t i = 0; i < count; ++i) {
        const double theta = 2 * kShapePi * double(i) / double(count);
        const double first = i % 2 == 0 ? a.n : a.n - 16, second = i % 2 == 0 ? a.n - 16 : a.n;
        points.push_back(a.AtSideFirst(first, theta));
        points.push_back(a.AtSideFirst(second, theta));
    }
    SetPolygon(shaper, points);
    shaper.PlaceTail(1);
}

// Random steps between an outer and an inner level: one draw a position,
// a step out of the outer level 1 time in 20, out of the inner 1 in 2.
struct CStepper {
    bool in = false;
    bool Step(CBalloonShaper& shaper) {
        const int32_t d = shaper.Raw();
        const bool step = in ? d % 2 == 0 : d % 20 == 0;
        if (step) in = !in;
        return step;
    }
};

void BuildStepEllipse(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const int64_t count = 2 * (a.N() / 8);
    std::vector<CIntPoint> points;
    if (count > kMaxShapePoints) return;
    CStepper stepper;
    for (int64_t i = 0; i < count; ++i) {
        const double theta = 2 * kShapePi * double(i) / double(count);
        const double before = stepper.in ? a.n - 8 : a.n;
        if (stepper.Step(shaper)) points.push_back(a.AtSideFirst(before, theta));
        points.push_back(a.AtSideFirst(stepper.in ? a.n - 8 : a.n, theta));
    }
    SetPolygon(shaper, points);
    shaper.PlaceTail(1);
}

// 64 points go round in pairs, one pair pulled in by a tenth of the half size (at most 32), the
// next left out. The offset of −π/64 centres a pulled-in pair on minus the tail angle.
void BuildWart(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    int64_t dx = TruncInt(0.1 * (w / 2)), dy = TruncInt(0.1 * (h / 2));
    if (dx > 31) dx = 32;
    if (dy > 31) dy = 32;
    std::vector<CIntPoint> points;
    for (int64_t i = 0; i < 64; ++i) {
        const double psi = -kShapePi / 64 - TailRadians(shaper) + double(i) * kShapePi / 32;
        const bool wart = i % 4 < 2;
        points.push_back({TruncCoord(a.cx() + std::cos(psi) * double(w / 2 - (wart ? dx : 0))),
                          TruncCoord(a.cy() + std::sin(psi) * double(h / 2 - (wart ? dy : 0)))});
    }
    SetPolygon(shaper, points);
    shaper.PlaceTail(1);
}

// ---- Rectangles ----

void BuildBlockRect(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const int64_t x0 = a.l + 4, y0 = a.t + 4, x1 = a.R() - 4, y1 = a.B() - 4, iw = w - 8, ih = h - 8;
    // f is odd and g even, so each side starts and ends on the level its neighbours expect; w =
    // 100 and h = 40 give f = 13 and g = 4.
    const int64_t f = 2 * (w / 16) + 1, g = 2 * (h / 16);
    std::vector<CIntPoint> points;
    if (2 * (2 * (f + 1) + 2 * g) > kMaxShapePoints) return;
    // Each step: the level before and after it at one position.
    auto steps = [&](int64_t from, int64_t to, auto at, int64_t level, int64_t other) {
        for (int64_t k = from; k <= to; ++k) {
            points.push_back(at(k, level));
            std::swap(level, other);
            points.push_back(at(k, level));
        }
    };
    auto pt = [](int64_t x, int64_t y) { return CIntPoint{TruncCoord(double(x)), TruncCoord(double(y))}; };
    steps(0, f, [&](int64_t k, int64_t v) { return pt(x0 + k * iw / f, v); }, y0 + 4, y0);
    if (g >= 1) steps(1, g, [&](int64_t k, int64_t v) { return pt(v, y0 + k * ih / (g + 1)); }, x1, x1 - 4);
    steps(0, f, [&](int64_t k, int64_t v) { return pt(x1 - k * iw / f, v); }, y1 - 4, y1);
    if (g >= 1) steps(1, g, [&](int64_t k, int64_t v) { return pt(v, y1 - k * ih / (g + 1)); }, x0, x0 + 4);
    SetPolygon(shaper, points);
    shaper.PlaceTail(2);
}

void BuildStepRect(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const int64_t x0 = a.l + 2, y0 = a.t + 2, x1 = a.R() - 2, y1 = a.B() - 2, iw = w - 4, ih = h - 4;
    const int64_t across = 2 * (w / 16), down = 2 * (h / 16);
    std::vector<CIntPoint> points;
    if (2 * (across + down) > kMaxShapePoints) return;
    auto pt = [](int64_t x, int64_t y) { return CIntPoint{TruncCoord(double(x)), TruncCoord(double(y))}; };
    // One side: only a step adds points, at its position on the old level
    // and on the new one (2 units inside the edge).
    auto side = [&](bool walked, int64_t count, auto at) {
        if (!walked) return;
        // A new stepper for each side starts it on the outer level; a side that ends on the inner
        // one runs slanting to the corner point.
        CStepper stepper;
        for (int64_t i = 1; i < count; ++i) {
            const bool before = stepper.in;
            if (stepper.Step(shaper)) {
                points.push_back(at(i, before));
                points.push_back(at(i, stepper.in));
            }
        }
    };
    points.push_back(pt(x0, y0));
    side(w / 16 >= 1, across, [&](int64_t i, bool in) { return pt(x0 + i * iw / across, in ? y0 + 2 : y0); });
    points.push_back(pt(x1, y0));
    side(h / 16 >= 1, down, [&](int64_t i, bool in) { return pt(in ? x1 - 2 : x1, y0 + i * ih / down); });
    points.push_back(pt(x1, y1));
    side(across > 1, across, [&](int64_t i, bool in) { return pt(x1 - i * iw / across, in ? y1 - 2 : y1); });
    points.push_back(pt(x0, y1));
    side(h / 16 >= 1, down, [&](int64_t i, bool in) { return pt(in ? x0 + 2 : x0, y1 - i * ih / down); });
    SetPolygon(shaper, points);
    shaper.PlaceTail(2);
}

// The side walk: M steps along the top and bottom, M' along the sides, each
// point moved outwards by v(i) (negative into the body); the box corners
// are not points. `corner(k)` may add points after side k.
struct CSideWalk {
    // In the walks below v(i) never exceeds the inset, so no point is pushed out of the area.
    int64_t inset;
    int64_t (*steps)(int64_t length); // M from W (M' from H)
    bool (*walked)(int64_t length, int64_t steps);
    double (*v)(int64_t i);
};

// Goes clockwise on screen from the top left. A pair of sides that is not walked adds no points,
// yet `corner` still runs after each of them.
template <class Corner>
void SideWalk(CBalloonShaper& shaper, const CShapeArea& a, const CSideWalk& walk, Corner corner) {
    const int64_t x0 = a.l + walk.inset, y0 = a.t + walk.inset, x1 = a.R() - walk.inset, y1 = a.B() - walk.inset;
    const int64_t iw = x1 - x0, ih = y1 - y0, m = walk.steps(a.w), mm = walk.steps(a.h);
    const bool across = walk.walked(a.w, m), down = walk.walked(a.h, mm);
    std::vector<CIntPoint> points;
    if (2 * (m + mm) + 28 > kMaxShapePoints) return;
    auto add = [&](double x, double y) { points.push_back({TruncCoord(x), TruncCoord(y)}); };
    if (across)
        for (int64_t i = 1; i < m; ++i) add(double(x0 + i * iw / m), double(y0) - walk.v(i));
    corner(0, x1, y0, add);
    if (down)
        for (int64_t i = 1; i < mm; ++i) add(double(x1) + walk.v(i), double(y0 + i * ih / mm));
    corner(1, x1, y1, add);
    if (across)
        for (int64_t i = 1; i < m; ++i) add(double(x1 - i * iw / m), double(y1) + walk.v(i));
    corner(2, x0, y1, add);
    if (down)
        for (int64_t i = 1; i < mm; ++i) add(double(x0) - walk.v(i), double(y1 - i * ih / mm));
    corner(3, x0, y0, add);
    SetPolygon(shaper, points);
    shaper.PlaceTail(2);
}

// The walk is a template argument so that the instance has the plain signature the builder table
// takes. With no corner points the outline cuts across the box corners.
template <const CSideWalk& kWalk>
void BuildSideWalk(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    SideWalk(shaper, CShapeArea(l, t, w, h), kWalk, [](int, int64_t, int64_t, auto&) {});
}

constexpr CSideWalk kJagged{4, [](int64_t s) { return 2 * (s / 16); }, [](int64_t s, int64_t) { return s / 16 >= 1; },
                            [](int64_t i) { return i % 2 == 0 ? -4.0 : 0.0; }};
// A side has an odd number of half-waves of 16 steps, 12 and 24 high by turns, so both its ends
// get a low one: s = 100 gives 48 steps and bumps of 12, 24, 12. The height changes where v is 0.
constexpr CSideWalk kPlosive{24, [](int64_t s) { return 32 * (s / 64) + 16; }, [](int64_t, int64_t) { return true; },
                             [](int64_t i) {
                                 const double c = i % 32 >= 16 ? 24 : 12;
                                 return c * (1 - std::sin(Fmod(double(i) * kShapePi / 16 + kShapePi / 2, kShapePi)));
                             }};
// Spikes of 16 stand at multiples of 8 steps, with v at 0 midway between them.
constexpr CSideWalk kSpine{16, [](int64_t s) { return 16 * (s / 64); }, [](int64_t s, int64_t) { return s / 64 >= 1; },
                           [](int64_t i) { return 16 * (1 - std::sin(Fmod(double(i) * kShapePi / 8, kShapePi))); }};
// The period is 8 steps: v leaps to 16, then sinks to about 0.3 before the next leap.
constexpr CSideWalk kSaw{16, [](int64_t s) { return 16 * (s / 64); }, [](int64_t s, int64_t) { return s / 64 >= 1; },
                         [](int64_t i) { return 16 * (1 - std::sin(Fmod(double(i) * kShapePi / 16, kShapePi / 2))); }};
// A side runs a whole number of 16-step periods, so v would be 24 at its ends, the radius of the
// corner arcs in BuildFlowerRect.
constexpr CSideWalk kFlower{24, [](int64_t s) { return 16 * (s / 64); }, [](int64_t, int64_t m) { return m > 1; },
                            [](int64_t i) {
                                return 24 * std::sin(Fmod(double(i) * kShapePi / 16 + kShapePi / 2, kShapePi));
                            }};
// Points move only inwards, hence no inset. Depths 12 and 24 alternate every 17 steps; the change
// falls where the sine is 1, so the outline jumps there from about 12 deep to 24.
constexpr CSideWalk kHolly{0, [](int64_t s) { return 34 * (s / 64) + 17; }, [](int64_t, int64_t) { return true; },
                           [](int64_t i) {
                               const double c = (i / 17) % 2 == 1 ? 24 : 12;
                               return -c * std::sin(Fmod(double(i) * kShapePi / 17 + kShapePi / 2, kShapePi));
                           }};

// "FlowerRect" rounds each box corner with a quarter arc of 7 points of
// radius 24 after the side before it.
void BuildFlowerRect(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    SideWalk(shaper, CShapeArea(l, t, w, h), kFlower, [](int k, int64_t x, int64_t y, auto& add) {
        const double start[4] = {kShapePi / 2, 0, 3 * kShapePi / 2, kShapePi};
        for (int j = 1; j <= 7; ++j) {
            // j = 0 and j = 8 would be the ends of the two neighbouring sides, so only the seven
            // points between are added. Screen y grows downwards, hence the minus before the sine.
            const double alpha = start[k] - j * kShapePi / 16;
            add(double(x) + 24 * std::cos(alpha), double(y) - 24 * std::sin(alpha));
        }
    });
}
} // namespace

// Fills slots 64 to 81, so the table must hold at least 82 entries.
void AddToothedShapeBuilders(BalloonShapeBuilder* table) {
    table[64] = BuildBlockEllipse;
    table[65] = BuildBlockRect;
    table[66] = BuildStepEllipse;
    table[67] = BuildStepRect;
    table[68] = BuildJaggedCircle;
    table[69] = BuildSideWalk<kJagged>;
    table[70] = BuildWart;
    table[71] = BuildPrickleEllipse;
    table[72] = BuildPlosiveEllipse;
    table[73] = BuildSideWalk<kPlosive>;
    table[74] = BuildSpineEllipse;
    table[75] = BuildSideWalk<kSpine>;
    table[76] = BuildSawEllipse;
    table[77] = BuildSideWalk<kSaw>;
    table[78] = BuildFlowerEllipse;
    table[79] = BuildFlowerRect;
    table[80] = BuildHollyEllipse;
    table[81] = BuildSideWalk<kHolly>;
}
