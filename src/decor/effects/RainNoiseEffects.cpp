// "Rain", "LookUpRain", "LightNoise" and "DarkNoise".
#include "core/ProcessRand.h"
#include "decor/effects/ParticleEffects.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/draw/DrawImage.h"
#include "graphics/draw/Lines.h"
#include "graphics/image/CImage.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;

// The 64-pixel tile holding a local coordinate, within ±2^40.
int64_t TileIndex(double v) { return static_cast<int64_t>(std::clamp(std::floor(v / 64.0), -1e12, 1e12)); }

// The drop effects leave their drop list empty when this fails, so stepping and drawing then have
// nothing to loop over.
bool UsableArea(int32_t width, int32_t height) {
    return width > 0 && height > 0 && width <= kMaxParticleArea && height <= kMaxParticleArea;
}

// floor(value × opacity + 0.5) within 0..255 (0 for an opacity that is not a
// number).
uint32_t LineAlpha(double value, double opacity) {
    const double a = std::floor(value * opacity + 0.5);
    // The comparison is negated so that NaN also ends here; a plain a <= 0 would let it through to
    // the integer cast.
    if (!(a > 0)) return 0;
    return a >= 255 ? 255u : static_cast<uint32_t>(a);
}

// A white line of that alpha between two local points, mapped by the state.
void DrawWhiteLine(CImage& target, const CDrawState& state, double x0, double y0, double x1, double y1,
                   uint32_t alpha, int32_t kind, const CIntRect& clip) {
    if (alpha == 0) return;
    state.TransformPoint(x0, y0);
    state.TransformPoint(x1, y1);
    // The alpha takes the top byte above white. LineAlpha caps it at 255, so the shift loses no
    // bits.
    DrawBlendLine(target, x0, y0, x1, y1, alpha << 24 | 0x00FFFFFFu, 1, kind, true, &clip);
}
} // namespace

// ---- Rain ------------------------------------------------------------------

int32_t CRainEffect::Period(int32_t height, int32_t k) {
    if (k == 0) return 0;
    // Milliseconds a drop needs to fall from its start at -(10k + 50) to 50 pixels below the area,
    // at k / 16 pixels per millisecond. For height 480 and k = 120 this is 16 * 1780 / 120 = 237.
    const int64_t period = 16 * (int64_t(height) + (5 * int64_t(k) + 50) * 2) / k;
    return static_cast<int32_t>(std::clamp<int64_t>(period, 0, INT32_MAX));
}

void CRainEffect::Setup() {
    m_accumulated = 0;
    m_drops.clear();
    if (!UsableArea(m_width, m_height)) return;
    m_drops.resize(150);
    for (CDrop& d : m_drops) {
        const int32_t r = ProcessRand() % 100000 + 1;
        // The logarithm makes fast drops rare: n = 12 needs r = 1, while every r from 22027 up
        // gives n = 1.
        const int32_t n = std::max(static_cast<int32_t>(std::trunc(12.0 - std::log(static_cast<double>(r)))), 1);
        d.xRate = 1;
        d.k = static_cast<int32_t>(std::trunc(n * 10.0)); // 10 to 120
        d.x = ProcessRand() % (m_width + 200) - 100;
        // The streak is 10k pixels tall, so its lower end starts at -50, hidden above the area.
        d.y = (-5 - d.k) * 10;
        d.period = Period(m_height, d.k);
        // A random point within the fall keeps the drops from starting in one common wave.
        d.time = d.period != 0 ? ProcessRand() % d.period : 0;
    }
}

// Consumes all the time gathered since the last step. A drop that has finished its fall starts
// again at a new x but keeps its k and period, so its speed, length and brightness last until the
// next Setup.
void CRainEffect::Step() {
    const int64_t elapsed = m_accumulated;
    m_accumulated = 0;
    for (CDrop& d : m_drops) {
        int64_t time = d.time + elapsed;
        if (time >= d.period) {
            // The remainder carries over and several missed falls collapse into one restart: with
            // period 237, time 200 and 100 elapsed, the new fall begins at 63.
            time = d.period != 0 ? time % d.period : 0;
            d.x = ProcessRand() % (m_width + 200) - 100;
            d.y = (-5 - d.k) * 10;
        }
        d.time = static_cast<int32_t>(time);
    }
}

void CRainEffect::Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) {
    const CIntRect area = EffectArea(state, m_width, m_height, rect);
    if (area.IsEmpty()) return;
    for (const CDrop& d : m_drops) {
        // k / 16 pixels down and 1/16 pixel to the right per millisecond.
        const double x0 = d.x + d.xRate * d.time * 0.0625;
        // The position is worked out from the time instead of being summed up, so no rounding
        // error builds up.
        const double y0 = d.y + d.k * d.time * 0.0625;
        // The streak has the same slope as the motion and covers 160 ms of travel. Its alpha runs
        // from 52 at k = 10 to 272 at k = 120, which LineAlpha cuts to 255.
        const double x1 = x0 + d.xRate * 10;
        const double y1 = y0 + d.k * 10;
        DrawWhiteLine(target, state, x0, y0, x1, y1, LineAlpha(2 * d.k + 32, state.opacity), kind, area);
    }
}

// ---- LookUpRain ------------------------------------------------------------

void CLookUpRainEffect::Restart(CDrop& d) const {
    // Positions and velocities are in 1/256 pixel. At 60 degrees and speed 10, vx is 1280, or 5
    // pixels per step. The centre must be set before this is called.
    d.x = m_centerX * 256;
    d.y = m_centerY * 256;
    const double angle = (ProcessRand() % 360) * kPi / 180;
    const int32_t speed = ProcessRand() % 10 + 5;
    d.vx = static_cast<int32_t>(std::trunc(std::cos(angle) * speed * 256));
    d.vy = static_cast<int32_t>(std::trunc(std::sin(angle) * speed * 256));
}

void CLookUpRainEffect::Setup() {
    m_centerX = m_width / 2;
    m_centerY = m_height / 2;
    m_clock.Reset();
    m_drops.clear();
    if (!UsableArea(m_width, m_height)) return;
    m_drops.resize(400);
    for (CDrop& d : m_drops) Restart(d);
    // The drops are already spread out when the effect is first shown.
    AddTime(500);
}

void CLookUpRainEffect::AddTime(int32_t milliseconds) {
    m_clock.Add(milliseconds, [this] {
        for (CDrop& d : m_drops) {
            d.x += d.vx;
            d.y += d.vy;
            // The shift rounds down for negative positions too, where a division would round
            // towards zero.
            const int32_t px = d.x >> 8, py = d.y >> 8;
            if (!(-100 < px && px < m_width + 100 && -100 < py && py < m_height + 100)) Restart(d);
        }
    });
}

void CLookUpRainEffect::Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) {
    const CIntRect area = EffectArea(state, m_width, m_height, rect);
    if (area.IsEmpty()) return;
    for (const CDrop& d : m_drops) {
        const int32_t px = d.x >> 8, py = d.y >> 8;
        // Drops near the centre are faint and short, far ones bright and long.
        const int32_t l = std::min(
            static_cast<int32_t>(std::trunc(std::hypot(double(m_centerX - px), double(m_centerY - py)) * 0.7)), 255);
        // The line points outward along the motion. Multiplying by l before dividing by 64 keeps
        // the growth smooth: vx = 1280 gives 25, and l = 128 makes that 50 pixels. At the centre l
        // is 0, so a restarted drop is not drawn at first.
        const int32_t ex = px + ((5 * d.vx) >> 8) * l / 64;
        const int32_t ey = py + ((5 * d.vy) >> 8) * l / 64;
        DrawWhiteLine(target, state, px, py, ex, ey, LineAlpha(l, state.opacity), kind, area);
    }
}

// ---- Noise -----------------------------------------------------------------

void CNoiseEffect::Setup() {
    m_time = 0;
    m_picture.Acquire(kSourceNoise, 40);
}

void CNoiseEffect::Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) {
    const CImage* picture = m_picture.Get();
    if (!picture || m_width <= 0 || m_height <= 0) return;
    // Sixteen 64 × 64 frames in a strip, each shown 100 ms.
    const int32_t f = static_cast<int32_t>((m_time / 100) & 15);
    // The frame number wraps after 1.6 seconds: at 1750 ms, 17 & 15 is 1, which selects pixels 64
    // to 128 of the strip.
    const CIntRect source{64 * f, 0, 64 * f + 64, 64};
    const int32_t mode = m_light ? 2 : 3;
    // A width that is a multiple of 64 yields one column too many; its tiles are empty and skipped
    // in the loop.
    const int64_t columns = m_width / 64 + 1, rows = m_height / 64 + 1;
    // Only the tiles that can reach the rectangle are visited: an upright
    // state maps tile (i, j) into a known place, and a huge area then costs
    // no more than the screen it covers.
    int64_t firstColumn = 0, lastColumn = columns, firstRow = 0, lastRow = rows;
    // Any other state, or an offset that is not finite, falls back to visiting every tile.
    if (state.translateOnly && std::isfinite(state.m[2][0]) && std::isfinite(state.m[2][1])) {
        const double ox = state.m[2][0], oy = state.m[2][1];
        firstColumn = std::clamp<int64_t>(TileIndex(rect.left - ox) - 1, 0, columns);
        // The end is exclusive, hence one tile more, and another is spare. With ox = 10 and a
        // right edge of 200, the index is 2 and the end 4. A rectangle wholly outside the area
        // leaves an empty range.
        lastColumn = std::clamp<int64_t>(TileIndex(rect.right - ox) + 2, 0, columns);
        firstRow = std::clamp<int64_t>(TileIndex(rect.top - oy) - 1, 0, rows);
        lastRow = std::clamp<int64_t>(TileIndex(rect.bottom - oy) + 2, 0, rows);
    }
    for (int64_t i = firstColumn; i < lastColumn; ++i) {
        for (int64_t j = firstRow; j < lastRow; ++j) {
            const int32_t x = static_cast<int32_t>(64 * i), y = static_cast<int32_t>(64 * j);
            const CIntRect tile{x, y, static_cast<int32_t>(std::min<int64_t>(x + 64, m_width)),
                                static_cast<int32_t>(std::min<int64_t>(y + 64, m_height))};
            if (tile.IsEmpty()) continue;
            // The same cut tile measured from its own corner, since the block below already
            // carries the offset (x, y).
            const CIntRect local{0, 0, tile.right - x, tile.bottom - y};
            CTransformBlock block(x, y, 1.0, 1.0, 1.0, 0);
            // Compose changes the state it is called on, so each tile starts from a fresh copy;
            // otherwise the offsets would add up.
            CDrawState paint = state;
            paint.Compose(block.GetDrawState());
            DrawImage(target, *picture, paint, &source, mode, false, false, false, 0, 1, kind, &rect, &local);
        }
    }
}
