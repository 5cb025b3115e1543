// Every effect in a small scene on a fixed clock and seed: frame checksums
// recorded here, the same on every pixel path.
#include "decor/effects/EffectRows.h"
#include "decor/effects/EffectTestSupport.h"
#include "graphics/pixel/PixelPaths.h"
#include "support/CSceneTestHost.h"

#include <cstdio>
#include <map>
#include <utility>

namespace {

// One effect to draw. The name is both the command that makes the effect and the key of its
// recorded checksums, so renaming a case loses its record.
struct CGoldenCase {
    const char* name;
    std::vector<std::pair<const char*, CVariant>> params;
    // Six frames are run, so the default covers 240 ms, while a case with 1500 covers 9 seconds.
    uint32_t frame = 40; // ms per frame
};

std::vector<CGoldenCase> GoldenCases() {
    return {
        {"Snow", {{"image", Text("Effect\\Snow.png")}}},
        {"Bubble", {{"image", Text("Effect\\Bubble.png")}}},
        // Float bubbles sink for seconds before they rise into view.
        {"FloatBubble", {{"image", Text("Effect\\Light.png")}}, 1500},
        {"SwarmBubble", {{"image", Text("Effect\\Light.png")}}},
        {"Rain", {}},
        {"LookUpRain", {}},
        {"LightNoise", {{"image", Text("Effect\\Noise.png")}}},
        {"DarkNoise", {{"image", Text("Effect\\Noise.png")}}},
        {"Fall",
         {{"image", Text("Effect\\Snow.png")}, {"w", Int(64)}, {"h", Int(64)}, {"blend", Text("Screen")},
          {"sampling", Text("BieLinear")}, {"rotate_directive", Flag(true)}, {"nums", Int(40)}, {"slide", Int(20)},
          {"accel", Int(30)}, {"sx", Percent(50)}, {"sy", Percent(40)}, {"interval", Int(60)}}},
        {"Water", {{"image", Text("Effect\\Scene.png")}}},
        {"Strain", {{"image", Text("Effect\\Scene.png")}}},
        {"TVRaster", {}},
        {"Posterization", {}},
        {"Negative", {}},
        {"Monochrome", {}},
        {"ColorMap", {{"map", Text("Effect\\Sepia.png")}, {"alpha", Percent(60)}}},
        {"Tunnel", {{"image", Text("Effect\\Cloud.png")}}},
        {"Sphere", {{"image", Text("Effect\\Cloud.png")}}},
        // The ground moves a texel per 10 ms: frames of 23 ms never move the
        // 8 × 8 texture by whole turns.
        {"Landscape", {{"image", Text("Effect\\Tiny.png")}}, 23},
    };
}

// Draws a case from the same start whichever level is forced, so the checksums of two runs can be
// compared.
class EffectGolden : public CEffectTest {
protected:
    // Frames 1, 3 and 6 of the case's frames.
    std::vector<uint32_t> Run(const CGoldenCase& c) {
        // SetUp runs once per test, but Run is called many times within one. Seed and clock are
        // therefore set again here, or each run would go on from where the last one stopped.
        SeedProcessRand(99);
        g_effectTestClock = 5000;
        CSceneTestHost host(160, 120, 0xFF203040u);
        auto* back = new CTestPicture(0, 0, -1, 160, 120, 0);
        // The backdrop is patterned because the filters change what lies beneath them; on a flat
        // colour a misplaced pixel would not show.
        back->Pixels() = MakePattern(160, 120, false, 42);
        AddShown(host.Root(), "back", back);
        CCommand command(c.name);
        for (const auto& p : c.params) command.AddParam(p.first, p.second);
        // The effect leaves a border of the 160 × 120 scene free: 7 pixels left, 13 right, 5 above
        // and 15 below. Drawing outside its area would change the checksum too.
        CDecorEffect* effect = AddEffect(host.Root(), "fx", command, 140, 100, 7, 5);
        // Calm water gives back its own picture and a spring rests until kicked, so these two
        // effects need commands before their frames test anything.
        if (std::string(c.name) == "Water") {
            CCommand wave("MakeWave");
            wave.AddIntParam("x", 60);
            wave.AddIntParam("y", 40);
            wave.AddIntParam("power", 300);
            effect->Command(wave);
        } else if (std::string(c.name) == "Strain") {
            // The spring is added before AddSpeed, which has to find one to kick. The force then
            // bends another part of the picture.
            CCommand spring("AddSpring");
            spring.AddIntParam("x", 80);
            spring.AddIntParam("y", 48);
            effect->Command(spring);
            CCommand speed("AddSpeed");
            speed.AddIntParam("x", 12);
            speed.AddIntParam("y", -6);
            effect->Command(speed);
            CCommand force("AddForce");
            force.AddIntParam("x", 32);
            force.AddIntParam("y", 80);
            force.AddIntParam("dy", -9);
            effect->Command(force);
        }
        std::vector<uint32_t> sums;
        for (int frame = 1; frame <= 6; ++frame) {
            host.RunFrame(c.frame);
            // All six frames are run though three are summed: the effects build on the state of
            // the frame before. At 40 ms these are the states after 40, 120 and 240 ms.
            if (frame == 1 || frame == 3 || frame == 6) sums.push_back(host.Checksum());
        }
        return sums;
    }
};

TEST_F(EffectGolden, FramesMatchOnEveryPixelPath) {
    const std::map<std::string, std::vector<uint32_t>> golden = {
#include "EffectGolden.inc"
    };
    const VectorLevel best = GetBestVectorLevel();
    for (const CGoldenCase& c : GoldenCases()) {
        // The scalar run is the reference for the vector levels and for the recorded values.
        ForceVectorLevel(VectorLevel::Scalar);
        const std::vector<uint32_t> plain = Run(c);
        // Counts through the levels as integers, so the enum must list them in rising order
        // without gaps. The loop stops at the best level of this processor.
        for (int level = int(VectorLevel::Sse2); level <= int(best); ++level) {
            ForceVectorLevel(VectorLevel(level));
            EXPECT_EQ(Run(c), plain) << c.name << " level " << level;
        }
        const auto found = golden.find(c.name);
        // Prints the line in the form of an entry of the included table, so a wanted change of
        // picture can be taken over by copying it.
        if (found == golden.end() || found->second != plain)
            std::printf("{\"%s\", {0x%08Xu, 0x%08Xu, 0x%08Xu}},\n", c.name, plain[0], plain[1], plain[2]);
        // Fails without stopping: the remaining cases still run and print their lines, so one run
        // yields all missing entries. The continue keeps the end iterator from being read below.
        if (found == golden.end()) {
            ADD_FAILURE() << c.name << " has no recorded frames";
            continue;
        }
        // Comparing the scalar frames is enough here, as the other levels were held against them
        // above.
        EXPECT_EQ(found->second, plain) << c.name;
    }
    // Reached even after failures, since the checks above don't end the test.
    ForceVectorLevel(best);
}

} // namespace
