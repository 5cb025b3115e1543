// A homing flight given a step of weeks ends at once, and a speed that
// overshoots further every tick never gives the decor a NaN place.
#include "CommandTestSupport.h"

#include "decor/CDecorNode.h"
#include "decor/commands/ShakeMotions.h"
#include "support/BoundedCost.h"

#include <cmath>

namespace {

TEST(HomingBound, HugeStepsEndAtOnceOnAFinitePlace) {
    const struct {
        const char* name;
        double speed; // per tick, as the compiler stores it
        double turnRate;
    } cases[] = {
        {"steering", 120 / 60.0, 30 / 60.0},
        {"overshooting", 12000 / 60.0, 0},
    };
    for (const auto& c : cases) {
        CCommandSceneHost host;
        CDecorNode& hunter = host.AddNode("hunter", 0, 0);
        host.AddNode("prey", 300, 200);
        hunter.ApplyCommand(CMoveHomingCommand(MakeStringVariant("prey"), c.speed, 90, c.turnRate));
        ExpectBoundedCost(c.name, [&] {
            host.RunFrameSlices({2000000000u, 2000000000u});
            const bool finite = std::isfinite(hunter.GetX()) && std::isfinite(hunter.GetY());
            return finite && hunter.IsActing(kChannelPosition) ? 0 : 1;
        });
    }
}

// Up to a minute, a long step is the same flight as its ticks one by one.
TEST(HomingBound, StepsUpToAMinuteAreExact) {
    CCommandSceneHost once, ticks;
    CDecorNode& a = once.AddNode("hunter", 0, 0);
    CDecorNode& b = ticks.AddNode("hunter", 0, 0);
    once.AddNode("prey", 300, 200);
    ticks.AddNode("prey", 300, 200);
    a.ApplyCommand(CMoveHomingCommand(MakeStringVariant("prey"), 2, 90, 0.5));
    b.ApplyCommand(CMoveHomingCommand(MakeStringVariant("prey"), 2, 90, 0.5));
    once.RunFrameSlices({60000});
    for (int i = 0; i < 3750; ++i) ticks.RunFrameSlices({16});
    EXPECT_EQ(a.GetX(), b.GetX());
    EXPECT_EQ(a.GetY(), b.GetY());
}

} // namespace
