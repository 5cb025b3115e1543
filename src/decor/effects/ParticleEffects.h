#pragma once
#include "core/CRandom.h"
#include "decor/effects/CScreenEffect.h"
#include "decor/effects/EffectSupport.h"

#include <cstdint>
#include <vector>

// The particle effects: falling sprites ("Snow", "Fall"), rising bubbles
// ("Bubble", "FloatBubble"), circling lights ("SwarmBubble"), rain streaks
// ("Rain", "LookUpRain") and film noise ("LightNoise", "DarkNoise").
// Positions marked 24.8 are pixels × 256. Effects that move in ticks run one
// tick per 16 ms gathered; the others compute each position from the
// particle's own time. Particles are made at Setup and recycled, never made
// or dropped while running. An area without width or height (or too large
// for 24.8 positions) has no particles.

// The largest side of a particle area whose 24.8 positions stay in range.
constexpr int32_t kMaxParticleArea = 1 << 20;

// Runs ticks of 16 ms while at least 16 ms are gathered.
class CTickClock {
public:
    template <class Tick>
    void Add(int32_t milliseconds, Tick tick) {
        m_pending += milliseconds;
        while (m_pending >= 16) {
            m_pending -= 16;
            tick();
        }
    }
    void Reset() { m_pending = 0; }
    int64_t Pending() const { return m_pending; }

private:
    int64_t m_pending = 0;
};

// "Snow" and "Fall": sprites from a sheet whose columns are animation frames
// and whose rows are variants, falling with a start speed and an
// acceleration, drifting sideways.
class CFallEffect : public CScreenEffect {
public:
    struct CParticle {
        int32_t startX = 0, startY = 0;
        double size = 0;
        int32_t animationTime = 0; // kept below the animation cycle
        int32_t time = 0;          // since the start of the fall
        int32_t lifetime = 0;
        double scale = 0; // size / 4
        int32_t vx = 0;
        int32_t row = 0;
        CIntRect bounds; // the scaled and turned cell
    };

    CFallEffect(int32_t width, int32_t height, CPath picture);

    void Setup() override;
    void Release() override;
    void Step() override;
    void AddTime(int32_t milliseconds) override { m_accumulated += milliseconds; }
    void Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) override;

    // The values the factories set.
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t interval = 17;
    int32_t speed = 100;
    int32_t accel = 0;
    int32_t nums = 128;
    double scaleX = 1.0, scaleY = 1.0;
    int32_t spread = 0;
    int32_t slide = 0;
    bool smooth = false;
    int32_t blendMode = 1;
    bool rotateDirective = false;
    double angle = 0.0;

    const std::vector<CParticle>& GetParticles() const { return m_particles; }
    int32_t GetColumns() const { return m_columns; }
    int32_t GetRows() const { return m_rows; }
    CImage* GetPicture() const { return m_picture.Get(); }

    // The fall of one particle: bounds of the drawn cell, and the lifetime
    // in ms to fall past the area (0 when the time is not finite).
    static CIntRect CellBounds(int32_t cellWidth, int32_t cellHeight, double sx, double sy, double degrees);
    static int32_t FallLifetime(int32_t areaHeight, const CIntRect& bounds, double v, double a);

private:
    int32_t NewStartX();
    int32_t NewVx();

    int32_t m_width, m_height;
    CEffectPicture m_picture;
    int64_t m_accumulated = 0;
    int32_t m_columns = 0, m_rows = 0;
    int64_t m_cycle = 0;
    CRandom m_random;
    std::vector<CParticle> m_particles;
};

// The sprite particles moved in ticks: the area, the picture, the tick
// clock and the particles, given back together.
template <class Particle>
class CTickedSprites : public CScreenEffect {
public:
    CTickedSprites(int32_t width, int32_t height, CPath picture)
        : m_width(width), m_height(height), m_picture(std::move(picture)) {}
    void Release() override {
        m_particles.clear();
        m_picture.Release();
    }
    const std::vector<Particle>& GetParticles() const { return m_particles; }

protected:
    int32_t m_width, m_height;
    CEffectPicture m_picture;
    CTickClock m_clock;
    std::vector<Particle> m_particles;
};

struct CBubbleParticle {
    int32_t x = 0, y = 0; // 24.8
    int32_t size = 0;
    int32_t vx = 0, vy = 0; // 24.8 per tick
    int32_t k = 0;          // buoyancy
    uint32_t age = 0;       // ms
};

struct CFloatBubbleParticle {
    int32_t x = 0, y = 0;
    int32_t size = 0;
    int32_t vx = 0, vy = 0;
};

struct CSwarmParticle {
    int32_t x = 0, y = 0;
    int32_t size = 0;
    int32_t radius = 0; // step length, 24.8
    int64_t phase = 0;  // 1024 per turn
    int32_t angularSpeed = 0;
};

// "Bubble": 64 bubbles rising faster and faster from below the area.
class CBubbleEffect : public CTickedSprites<CBubbleParticle> {
public:
    using CTickedSprites::CTickedSprites;
    void Setup() override;
    void AddTime(int32_t milliseconds) override;
    void Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) override;
};

// "FloatBubble": 32 bubbles that sink first, then float up, drawn larger the
// lower they are.
class CFloatBubbleEffect : public CTickedSprites<CFloatBubbleParticle> {
public:
    using CTickedSprites::CTickedSprites;
    void Setup() override;
    void AddTime(int32_t milliseconds) override;
    void Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) override;
};

// "SwarmBubble": 16 lights circling on slowly turning headings.
class CSwarmBubbleEffect : public CTickedSprites<CSwarmParticle> {
public:
    using CTickedSprites::CTickedSprites;
    void Setup() override;
    void AddTime(int32_t milliseconds) override;
    void Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) override;
};

// "Rain": 150 white streaks falling at k / 16 pixels per ms; faster drops are
// longer and more opaque.
class CRainEffect : public CScreenEffect {
public:
    struct CDrop {
        int32_t x = 0, y = 0;
        int32_t xRate = 1;
        int32_t k = 0;
        int32_t time = 0;
        int32_t period = 0;
    };
    CRainEffect(int32_t width, int32_t height) : m_width(width), m_height(height) {}
    void Setup() override;
    void Release() override { m_drops.clear(); }
    void Step() override;
    void AddTime(int32_t milliseconds) override { m_accumulated += milliseconds; }
    void Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) override;
    const std::vector<CDrop>& GetDrops() const { return m_drops; }

    // The time in which a drop of rate k falls from its start to 50 pixels
    // below the bottom.
    static int32_t Period(int32_t height, int32_t k);

private:
    int32_t m_width, m_height;
    int64_t m_accumulated = 0;
    std::vector<CDrop> m_drops;
};

// "LookUpRain": 400 drops bursting from the centre of the area.
class CLookUpRainEffect : public CScreenEffect {
public:
    struct CDrop {
        int32_t x = 0, y = 0;
        int32_t vx = 0, vy = 0;
    };
    CLookUpRainEffect(int32_t width, int32_t height) : m_width(width), m_height(height) {}
    void Setup() override;
    void Release() override { m_drops.clear(); }
    void AddTime(int32_t milliseconds) override;
    void Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) override;
    const std::vector<CDrop>& GetDrops() const { return m_drops; }

private:
    void Restart(CDrop& drop) const;

    int32_t m_width, m_height;
    int32_t m_centerX = 0, m_centerY = 0;
    CTickClock m_clock;
    std::vector<CDrop> m_drops;
};

// "LightNoise" (added) and "DarkNoise" (subtracted): a strip of sixteen
// 64 × 64 noise frames tiled over the area, one frame per 100 ms.
class CNoiseEffect : public CScreenEffect {
public:
    CNoiseEffect(int32_t width, int32_t height, CPath picture, bool light)
        : m_width(width), m_height(height), m_picture(std::move(picture)), m_light(light) {}
    void Setup() override;
    void Release() override { m_picture.Release(); }
    void AddTime(int32_t milliseconds) override { m_time += static_cast<uint32_t>(milliseconds); }
    void Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) override;

private:
    int32_t m_width, m_height;
    CEffectPicture m_picture;
    bool m_light;
    uint32_t m_time = 0;
};
