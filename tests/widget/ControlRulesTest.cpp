// The arithmetic the controls decide by: automatic press timing, slider
// rounding and positions, hit-area shapes and ButtonEx sound channels.
#include "decor/CDecorNode.h"
#include "decor/DecorTypes.h"
#include "widget/ButtonInput.h"
#include "widget/CDecorButton.h"
#include "widget/CDecorButtonEx.h"
#include "widget/CDecorHit.h"
#include "widget/CDecorSlider.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

TEST(ButtonPressTiming, CountsWholeCyclesAfterTheDelay) {
    struct Case {
        int64_t held;
        int32_t begin, cycle, raised, want;
    };
    const Case cases[] = {
        {750, 500, 100, 0, 2},    // presses at 600 and 700
        {599, 500, 100, 0, 0},    // the first comes at begin + cycle
        {600, 500, 100, 0, 1},
        {1000, 500, 100, 0, 5},   // one long step catches up
        {1000, 500, 100, 5, 5},   // nothing new
        {400, 500, 100, 0, 0},    // before the delay: negative, truncated to 0
        {300, 300, 0, 0, 0},      // no cycle: once, after more than begin
        {301, 300, 0, 0, 1},
        {5000, 300, 0, 1, 1},     // and only once
        {301, 300, -5, 0, 1},     // a negative cycle is no cycle
        {100000, 0, 100, 0, 0},   // no delay: no automatic presses
        {int64_t(UINT32_MAX), 1, 1, 0, INT32_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDecorButton::DuePressCount(c.held, c.begin, c.cycle, c.raised), c.want)
            << c.held << " " << c.begin << " " << c.cycle << " " << c.raised;
    }
}

TEST(SliderValues, RoundsToThePitchThenClamps) {
    struct Case {
        int32_t v, pitch, min, max, want;
    };
    const Case cases[] = {
        {43, 10, 0, 100, 40}, {55, 10, 0, 100, 60}, {45, 10, 0, 100, 50}, // a tie rounds up
        {-5, 10, -100, 100, 0},  {-6, 10, -100, 100, -10},                 // floor(x + 0.5)
        {104, 10, 0, 100, 100},  {-3, 1, 0, 100, 0},
        {97, 7, 0, 95, 95},      // 98 is past the maximum
        {INT32_MAX, 3, INT32_MIN, INT32_MAX, INT32_MAX - 1}, // 715827882 x 3
        {INT32_MIN, 3, INT32_MIN, INT32_MAX, INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDecorSlider::RoundAndClamp(c.v, c.pitch, c.min, c.max), c.want) << c.v << " / " << c.pitch;
    }
}

TEST(SliderValues, PositionsAlongTheTrack) {
    CDecorSlider::CRange range;
    range.min = 0;
    range.max = 100;
    range.length = 200;
    int32_t v = -1;
    ASSERT_TRUE(CDecorSlider::ValueAtPosition(87, range, v));
    EXPECT_EQ(v, 43); // truncated, rounded to the pitch later
    ASSERT_TRUE(CDecorSlider::ValueAtPosition(-3, range, v));
    EXPECT_EQ(v, -1); // towards zero
    range.min = -50;
    ASSERT_TRUE(CDecorSlider::ValueAtPosition(200, range, v));
    EXPECT_EQ(v, 100);
    // A track without length has no positions: nothing is divided by it.
    for (int32_t length : {0, -10}) {
        range.length = length;
        EXPECT_FALSE(CDecorSlider::ValueAtPosition(10, range, v)) << length;
    }
    range.length = 1;
    range.min = INT32_MIN;
    range.max = INT32_MAX;
    ASSERT_TRUE(CDecorSlider::ValueAtPosition(1e12, range, v));
    EXPECT_EQ(v, INT32_MAX);
}

TEST(HitShape, EdgesAndEllipse) {
    struct Case {
        int32_t mode;
        double x, y;
        bool want;
    };
    const Case cases[] = {
        {kHitRect, 0, 0, true},        {kHitRect, 99.9, 49.9, true}, {kHitRect, 100, 10, false}, // right edge
        {kHitRect, 10, 50, false},     {kHitRect, -0.1, 10, false},                              // floored to -1
        {kHitDetail, 99, 49, true},    {kHitEllipse, 50, 25, true},  {kHitEllipse, 1, 1, false},
        {kHitEllipse, 0, 25, true},    // the boundary belongs to the ellipse
        {kHitEllipse, 100, 25, false}, {kHitNone, 50, 25, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDecorHit::AreaContains(c.mode, 100, 50, c.x, c.y), c.want) << c.mode << " " << c.x << "," << c.y;
    }
    EXPECT_FALSE(CDecorHit::AreaContains(kHitEllipse, 0, 50, 0, 10));
}

TEST(ButtonExChannel, OneSoundOfOneGroup) {
    for (const char* good : {"SYSTEM0", "SE3", "BGM1", "VOICE12", "SE/click", "System/ok", "Voice/a", "Other/x",
                             "BGM/theme"}) {
        EXPECT_TRUE(IsButtonSoundChannel(good)) << good;
    }
    for (const char* bad : {"*", "SE/", "SE*", "SYSTEM", "SYSTEMx", "SE/a,b", "SE/*", "SE/a/b", "se/click",
                            "Music/a", "", "SE-1", "SYSTEM1234567890"}) {
        EXPECT_FALSE(IsButtonSoundChannel(bad)) << bad;
    }
}

TEST(ControlNames, AtOrBelow) {
    EXPECT_TRUE(IsNameAtOrBelow("menu/ok", "menu/ok"));
    EXPECT_TRUE(IsNameAtOrBelow("menu/ok/face", "menu/ok"));
    EXPECT_FALSE(IsNameAtOrBelow("menu/okay", "menu/ok"));
    EXPECT_FALSE(IsNameAtOrBelow("menu", "menu/ok"));
    EXPECT_FALSE(IsNameAtOrBelow("", "menu/ok"));
}

// The decor's own form answers as the string form does with the decor's
// full name, over random trees whose names begin one another ("b1",
// "b10") and names found, cut, lengthened, doubled at a slash or unknown.
TEST(ControlNames, AtOrBelowADecorAnswersAsItsFullName) {
    const char* const names[] = {"a", "b", "b1", "b10", "face", "Head", "a b"};
    std::mt19937 random(5);
    for (int round = 0; round < 30; ++round) {
        CDecorNode root;
        std::vector<CDecor*> decors{&root};
        for (int i = 0; i < 40; ++i) {
            CDecor* parent = decors[random() % decors.size()];
            const std::string name = names[random() % std::size(names)];
            if (parent->GetChildren().count(name)) continue;
            auto* child = new CDecorNode;
            parent->AddChild(name, child);
            decors.push_back(child);
        }
        std::vector<std::string> asked{"", "/", "zz", "a//b", "b1/"};
        for (CDecor* d : decors) {
            const std::string full = d->GetFullName();
            asked.push_back(full);
            asked.push_back(full + "/" + names[random() % std::size(names)]);
            asked.push_back(full + "0");
            asked.push_back(full.substr(0, random() % (full.size() + 1)));
            asked.push_back("/" + full);
        }
        for (CDecor* d : decors) {
            const std::string full = d->GetFullName();
            for (const std::string& name : asked)
                ASSERT_EQ(IsNameAtOrBelow(name, *d), IsNameAtOrBelow(name, full)) << "'" << name << "' against '" << full << "'";
        }
    }
}
