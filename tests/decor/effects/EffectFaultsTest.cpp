// The faults mended in the effects, as fixtures for the sanitizer build.
#include "decor/effects/EffectTestSupport.h"
#include "decor/effects/FilterEffects.h"
#include "decor/effects/ParticleEffects.h"
#include "decor/effects/ProjectionEffects.h"
#include "decor/effects/WaterStrainEffects.h"
#include "graphics/draw/CDrawState.h"
#include "script/value/CCommand.h"
#include "support/CSceneTestHost.h"

#include <limits>
#include <set>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class EffectFaults : public CEffectTest {};

// Stones of any power: the sums run in 64 bits, heights stay clamped.
TEST_F(EffectFaults, WaterHugePower) {
    CWaterEffect water(0, 0, CPath(Base() + "Effect\\Scene.png"));
    water.Setup();
    for (int i = 0; i < 6; ++i) {
        water.AddWave(5, 5, int64_t(INT32_MAX) * 65536);
        water.AddWave(15, 5, int64_t(INT32_MIN) * 65536);
    }
    EXPECT_EQ(water.GetHeight(5, 5), INT32_MAX);
    EXPECT_EQ(water.GetHeight(15, 5), INT32_MIN);
    CCommand wave("MakeWave");
    wave.AddIntParam("x", 40);
    wave.AddIntParam("y", 40);
    wave.AddIntParam("power", INT32_MAX);
    water.Command(wave);
    for (int step = 0; step < 50; ++step) {
        water.AddTime(17);
        for (int y = 0; y < water.GetRows(); ++y) {
            for (int x = 0; x < water.GetColumns(); ++x) {
                ASSERT_LE(std::abs(int64_t(water.GetHeight(x, y))), CWaterEffect::kHeightLimit);
            }
        }
    }
    CImage target;
    (void)target.Create(200, 150);
    CDrawState state;
    water.Draw(state, target, CIntRect{0, 0, 200, 150}, 1);
    // Far away or not a number: cells whose corners 16.16 cannot hold are left out.
    state.m[2][0] = 1e12;
    water.Draw(state, target, CIntRect{0, 0, 200, 150}, 1);
    state.m[2][0] = kNaN;
    water.Draw(state, target, CIntRect{0, 0, 200, 150}, 1);
    water.Release();
}

// The grid follows the drawn area: frames far larger than the old fixed
// grid are covered whole, and a picture smaller than 256 × 256 repeats at
// its own size.
TEST_F(EffectFaults, ProjectionAreasAndSmallTextures) {
    struct Case {
        CProjectionEffect::EKind kind;
        int32_t width, height, x, y;
        const char* picture;
    } cases[] = {
        {CProjectionEffect::EKind::kTunnel, 1280, 720, 0, 0, "Effect\\Cloud.png"},
        {CProjectionEffect::EKind::kTunnel, 4000, 3000, -1000, -800, "Effect\\Cloud.png"},
        {CProjectionEffect::EKind::kSphere, 4000, 3000, 0, 0, "Effect\\Tiny.png"},
        {CProjectionEffect::EKind::kTunnel, 1280, 720, 3, 2, "Effect\\Tiny.png"},
        {CProjectionEffect::EKind::kLandscape, 1280, 720, 0, 0, "Effect\\Tiny.png"},
    };
    for (const Case& c : cases) {
        CProjectionEffect effect(c.kind, c.width, c.height, CPath(Base() + c.picture));
        effect.Setup();
        effect.AddTime(12345);
        CImage target;
        (void)target.Create(1280, 720);
        const uint32_t sentinel = 0x01020304u;
        target.FillRect(sentinel);
        CDrawState state;
        state.m[2][0] = c.x;
        state.m[2][1] = c.y;
        effect.Draw(state, target, CIntRect{0, 0, 1280, 720}, 1);
        std::set<uint32_t> texels(effect.GetTexelTable().begin(), effect.GetTexelTable().end());
        if (std::string(c.picture) == "Effect\\Tiny.png") {
            EXPECT_LE(texels.size(), 64u);
        }
        const int32_t right = std::min(1280, c.x + c.width), bottom = std::min(720, c.y + c.height);
        const int32_t left = std::max(0, c.x), top = std::max(0, c.y);
        size_t untouched = 0;
        for (int y = 0; y < 720; ++y) {
            for (int x = 0; x < 1280; ++x) {
                const uint32_t p = target.GetRow(y)[x];
                const bool inside = x >= left && x < right && y >= top && y < bottom;
                if (!inside) {
                    ASSERT_EQ(p, sentinel) << x << "," << y;
                } else if (p == sentinel) {
                    ++untouched;
                } else {
                    ASSERT_TRUE(texels.count(p)) << x << "," << y;
                }
            }
        }
        // The landscape leaves the sky and the far ground; the others fill
        // every whole cell of their area.
        if (c.kind == CProjectionEffect::EKind::kLandscape) {
            EXPECT_GT(untouched, 0u);
            EXPECT_NE(target.GetRow(700)[1200], sentinel); // beyond the old 807 × 607 grid
        } else {
            EXPECT_EQ(untouched, 0u) << c.width << "x" << c.height;
        }
        effect.Release();
    }
}

// Every effect that fills its area fills all of it, also at sizes that are
// not a multiple of its cell: the last cells and the strip narrower than a
// cell are drawn (they showed what lay under them). "Water" and "Strain"
// follow their picture's size, the projections the decor's.
TEST_F(EffectFaults, FillingEffectsCoverOddSizes) {
    const std::pair<int32_t, int32_t> sizes[] = {{97, 61}, {160, 120}, {161, 121}, {13, 7}, {5, 3}, {1, 1}};
    const char* const names[] = {"Water", "Strain", "Tunnel", "Sphere"};
    for (const auto& [w, h] : sizes) {
        const std::string picture = "Effect\\Odd" + std::to_string(w) + "x" + std::to_string(h) + ".png";
        WritePicture(picture, MakePattern(w, h, false, uint32_t(w * 31 + h)));
        for (const char* name : names) {
            const std::string kind = name;
            std::unique_ptr<CScreenEffect> effect;
            if (kind == "Water") {
                effect = std::make_unique<CWaterEffect>(w, h, CPath(Base() + picture));
            } else if (kind == "Strain") {
                effect = std::make_unique<CStrainEffect>(w, h, CPath(Base() + picture));
            } else {
                const auto projection = kind == "Tunnel" ? CProjectionEffect::EKind::kTunnel : CProjectionEffect::EKind::kSphere;
                effect = std::make_unique<CProjectionEffect>(projection, w, h, CPath(Base() + "Effect\\Cloud.png"));
            }
            effect->Setup();
            effect->AddTime(100);
            CImage target;
            (void)target.Create(w + 9, h + 9);
            const uint32_t sentinel = 0x01020304u;
            target.FillRect(sentinel);
            effect->Draw(CDrawState(), target, CIntRect{0, 0, w + 9, h + 9}, 1);
            int32_t undrawn = 0, outside = 0, firstX = -1, firstY = -1;
            for (int32_t y = 0; y < h + 9; ++y) {
                for (int32_t x = 0; x < w + 9; ++x) {
                    const bool drawn = target.GetRow(y)[x] != sentinel;
                    if (x < w && y < h && !drawn && undrawn++ == 0) firstX = x, firstY = y;
                    if ((x >= w || y >= h) && drawn) ++outside;
                }
            }
            EXPECT_EQ(undrawn, 0) << name << " " << w << "x" << h << ", first at " << firstX << "," << firstY;
            EXPECT_EQ(outside, 0) << name << " " << w << "x" << h;
            effect->Release();
        }
    }
}

// Areas without size, Swarm areas below 4, and sheets or intervals that
// would divide by zero: no particles, or the first frame.
TEST_F(EffectFaults, ZeroSizesAndIntervals) {
    CSceneTestHost host(64, 48);
    const char* light = "Effect\\Light.png";
    struct Case {
        const char* name;
        int32_t w, h;
    } cases[] = {{"Bubble", 0, 48}, {"Bubble", 64, 0}, {"FloatBubble", 0, 0}, {"SwarmBubble", 3, 48},
                 {"SwarmBubble", 64, 3}, {"Rain", 0, 48}, {"LookUpRain", 64, 0}, {"LightNoise", 0, 0},
                 {"Snow", 0, 48}, {"Bubble", -5, -5}, {"Rain", INT32_MAX, INT32_MAX}};
    for (const Case& c : cases) {
        CCommand command(c.name);
        if (std::string(c.name) != "Rain" && std::string(c.name) != "LookUpRain")
            command.AddStringParam("image", std::string(c.name) == "Snow" ? "Effect\\Snow.png"
                                            : std::string(c.name) == "LightNoise" ? "Effect\\Noise.png" : light);
        auto* decor = AddEffect(host.Root(), "e", command, c.w, c.h);
        for (int i = 0; i < 3; ++i) host.RunFrame(40);
        CScreenEffect* effect = decor->GetEffect();
        if (auto* b = dynamic_cast<CBubbleEffect*>(effect)) {
            EXPECT_TRUE(b->GetParticles().empty());
        }
        if (auto* b = dynamic_cast<CSwarmBubbleEffect*>(effect)) {
            EXPECT_TRUE(b->GetParticles().empty());
        }
        if (auto* b = dynamic_cast<CFloatBubbleEffect*>(effect)) {
            EXPECT_TRUE(b->GetParticles().empty());
        }
        if (auto* r = dynamic_cast<CRainEffect*>(effect)) {
            EXPECT_TRUE(r->GetDrops().empty());
        }
        if (auto* r = dynamic_cast<CLookUpRainEffect*>(effect)) {
            EXPECT_TRUE(r->GetDrops().empty());
        }
        if (auto* f = dynamic_cast<CFallEffect*>(effect)) {
            EXPECT_TRUE(f->GetParticles().empty());
        }
        host.Root().DestroyChild(decor);
        host.RunFrame(0);
    }
    // Fall intervals of 0 and less show the first frame only.
    for (int32_t interval : {0, -5}) {
        CFallEffect fall(64, 48, CPath(Base() + "Effect\\Snow.png"));
        fall.cellWidth = fall.cellHeight = 64;
        fall.interval = interval;
        fall.nums = 20;
        fall.Setup();
        ASSERT_EQ(fall.GetParticles().size(), 20u);
        fall.AddTime(500);
        fall.Step();
        for (const auto& p : fall.GetParticles()) EXPECT_EQ(p.animationTime, 0);
        CImage target;
        (void)target.Create(64, 48);
        fall.Draw(CDrawState(), target, CIntRect{0, 0, 64, 48}, 1);
        fall.Release();
    }
    // A cell of no size (made without the factory's check) and a script's
    // huge count.
    CFallEffect empty(64, 48, CPath(Base() + "Effect\\Snow.png"));
    empty.nums = 5;
    empty.Setup();
    EXPECT_TRUE(empty.GetParticles().empty());
    empty.Release();
    CFallEffect many(64, 48, CPath(Base() + "Effect\\Snow.png"));
    many.cellWidth = many.cellHeight = 64;
    many.nums = INT32_MAX;
    many.Setup();
    EXPECT_EQ(many.GetParticles().size(), kMaxParticles);
    many.Release();
}

// Values that are not numbers never reach an integer conversion.
TEST_F(EffectFaults, NotANumberParameters) {
    CFallEffect fall(64, 48, CPath(Base() + "Effect\\Snow.png"));
    fall.cellWidth = fall.cellHeight = 64;
    fall.scaleX = kNaN;
    fall.Setup();
    EXPECT_TRUE(fall.GetParticles().empty());
    fall.Release();
    CFallEffect still(64, 48, CPath(Base() + "Effect\\Snow.png"));
    still.cellWidth = still.cellHeight = 64;
    still.speed = 0; // never falls: lifetime 0, no division by it
    still.Setup();
    still.AddTime(1000);
    still.Step();
    for (const auto& p : still.GetParticles()) EXPECT_EQ(p.lifetime, 0);
    still.Release();

    CDrawState ghost;
    ghost.opacity = kNaN;
    CImage target;
    (void)target.Create(64, 48);
    target.FillRect(0xFF000000u);
    CRainEffect rain(64, 48);
    rain.Setup();
    rain.Draw(ghost, target, CIntRect{0, 0, 64, 48}, 1);
    CLookUpRainEffect look(64, 48);
    look.Setup();
    look.Draw(ghost, target, CIntRect{0, 0, 64, 48}, 1);
    CColorMapEffect map(64, 48, CPath(Base() + "Effect\\Sepia.png"), 77, 28, 151, kNaN);
    map.Setup();
    map.Draw(CDrawState(), target, CIntRect{0, 0, 64, 48}, 1);
    map.Release();
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) ASSERT_EQ(target.GetRow(y)[x], 0xFF000000u);
    }

    CStrainEffect strain(0, 0, CPath(Base() + "Effect\\Scene.png"));
    strain.Setup();
    strain.AddSpring(80, 48, 64, kNaN, 0.1);
    strain.AddSpeed(5, 5);
    strain.AddTime(100);
    strain.Draw(CDrawState(), target, CIntRect{0, 0, 64, 48}, 1);
    strain.Release();
}

// Script ranges are counted before links are made: any range links at most
// the grid, and the links an effect may hold are limited.
TEST_F(EffectFaults, StrainRangesAreBounded) {
    CStrainEffect strain(0, 0, CPath(Base() + "Effect\\Cloud.png"));
    strain.Setup();
    const size_t nodes = size_t(strain.GetColumns()) * strain.GetRows();
    strain.AddForce(128, 128, 3, 3, INT32_MAX);
    EXPECT_EQ(strain.GetLinkCount(), nodes);
    strain.AddForce(128, 128, 3, 3, INT32_MIN);
    strain.AddSpring(INT32_MIN, INT32_MAX, INT32_MAX, 0.1, 0.1);
    EXPECT_EQ(strain.GetLinkCount(), nodes);
    for (size_t i = 0; i < kMaxEffectItems / nodes + 2; ++i) strain.AddForce(0, 0, 1, 1, INT32_MAX);
    EXPECT_LE(strain.GetLinkCount(), kMaxEffectItems);
    strain.Release();
}

} // namespace
