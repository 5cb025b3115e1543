// The balloon's "Auto" x beside its speaker, held on the 1280-pixel screen.
#include "game/adventure/player/AdvTextExecutors.h"

#include <gtest/gtest.h>

TEST(AdvBalloonPlacement, AutoXBesideTheSpeaker) {
    struct Case {
        double speaker;
        int32_t width;
        int32_t want;
    };
    const Case cases[] = {
        {900, 150, 750},   // right half, narrow: ends at the speaker
        {100, 300, 0},     // left half, wide: 100 before, raised to 0
        {300, 150, 300},   // left half, narrow: starts at the speaker
        {300, 200, 200},   // left half, wide
        {1000, 300, 800},  // right half, wide: 100 past the speaker's left
        {1250, 100, 1150}, // right half, narrow: x - w
        {1200, 500, 780},  // right half, wide: x - w + 100 fits (780 + 500 = 1280)
        {639, 700, 539},   // left half, wide: past the right edge, held
        {640, 100, 540},
        {0, 1500, 0},      // wider than the screen: the left edge wins
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceBalloonBesideSpeaker(c.speaker, c.width), c.want) << c.speaker << " " << c.width;
    }
}
