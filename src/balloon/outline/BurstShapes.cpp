// The shapes of shouts and impacts: the spiked "Explode" and "Strike", the
// stars, the curved "Punch" on the whole picture, and the ellipse with a fan
// of spikes thrown out to one side.
#include "balloon/outline/ShapeWalks.h"
#include "script/value/CCommand.h"
#include "script/value/CVariant.h"

#include <algorithm>

namespace {
void BuildExplode(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const int64_t count = 2 * int64_t(a.n), spikes = int64_t(a.n) / 48;
    const int64_t o = shaper.OrientationAngle();
    if (count == 0 || spikes == 0) return;
    // The middle of a gap between two spikes faces the orientation.
    const double offset = kShapePi / double(spikes) - double(o) * kShapePi / 180;
    SetPolygon(shaper, EllipseWalk(count, offset, [&](int64_t i, double theta) {
                   const double s = 1 - std::sin(kShapePi * Fmod(double(i * spikes) / double(count), 1));
                   return a.At(a.n + 64 * (2 * s * s - 1), theta);
               }));
    shaper.PlaceTail(1);
}

void BuildStrike(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    const int64_t k = 2 * (int64_t(a.n) / 64), count = 16 * k;
    const int64_t o = shaper.OrientationAngle();
    SetPolygon(shaper, EllipseWalk(count, -double(o) * kShapePi / 180, [&](int64_t i, double theta) {
                   const double tau = double(k * i) / double(count), s = 1 - std::sin(kShapePi * Fmod(tau, 1));
                   const double v = s * s;
                   // Long and short spikes by turns.
                   const double reach = int64_t(tau + 0.5) % 2 == 0 ? (1 - v) * 128 : (1 - v) * 48 + 80;
                   return a.At(a.n + 48 - reach, theta);
               }));
}

// "Star" and "FatStar": `vertex` points about the picture's centre, by turns
// on an outer and an inner radius (which parity is outer drawn first).
template <class Outer, class Place>
void Star(CBalloonShaper& shaper, float depth0, Outer outer, Place place) {
    int32_t vertex = 32;
    float depth = depth0;
    if (shaper.Shape()) GetParams(*shaper.Shape(), {ParamInt("vertex", vertex), ParamFloat("depth", depth)});
    const int64_t d = shaper.R(4);
    if (vertex < 1 || vertex > kMaxShapePoints) return;
    // More points than the outline has pixels draw nothing more.
    const int64_t count = std::min<int64_t>(vertex, 4 * (int64_t(shaper.Width()) + shaper.Height()));
    std::vector<CIntPoint> points;
    for (int64_t i = 0; i < count; ++i) {
        const double b = (d + i) % 2 == 0 ? outer(double(depth)) : 100 - double(depth);
        points.push_back(place(b, 2 * kShapePi * double(i) / double(count)));
    }
    SetPolygon(shaper, points);
}

void BuildStar(CBalloonShaper& shaper, int32_t, int32_t, int32_t, int32_t) {
    const int64_t pw = shaper.Width(), ph = shaper.Height();
    Star(
        shaper, 50,
        [&](double depth) {
            const int64_t m = TruncInt(depth * Single(0.8));
            const int64_t q = shaper.R(20), k = m % 4 == 0 ? 20 : 0;
            const int64_t u = TruncInt(double(q + k) * depth * Single(-0.02));
            return double(100 - m - u);
        },
        [&](double b, double theta) {
            return CIntPoint{TruncCoord(2 * double(pw / 2) * (1 + 0.01 * b * std::cos(theta))),
                             TruncCoord(2 * double(ph / 2) * (1 + 0.01 * b * std::sin(theta)))};
        });
}

void BuildFatStar(CBalloonShaper& shaper, int32_t, int32_t, int32_t, int32_t) {
    const int64_t pw = shaper.Width(), ph = shaper.Height();
    Star(
        shaper, 30,
        [&](double depth) {
            const int64_t q = shaper.R(15);
            return double(100 + int64_t(TruncInt(depth * -0.5)) -
                          int64_t(TruncInt(double(q) * depth * Single(-0.033333335))));
        },
        [&](double b, double theta) {
            return CIntPoint{TruncCoord(2 * (0.01 * b * std::cos(theta) * double(pw) * 0.5 + double(pw / 2))),
                             TruncCoord(2 * (0.01 * b * std::sin(theta) * double(ph) * 0.5 + double(ph / 2)))};
        });
}

// `vertex` sharp points on the ellipse inscribed in the whole double-scale
// picture, joined by curves that sag `tension` towards the centre.
void BuildPunch(CBalloonShaper& shaper, int32_t, int32_t, int32_t, int32_t) {
    int32_t vertex = 6, tension = 32;
    if (shaper.Shape()) GetParams(*shaper.Shape(), {ParamInt("vertex", vertex), ParamInt("tension", tension)});
    if (vertex < 1 || vertex > kMaxShapePoints / 16) return;
    const double pw = shaper.Width(), ph = shaper.Height(), pull = 2.0 * tension, e = 2 * kShapePi / vertex;
    const double mu = double(shaper.R(201) - 100) * 0.01 * 2 * kShapePi;
    std::vector<CIntPoint> outer, inner;
    for (int64_t i = 0; i < vertex; ++i) {
        const double u = shaper.R(201) - 100;
        const double gamma = mu + e * double(i) + u * 0.01 * e * 0.25;
        outer.push_back({TruncCoord(pw * (std::cos(gamma) + 1)), TruncCoord(ph * (std::sin(gamma) + 1))});
        inner.push_back(
            {TruncCoord(pw + std::cos(gamma) * (pw - pull)), TruncCoord(ph + (ph - pull) * std::sin(gamma))});
    }
    std::vector<CIntPoint> points;
    for (int64_t i = 0; i < vertex; ++i) {
        const int64_t j = (i + 1) % vertex;
        for (int s = 0; s < 16; ++s) points.push_back(CubicPoint(outer[i], inner[i], inner[j], outer[j], s * 0.0625));
    }
    SetPolygon(shaper, points);
}

// "Auto", an int, or anything else (0).
int64_t AutoOr(const CVariant& value, int64_t automatic) {
    if (value.IsInt()) return value.GetInt();
    if (value.GetCode() == kTypeString && value.GetString() == "Auto") return automatic;
    return 0;
}

void BuildSplashEllipse(CBalloonShaper& shaper, int32_t l, int32_t t, int32_t w, int32_t h) {
    const CShapeArea a(l, t, w, h);
    CVariant angleValue = MakeStringVariant("Auto"), sizeValue = MakeStringVariant("Auto");
    if (shaper.Shape()) GetParams(*shaper.Shape(), {ParamValue("angle", angleValue), ParamValue("size", sizeValue)});
    const int64_t size = std::clamp<int64_t>(AutoOr(sizeValue, TruncInt(a.n * 0.03125)), -CSpanRegion::kCoordLimit,
                                             CSpanRegion::kCoordLimit);
    // The splash leans away from the tail; an int angle is halved.
    const int32_t g = NormalisedDegrees(shaper.HasTail() ? shaper.TailAngle() : 0);
    const int64_t angle = angleValue.IsInt() ? int64_t(angleValue.GetInt()) / 2
                                             : AutoOr(angleValue, g < 90 || g >= 270 ? 135 : 45);
    // The body: 32 points wandering by up to 4 units.
    std::vector<CIntPoint> body;
    int64_t k = 0;
    for (int64_t i = 0; i < 32; ++i) {
        const int64_t q = shaper.R(5) - 2;
        const double phi = (double(i) + 0.1 * double(q)) * kShapePi / 16;
        body.push_back({TruncCoord(a.cx() + (w / 2) * std::cos(phi) + double(k)),
                        TruncCoord(a.cy() + (h / 2) * std::sin(phi) + double(k))});
        k = std::clamp<int64_t>(k + (shaper.Raw() % 2 == 1 ? 1 : -1), -4, 4);
    }
    SetPolygon(shaper, body);
    // The fan: 15 spikes over 90 degrees about the angle, from a hub halfway
    // out, long and short by turns, kept inside the picture.
    const double alpha = Radians(double(angle));
    const CIntPoint hub{TruncCoord(a.cx() + (w / 4) * std::cos(alpha)), TruncCoord(a.cy() - (h / 4) * std::sin(alpha))};
    const int64_t right = 2 * int64_t(shaper.Width()), bottom = 2 * int64_t(shaper.Height());
    std::vector<CIntPoint> fan{hub};
    for (int64_t i = 1; i <= 15; ++i) {
        const double beta = Radians(double(angle - 45 + 90 * i / 16));
        const int64_t m = shaper.R(8), c = i % 2 == 1 ? 3 : 1;
        const int64_t reach = TruncInt(double(m) + double(c * size) * std::sin(Radians(double(i + 1) * 10)));
        int64_t x = TruncCoord(hub.x + double(w / 4 + reach) * std::cos(beta));
        int64_t y = TruncCoord(hub.y - double(h / 4 + reach) * std::sin(beta));
        if (x <= 0) x = 1;
        if (y <= 0) y = 1;
        if (x >= right) x = right - 1;
        if (y >= bottom) y = bottom - 1;
        fan.push_back({int32_t(x), int32_t(y)});
    }
    if (shaper.HasRegion()) shaper.Unite(CSpanRegion::Polygon(fan.data(), fan.size()));
    shaper.PlaceTail(1);
}
} // namespace

void AddBurstShapeBuilders(BalloonShapeBuilder* table) {
    table[49] = BuildExplode;
    table[50] = BuildStrike;
    table[51] = BuildStar;
    table[52] = BuildFatStar;
    table[53] = BuildPunch;
    table[54] = BuildSplashEllipse;
}
