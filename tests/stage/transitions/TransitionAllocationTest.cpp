// Decors in the middle of their transitions (every wipe pattern, the blur,
// the transits through a rule and to another picture) redraw in full
// without a trip to the heap once the first draw has prepared them.
#include "core/Easing.h"
#include "decor/DecorTestSupport.h"
#include "graphics/wipe/WipeTable.h"
#include "stage/transitions/CBlurTransition.h"
#include "stage/transitions/CTransformTransition.h"
#include "stage/transitions/CTransitTransition.h"
#include "support/CSceneTestHost.h"
#include "support/CountingNew.h"
#include "support/EveryVectorLevel.h"

#include <gtest/gtest.h>

#include <string>

TEST(TransitionAllocations, RedrawInTheMiddleTakesNothingFromTheHeap) {
    OnEveryLevel([] {
        CSceneTestHost host(640, 400, 0xFF102030u);
        // The seed is set anew for each level, so every level draws the same noise.
        uint32_t seed = 7;
        auto picture = [&](const std::string& name, int32_t x, int32_t y, bool shown) {
            auto* p = new CTestPicture(x, y, 0, 60, 40, 0, false, 1);
            for (int row = 0; row < 40; ++row)
                for (int column = 0; column < 60; ++column) {
                    seed = seed * 1664525u + 1013904223u;
                    // The low bits of such a generator repeat after short periods; the shift drops
                    // the lowest eight and leaves 24 for the colour.
                    p->Pixels().GetRow(row)[column] = 0xFF000000u | (seed >> 8);
                }
            host.Root().AddChild(name, p);
            p->Activate();
            if (shown) p->Show();
            return p;
        };
        picture("in", 0, 0, false);
        picture("rule", 0, 0, false);
        for (int i = 0; i < WipePatternCount(); ++i) {
            // Ten cells of 64 x 44 to a row keep the 60 x 40 pictures apart: pattern 23 lands at x
            // = 192, y = 88.
            CTestPicture* p = picture("wipe" + std::to_string(i), 64 * (i % 10), 44 * (i / 10), true);
            p->ApplyCommand(CTransformTransition(200, WipePatternName(i), 0.0, 1.0, EaseLinear));
        }
        picture("fade", 0, 350, true)
            ->ApplyCommand(CUniversalTransitTransition(200, MakeStringVariant("in"), 0, 0, MakeStringVariant("rule"),
                                                       0, 0, false, 0.0, 1.0, EaseLinear, 48));
        picture("cross", 70, 350, true)
            ->ApplyCommand(CTransitTransition(200, MakeStringVariant("in"), 20, 10, 0.0, 1.0, EaseLinear));
        for (int type : {1, 2, 3})
            picture("blur" + std::to_string(type), 70 + 70 * type, 350, true)
                ->ApplyCommand(CBlurTransition(200, type, type == 3, 0, 0, 6, 4, 0.0, 1.0, EaseLinear));
        // Five frames of 20 ms reach 100 of the 200 ms, so every transition is halfway and still
        // has to be drawn.
        for (int frame = 0; frame < 5; ++frame) host.RunFrame(20);
        CImage out;
        // This first full draw may allocate, for the target as well as for what the transitions
        // prepare. Only the repeat into the same image is counted, so moving this call inside the
        // count would break the test.
        host.RenderFull(out);
        EXPECT_EQ(CountAllocations([&] { host.RenderFull(out); }), 0);
    });
}
