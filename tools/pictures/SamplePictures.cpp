#include "SamplePictures.h"

#include "PictureShapes.h"

#include "graphics/image/CImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kPi = 3.14159265358979323846;

uint32_t Argb(int a, int r, int g, int b) {
    auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

uint32_t Grey(double level) {
    const int v = static_cast<int>(std::lround(std::clamp(level, 0.0, 1.0) * 255.0));
    return Argb(255, v, v, v);
}

int Lerp(int a, int b, double t) { return static_cast<int>(std::lround(a + (b - a) * t)); }

} // namespace

void DrawTitleBackground(CImage& picture) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    for (int y = 0; y < h; ++y) {
        const double t = h > 1 ? static_cast<double>(y) / (h - 1) : 0.0;
        // Night blue at the top to a warm violet at the bottom, with a light
        // band at two thirds of the height.
        const double band = std::exp(-std::pow((t - 0.66) / 0.05, 2.0));
        const int r = Lerp(12, 96, t) + static_cast<int>(90 * band);
        const int g = Lerp(20, 40, t) + static_cast<int>(70 * band);
        const int b = Lerp(64, 120, t) + static_cast<int>(40 * band);
        uint32_t* row = picture.GetRow(y);
        for (int x = 0; x < w; ++x) row[x] = Argb(255, r, g, b);
    }
    picture.SetAlphaSignificant(false);
}

void DrawTitleScenery(CImage& picture) {
    // The title's sky over a ridge of hills and a lake with a row of posts:
    // the ridge and the posts change along every row, so row-wise wipes
    // and the ripples of water show. Drawn in proportion to the size.
    DrawTitleBackground(picture);
    const int w = picture.GetWidth(), h = picture.GetHeight();
    const double lake = h * 0.72;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = picture.GetRow(y);
        const double py = y + 0.5;
        for (int x = 0; x < w; ++x) {
            const double u = (x + 0.5) / w;
            const double ridge = h * (0.50 - 0.08 * std::sin(u * 2 * kPi * 2.3) - 0.05 * std::sin(u * 2 * kPi * 5.1 + 1.0) -
                                      0.02 * std::sin(u * 2 * kPi * 13.7 + 2.0));
            if (py >= lake) {
                // The lake: darker water in bands, posts every sixteenth of the width.
                const double depth = (py - lake) / (h - lake);
                const bool band = static_cast<int>(std::floor(depth * 12.0)) % 2 == 0;
                const double post = std::fmod(u * 16.0, 1.0);
                if (post > 0.45 && post < 0.55 && depth < 0.7) row[x] = Argb(255, 200, 170, 120);
                else row[x] = band ? Argb(255, 30, 50, 90) : Argb(255, 40, 66, 110);
            } else if (py >= ridge) {
                const double t = std::clamp((py - ridge) / (lake - ridge + 1.0), 0.0, 1.0);
                row[x] = Argb(255, Lerp(40, 20, t), Lerp(36, 24, t), Lerp(70, 48, t));
            }
        }
    }
    picture.SetAlphaSignificant(false);
}

void DrawDigitStrip(CImage& picture) {
    // Ten cells across, 0 to 9, each a seven-segment digit in warm yellow on
    // a clear ground: the cells of a Number decor.
    static const uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const int w = picture.GetWidth(), h = picture.GetHeight();
    const int cell = std::max(w / 10, 1);
    const double thick = std::max(cell * 0.14, 1.0);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = picture.GetRow(y);
        for (int x = 0; x < w; ++x) {
            const int digit = std::min(x / cell, 9);
            const double u = (x % cell + 0.5) / cell, v = (y + 0.5) / h;
            // Segments a to g as boxes in the cell's unit square.
            const double left = 0.2, right = 0.8, top = 0.1, middle = 0.5, bottom = 0.9;
            const double t = thick / cell, tv = thick / h;
            const bool bits[7] = {
                v > top - tv / 2 && v < top + tv / 2 && u > left && u < right,           // a
                u > right - t / 2 && u < right + t / 2 && v > top && v < middle,         // b
                u > right - t / 2 && u < right + t / 2 && v > middle && v < bottom,      // c
                v > bottom - tv / 2 && v < bottom + tv / 2 && u > left && u < right,     // d
                u > left - t / 2 && u < left + t / 2 && v > middle && v < bottom,        // e
                u > left - t / 2 && u < left + t / 2 && v > top && v < middle,           // f
                v > middle - tv / 2 && v < middle + tv / 2 && u > left && u < right,     // g
            };
            bool lit = false;
            for (int segment = 0; segment < 7; ++segment) lit = lit || (bits[segment] && (kSegments[digit] >> segment & 1));
            row[x] = lit ? Argb(255, 255, 214, 96) : Argb(0, 0, 0, 0);
        }
    }
    picture.SetAlphaSignificant(true);
}

void DrawTitleDusk(CImage& picture) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    for (int y = 0; y < h; ++y) {
        const double t = h > 1 ? static_cast<double>(y) / (h - 1) : 0.0;
        uint32_t* row = picture.GetRow(y);
        for (int x = 0; x < w; ++x) {
            // Deep blue, darker at the top, with a sparse field of stars
            // placed by an integer hash so that every run draws the same.
            uint32_t hash = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
            hash = (hash ^ (hash >> 13)) * 0x5BD1E995u;
            hash ^= hash >> 15;
            const int star = (hash % 1024u) == 0 ? static_cast<int>(120 + (hash >> 24) % 120) : 0;
            row[x] = Argb(255, Lerp(2, 14, t) + star, Lerp(4, 10, t) + star, Lerp(18, 40, t) + star);
        }
    }
    picture.SetAlphaSignificant(false);
}

void DrawCampaignDawn(CImage& picture) {
    // The campaign's last morning: a sky turning from violet to gold over a
    // dark ridge, so that the ending reads as a new day at a glance.
    const int w = picture.GetWidth(), h = picture.GetHeight();
    for (int y = 0; y < h; ++y) {
        const double t = h > 1 ? static_cast<double>(y) / (h - 1) : 0.0;
        uint32_t* row = picture.GetRow(y);
        for (int x = 0; x < w; ++x) {
            const double u = w > 1 ? static_cast<double>(x) / (w - 1) : 0.0;
            const double ridge = 0.72 + 0.06 * std::sin(u * 9.0) + 0.03 * std::sin(u * 23.0 + 1.0);
            if (t > ridge) {
                row[x] = Argb(255, 24, 20, Lerp(40, 28, t));
                continue;
            }
            row[x] = Argb(255, Lerp(70, 250, t), Lerp(40, 190, t), Lerp(120, 110, t));
        }
    }
    picture.SetAlphaSignificant(false);
}

void DrawCardPicture(CImage& picture) {
    // A rounded card with diagonal stripes and a frame, so that a strain or
    // a ripple shows as bent lines.
    const int w = picture.GetWidth(), h = picture.GetHeight();
    const double radius = std::min(w, h) * 0.12;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = picture.GetRow(y);
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double qx = std::max({radius - px, px - (w - radius), 0.0});
            const double qy = std::max({radius - py, py - (h - radius), 0.0});
            const double outside = std::sqrt(qx * qx + qy * qy) - radius;
            const double inner = std::min({px, py, w - px, h - py});
            const double alpha = Coverage(outside);
            const bool frame = inner < 8.0;
            const bool stripe = static_cast<int>(std::floor((px + py) / 24.0)) % 2 == 0;
            const int r = frame ? 250 : stripe ? 70 : 40;
            const int g = frame ? 220 : stripe ? 150 : 110;
            const int b = frame ? 120 : stripe ? 210 : 170;
            row[x] = Argb(static_cast<int>(std::lround(alpha * 255)), r, g, b);
        }
    }
    picture.SetAlphaSignificant(true);
}

void DrawBallSprite(CImage& picture) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    const double cx = w / 2.0, cy = h / 2.0, radius = std::min(w, h) / 2.0 - 1.0;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = picture.GetRow(y);
        for (int x = 0; x < w; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double alpha = Coverage(d - radius);
            // Light from the upper left.
            const double lx = (dx + radius * 0.35) / radius, ly = (dy + radius * 0.35) / radius;
            const double shade = std::clamp(1.0 - 0.6 * std::sqrt(lx * lx + ly * ly), 0.25, 1.0);
            row[x] = Argb(static_cast<int>(std::lround(alpha * 255)), static_cast<int>(255 * shade),
                          static_cast<int>(190 * shade), static_cast<int>(60 * shade));
        }
    }
    picture.SetAlphaSignificant(true);
}

void DrawStarSprite(CImage& picture) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    const double cx = w / 2.0, cy = h / 2.0, outer = std::min(w, h) / 2.0 - 1.0, inner = outer * 0.45;
    // The star's edge as a polar function: radius at angle a, between the
    // inner and the outer radius, five points.
    for (int y = 0; y < h; ++y) {
        uint32_t* row = picture.GetRow(y);
        for (int x = 0; x < w; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double d = std::sqrt(dx * dx + dy * dy);
            double a = std::atan2(dx, -dy); // 0 points up
            if (a < 0) a += 2 * kPi;
            const double sector = 2 * kPi / 5;
            const double t = std::fabs(std::fmod(a, sector) / sector - 0.5) * 2.0; // 1 at a point, 0 between
            const double edge = inner + (outer - inner) * t;
            const double alpha = Coverage(d - edge);
            row[x] = Argb(static_cast<int>(std::lround(alpha * 255)), 255, 240, static_cast<int>(120 + 100 * t));
        }
    }
    picture.SetAlphaSignificant(true);
}

void DrawRampRule(CImage& picture) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    for (int y = 0; y < h; ++y) {
        uint32_t* row = picture.GetRow(y);
        for (int x = 0; x < w; ++x) row[x] = Grey(w > 1 ? static_cast<double>(x) / (w - 1) : 0.0);
    }
    picture.SetAlphaSignificant(false);
}

void DrawRadialRule(CImage& picture) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    const double cx = w / 2.0, cy = h / 2.0, far = std::sqrt(cx * cx + cy * cy);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = picture.GetRow(y);
        for (int x = 0; x < w; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            row[x] = Grey(std::sqrt(dx * dx + dy * dy) / far);
        }
    }
    picture.SetAlphaSignificant(false);
}

void DrawSpiralRule(CImage& picture) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    const double cx = w / 2.0, cy = h / 2.0, far = std::sqrt(cx * cx + cy * cy);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = picture.GetRow(y);
        for (int x = 0; x < w; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            double turn = std::atan2(dy, dx) / (2 * kPi);
            if (turn < 0) turn += 1.0;
            // Two arms that wind outwards: within an arm the level climbs
            // with the angle, and the arms turn further the farther out they
            // are, so a rising threshold sweeps round as a spiral.
            const double r = std::sqrt(dx * dx + dy * dy) / far;
            const double level = std::fmod(turn * 2.0 + r * 1.5, 1.0) * 0.6 + r * 0.4;
            row[x] = Grey(level);
        }
    }
    picture.SetAlphaSignificant(false);
}

void DrawSnowSheet(CImage& picture) {
    // Cells of 64 × 64: columns are two animation frames (the flake turned a
    // little), rows three flake sizes.
    const int w = picture.GetWidth(), h = picture.GetHeight();
    for (int y = 0; y < h; ++y) {
        uint32_t* row = picture.GetRow(y);
        for (int x = 0; x < w; ++x) {
            const int column = x / 64, variant = y / 64;
            const double dx = x % 64 + 0.5 - 32, dy = y % 64 + 0.5 - 32;
            const double radius = 10.0 + 6.0 * variant;
            const double d = std::sqrt(dx * dx + dy * dy);
            // A soft disc with six faint arms.
            const double a = std::atan2(dy, dx) + column * kPi / 12;
            const double arms = 0.25 * std::pow(std::fabs(std::cos(3 * a)), 8.0);
            const double glow = std::clamp(1.0 - d / radius + arms * (d < radius * 1.6 ? 1.0 : 0.0), 0.0, 1.0);
            const int alpha = static_cast<int>(std::lround(255 * glow * glow));
            row[x] = Argb(alpha, 240, 246, 255);
        }
    }
    picture.SetAlphaSignificant(true);
}

void DrawCloudTexture(CImage& picture) {
    // Whole periods across the picture, so it tiles without a seam.
    const int w = picture.GetWidth(), h = picture.GetHeight();
    for (int y = 0; y < h; ++y) {
        uint32_t* row = picture.GetRow(y);
        for (int x = 0; x < w; ++x) {
            const double u = 2 * kPi * x / w, v = 2 * kPi * y / h;
            const double n = 0.5 + 0.22 * std::sin(2 * u + std::sin(3 * v)) + 0.16 * std::sin(5 * v + 2 * std::cos(u)) +
                             0.08 * std::sin(9 * u + 7 * v);
            const double t = std::clamp(n, 0.0, 1.0);
            row[x] = Argb(255, Lerp(30, 235, t), Lerp(50, 225, t), Lerp(110, 250, t));
        }
    }
    picture.SetAlphaSignificant(false);
}

void DrawSepiaPalette(CImage& picture) {
    // Index 0 (dark) to 255 (light): brown to cream.
    const int w = picture.GetWidth();
    for (int y = 0; y < picture.GetHeight(); ++y) {
        uint32_t* row = picture.GetRow(y);
        for (int x = 0; x < w; ++x) {
            const double t = w > 1 ? static_cast<double>(x) / (w - 1) : 0.0;
            row[x] = Argb(255, Lerp(28, 255, t), Lerp(16, 240, t), Lerp(6, 205, std::pow(t, 1.3)));
        }
    }
    picture.SetAlphaSignificant(false);
}

namespace {
// A button plate: a rounded bar shaded from `top` to `bottom`, a rim of
// `rim` colour two pixels wide and a soft alpha edge. The three states of
// the title's buttons differ in colour only, so a cross-fade between them
// keeps the outline still.
struct CPlateColours {
    int top[3], bottom[3], rim[3];
};

void DrawPlate(CImage& picture, const CPlateColours& c) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    const double radius = std::min(w, h) * 0.5 - 1.0;
    for (int y = 0; y < h; ++y) {
        const double t = h > 1 ? static_cast<double>(y) / (h - 1) : 0.0;
        uint32_t* row = picture.GetRow(y);
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // Distance to a capsule: the segment between the two end
            // centres, widened by the radius.
            const double qx = std::clamp(px, radius + 1.0, w - radius - 1.0);
            const double d = std::hypot(px - qx, py - h * 0.5) - radius;
            const double alpha = Coverage(d);
            const bool rim = d > -2.5;
            int rgb[3];
            for (int i = 0; i < 3; ++i) rgb[i] = rim ? c.rim[i] : Lerp(c.top[i], c.bottom[i], t);
            row[x] = Argb(static_cast<int>(std::lround(alpha * 255)), rgb[0], rgb[1], rgb[2]);
        }
    }
    picture.SetAlphaSignificant(true);
}
} // namespace

void DrawButtonPlate(CImage& picture) { DrawPlate(picture, {{70, 60, 120}, {36, 28, 70}, {150, 140, 200}}); }
void DrawButtonPlateLit(CImage& picture) { DrawPlate(picture, {{130, 100, 190}, {70, 50, 120}, {255, 220, 120}}); }
void DrawButtonPlateDown(CImage& picture) { DrawPlate(picture, {{30, 24, 60}, {90, 70, 150}, {255, 240, 180}}); }

namespace {
// A field cell: ground shaded from `top` to `bottom` inside a rim of `rim`
// colour three pixels wide, half transparent so the background shows.
void DrawCell(CImage& picture, const CPlateColours& c) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    for (int y = 0; y < h; ++y) {
        const double t = h > 1 ? static_cast<double>(y) / (h - 1) : 0.0;
        uint32_t* row = picture.GetRow(y);
        for (int x = 0; x < w; ++x) {
            const bool rim = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
            int rgb[3];
            for (int i = 0; i < 3; ++i) rgb[i] = rim ? c.rim[i] : Lerp(c.top[i], c.bottom[i], t);
            row[x] = Argb(rim ? 230 : 150, rgb[0], rgb[1], rgb[2]);
        }
    }
    picture.SetAlphaSignificant(true);
}
} // namespace

void DrawBattleCell(CImage& picture) { DrawCell(picture, {{60, 90, 150}, {30, 50, 100}, {150, 180, 230}}); }
void DrawBattleCellFoe(CImage& picture) { DrawCell(picture, {{150, 70, 60}, {90, 30, 30}, {230, 160, 140}}); }
void DrawBattleCellLit(CImage& picture) { DrawCell(picture, {{200, 170, 80}, {140, 110, 40}, {255, 240, 170}}); }

void DrawCheckerTexture(CImage& picture) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    for (int y = 0; y < h; ++y) {
        uint32_t* row = picture.GetRow(y);
        for (int x = 0; x < w; ++x) {
            // Eight squares a side, warm and cool, each shaded from its
            // top-left corner so that the direction of the mapping shows.
            const bool warm = ((x * 8 / w) + (y * 8 / h)) % 2 == 0;
            const double shade = 0.75 + 0.25 * ((x * 8 % w) + (y * 8 % h)) / static_cast<double>(w + h);
            row[x] = warm ? Argb(255, Lerp(0, 236, shade), Lerp(0, 172, shade), Lerp(0, 64, shade))
                          : Argb(255, Lerp(0, 48, shade), Lerp(0, 112, shade), Lerp(0, 200, shade));
        }
    }
    picture.SetAlphaSignificant(false);
}

void DrawGlobeTexture(CImage& picture) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    for (int y = 0; y < h; ++y) {
        uint32_t* row = picture.GetRow(y);
        const double lat = (0.5 - (y + 0.5) / h) * kPi;
        for (int x = 0; x < w; ++x) {
            const double lon = ((x + 0.5) / w) * 2 * kPi;
            // Land where a few waves of latitude and longitude add up; a
            // grid every 30 degrees; ice near the poles.
            const double land = std::sin(lon * 2) * std::cos(lat * 3) + 0.6 * std::sin(lon * 5 + lat * 4);
            uint32_t c = land > 0.55 ? Argb(255, 70, 150, 60) : Argb(255, 30, 70, 170);
            if (std::fabs(lat) > kPi * 0.4) c = Argb(255, 235, 240, 245);
            if (x % (w / 12) == 0 || y % (h / 6) == 0) c = Argb(255, 220, 220, 120);
            row[x] = c;
        }
    }
    picture.SetAlphaSignificant(false);
}

void DrawRingsTexture(CImage& picture) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    for (int y = 0; y < h; ++y) {
        uint32_t* row = picture.GetRow(y);
        const double t = (y + 0.5) / h;
        for (int x = 0; x < w; ++x) {
            // Horizontal bands, with one vertical stripe to mark the seam.
            const double band = 0.5 + 0.5 * std::sin(t * 6 * kPi);
            row[x] = x < w / 32 ? Argb(255, 250, 250, 250)
                                : Argb(255, Lerp(120, 240, band), Lerp(40, 120, band), Lerp(140, 40, band));
        }
    }
    picture.SetAlphaSignificant(false);
}

namespace {
// A country's flag: a field of its colour with a light band along the pole
// side and a pale disc in the middle, waving slightly at the free edge.
void DrawFlag(CImage& picture, int r, int g, int b) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    for (int y = 0; y < h; ++y) {
        uint32_t* row = picture.GetRow(y);
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double wave = std::sin(px / w * kPi * 2.0) * h * 0.04 * px / w;
            const double top = h * 0.06 + wave, bottom = h * 0.94 + wave;
            const double alpha = std::min(Coverage(top - py), Coverage(py - bottom));
            const double disc = std::hypot(px - w * 0.55, py - h * 0.5 - wave) - h * 0.22;
            const double shade = 1.0 - 0.25 * (py - top) / (bottom - top);
            const bool band = px < w * 0.16;
            const double light = band ? 0.55 : Coverage(disc) * 0.8;
            auto mix = [&](int c) { return Lerp(static_cast<int>(c * shade), 245, light); };
            row[x] = Argb(static_cast<int>(std::lround(alpha * 255)), mix(r), mix(g), mix(b));
        }
    }
    picture.SetAlphaSignificant(true);
}
} // namespace

void DrawFlagRed(CImage& picture) { DrawFlag(picture, 200, 40, 40); }
void DrawFlagBlue(CImage& picture) { DrawFlag(picture, 40, 80, 210); }
void DrawFlagGreen(CImage& picture) { DrawFlag(picture, 40, 160, 70); }
void DrawFlagGrey(CImage& picture) { DrawFlag(picture, 120, 120, 130); }
void DrawFlagGold(CImage& picture) { DrawFlag(picture, 210, 160, 40); }

void DrawBackLogBorder(CImage& picture) {
    // A thin line that fades out towards both ends, with a brighter core.
    const int w = picture.GetWidth(), h = picture.GetHeight();
    for (int y = 0; y < h; ++y) {
        uint32_t* row = picture.GetRow(y);
        const double core = 1.0 - std::abs((y + 0.5) - h * 0.5) / (h * 0.5);
        for (int x = 0; x < w; ++x) {
            const double edge = std::min(x + 0.5, w - x - 0.5) / (w * 0.25);
            const double alpha = std::clamp(edge, 0.0, 1.0) * core;
            row[x] = Argb(static_cast<int>(std::lround(alpha * 255)), 120, 90, 60);
        }
    }
    picture.SetAlphaSignificant(true);
}

namespace {

// A standing figure of the sample story, drawn as a cut-out: a head, a neck
// and a robe widening to the feet, lit from the upper left, with a darker
// rim. Tall enough to show above the story's message window.
void DrawFigure(CImage& picture, const int robe[3], const int skin[3]) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    const double cx = w * 0.5, headR = w * 0.16, headY = headR + 4.0;
    const double neckY = headY + headR * 0.9, shoulderY = headY + headR * 1.6;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = picture.GetRow(y);
        const double py = y + 0.5;
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5;
            // The head: a circle.
            const double head = std::hypot(px - cx, py - headY) - headR;
            // The robe: its half width grows from the shoulders to the hem.
            double body = 1e9;
            if (py >= neckY && py <= h - 1.0) {
                const double t = std::clamp((py - shoulderY) / (h - shoulderY), 0.0, 1.0);
                const double half = py < shoulderY ? headR * 0.45 : w * (0.22 + 0.24 * t);
                body = std::max(std::fabs(px - cx) - half, std::max(neckY - py, py - (h - 1.0)));
            }
            const double d = std::min(head, body);
            const double alpha = Coverage(d);
            if (alpha <= 0.0) {
                row[x] = 0;
                continue;
            }
            const bool isHead = head < body;
            const int* c = isHead ? skin : robe;
            const double light = std::clamp(1.05 - 0.5 * (px - cx + w * 0.3) / w - 0.25 * py / h, 0.45, 1.0);
            const double rim = d > -3.0 ? 0.6 : 1.0;
            row[x] = Argb(static_cast<int>(std::lround(alpha * 255)), static_cast<int>(c[0] * light * rim),
                          static_cast<int>(c[1] * light * rim), static_cast<int>(c[2] * light * rim));
        }
    }
    picture.SetAlphaSignificant(true);
}

} // namespace

namespace {

// A speaker's face for the message window and the unit lists: a head with
// hair, two eyes and a mouth above the shoulders of the figure's robe, on a
// clear ground. `smile` bends the mouth up; `beard` draws the elder's white
// beard; `mask` covers the lower face with cloth of the robe's colour.
struct CFaceLook {
    int robe[3];
    int skin[3];
    int hair[3];
    bool smile = false;
    bool beard = false;
    bool mask = false;
    bool longHair = false;
};

uint32_t Shade(double alpha, const int c[3], double light) {
    return Argb(static_cast<int>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)),
                static_cast<int>(std::clamp(c[0] * light, 0.0, 255.0)),
                static_cast<int>(std::clamp(c[1] * light, 0.0, 255.0)),
                static_cast<int>(std::clamp(c[2] * light, 0.0, 255.0)));
}

void DrawFace(CImage& picture, const CFaceLook& look) {
    const int w = picture.GetWidth(), h = picture.GetHeight();
    const double s = std::min(w, h) / 128.0;
    const double cx = w * 0.5, headY = 52 * s, headR = 30 * s;
    static const int kEye[3] = {40, 30, 30}, kMouth[3] = {150, 60, 60}, kBeard[3] = {235, 235, 230};
    for (int y = 0; y < h; ++y) {
        uint32_t* row = picture.GetRow(y);
        const double py = y + 0.5;
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5;
            const double dx = px - cx;
            const double light = std::clamp(1.08 - 0.4 * (dx + w * 0.3) / w - 0.15 * py / h, 0.5, 1.0);
            // The shoulders: a wide rounded box below the head.
            const double shoulders = RoundedBox(px, py, cx, 128 * s, 54 * s, 38 * s, 26 * s);
            const double neck = std::max(std::fabs(dx) - 10 * s, std::max(headY + 16 * s - py, py - 100 * s));
            const double head = std::hypot(dx, (py - headY) * 0.92) - headR;
            // Hair: a cap over the upper half of the head, longer at the
            // sides for long hair.
            const double cap = std::hypot(dx, py - (headY - 4 * s)) - (headR + 3 * s);
            const double hairLine = headY - 6 * s + (look.longHair ? 0.0 : 0.0);
            double hair = std::max(cap, py - hairLine);
            if (look.longHair) {
                const double sides = std::max(std::fabs(dx) - (headR + 4 * s), std::max(headY - 10 * s - py, py - (headY + 34 * s)));
                hair = std::min(hair, std::max(sides, -(std::fabs(dx) - (headR - 6 * s))));
            }
            uint32_t pixel = 0;
            double alpha = Coverage(std::min({shoulders, neck, head, hair}));
            if (alpha > 0.0) {
                if (hair <= 0.5 && hair <= head + 1.0) pixel = Shade(alpha, look.hair, light);
                else if (head <= 0.5 || neck <= 0.5) pixel = Shade(alpha, look.skin, light);
                else pixel = Shade(alpha, look.robe, light * (std::fabs(dx) < 3 * s ? 0.8 : 1.0));
                // Features inside the face.
                if (head < -1.0 && hair > 0.5) {
                    const double eyeY = headY + 4 * s;
                    for (const double side : {-1.0, 1.0}) {
                        const double eye = std::hypot((dx - side * 11 * s) / 1.0, (py - eyeY) / 1.5) - 3.2 * s;
                        if (eye < 0.5) pixel = Shade(1.0, kEye, 1.0);
                    }
                    const double mouthY = headY + 17 * s;
                    double mouth;
                    if (look.smile) {
                        // An arc bending up at its ends.
                        mouth = std::max(std::fabs(std::hypot(dx, py - (mouthY - 8 * s)) - 9 * s) - 1.4 * s,
                                         std::max(mouthY - 4 * s - py, std::fabs(dx) - 8 * s));
                    } else {
                        mouth = std::max(std::fabs(py - mouthY) - 1.2 * s, std::fabs(dx) - 6 * s);
                    }
                    if (mouth < 0.5) pixel = Shade(1.0, kMouth, 1.0);
                    if (look.mask && py > headY + 10 * s) pixel = Shade(1.0, look.robe, light * 0.8);
                }
                if (look.beard) {
                    const double beard = std::max(std::hypot(dx, (py - (headY + 22 * s)) * 0.8) - 20 * s, headY + 19 * s - py);
                    if (beard < 0.5 && head < 2.0) pixel = Shade(1.0, kBeard, light);
                }
            }
            row[x] = pixel;
        }
    }
    picture.SetAlphaSignificant(true);
}

} // namespace

void DrawHeroFace(CImage& picture) {
    DrawFace(picture, {{70, 110, 200}, {250, 215, 185}, {90, 60, 40}});
}
void DrawHeroSmile(CImage& picture) {
    CFaceLook look{{70, 110, 200}, {250, 215, 185}, {90, 60, 40}};
    look.smile = true;
    DrawFace(picture, look);
}
void DrawGuideFace(CImage& picture) {
    CFaceLook look{{190, 80, 90}, {240, 205, 175}, {200, 150, 60}};
    look.longHair = true;
    look.smile = true;
    DrawFace(picture, look);
}
void DrawShadowFace(CImage& picture) {
    CFaceLook look{{50, 50, 70}, {225, 195, 170}, {25, 25, 30}};
    look.mask = true;
    DrawFace(picture, look);
}
void DrawElderFace(CImage& picture) {
    CFaceLook look{{90, 120, 80}, {235, 200, 170}, {210, 210, 205}};
    look.beard = true;
    DrawFace(picture, look);
}
void DrawArcherFace(CImage& picture) {
    CFaceLook look{{70, 140, 90}, {240, 205, 175}, {60, 40, 30}};
    look.longHair = true;
    DrawFace(picture, look);
}

void DrawHeroFigure(CImage& picture) {
    static const int robe[3] = {70, 110, 200}, skin[3] = {250, 215, 185};
    DrawFigure(picture, robe, skin);
}

void DrawGuideFigure(CImage& picture) {
    static const int robe[3] = {190, 80, 90}, skin[3] = {240, 205, 175};
    DrawFigure(picture, robe, skin);
}

namespace {

// Lays `figure` over `picture` with its feet at (cx, base), scaled to
// `height` pixels tall (nearest sample), blending by the figure's alpha.
void LayFigure(CImage& picture, const CImage& figure, double cx, double base, double height) {
    const double scale = height / figure.GetHeight();
    const int w = static_cast<int>(std::lround(figure.GetWidth() * scale));
    const int h = static_cast<int>(std::lround(height));
    const int left = static_cast<int>(std::lround(cx - w / 2.0)), top = static_cast<int>(std::lround(base - h));
    for (int y = std::max(0, top); y < std::min(picture.GetHeight(), top + h); ++y) {
        const int sy = std::min(figure.GetHeight() - 1, static_cast<int>((y - top + 0.5) / scale));
        const uint32_t* from = figure.GetRow(sy);
        uint32_t* row = picture.GetRow(y);
        for (int x = std::max(0, left); x < std::min(picture.GetWidth(), left + w); ++x) {
            const uint32_t c = from[std::min(figure.GetWidth() - 1, static_cast<int>((x - left + 0.5) / scale))];
            const double a = (c >> 24) / 255.0;
            if (a <= 0.0) continue;
            const uint32_t d = row[x];
            auto mix = [&](int shift) {
                return Lerp(static_cast<int>(d >> shift & 0xFF), static_cast<int>(c >> shift & 0xFF), a);
            };
            row[x] = Argb(255, mix(16), mix(8), mix(0));
        }
    }
}

} // namespace

void DrawTravellers(CImage& picture) {
    // The prologue's two travellers on its dusk road, as the story stands
    // them: the hero at the left, his companion at the right, both above
    // the road that crosses the night. Drawn in proportion to the size, so
    // that the gallery's thumbnail is the picture it opens.
    DrawTitleDusk(picture);
    const int w = picture.GetWidth(), h = picture.GetHeight();
    const double road = h * 0.80;
    for (int y = static_cast<int>(road); y < h; ++y) {
        const double t = (y - road) / std::max(1.0, h - road);
        uint32_t* row = picture.GetRow(y);
        for (int x = 0; x < w; ++x) row[x] = Argb(255, Lerp(40, 70, t), Lerp(34, 56, t), Lerp(44, 60, t));
    }
    CImage hero, guide;
    if (hero.Create(240, 600) != CImage::kCreateOk || guide.Create(240, 560) != CImage::kCreateOk) return;
    DrawHeroFigure(hero);
    DrawGuideFigure(guide);
    LayFigure(picture, hero, w * 0.33, h * 0.92, h * 0.78);
    LayFigure(picture, guide, w * 0.67, h * 0.92, h * 0.73);
    picture.SetAlphaSignificant(false);
}

void DrawLakeStars(CImage& picture) {
    // The lake under its first stars, whole: the gallery shows a picture as
    // the screen would, so the star is laid over the scenery here rather
    // than listed alone (alone it stood in a corner on white). Placed in
    // proportion to the size.
    DrawTitleScenery(picture);
    const int w = picture.GetWidth(), h = picture.GetHeight();
    CImage star;
    if (star.Create(128, 128) != CImage::kCreateOk) return;
    DrawStarSprite(star);
    // Across the sky above the hills: (x, top, size) as parts of the picture.
    static const double kStars[][3] = {{0.12, 0.16, 0.07}, {0.27, 0.30, 0.045}, {0.41, 0.12, 0.05},
                                       {0.58, 0.24, 0.08},  {0.74, 0.10, 0.04}, {0.88, 0.27, 0.055}};
    for (const auto& s : kStars) LayFigure(picture, star, w * s[0], h * s[1] + h * s[2], h * s[2]);
    picture.SetAlphaSignificant(false);
}

const std::vector<CSamplePicture>& GetSamplePictures() {
    static const std::vector<CSamplePicture> pictures = {
        {"Image\\Title\\Back.png", DrawTitleBackground, 1280, 720},
        {"Image\\Title\\Dusk.png", DrawTitleDusk, 1280, 720},
        // The sky over hills and a lake: for the water effect, and at half
        // size for the wipe gallery (patterns that draw pixel by pixel take
        // their fast routes only on an unscaled picture).
        {"Image\\Title\\Lake.png", DrawTitleScenery, 1280, 720},
        {"Image\\Title\\Half.png", DrawTitleScenery, 640, 360},
        {"Image\\Title\\Ball.png", DrawBallSprite, 96, 96},
        {"Image\\Title\\Star.png", DrawStarSprite, 128, 128},
        {"Image\\Title\\Card.png", DrawCardPicture, 320, 200},
        // The sample story's two travellers, standing above its message window.
        {"Image\\Title\\Hero.png", DrawHeroFigure, 240, 600},
        {"Image\\Title\\Guide.png", DrawGuideFigure, 240, 560},
        // The speakers' faces beside their lines and the units' faces in the
        // lists, each in the colour of the figure's robe.
        {"Image\\Title\\GuideFace.png", DrawGuideFace, 128, 128},
        {"Image\\Title\\HeroFace.png", DrawHeroFace, 128, 128},
        {"Image\\Title\\HeroSmile.png", DrawHeroSmile, 128, 128},
        {"Image\\Title\\ShadowFace.png", DrawShadowFace, 128, 128},
        {"Image\\Title\\ElderFace.png", DrawElderFace, 128, 128},
        {"Image\\Title\\ArcherFace.png", DrawArcherFace, 128, 128},
        {"Image\\Title\\Digits.png", DrawDigitStrip, 320, 48},
        // The title's buttons: at rest, lit (focus) and pressed.
        {"Image\\Title\\Plate.png", DrawButtonPlate, 220, 56},
        {"Image\\Title\\PlateLit.png", DrawButtonPlateLit, 220, 56},
        {"Image\\Title\\PlateDown.png", DrawButtonPlateDown, 220, 56},
        // The battle field's cells.
        {"Image\\Title\\Cell.png", DrawBattleCell, 160, 110},
        {"Image\\Title\\CellFoe.png", DrawBattleCellFoe, 160, 110},
        {"Image\\Title\\CellLit.png", DrawBattleCellLit, 160, 110},
        // Rule pictures cover the whole 1280 × 720 screen: outside a rule
        // picture a rule transition changes only at its very end.
        {"Image\\Rule\\Ramp.png", DrawRampRule, 1280, 720},
        {"Image\\Rule\\Radial.png", DrawRadialRule, 1280, 720},
        {"Image\\Rule\\Spiral.png", DrawSpiralRule, 1280, 720},
        {"Image\\Effect\\Snow.png", DrawSnowSheet, 128, 192},
        {"Image\\Effect\\Cloud.png", DrawCloudTexture, 256, 256},
        {"Image\\Effect\\Sepia.png", DrawSepiaPalette, 256, 1},
        // Textures of the sample models (tools/model).
        {"Model\\Checker.png", DrawCheckerTexture, 128, 128},
        {"Model\\Globe.png", DrawGlobeTexture, 256, 128},
        {"Model\\Rings.png", DrawRingsTexture, 128, 64},
        // The sample countries' flags (the roster and, later, the map).
        {"Image\\Flag\\Red.png", DrawFlagRed, 48, 32},
        {"Image\\Flag\\Blue.png", DrawFlagBlue, 48, 32},
        {"Image\\Flag\\Green.png", DrawFlagGreen, 48, 32},
        {"Image\\Flag\\Grey.png", DrawFlagGrey, 48, 32},
        {"Image\\Flag\\Gold.png", DrawFlagGold, 48, 32},
        // The sample items' icons.
        {"Image\\Item\\Herb.png", DrawHerbIcon, 48, 48},
        {"Image\\Item\\WildHerb.png", DrawWildHerbIcon, 48, 48},
        {"Image\\Item\\GoldHerb.png", DrawGoldHerbIcon, 48, 48},
        {"Image\\Item\\BronzeSword.png", DrawBronzeSwordIcon, 48, 48},
        {"Image\\Item\\Katana.png", DrawKatanaIcon, 48, 48},
        {"Image\\Item\\Armour.png", DrawArmourIcon, 48, 48},
        {"Image\\Item\\Sandal.png", DrawSandalIcon, 48, 48},
        {"Image\\Item\\MedicineBox.png", DrawMedicineBoxIcon, 48, 48},
        {"Image\\Item\\Abacus.png", DrawAbacusIcon, 48, 48},
        // The backlog's separators and the gallery's thumbnails and its one
        // picture wider than the screen.
        {"ZELSysMain\\BackLog\\BorderScene.png", DrawBackLogBorder, 600, 6},
        {"ZELSysMain\\BackLog\\BorderEpisode.png", DrawBackLogBorder, 600, 12},
        {"Image\\Gallery\\ThumbBack.png", DrawTitleBackground, 240, 135},
        {"Image\\Gallery\\ThumbLake.png", DrawTitleScenery, 240, 135},
        {"Image\\Gallery\\ThumbDusk.png", DrawTitleDusk, 240, 135},
        {"Image\\Gallery\\Wide.png", DrawTitleScenery, 2000, 720},
        // The two travellers on the dusk road, and its thumbnail.
        {"Image\\Gallery\\Travellers.png", DrawTravellers, 1280, 720},
        {"Image\\Gallery\\ThumbTravellers.png", DrawTravellers, 240, 135},
        // The lake under its stars, the second picture behind the lake's thumbnail.
        {"Image\\Gallery\\LakeStars.png", DrawLakeStars, 1280, 720},
        // The campaign's ending and its gallery thumbnail.
        {"Image\\Title\\Dawn.png", DrawCampaignDawn, 1280, 720},
        {"Image\\Gallery\\ThumbDawn.png", DrawCampaignDawn, 240, 135},
    };
    return pictures;
}
