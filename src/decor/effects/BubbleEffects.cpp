// "Bubble", "FloatBubble" and "SwarmBubble": 24.8 motion in fixed 16 ms
// ticks, so the motion does not depend on the frame rate.
#include "core/ProcessRand.h"
#include "decor/effects/ParticleEffects.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"

#include <cmath>

namespace {
constexpr int32_t kModeAdd = 2;

// Setup and AddTime take remainders by the size, and a remainder by 0 is undefined. Setup clears
// the particle list before this test, so after a refusal AddTime and Draw loop over nothing.
bool UsableArea(int32_t width, int32_t height, int32_t least) {
    return width >= least && height >= least && width <= kMaxParticleArea && height <= kMaxParticleArea;
}

// trunc(12 − ln r): from 1 up for r ≥ 1; r = 0 makes the logarithm infinite
// and the bubble has size 0 (drawn at scale 0, so not at all).
int32_t BubbleSize(int32_t r) {
    // r = 1 gives 12, the largest size, and r = 1000 gives trunc(12 − 6.9) = 5. The finite test
    // must come before the cast, since converting an infinite double to an integer is undefined.
    const double size = std::trunc(12.0 - std::log(static_cast<double>(r)));
    return std::isfinite(size) ? static_cast<int32_t>(size) : 0;
}

// In 1/256 pixel per tick: a remainder of 0 gives −128, half a pixel to the left, and 15 gives 112
// to the right.
int32_t SideSpeed() { return (ProcessRand() % 16 - 8) * 16; }
} // namespace

// ---- Bubble ------------------------------------------------------------------

void CBubbleEffect::Setup() {
    m_clock.Reset();
    m_particles.clear();
    if (!m_picture.Acquire(kSourceBubble, 52)) return;
    if (!UsableArea(m_width, m_height, 1)) return;
    m_particles.resize(64);
    for (auto& p : m_particles) {
        p.x = (ProcessRand() % m_width) * 256;
        // Starting rows are spread from the bottom edge to one full height below it, so the
        // bubbles do not rise into view in one line.
        p.y = (m_height + ProcessRand() % (m_height + 1)) * 256;
        p.size = BubbleSize(ProcessRand() % 1000000);
        // AddTime divides k by 4 in integers: 4 to 7 accelerate by 1 per tick, 8 to 11 by 2, 12 to
        // 15 by 3, and 16 by 4.
        p.k = ProcessRand() % 13 + 4;
        p.vx = SideSpeed();
        p.vy = 0;
        p.age = static_cast<uint32_t>(ProcessRand() % 1000);
    }
}

void CBubbleEffect::AddTime(int32_t milliseconds) {
    m_clock.Add(milliseconds, [this] {
        for (auto& p : m_particles) {
            // The position moves by the old speed before the speed changes: with k = 9 a bubble at
            // rest moves by 0, then −2, then −4.
            p.x += p.vx;
            p.y += p.vy;
            p.vy -= p.k / 4; // bubbles accelerate upwards
            // −25600 is 100 pixels above the top. The bubble re-enters 100 pixels below the bottom
            // with new speeds but keeps its size and age.
            if (p.y < -25600) {
                p.x = (ProcessRand() % m_width) * 256;
                p.y = (m_height + 100) * 256;
                p.vx = SideSpeed();
                p.vy = 0;
                p.k = ProcessRand() % 13 + 4;
            }
        }
        for (auto& p : m_particles) p.age += 16;
    });
}

void CBubbleEffect::Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) {
    const CImage* picture = m_picture.Get();
    if (!picture) return;
    const CIntRect area = EffectArea(state, m_width, m_height, rect);
    if (area.IsEmpty()) return;
    for (const auto& p : m_particles) {
        // A strip of eight 16 × 16 frames, each shown 100 ms.
        const int32_t f = static_cast<int32_t>((p.age / 100) & 7);
        // An age of 250 shows frame 2, columns 32 to 47; at 800 the mask brings it back to frame
        // 0.
        const CIntRect source{16 * f, 0, 16 * f + 16, 16};
        DrawParticleSprite(target, *picture, state, p.x >> 8, p.y >> 8, p.size * 0.25, p.size * 0.25, 0, 0.5,
                           &source, kModeAdd, false, kind, area);
    }
}


// ---- FloatBubble -------------------------------------------------------------

void CFloatBubbleEffect::Setup() {
    m_clock.Reset();
    m_particles.clear();
    if (!m_picture.Acquire(kSourceFloatBubble, 52)) return;
    if (!UsableArea(m_width, m_height, 1)) return;
    m_particles.resize(32);
    for (auto& p : m_particles) {
        p.x = (ProcessRand() % m_width) * 256;
        p.y = (ProcessRand() % 100 + m_height) * 256;
        p.size = BubbleSize(ProcessRand() % 1000000);
        p.vx = SideSpeed();
        // At most 63 × 16 = 1008, which the 4 taken off per tick in AddTime uses up after 252
        // ticks, about four seconds; then the bubble rises.
        p.vy = (ProcessRand() % 64) * 16; // starting downwards
    }
}

void CFloatBubbleEffect::AddTime(int32_t milliseconds) {
    m_clock.Add(milliseconds, [this] {
        for (auto& p : m_particles) {
            p.x += p.vx;
            p.y += p.vy;
            p.vy -= 4;
            if (p.y < -25600) {
                p.x = (ProcessRand() % m_width) * 256;
                p.y = 230400; // pixel row 900, whatever the height
                p.vx = SideSpeed();
                p.vy = 0;
            }
        }
    });
}

void CFloatBubbleEffect::Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) {
    const CImage* picture = m_picture.Get();
    if (!picture) return;
    const CIntRect area = EffectArea(state, m_width, m_height, rect);
    if (area.IsEmpty()) return;
    // 1/204800 held in single precision: a bubble at pixel row 800 is drawn
    // at 1.5 × size / 4 and shrinks as it rises.
    const double perRow = static_cast<double>(4.8828125e-06f);
    for (const auto& p : m_particles) {
        // AddTime sends a bubble back once it is above −25600, so the bracket stays at about 0.375
        // or more and does not change sign on the way up.
        const double scale = (p.y * perRow + 0.5) * p.size * 0.25;
        DrawParticleSprite(target, *picture, state, p.x >> 8, p.y >> 8, scale, scale, 0, 0.5, nullptr, kModeAdd,
                           false, kind, area);
    }
}


// ---- SwarmBubble -------------------------------------------------------------

void CSwarmBubbleEffect::Setup() {
    m_clock.Reset();
    m_particles.clear();
    if (!m_picture.Acquire(kSourceSwarmBubble, 52)) return;
    // A quarter of the area must hold at least one pixel.
    if (!UsableArea(m_width, m_height, 4)) return;
    const int32_t qw = m_width / 4, qh = m_height / 4;
    m_particles.resize(16);
    for (auto& p : m_particles) {
        // Lights start in the second quarter of each axis: a width of 640 gives columns 160 to
        // 319.
        p.x = (ProcessRand() % qw + qw) * 256;
        p.y = (ProcessRand() % qh + qh) * 256;
        p.size = ProcessRand() % 6 + 2;
        // The length of one tick's step, from 1 to just under 2 pixels, and not the radius of the
        // path.
        p.radius = ProcessRand() % 256 + 256;
        p.phase = ProcessRand() % 1024;
        const int32_t direction = ProcessRand() % 2 == 1 ? -1 : 1;
        // The speed is never 0, so a light keeps turning; at 4 a full turn of 1024 takes 256
        // ticks.
        p.angularSpeed = direction * (ProcessRand() % 8 + 4);
    }
}

void CSwarmBubbleEffect::AddTime(int32_t milliseconds) {
    m_clock.Add(milliseconds, [this] {
        for (auto& p : m_particles) {
            p.phase += p.angularSpeed;
            // The factor is 2π / 1024. A phase of 256 is a quarter turn, so that step goes
            // straight down; steps of equal length that turn steadily close into a circle.
            const double alpha = static_cast<double>(p.phase) * 0.006135923151542565;
            const double x = std::trunc(p.x + p.radius * std::cos(alpha));
            const double y = std::trunc(p.y + p.radius * std::sin(alpha));
            // A light circles near its place; one that could leave the
            // 24.8 range stays where it is.
            if (FitsInt32(x) && FitsInt32(y)) {
                p.x = static_cast<int32_t>(x);
                p.y = static_cast<int32_t>(y);
            }
        }
    });
}

void CSwarmBubbleEffect::Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) {
    const CImage* picture = m_picture.Get();
    if (!picture) return;
    const CIntRect area = EffectArea(state, m_width, m_height, rect);
    if (area.IsEmpty()) return;
    for (const auto& p : m_particles) {
        DrawParticleSprite(target, *picture, state, p.x >> 8, p.y >> 8, p.size * 0.125, p.size * 0.125, 0, 1.0,
                           nullptr, kModeAdd, false, kind, area);
    }
}

