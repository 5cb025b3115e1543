// The noise and shock shapes: an ellipse or two opposite sides of a
// rectangle, smooth except for random bursts of alternating spikes (noise),
// or zigzagging at every point and swelling into the same bursts (shock).
#include "balloon/outline/ShapeWalks.h"
#include "script/value/CCommand.h"

#include <algorithm>

namespace {
enum class Move { Radius, X, Y };
enum class Count { Half, HalfDiagonal, Diagonal }; // n div 2, trunc(√(W² + H²) × 0.5), n
enum class Halve { None, Inward, Downward }; // which offsets a shape halves

// One table row: the defaults, what moves, how many points (ellipses) or
// the side divisor (rectangles), the spike factor and the base jitter.
struct CNoiseShape {
    int32_t amplitude;
    float rate;
    // In the rectangle rows X shifts the right and left sides and Y the top and bottom; Radius is
    // for ellipses.
    Move move;
    bool rectangle;
    Count count;    // ellipses
    int32_t sides;  // rectangles: g = length div sides
    int32_t factor; // A = factor × amplitude
    int32_t jitter; // J; 0 for the noise shapes
    Halve halve;
};

// Bursts start where a draw under the threshold falls: about `rate` percent
// of the candidates end up in bursts of 8. A divisor of 0 starts none.
int32_t BurstThreshold(int64_t candidates, float rate) {
    // For 100 candidates at 25 percent, h is 312 and the divisor 312 + 7500 = 7812, giving a
    // threshold of 399 in 10000: about 4 percent of the draws start a burst, and at 8 points each
    // the bursts hold a quarter of the outline. 64 bits keep h × 10000 from overflowing.
    const int64_t h = TruncInt(double(candidates) * double(rate) * 0.125);
    const int64_t divisor = h + TruncInt((100.0 - double(rate)) * double(candidates));
    if (divisor == 0) return 0;
    return int32_t(std::clamp<int64_t>(h * 10000 / divisor, INT32_MIN, INT32_MAX));
}

// A spike at burst step k: a draw below trunc(sin(kπ/8) × A) + 1.
int32_t Spike(CBalloonShaper& shaper, int64_t step, double a) {
    // With A = 64, step 4 draws below 65 and step 1 below 25. Steps 0 and 8 have a sine of about
    // 0, and the + 1 leaves them a range of 1 instead of 0.
    return shaper.R(TruncInt(double(TruncInt(std::sin(double(step) * kShapePi / 8) * a)) + 1));
}

struct CNoise {
    const CNoiseShape& shape;
    CBalloonShaper& shaper;
    int32_t l, t, w, h;
    int32_t amplitude;
    float rate;
    double n;

    double A() const { return double(shape.factor) * amplitude; }

    // Point i of the ellipse with its offset along the shape's own move.
    CIntPoint EllipsePoint(double offset, double theta) const {
        const double cx = l + w / 2, cy = t + h / 2;
        // The offset is in units of the diagonal: with w = 400 and h = 300, n is 500, so an offset
        // of 50 moves the rightmost point by 50 × 200 / 500 = 20.
        if (shape.move == Move::Radius) return RadialPoint(n + offset, theta, w / 2, h / 2, n, cx, cy);
        const double dx = shape.move == Move::X ? offset : 0, dy = shape.move == Move::Y ? offset : 0;
        return {TruncCoord(cx + (w / 2) * std::cos(theta) + dx), TruncCoord(cy + (h / 2) * std::sin(theta) + dy)};
    }

    void Ellipse() {
        int64_t count = int64_t(n);
        if (shape.count == Count::Half) count = int64_t(n) / 2;
        if (shape.count == Count::HalfDiagonal) count = TruncInt(std::sqrt(double(w) * w + double(h) * h) * 0.5);
        // A tiny balloon gives a count of 0 and gets neither region nor tail; this also keeps n,
        // the divisor in RadialPoint, above 0.
        if (count < 1 || count > kMaxShapePoints) return;
        const int32_t p = BurstThreshold(count, rate);
        std::vector<CIntPoint> points;
        auto theta = [&](int64_t i) { return 2 * kShapePi * double(i) / double(count); };
        if (shape.jitter == 0) {
            for (int64_t i = 0; i < count;) {
                if (shaper.R(10000) >= p) {
                    points.push_back(EllipsePoint(0, theta(i))), ++i;
                    continue;
                }
                // A burst takes the next 8 points without drawing for a new one, and is cut short
                // where the ellipse closes.
                for (int64_t j = 0; j < 8 && i < count; ++j, ++i) {
                    const double s = Spike(shaper, j, A());
                    const double offset = j % 2 == 0 ? s : shape.halve == Halve::Inward ? -0.5 * s : -s;
                    points.push_back(EllipsePoint(offset, theta(i)));
                }
            }
        } else {
            int64_t b = 0;
            for (int64_t i = 0; i < count; ++i) {
                // The threshold is drawn only between bursts and before the jitter; another order
                // would change the outline a given random sequence produces. b falls from 8 to 1,
                // so spikes can be largest at b = 4.
                if (b == 0 && shaper.R(10000) < p) b = 8;
                int64_t u = shaper.R(shape.jitter);
                if (b > 0) u += Spike(shaper, b, A()), --b;
                points.push_back(EllipsePoint(double(i % 2 == 0 ? u : -u), theta(i)));
            }
        }
        SetPolygon(shaper, points);
        shaper.PlaceTail(1);
    }

    void Rectangle() {
        // A spike reaches 2 × amplitude, so an inset of one amplitude lets it pass the working
        // rectangle; the doubled inset leaves only the jitter to do so.
        const int64_t a = shape.halve == Halve::Inward && shape.jitter ? 2 * int64_t(amplitude) : amplitude;
        const int64_t x0 = l + a, y0 = t + a, x1 = int64_t(l) + w - a, y1 = int64_t(t) + h - a;
        const bool across = shape.move == Move::Y;
        // The spacing comes from the full side, not the inset one: w = 400 with a divisor of 4
        // gives g = 100 and count = 101, so k runs 0..101 and the two sides make 204 points.
        const int64_t g = (across ? w : h) / shape.sides, count = g + 1;
        if (2 * (count + 1) > kMaxShapePoints) return;
        const int32_t p = BurstThreshold(count, rate);
        std::vector<CIntPoint> points;
        // Not reset between the sides, so a burst unfinished on the first side goes on along the
        // second.
        int64_t b = 0;
        for (int side = 0; side < 2; ++side)
            for (int64_t k = 0; k <= count; ++k) {
                if (b == 0 && shaper.R(10000) < p) b = 8;
                int64_t u = shape.jitter ? shaper.R(shape.jitter) : 0, offset = 0;
                // The two points at either end of a side take no spike, which keeps the corners in
                // shape. A burst started there waits, since b falls only in here.
                if (k >= 2 && k <= g - 1 && b > 0) {
                    const int64_t s = Spike(shaper, b, A());
                    if (shape.jitter)
                        u += s;
                    else
                        offset = b % 2 == 0 ? s : -s;
                    --b;
                }
                if (shape.jitter) offset = Shocked(k % 2 == 0 ? u : -u, side);
                const int64_t along = k * ((across ? x1 - x0 : y1 - y0)) / count;
                // Side 1 runs backwards, so both sides together go clockwise and the polygon
                // closes without crossing itself.
                if (across)
                    points.push_back(side == 0 ? Pt(x0 + along, y0 + offset) : Pt(x1 - along, y1 + offset));
                else
                    points.push_back(side == 0 ? Pt(x1 + offset, y0 + along) : Pt(x0 + offset, y1 - along));
            }
        SetPolygon(shaper, points);
        // The tail is placed on the inset box, not on the displaced points.
        shaper.PlaceTailOnBox(TruncCoord(double(x0)), TruncCoord(double(y0)), TruncCoord(double(x1)),
                              TruncCoord(double(y1)));
    }

    // A shock offset as the shape takes it on a side (0 the right or top).
    int64_t Shocked(int64_t o, int side) const {
        if (shape.halve == Halve::Downward) return o <= 0 ? o : o / 2;
        // Inwards is negative on the right side and positive on the left, so −9 becomes −4 on the
        // right and 9 becomes 4 on the left.
        if (shape.halve == Halve::Inward) return side == 0 ? (o < 0 ? o / 2 : o) : (o <= 0 ? o : o / 2);
        return o;
    }

    static CIntPoint Pt(int64_t x, int64_t y) { return {TruncCoord(double(x)), TruncCoord(double(y))}; }
};

template <const CNoiseShape& kShape>
void BuildNoise(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    int32_t amplitude = kShape.amplitude;
    float rate = kShape.rate;
    if (shaper.Shape()) GetParams(*shaper.Shape(), {ParamInt("amplitude", amplitude), ParamPercent("rate", rate)});
    // The script's amplitude is cut to the coordinate range before any inset or spike is computed
    // from it.
    CNoise noise{kShape, shaper, l, t, w, h, std::clamp(amplitude, -CSpanRegion::kCoordLimit, CSpanRegion::kCoordLimit),
                 rate, double(Diagonal(w, h))};
    if (kShape.rectangle)
        noise.Rectangle();
    else
        noise.Ellipse();
}

using enum Move;
constexpr CNoiseShape kNoiseEllipse{8, 25, Radius, false, Count::Half, 0, 8, 0, Halve::None};
constexpr CNoiseShape kHNoiseEllipse{8, 25, X, false, Count::HalfDiagonal, 0, 2, 0, Halve::None};
constexpr CNoiseShape kVNoiseEllipse{8, 25, Y, false, Count::HalfDiagonal, 0, 2, 0, Halve::None};
constexpr CNoiseShape kExactNoiseEllipse{12, 10, Radius, false, Count::Diagonal, 0, 8, 0, Halve::Inward};
constexpr CNoiseShape kHNoiseRect{8, 25, X, true, Count::Diagonal, 4, 2, 0, Halve::None};
constexpr CNoiseShape kVNoiseRect{8, 25, Y, true, Count::Diagonal, 4, 2, 0, Halve::None};
constexpr CNoiseShape kExactNoiseRect{12, 10, X, true, Count::Diagonal, 2, 2, 0, Halve::None};
constexpr CNoiseShape kShockEllipse{12, 50, Radius, false, Count::Half, 0, 8, 12, Halve::None};
constexpr CNoiseShape kHShockEllipse{12, 50, X, false, Count::HalfDiagonal, 0, 2, 6, Halve::None};
constexpr CNoiseShape kVShockEllipse{12, 50, Y, false, Count::HalfDiagonal, 0, 2, 6, Halve::None};
constexpr CNoiseShape kExactShockEllipse{12, 25, Radius, false, Count::Diagonal, 0, 8, 8, Halve::None};
constexpr CNoiseShape kHShockRect{12, 50, X, true, Count::Diagonal, 4, 2, 4, Halve::None};
// At amplitude 12 a spike adds up to 24 to a jitter of up to 11, so a point can rise by 35 but
// sink by only 17.
constexpr CNoiseShape kVShockRect{12, 50, Y, true, Count::Diagonal, 4, 2, 12, Halve::Downward};
constexpr CNoiseShape kExactShockRect{12, 25, X, true, Count::Diagonal, 2, 2, 8, Halve::Inward};
} // namespace

// The index is the shape id FindBalloonShapeBuilder looks up. BalloonShapeParamsAreSound checks
// rate and amplitude for ids 35 to 48, so a shape moved out of that range would lose those checks.
void AddNoiseShapeBuilders(BalloonShapeBuilder* table) {
    table[35] = BuildNoise<kNoiseEllipse>;
    table[36] = BuildNoise<kHNoiseEllipse>;
    table[37] = BuildNoise<kVNoiseEllipse>;
    table[38] = BuildNoise<kHNoiseRect>;
    table[39] = BuildNoise<kVNoiseRect>;
    table[40] = BuildNoise<kShockEllipse>;
    table[41] = BuildNoise<kHShockEllipse>;
    table[42] = BuildNoise<kVShockEllipse>;
    table[43] = BuildNoise<kHShockRect>;
    table[44] = BuildNoise<kVShockRect>;
    table[45] = BuildNoise<kExactNoiseEllipse>;
    table[46] = BuildNoise<kExactNoiseRect>;
    table[47] = BuildNoise<kExactShockEllipse>;
    table[48] = BuildNoise<kExactShockRect>;
}
