// The icons of the sample items: small pictures built from a few shapes,
// each laid over the ones before it, lit from above.
#include "SamplePictures.h"

#include "PictureShapes.h"

#include "graphics/image/CImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kQuarter = 0.78539816339744830962; // 45 degrees

struct CColour {
    int r, g, b;
};

// One pixel while its shapes are laid on: premultiplied sums.
struct CIconPixel {
    double a = 0, r = 0, g = 0, b = 0;
    double light = 1.0;

    void Over(double coverage, CColour c) {
        r = r * (1 - coverage) + c.r * light * coverage;
        g = g * (1 - coverage) + c.g * light * coverage;
        b = b * (1 - coverage) + c.b * light * coverage;
        a = a * (1 - coverage) + coverage;
    }
    uint32_t Argb() const {
        if (a <= 0) return 0;
        auto c = [&](double v) { return static_cast<uint32_t>(std::clamp(std::lround(v / a), 0L, 255L)); };
        const auto alpha = static_cast<uint32_t>(std::lround(std::clamp(a, 0.0, 1.0) * 255.0));
        return alpha << 24 | c(r) << 16 | c(g) << 8 | c(b);
    }
};

template <class Shapes>
void PaintIcon(CImage& picture, Shapes shapes) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    for (int y = 0; y < h; ++y) {
        uint32_t* row = picture.GetRow(y);
        for (int x = 0; x < w; ++x) {
            // Coordinates on a 48 × 48 grid whatever the size.
            const double px = (x + 0.5) * 48.0 / w, py = (y + 0.5) * 48.0 / h;
            CIconPixel pixel;
            pixel.light = 1.15 - 0.35 * py / 48.0;
            shapes(px, py, pixel);
            row[x] = pixel.Argb();
        }
    }
    picture.SetAlphaSignificant(true);
}

// A box of half sizes (hw, hh) turned by `angle` round its centre.
double TurnedBox(double x, double y, double cx, double cy, double hw, double hh, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double u = (x - cx) * c + (y - cy) * s, v = -(x - cx) * s + (y - cy) * c;
    return RoundedBox(u, v, 0, 0, hw, hh, std::min(hw, hh) * 0.5);
}

// An ellipse of half axes (a, b) turned by `angle`; the distance is
// approximate away from the edge, which is all the coverage needs.
double TurnedEllipse(double x, double y, double cx, double cy, double a, double b, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double u = (x - cx) * c + (y - cy) * s, v = -(x - cx) * s + (y - cy) * c;
    return (std::hypot(u / a, v / b) - 1.0) * std::min(a, b);
}

// A leaf along the rising diagonal with its vein and stem.
void DrawLeaf(CImage& picture, CColour leaf, CColour vein) {
    PaintIcon(picture, [&](double x, double y, CIconPixel& p) {
        p.Over(Coverage(TurnedBox(x, y, 10, 38, 5, 1.2, -kQuarter)), vein);
        p.Over(Coverage(TurnedEllipse(x, y, 25, 23, 19, 9, -kQuarter)), leaf);
        p.Over(Coverage(TurnedBox(x, y, 25, 23, 15, 0.8, -kQuarter)), vein);
    });
}

// A blade along the rising diagonal, its guard across and its grip.
void DrawBlade(CImage& picture, CColour blade, CColour guard, CColour grip) {
    PaintIcon(picture, [&](double x, double y, CIconPixel& p) {
        p.Over(Coverage(TurnedBox(x, y, 10, 38, 6, 2.5, -kQuarter)), grip);
        p.Over(Coverage(TurnedBox(x, y, 27, 21, 15, 2.8, -kQuarter)), blade);
        p.Over(Coverage(TurnedBox(x, y, 15, 33, 1.8, 7, -kQuarter)), guard);
    });
}

} // namespace

void DrawHerbIcon(CImage& picture) { DrawLeaf(picture, {70, 175, 80}, {30, 100, 40}); }
void DrawWildHerbIcon(CImage& picture) { DrawLeaf(picture, {150, 200, 90}, {80, 120, 40}); }
void DrawGoldHerbIcon(CImage& picture) { DrawLeaf(picture, {230, 190, 60}, {150, 110, 20}); }
void DrawBronzeSwordIcon(CImage& picture) { DrawBlade(picture, {200, 130, 70}, {120, 80, 40}, {90, 60, 40}); }
void DrawKatanaIcon(CImage& picture) { DrawBlade(picture, {225, 230, 240}, {220, 180, 60}, {60, 40, 90}); }

// Armour: a rounded plate of laced rows.
void DrawArmourIcon(CImage& picture) {
    PaintIcon(picture, [](double x, double y, CIconPixel& p) {
        p.Over(Coverage(RoundedBox(x, y, 24, 25, 16, 19, 7)), {150, 40, 45});
        for (int row = 0; row < 4; ++row) p.Over(Coverage(RoundedBox(x, y, 24, 14 + row * 8, 15, 0.7, 0)), {230, 190, 80});
        p.Over(Coverage(RoundedBox(x, y, 24, 25, 1.2, 18, 0)), {90, 20, 25});
    });
}

// Sandals: two straw soles with a dark strap each.
void DrawSandalIcon(CImage& picture) {
    PaintIcon(picture, [](double x, double y, CIconPixel& p) {
        for (double cx : {16.0, 32.0}) {
            p.Over(Coverage(TurnedEllipse(x, y, cx, 25, 7, 19, 0)), {215, 185, 115});
            p.Over(Coverage(TurnedBox(x, y, cx, 20, 7.5, 2.5, 0)), {110, 40, 30});
            p.Over(Coverage(TurnedBox(x, y, cx, 12, 1.5, 6, 0)), {110, 40, 30});
        }
    });
}

// A medicine box: a wooden chest with a lid and a pale label with a green mark.
void DrawMedicineBoxIcon(CImage& picture) {
    PaintIcon(picture, [](double x, double y, CIconPixel& p) {
        p.Over(Coverage(RoundedBox(x, y, 24, 27, 19, 14, 3)), {150, 100, 60});
        p.Over(Coverage(RoundedBox(x, y, 24, 17, 19, 1, 0)), {90, 60, 35});
        p.Over(Coverage(RoundedBox(x, y, 24, 29, 8, 7, 2)), {240, 235, 220});
        p.Over(Coverage(RoundedBox(x, y, 24, 29, 5, 1.5, 0)), {40, 150, 70});
        p.Over(Coverage(RoundedBox(x, y, 24, 29, 1.5, 5, 0)), {40, 150, 70});
    });
}

// An abacus: a dark frame over three rods of beads.
void DrawAbacusIcon(CImage& picture) {
    PaintIcon(picture, [](double x, double y, CIconPixel& p) {
        for (int rod = 0; rod < 3; ++rod) {
            const double cy = 14 + rod * 10;
            p.Over(Coverage(RoundedBox(x, y, 24, cy, 18, 0.7, 0)), {110, 80, 50});
            for (int bead = 0; bead < 4; ++bead) {
                const double cx = (rod == 1 ? 13 : 11) + bead * (rod == 2 ? 9 : 8);
                p.Over(Coverage(TurnedEllipse(x, y, cx, cy, 4, 3.5, 0)), {190, 120, 60});
            }
        }
        p.Over(Coverage(std::abs(RoundedBox(x, y, 24, 24, 21, 18, 3)) - 1.8), {70, 45, 30});
    });
}
