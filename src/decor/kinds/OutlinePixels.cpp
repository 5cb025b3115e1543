/*
 * Turns one border colour, split once into alpha and RGB, into the pixels of an outline, by two
 * separate ways. Outside answers for a single pixel from its distance and draws on the member
 * noise generator, so StartNoise has to come first for a repeatable pattern. The flicker methods
 * write straight into a picture instead and seed a generator of their own, which leaves the shared
 * noise untouched and makes each run or corner depend on its own seed alone.
 */
#include "decor/kinds/OutlinePixels.h"

#include "decor/kinds/CDecorOutline.h"
#include "graphics/image/CImage.h"
#include "graphics/pixel/LinesAndPlots.h"

#include <algorithm>
#include <cmath>
#include <numbers>

COutlinePixels::COutlinePixels(uint32_t colour, int32_t reach)
    : m_colour(colour), m_rgb(colour & 0xFFFFFFu), m_alpha(static_cast<int32_t>(colour >> 24)), m_reach(reach) {}

// Grows from 0 at v = 0 to the full alpha at v = m_reach; S runs the opposite way.
int32_t COutlinePixels::P(double v) const {
    return static_cast<int32_t>(m_alpha * (1.0 - std::cos(v * std::numbers::pi / (2.0 * m_reach))));
}

int32_t COutlinePixels::S(double v) const {
    return static_cast<int32_t>(m_alpha * (1.0 - std::sin(v * std::numbers::pi / (2.0 * m_reach))));
}

uint32_t COutlinePixels::WithAlpha(int32_t alpha, bool black) const {
    const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0, 255));
    return (a << 24) | (black ? 0u : m_rgb);
}

uint32_t COutlinePixels::Outside(int32_t style, double d, bool corner) {
    // v counts inwards from the outer rim: it is m_reach at the rectangle and 0 where the outline
    // ends.
    const double v = m_reach - d;
    switch (style) {
    case kOutlineRound: return !corner || v > 0 ? m_colour : m_rgb;
    case kOutlineFade: return v > 0 ? WithAlpha(P(v), false) : m_rgb;
    default: {
        const int32_t m = static_cast<int32_t>(m_alpha * std::sin(v * std::numbers::pi / (2.0 * m_reach)));
        if (m < 1) return m_rgb;
        // With alpha 255, reach 10 and d 5, m is 180, so k must be below 180 to leave a dot. The
        // second value is drawn only for such dots, so the pattern depends on the order in which
        // pixels are asked for.
        const int32_t k = m_noise.Next() % 255;
        if (k >= m) return m_rgb;
        return WithAlpha(m_noise.Next() % m, false);
    }
    }
}

void COutlinePixels::FillSolid(CImage& picture, int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, picture.GetWidth());
    bottom = std::min(bottom, picture.GetHeight());
    // The inner max turns a range reversed by the clipping into an empty one.
    for (int32_t r = top; r < bottom; ++r) std::fill(picture.GetRow(r) + left, picture.GetRow(r) + std::max(left, right), m_colour);
}

template <class Store>
void COutlinePixels::Run(int32_t length, uint32_t seed, bool startFlag, Store store) const {
    CRandom random;
    random.Seed(seed);
    const int32_t edge = startFlag ? m_alpha : 0;
    int32_t current = edge;
    int32_t e = 0;
    bool first = true;
    while (e < length) {
        const int32_t k = random.Next();
        int32_t target = ((k % 128) + 16) * m_alpha / 256;
        const int32_t k2 = random.Next();
        int32_t g = (k2 % 4) + e + 2;
        if (first && startFlag) g += 6;
        first = false;
        // A segment that would leave one pixel or none is stretched to the end and aims at the
        // edge alpha. This also keeps g above e, so the division below never meets zero.
        if (g >= length - 1) {
            g = length;
            target = edge;
        }
        // The division truncates, so the ramp may stop short: from 0 to 79 over 4 pixels the step
        // is 19 and 0, 19, 38, 57 are stored. Setting current to target afterwards keeps the error
        // out of the next segment.
        const int32_t step = (target - current) / (g - e);
        for (int32_t p = e; p < g; ++p) {
            store(p, WithAlpha(current, false));
            current += step;
        }
        current = target;
        e = g;
    }
}

void COutlinePixels::RunColumn(CImage& picture, int32_t column, uint32_t seed, bool startFlag) const {
    if (column < 0 || column >= picture.GetWidth()) return;
    Run(picture.GetHeight(), seed, startFlag, [&](int32_t p, uint32_t pixel) { picture.GetRow(p)[column] = pixel; });
}

void COutlinePixels::RunRow(CImage& picture, int32_t row, uint32_t seed, bool startFlag) const {
    if (row < 0 || row >= picture.GetHeight()) return;
    uint32_t* pixels = picture.GetRow(row);
    Run(picture.GetWidth(), seed, startFlag, [&](int32_t p, uint32_t pixel) { pixels[p] = pixel; });
}

void COutlinePixels::Corner(CImage& picture, uint32_t seed, int32_t x0, int32_t y0, int32_t dx, int32_t dy) const {
    CRandom random;
    random.Seed(seed);
    const double t = m_reach;
    for (int32_t r = 0; r < picture.GetHeight(); ++r) {
        for (int32_t j = 0; j < picture.GetWidth(); ++j) {
            const double x = x0 + j * dx, y = y0 + r * dy;
            // The fourth power keeps the disc dense until near its rim. With alpha 255, at 0.9 of
            // the reach q is about 0.656, and the alpha lies between 131 and 255 depending on n.
            const double q = std::pow(std::hypot(x, y) / t, 4.0);
            if (q < 1) {
                const int32_t n = random.Next() & 0xFF;
                picture.GetRow(r)[j] =
                    WithAlpha(static_cast<int32_t>(m_alpha * std::cos(q * n / 255.0 * std::numbers::pi / 2)), false);
            } else {
                picture.GetRow(r)[j] = m_rgb;
            }
        }
    }
}

void COutlinePixels::ClearPixel(CImage* picture, int32_t x, int32_t y) const {
    if (!picture || x < 0 || y < 0 || x >= picture->GetWidth() || y >= picture->GetHeight()) return;
    picture->GetRow(y)[x] = m_rgb;
}

// Both ends are included and may come in either order: x0 = 7 and x1 = 3 clear columns 3 to 7. A
// slanted pair clears nothing.
void COutlinePixels::ClearLine(CImage& picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
    // Lines are vertical or horizontal here; a reversed range is empty.
    for (int32_t y = std::min(y0, y1); y <= std::max(y0, y1); ++y) {
        for (int32_t x = std::min(x0, x1); x <= std::max(x0, x1); ++x) {
            if (x0 != x1 && y0 != y1) break;
            ClearPixel(&picture, x, y);
        }
    }
}
