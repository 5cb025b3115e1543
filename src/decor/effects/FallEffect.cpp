// "Snow" and "Fall": each particle's place is computed from its own time in
// one step, so a long frame costs no more than a short one.
#include "core/ProcessRand.h"
#include "core/Timing.h"
#include "decor/effects/ParticleEffects.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kDegreesPerRadian = 57.29577951308232;

// x mod n of a non-negative x, with C's rule for a negative n; 0 for n = 0.
int64_t Mod(int64_t x, int64_t n) { return n == 0 ? 0 : x % n; }

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Whether a sprite whose cell covers `bounds` at (x, y) may touch the area;
// one pixel of margin keeps the rounding of the mapped bounds on the safe
// side.
bool Reaches(const CDrawState& state, double x, double y, const CIntRect& bounds, const CIntRect& area) {
    CRealRect r{x + bounds.left - 1, y + bounds.top - 1, x + bounds.right + 1, y + bounds.bottom + 1};
    state.TransformRectF(r);
    return r.right > area.left && r.left < area.right && r.bottom > area.top && r.top < area.bottom;
}
} // namespace

CFallEffect::CFallEffect(int32_t width, int32_t height, CPath picture)
    : m_width(width), m_height(height), m_picture(std::move(picture)) {}

CIntRect CFallEffect::CellBounds(int32_t cellWidth, int32_t cellHeight, double sx, double sy, double degrees) {
    CTransformBlock block(0, 0, 1.0, sx, sy, degrees);
    const CDrawState state = block.GetDrawState();
    CIntRect bounds{0, 0, cellWidth, cellHeight};
    MapRectBounds(bounds, state, state.translateOnly);
    return bounds;
}

int32_t CFallEffect::FallLifetime(int32_t areaHeight, const CIntRect& bounds, double v, double a) {
    const double d = areaHeight + 2.0 * (static_cast<double>(bounds.bottom) - bounds.top) + 100.0;
    // The time to fall d pixels from speed v with acceleration a.
    const double t = 2.0 * d / (v + std::sqrt(2.0 * d * a + v * v));
    if (!std::isfinite(t)) return 0;
    const double ms = std::trunc(t * 1000.0);
    // A fall that runs backwards or lasts beyond the counter's range is cut.
    return static_cast<int32_t>(std::clamp(ms, 0.0, 2147483647.0));
}

// Start x: the spawn band is widened by |slide| on the side the drift comes
// from.
int32_t CFallEffect::NewStartX() {
    const int64_t r = ProcessRand();
    if (slide > 0) return Clamp32(Mod(r, int64_t(m_width) + slide) - slide);
    return Clamp32(Mod(r, int64_t(m_width) - slide));
}

int32_t CFallEffect::NewVx() {
    const int64_t r = ProcessRand();
    return Clamp32(Mod(r, 2 * int64_t(spread) + 1) + slide - spread);
}

void CFallEffect::Setup() {
    m_accumulated = 0;
    m_particles.clear();
    const CImage* picture = m_picture.Acquire(kSourceFall, 73);
    if (!picture) return;
    const int32_t w = picture->HasPixels() ? picture->GetWidth() : 0;
    const int32_t h = picture->HasPixels() ? picture->GetHeight() : 0;
    if (w < cellWidth) ThrowEffectInternal(kSourceFall, 81);
    if (h < cellHeight) ThrowEffectInternal(kSourceFall, 83);
    // Cells of no size (an effect made without a factory) give no particles.
    if (cellWidth <= 0 || cellHeight <= 0) return;
    m_columns = static_cast<int32_t>((int64_t(w) + cellWidth - 1) / cellWidth);
    m_rows = static_cast<int32_t>((int64_t(h) + cellHeight - 1) / cellHeight);
    m_random.Seed(GetTimeMs());
    // An interval of 0 or less shows the first frame only.
    m_cycle = interval > 0 ? int64_t(interval) * m_columns : 0;

    // Nothing below would make sense of an area without width (the spawn
    // band would be empty) or of scales and angles that are not numbers.
    const int64_t band = slide > 0 ? int64_t(m_width) + slide : int64_t(m_width) - slide;
    if (m_width <= 0 || m_height <= 0 || band <= 0 || m_columns <= 0 || m_rows <= 0) return;
    if (!std::isfinite(scaleX) || !std::isfinite(scaleY) || !std::isfinite(angle)) return;
    const size_t count = nums > 0 ? std::min<size_t>(static_cast<size_t>(nums), kMaxParticles) : 0;
    m_particles.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        CParticle p;
        const int32_t r = ProcessRand() % 100000 + 1;
        p.size = std::max(12.0 - std::log(static_cast<double>(r)), 1.0);
        p.scale = p.size * 0.25;
        const double v = speed * p.scale;
        const double a = accel * p.scale;
        p.vx = NewVx();
        double theta = angle;
        if (rotateDirective) theta = angle + std::atan2(-(v + a / 2), p.vx * p.scale) * kDegreesPerRadian;
        p.bounds = CellBounds(cellWidth, cellHeight, scaleX * p.size * 0.125, scaleY * p.size * 0.125, theta);
        p.lifetime = FallLifetime(m_height, p.bounds, v, a);
        p.startX = NewStartX();
        p.startY = Clamp32(-50 - int64_t(p.bounds.bottom));
        p.time = p.lifetime != 0 ? m_random.Next() % p.lifetime : 0;
        p.animationTime = m_cycle != 0 ? static_cast<int32_t>(ProcessRand() % m_cycle) : 0;
        p.row = ProcessRand() % m_rows;
        m_particles.push_back(p);
    }
}

void CFallEffect::Step() {
    const int64_t elapsed = m_accumulated;
    m_accumulated = 0;
    for (CParticle& p : m_particles) {
        // The animation time only picks a frame of the cycle, so it is kept
        // within the cycle (the frame is the same; the counter never wraps).
        const int64_t animation = p.animationTime + elapsed;
        p.animationTime = m_cycle > 0 ? static_cast<int32_t>(animation % m_cycle) : 0;
        int64_t time = p.time + elapsed;
        if (time >= p.lifetime) {
            time = p.lifetime != 0 ? time % p.lifetime : 0;
            p.startX = NewStartX();
            p.startY = Clamp32(-50 - int64_t(p.bounds.bottom));
            p.vx = NewVx();
        }
        p.time = static_cast<int32_t>(time);
    }
}

void CFallEffect::Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) {
    const CImage* picture = m_picture.Get();
    if (!picture) return;
    const CIntRect area = EffectArea(state, m_width, m_height, rect);
    if (area.IsEmpty()) return;
    for (const CParticle& p : m_particles) {
        const double t = p.time * 0.001;
        const double v = speed * p.scale;
        const double a = accel * p.scale;
        const double dx = t * p.vx * p.scale;
        const double dy = t * (v + a * t * 0.5);
        double rotation = angle;
        if (rotateDirective) {
            rotation += std::atan2(-dy, dx) * kDegreesPerRadian;
        } else if (!Reaches(state, p.startX + dx, p.startY + dy, p.bounds, area)) {
            continue; // nothing of it can land in the area (above the top, mostly)
        }
        const int64_t frame = interval > 0 ? (p.animationTime / interval) % m_columns : 0;
        CIntRect source;
        source.left = static_cast<int32_t>(int64_t(cellWidth) * frame);
        source.top = static_cast<int32_t>(int64_t(cellHeight) * p.row);
        source.right = source.left + cellWidth;
        source.bottom = source.top + cellHeight;
        DrawParticleSprite(target, *picture, state, p.startX + dx, p.startY + dy, scaleX * p.size * 0.125,
                           scaleY * p.size * 0.125, rotation, 1.0, &source, blendMode, smooth, kind, area);
    }
}

void CFallEffect::Release() {
    m_particles.clear();
    m_picture.Release();
}
