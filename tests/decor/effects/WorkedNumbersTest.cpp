// The worked numbers of each effect, as tables.
#include "decor/effects/EffectTestSupport.h"
#include "decor/effects/FilterEffects.h"
#include "decor/effects/ParticleEffects.h"
#include "decor/effects/ProjectionEffects.h"
#include "decor/effects/WaterStrainEffects.h"
#include "graphics/draw/CDrawState.h"
#include "script/value/CCommand.h"

#include <algorithm>

namespace {

// Falls: the bounds of the drawn cell, and the time T that solves
// D = vT + aT²/2 for D = area height + 2 × cell height + 100.
TEST(EffectNumbers, FallLifetimes) {
    // Lifetimes are in milliseconds, cut to whole ones. For an unscaled 64-pixel cell over 600
    // rows D = 600 + 128 + 100 = 828, so at v = 200 the fall takes 4.14 s.
    struct Case {
        const char* what;
        int32_t cell;
        double scale, v, a;
        int32_t boundsSize;
        int32_t lifetime;
    } cases[] = {
        // "Snow": size 8 (s = 2) at scale 0.5: v = 48 × 2, the 64-pixel cell
        // drawn at 32 × 32, D = 600 + 64 + 100 = 764, 764 / 96 s.
        {"snow", 64, 0.5 * 8 * 0.125, 96, 0, 32, 7958},
        // "Fall" speed 100, size 8, scale 100 %: v = 200, D = 828.
        {"fall", 64, 1.0 * 8 * 0.125, 200, 0, 64, 4140},
        // From rest, a = 100 × 2: T = sqrt(2D / a) = sqrt(8.28) s.
        {"accel", 64, 1.0, 0, 200, 64, 2877},
        // No speed and no acceleration: never falls; lifetime 0.
        {"still", 64, 1.0, 0, 0, 64, 0},
    };
    for (const Case& c : cases) {
        // The bounds feed the lifetime: a smaller drawn cell has less far to fall. That is why the
        // snow case, at half scale, uses 64 and not 128 in its distance.
        const CIntRect bounds = CFallEffect::CellBounds(c.cell, c.cell, c.scale, c.scale, 0);
        EXPECT_EQ(bounds, (CIntRect{0, 0, c.boundsSize, c.boundsSize})) << c.what;
        EXPECT_EQ(CFallEffect::FallLifetime(600, bounds, c.v, c.a), c.lifetime) << c.what;
    }
    // With both: the time found covers the distance (within the ms cut).
    const CIntRect bounds{0, 0, 64, 64};
    // 100t + 50t² = 828 gives t = 3.1904… s, cut to 3.190. That covers about 827.8 pixels, which
    // the tolerance allows for.
    const double t = CFallEffect::FallLifetime(600, bounds, 100, 100) / 1000.0;
    EXPECT_NEAR(100 * t + 100 * t * t / 2, 828.0, 0.3);
}

// Gives these tests the fixture's pictures, seed and clock under a name of their own.
class EffectWorked : public CEffectTest {};

TEST_F(EffectWorked, FallSpawnsAndStarts) {
    struct Case {
        // A sideways drift widens the band of start columns on the side the particles come from.
        // With slide 50 on 800 columns it begins at −50; with −50 it ends at 849.
        int32_t slide;
        int32_t least, most;
    } cases[] = {{50, -50, 799}, {-50, 0, 849}, {0, 0, 799}};
    for (const Case& c : cases) {
        CFallEffect fall(800, 600, CPath(Base() + "Effect\\Snow.png"));
        // The fields are set before Setup, which makes the particles from them. Cells of 64 pixels
        // cut the 128 × 192 picture into 2 columns and 3 rows.
        fall.cellWidth = fall.cellHeight = 64;
        // So many particles make it practically certain that both ends of the band are reached
        // within the 40 pixels tested below.
        fall.nums = 3000;
        fall.spread = 64;
        fall.slide = c.slide;
        fall.Setup();
        ASSERT_EQ(fall.GetParticles().size(), 3000u);
        EXPECT_EQ(fall.GetColumns(), 2);
        EXPECT_EQ(fall.GetRows(), 3);
        int32_t least = INT32_MAX, most = INT32_MIN;
        for (const auto& p : fall.GetParticles()) {
            least = std::min(least, p.startX);
            most = std::max(most, p.startX);
            // The drawn cell starts with its bottom edge 50 pixels above the area. With the same
            // margin below, that makes the 2 × cell height + 100 in the fall distance: a 64-pixel
            // cell goes from −114 to 714, or 828.
            EXPECT_EQ(p.startY, -50 - p.bounds.bottom);
            EXPECT_GE(p.size, 1.0);
            EXPECT_LE(p.size, 12.0);
            // The sideways speed is spread evenly about the slide, so slide 50 gives −14 to 114.
            EXPECT_GE(p.vx, -64 + c.slide);
            EXPECT_LE(p.vx, 64 + c.slide);
            // Particles start somewhere within their fall, so they don't all come in at once. A
            // lifetime of 0 marks one that doesn't fall and has no such range.
            EXPECT_TRUE(p.time >= 0 && (p.time < p.lifetime || p.lifetime == 0));
            EXPECT_TRUE(p.row >= 0 && p.row < 3);
        }
        EXPECT_GE(least, c.least);
        EXPECT_LE(most, c.most);
        EXPECT_LT(least, c.least + 40); // the whole band is used
        EXPECT_GT(most, c.most - 40);
        fall.Release();
    }
}

TEST(EffectNumbers, RainPeriods) {
    // k = 10 on 600 rows: 16 × (600 + 200) div 10 = 1280 ms, at 0.625 px/ms.
    EXPECT_EQ(CRainEffect::Period(600, 10), 1280);
    // The added length grows with k, from 200 at k = 10 to 1300 at k = 120. Here 16 × 1900 =
    // 30400, and 30400 div 120 = 253 ms.
    EXPECT_EQ(CRainEffect::Period(600, 120), 16 * (600 + 650 * 2) / 120);
    CRainEffect rain(800, 600);
    // No fixture seeds this test, so it does so itself before Setup draws the drops.
    SeedProcessRand(5);
    rain.Setup();
    ASSERT_EQ(rain.GetDrops().size(), 150u);
    for (const auto& d : rain.GetDrops()) {
        EXPECT_TRUE(d.k >= 10 && d.k <= 120 && d.k % 10 == 0);
        // Faster drops start higher up: k = 10 at −150, k = 120 at −1250.
        EXPECT_EQ(d.y, (-5 - d.k) * 10);
        EXPECT_EQ(d.period, CRainEffect::Period(600, d.k));
        // The columns reach 100 pixels past both sides of the 800.
        EXPECT_TRUE(d.x >= -100 && d.x < 900);
    }
}

TEST(EffectNumbers, LookUpRainStartsThirtyOneTicksOut) {
    // 500 ms are 31 ticks; nothing leaves a 2000 × 2000 area in 31 ticks.
    CLookUpRainEffect rain(2000, 2000);
    SeedProcessRand(77);
    rain.Setup();
    ASSERT_EQ(rain.GetDrops().size(), 400u);
    for (const auto& d : rain.GetDrops()) {
        // Positions and speeds are in 1/256 pixel. A drop starts at the centre, 1000 pixels in,
        // and has already moved 31 ticks when Setup returns.
        EXPECT_EQ(d.x, 1000 * 256 + 31 * d.vx);
        EXPECT_EQ(d.y, 1000 * 256 + 31 * d.vy);
        const double speed = std::hypot(d.vx, d.vy) / 256;
        // The limits leave a little room for speeds cut to 1/256 pixel. At 14.1 pixels a tick, 31
        // ticks cover about 437 pixels, well short of the 1000 to the edge.
        EXPECT_TRUE(speed > 4.9 && speed < 14.1) << speed;
    }
    // 500 ms are 31 ticks of 16 ms and 4 ms over.
    rain.AddTime(3); // 4 ms were pending: 7 are not a tick
    EXPECT_EQ(rain.GetDrops()[0].x, 1000 * 256 + 31 * rain.GetDrops()[0].vx);
    // 7 + 9 = 16 completes a tick. Unlike the water below, this effect moves at exactly 16 pending
    // ms.
    rain.AddTime(9);
    EXPECT_EQ(rain.GetDrops()[0].x, 1000 * 256 + 32 * rain.GetDrops()[0].vx);
}

TEST_F(EffectWorked, WaterStonesAndSteps) {
    // With no size given, the grid follows the 256 × 256 picture: a node every 8 pixels makes 32
    // columns.
    CWaterEffect water(0, 0, CPath(Base() + "Effect\\Cloud.png"));
    water.Setup();
    ASSERT_EQ(water.GetColumns(), 32);
    CCommand wave("MakeWave");
    // The stone lands on the node at 100 div 8 = 12 and 60 div 8 = 7.
    wave.AddIntParam("x", 100);
    wave.AddIntParam("y", 60);
    water.Command(wave);
    // The height halves with each node of distance, and the diagonal neighbour counts as one away:
    // seven nodes off it is 4194304 / 2^7 = 32768. The stone reaches 8 nodes left but 7 right, so
    // (4, 7) is raised and (20, 7) is not.
    struct Node {
        int32_t x, y, height;
    } stone[] = {{12, 7, 4194304}, {13, 7, 2097152}, {11, 7, 2097152}, {12, 6, 2097152}, {12, 8, 2097152},
                 {10, 7, 1048576}, {12, 9, 1048576}, {13, 8, 2097152}, {4, 7, 16384}, {20, 7, 0},
                 {12, 14, 32768}, {12, 15, 0}, {4, 15, 0}};
    for (const Node& n : stone) EXPECT_EQ(water.GetHeight(n.x, n.y), n.height) << n.x << "," << n.y;

    // Exactly 16 pending ms wait; 17 run one step and keep 1.
    water.AddTime(16);
    EXPECT_EQ(water.GetFrame(), 0);
    water.AddTime(1);
    EXPECT_EQ(water.GetFrame(), 1);
    EXPECT_EQ(water.GetPending(), 1);
    // Centre: (4 × 4194304 + 4 × 2097152) div 8 = 3145728, × 0.98 cut.
    EXPECT_EQ(water.GetHeight(12, 7), 3082813);
    // The velocity kept is the new height minus the old one, here −1111491.
    EXPECT_EQ(water.GetVelocity(12, 7), 3082813 - 4194304);
    // Nodes at the edge of the stone: only the neighbour inside counts.
    EXPECT_EQ(water.GetHeight(20, 7), static_cast<int32_t>(32768 / 8 * 0.98));
    EXPECT_EQ(water.GetHeight(21, 7), 0);
    EXPECT_EQ(water.GetHeight(3, 7), static_cast<int32_t>(16384 / 8 * 0.98));

    // Slopes move the samples: sx = (C[x+1] − C[x]) / 65536.
    water.ComputeSamples();
    const int32_t slope = (water.GetHeight(13, 7) - water.GetHeight(12, 7)) / 65536;
    // 96 is the node's own column, 12 × 8. The division cuts the slope towards zero, so
    // differences below 65536 move nothing.
    EXPECT_EQ(water.GetSample(12, 7).x, 96 + slope);
    water.Release();
}

TEST_F(EffectWorked, CalmWaterSamplesItsOwnPixels) {
    CWaterEffect water(0, 0, CPath(Base() + "Effect\\Scene.png"));
    water.Setup();
    // No stone was thrown, so all slopes are zero and a node must sample exactly where it lies. An
    // error in the grid spacing would show here without any waves to hide it.
    water.ComputeSamples();
    for (int y = 0; y < water.GetRows(); ++y) {
        for (int x = 0; x < water.GetColumns(); ++x) {
            EXPECT_EQ(water.GetSample(x, y).x, 8 * x);
            EXPECT_EQ(water.GetSample(x, y).y, 8 * y);
        }
    }
    water.Release();
}

TEST_F(EffectWorked, StrainForcesAndSprings) {
    CStrainEffect strain(0, 0, CPath(Base() + "Effect\\Cloud.png"));
    strain.Setup();
    // A node every 16 pixels, so the force at (128, 128) sits on node (8, 8).
    ASSERT_EQ(strain.GetColumns(), 16);
    CCommand force("AddForce");
    force.AddIntParam("x", 128);
    force.AddIntParam("y", 128);
    force.AddIntParam("dx", 20);
    strain.Command(force);
    strain.ComputeDisplacement();
    // The push fades in a straight line: one cell away, 16 of 64 pixels, 20 × 0.75 = 15 is left.
    // The links reach 4 nodes left and up but stop short of 4 right and down. The outermost linked
    // nodes therefore have a link with a shift of 0.
    struct Shift {
        int32_t x, y;
        double dx;
        size_t links;
    } shifts[] = {{8, 8, 20, 1}, {9, 8, 15, 1}, {4, 8, 0, 1}, {12, 8, 0, 0}, {8, 4, 0, 1}, {8, 12, 0, 0}};
    for (const Shift& s : shifts) {
        const auto& node = strain.GetNode(s.x, s.y);
        EXPECT_DOUBLE_EQ(node.x - node.gridX, s.dx) << s.x << "," << s.y;
        EXPECT_EQ(node.links.size(), s.links) << s.x << "," << s.y;
    }
    // A range below one cell links nothing.
    const size_t links = strain.GetLinkCount();
    CCommand small("AddForce");
    small.AddIntParam("x", 40);
    small.AddIntParam("range", 10);
    small.AddIntParam("dx", 50);
    strain.Command(small);
    EXPECT_EQ(strain.GetLinkCount(), links);

    // A spring moves only once kicked: offset 10, velocity 10 − 1 − 1.
    CCommand spring("AddSpring");
    spring.AddIntParam("x", 64);
    spring.AddIntParam("y", 64);
    strain.Command(spring);
    // 17 ms are enough for one step and leave 1 ms pending, so the resting spring has been through
    // a step and not just been skipped.
    strain.AddTime(17);
    ASSERT_EQ(strain.GetSprings().size(), 1u);
    EXPECT_EQ(strain.GetSprings()[0].offsetX, 0);
    CCommand speed("AddSpeed");
    speed.AddIntParam("x", 10);
    strain.Command(speed);
    strain.AddTime(16); // 1 + 16 pending: one step
    // The offset takes the full speed of 10 before the speed is lowered, which is why the two are
    // checked against 10 and 8.
    EXPECT_DOUBLE_EQ(strain.GetSprings()[0].offsetX, 10);
    EXPECT_NEAR(strain.GetSprings()[0].velocityX, 8, 1e-6);
    EXPECT_EQ(strain.GetSprings()[0].offsetY, 0);
    // Swings back and stops exactly.
    strain.AddTime(16 * 400);
    EXPECT_EQ(strain.GetSprings()[0].offsetX, 0);
    EXPECT_EQ(strain.GetSprings()[0].velocityX, 0);
    strain.Release();
    // Release drops the forces as well, so a later Setup doesn't begin with old ones.
    EXPECT_TRUE(strain.GetForces().empty());
}

TEST(EffectNumbers, ProjectionSamplePoints) {
    using E = CProjectionEffect::EKind;
    float u = 0, v = 0;
    double depth = 0;
    // Tunnel, 800 × 600, node (0, 37): x = −400, y = 0: angle 128, so U =
    // 512 + τ and V = 12000 / 400 + τ.
    for (uint32_t tau : {0u, 37u, 1000u}) {
        // The tunnel adds the time to both coordinates, one texel per unit of τ.
        CProjectionEffect::NodeValues(E::kTunnel, -400, 0, tau, u, v, depth);
        EXPECT_FLOAT_EQ(u, 512.0f + tau);
        EXPECT_FLOAT_EQ(v, 30.0f + tau);
        // The top byte of a stored texel is the whole texel within the 256-wide texture. For τ =
        // 1000, 1512 mod 256 = 232.
        EXPECT_EQ(StoreTexel(u) >> 24, (512 + tau) % 256);
    }
    // At the centre the distance is 0 and 12000 / 0 has no finite value. The stored texel is then
    // 0 instead of an undefined conversion.
    CProjectionEffect::NodeValues(E::kTunnel, 0, 0, 5, u, v, depth);
    EXPECT_EQ(StoreTexel(v), 0u); // the centre: not finite
    CProjectionGrid grid;
    // The caller sets the node counts: one node every 8 pixels and one for the far edge, 800 / 8 +
    // 1 and 600 / 8 + 1.
    grid.columns = 101;
    grid.rows = 76;
    CProjectionEffect::BuildGrid(E::kTunnel, 800, 600, 3, grid);
    // At τ = 3 the grid holds the values found above in stored form: 512 + 3 and 30 + 3. Column 50
    // is the centre, 50 × 8 − 400 = 0.
    EXPECT_EQ(grid.U(0, 37), StoreTexel(515.0f));
    EXPECT_EQ(grid.V(0, 37), StoreTexel(33.0f));
    EXPECT_EQ(grid.V(50, 37), 0u);

    // Landscape at time 0: y = 8 is beyond the depth limit, y = 40 is drawn.
    CProjectionEffect::NodeValues(E::kLandscape, 0, 8, 0, u, v, depth);
    EXPECT_FLOAT_EQ(u, 0);
    EXPECT_FLOAT_EQ(v, 2250);
    EXPECT_GE(StoreDepth(depth), CProjectionEffect::kDepthLimit);
    CProjectionEffect::NodeValues(E::kLandscape, 0, 40, 0, u, v, depth);
    EXPECT_FLOAT_EQ(v, 450);
    EXPECT_EQ(StoreDepth(depth), 10368);
    CProjectionEffect::NodeValues(E::kLandscape, 80, 40, 0, u, v, depth);
    EXPECT_FLOAT_EQ(u, 60.0f * 80 / 40);
    CProjectionEffect::NodeValues(E::kLandscape, 0, 0, 0, u, v, depth);
    EXPECT_EQ(StoreDepth(depth), 58000); // the horizon is never drawn

    // Sphere: 0.0012 radians per τ, a turn in about 52 seconds.
    float u0, v0, u1, v1;
    // 5236 × 0.0012 is about 2π, so a full turn must bring the same point back; 2618 is half of
    // it.
    CProjectionEffect::NodeValues(E::kSphere, 40, -24, 0, u0, v0, depth);
    CProjectionEffect::NodeValues(E::kSphere, 40, -24, 5236, u1, v1, depth);
    EXPECT_NEAR(u0, u1, 0.05);
    EXPECT_NEAR(v0, v1, 0.05);
    CProjectionEffect::NodeValues(E::kSphere, 40, -24, 2618, u1, v1, depth);
    // After half a turn the point must have moved clearly, or a sphere that stood still would pass
    // the two checks above.
    EXPECT_GT(std::fabs(u0 - u1) + std::fabs(v0 - v1), 10);
}

TEST(EffectNumbers, StoredValues) {
    // A texel is stored with 8 whole and 24 fraction bits, and whole turns of 256 fall away. 1.5 ×
    // 2^24 is 0x01800000, −0.5 wraps to 255.5, and 256.25 leaves 0.25.
    EXPECT_EQ(StoreTexel(1.5f), 0x01800000u);
    EXPECT_EQ(StoreTexel(-0.5f), 0xFF800000u);
    EXPECT_EQ(StoreTexel(256.25f), 0x00400000u);
    EXPECT_EQ(StoreTexel(3.0e38f), 0u); // whole turns only
    EXPECT_EQ(StoreTexel(std::numeric_limits<float>::infinity()), 0u);
    EXPECT_EQ(StoreTexel(std::numeric_limits<float>::quiet_NaN()), 0u);
    // Depths are held between 80 and 58000. What is too large or not a number gets the far end, so
    // such a node counts as too distant to draw.
    EXPECT_EQ(StoreDepth(0), 80);
    EXPECT_EQ(StoreDepth(1e300), 58000);
    EXPECT_EQ(StoreDepth(std::nan("")), 58000);
}

TEST_F(EffectWorked, FilterAndColorMapPixels) {
    const CDrawState identity;
    // Fills a small target with one colour, draws the effect over it and returns the second pixel
    // of the chosen row. The row matters for the raster, whose result changes from line to line.
    auto run = [&](CScreenEffect& effect, uint32_t pixel, int row = 0) {
        CImage target;
        (void)target.Create(4, 3);
        target.FillRect(pixel);
        effect.Draw(identity, target, CIntRect{0, 0, 4, 3}, 1);
        return target.GetRow(row)[1];
    };
    CMonochromeEffect mono(4, 3);
    CNegativeEffect negative(4, 3);
    CPosterizationEffect poster(4, 3);
    CTVRasterEffect raster(4, 3);
    // The posterization keeps the top three bits of a colour byte, so 0x3F becomes 0x20, and
    // leaves alpha alone. The raster keeps one colour per row, red, green and blue in turn, and
    // clears alpha.
    struct Case {
        CScreenEffect* effect;
        uint32_t in;
        int row;
        uint32_t out;
    } cases[] = {
        {&mono, 0xFFFF0000u, 0, 0x004C4C4Cu}, // 255 × 77 >> 8 = 76, alpha 0
        {&mono, 0xFF0000FFu, 0, 0x00969696u}, // 150
        {&mono, 0xFF00FF00u, 0, 0x001B1B1Bu}, // 27
        {&negative, 0xFFFFFFFFu, 0, 0x00000000u},
        {&negative, 0x12345678u, 0, 0xEDCBA987u},
        {&poster, 0xFF3F7FBFu, 0, 0xFF2060A0u},
        {&poster, 0x80FFFFFFu, 0, 0x80E0E0E0u},
        {&raster, 0xFFFFFFFFu, 0, 0x00FF0000u},
        {&raster, 0xFFFFFFFFu, 1, 0x0000FF00u},
        {&raster, 0xFFFFFFFFu, 2, 0x000000FFu},
    };
    for (const Case& c : cases) EXPECT_EQ(run(*c.effect, c.in, c.row), c.out) << std::hex << c.in;

    CColorMapEffect full(4, 3, CPath(Base() + "Effect\\Sepia.png"), 77, 28, 151, 1.0);
    full.Setup();
    ASSERT_NE(full.GetMap(), nullptr);
    // A reference into the effect's own map, so full is released after the last use of palette.
    const CImage& palette = *full.GetMap();
    EXPECT_EQ(run(full, 0xFF00FF00u), palette.GetRow(0)[27]); // (255 × 28) >> 8
    EXPECT_EQ(run(full, 0x00FFFFFFu), palette.GetRow(0)[255]); // the whole entry, alpha included
    CColorMapEffect half(4, 3, CPath(Base() + "Effect\\Sepia.png"), 77, 28, 151, 0.5);
    half.Setup();
    const uint32_t m = palette.GetRow(0)[27];
    // In a mix alpha stays that of the pixel, here 0x7F, whereas the full strength above takes it
    // from the entry.
    uint32_t mixed = 0x7F000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (0x7F00FF00u >> shift) & 255, t = (m >> shift) & 255;
        mixed |= ((c * 128 + t * 128) >> 8) << shift; // a = 128: an even mix
    }
    EXPECT_EQ(run(half, 0x7F00FF00u), mixed);
    // An alpha of 0.001 comes to a strength of 0 in 256 steps, and the pixel must come through
    // unchanged.
    CColorMapEffect none(4, 3, CPath(Base() + "Effect\\Sepia.png"), 77, 28, 151, 0.001);
    none.Setup();
    EXPECT_EQ(run(none, 0xFF00FF00u), 0xFF00FF00u);
    full.Release();
    half.Release();
    none.Release();

    // A 256 × 2 map stops setup.
    CMessageBoxScript boxes;
    CColorMapEffect wide(4, 3, CPath(Base() + "Effect\\Wide.png"), 77, 28, 151, 1.0);
    EXPECT_THROW(wide.Setup(), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "20518-47");
    // 300 − 44 + 0 is 256, so the sum alone would pass: the weights must also be refused for lying
    // outside their range. A negative weight could lead to an index outside the palette.
    CColorMapEffect skewed(4, 3, CPath(Base() + "Effect\\Sepia.png"), 300, -44, 0, 1.0);
    EXPECT_THROW(skewed.Setup(), CException_Abort);
    // Just the second code is expected, since the first was taken out above.
    EXPECT_EQ(boxes.TakeCodes(), "20518-51");
}

} // namespace
