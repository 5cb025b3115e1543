/*
 * Checks the clock functions, frame timer, stopwatch, easing curves and tween against values
 * worked out by hand. Tests on the FakeClock fixture replace the clock and the sleep with
 * functions over the shared s_time, so they move time by assigning to it and read s_sleeps to
 * learn what was slept. The monotonic test stays off the fixture to read the real clock. The
 * easing and tween tests need no clock, and the tween ones look up their curves by name in the
 * table tested before them.
 */
#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "core/CFrameTimer.h"
#include "core/CStopwatch.h"
#include "core/CTween.h"
#include "core/Easing.h"
#include "core/Timing.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// An injected clock: reads can advance it by one millisecond each (so the
// frame wait's poll loop ends), sleeps advance it by their length.
uint32_t s_time = 0;
bool s_advanceOnRead = false;
std::vector<uint32_t> s_sleeps;
// The old value is returned and the step comes after it, so the first read still gives the time
// the test has set.
uint32_t FakeNow() { return s_advanceOnRead ? s_time++ : s_time; }
// Moves the fake time on at once, so a wait finds its due time reached without any real time
// passing.
void FakeSleep(uint32_t ms) {
    s_sleeps.push_back(ms);
    s_time += ms;
}

class FakeClock : public ::testing::Test {
protected:
    // The clock state is global and would leak from one test into the next, so each test starts
    // again at 1000 with an empty sleep list.
    void SetUp() override {
        s_time = 1000;
        s_advanceOnRead = false;
        s_sleeps.clear();
        SetClockHooks(FakeNow, FakeSleep);
    }
    void TearDown() override { SetClockHooks(nullptr, nullptr); }
};
} // namespace

TEST(Timing, RealClockIsMonotonic) {
    InitTimerResolution();
    EXPECT_GE(GetTimerPeriod(), 1u);
    const uint32_t a = GetTimeMs();
    const uint32_t b = GetTimeMs();
    EXPECT_LT(b - a, 1000u); // unsigned difference, never "negative"
}

TEST_F(FakeClock, FrameWaitsAt60PerSecond) {
    CFrameTimer timer;
    timer.Start(60);
    std::vector<uint32_t> due;
    for (int i = 0; i < 6; ++i) {
        timer.WaitNextFrame();
        due.push_back(timer.GetLastFrameTime());
    }
    // A frame is 1000 / 60 = 16.67 ms and the fraction is carried: 1016.67, 1033.33 and 1050 are
    // cut to 1016, 1033 and 1050. Rounding each frame by itself would drift, to 1096 or 1102 by
    // the sixth.
    EXPECT_EQ(due, (std::vector<uint32_t>{1016, 1033, 1050, 1066, 1083, 1100}));
    // Each wait is one sleep to the due time, however much is left.
    EXPECT_EQ(s_sleeps, (std::vector<uint32_t>{16, 17, 17, 16, 17, 17}));
}

TEST_F(FakeClock, FrameWaitSleepRulesLateFramesAndWrap) {
    CFrameTimer timer;
    timer.Start(60);
    // 14 ms of work: the 2 ms left are slept, not polled.
    s_time = 1014;
    timer.WaitNextFrame();
    EXPECT_EQ(s_sleeps, std::vector<uint32_t>{2});
    EXPECT_EQ(timer.GetLastFrameTime(), 1016u);

    // A clock read that moves on by itself still ends in the due time.
    s_sleeps.clear();
    // 7 ms into a frame that is due at 1033.
    s_time = 1016 + 7;
    s_advanceOnRead = true;
    timer.WaitNextFrame();
    EXPECT_EQ(timer.GetLastFrameTime(), 1033u);
    ASSERT_EQ(s_sleeps.size(), 1u);
    // At most 1033 - 1023 = 10 ms are left, and each clock read takes one more off, hence a bound
    // instead of an exact length.
    EXPECT_LE(s_sleeps[0], 10u);

    // A late frame returns at once and times the next from now.
    s_advanceOnRead = false;
    s_sleeps.clear();
    s_time = 1100;
    timer.WaitNextFrame();
    EXPECT_EQ(timer.GetLastFrameTime(), 1100u);
    EXPECT_TRUE(s_sleeps.empty());

    // Across the 32-bit wrap.
    s_time = 0xFFFFFFF8u;
    timer.Start(60);
    timer.WaitNextFrame();
    // The due time wraps round to 8, which is below the start value. A plain comparison of the two
    // would take the frame for late and sleep nothing.
    EXPECT_EQ(timer.GetLastFrameTime(), 0xFFFFFFF8u + 16u);
    EXPECT_EQ(s_sleeps, std::vector<uint32_t>{16});

    // 0 stops pacing and keeps the frame length.
    timer.Start(0);
    timer.WaitNextFrame();
    EXPECT_EQ(timer.GetFrameLength(), 1000.0 / 60);
    timer.Start(30);
    EXPECT_EQ(timer.GetFrameLength(), 1000.0 / 30);
}

TEST_F(FakeClock, StopwatchExcludesNestedPauses) {
    CStopwatch watch;
    s_time += 100;
    watch.Pause();
    s_time += 50;
    // Pauses nest, so the first Resume only undoes this one. The 50 + 50 + 30 ms up to the second
    // Resume are left out, and the total is 100 + 5 = 105.
    watch.Pause();
    EXPECT_EQ(watch.Elapsed(), 100u);
    s_time += 50;
    watch.Resume();
    EXPECT_EQ(watch.Elapsed(), 100u);
    s_time += 30;
    watch.Resume();
    s_time += 5;
    EXPECT_EQ(watch.Elapsed(), 105u);
    watch.Resume(); // unmatched: ignored
    // One Pause must be enough here: had the unmatched Resume been counted, this one would only
    // cancel it.
    watch.Pause();
    EXPECT_TRUE(watch.IsPaused());
    // Restarting also ends the open pause; otherwise the wrap check below would read 0.
    watch.Restart();
    EXPECT_EQ(watch.Elapsed(), 0u);
    s_time = 0xFFFFFFF0u;
    watch.Restart();
    s_time = 0x10;
    // 16 ms before the wrap and 16 after it make 0x20.
    EXPECT_EQ(watch.Elapsed(), 0x20u);
}

TEST(Easing, TableOfAllCurves) {
    const auto table = GetEasingTable();
    ASSERT_EQ(table.size(), 21u);
    // Closed forms at x = 0.25 and 0.75 for every curve, by name.
    const double s = std::sin(M_PI / 4);
    // Rows stand in table order, because the loop compares them by index. The power curves follow
    // one pattern: at 0.25, Acc2 is 0.25^2 = 0.0625 and Dec2 is 1 - 0.75^2 = 0.4375. AccDec2 fits
    // Acc2 into the first half, 0.5 * 0.5^2 = 0.125, and DecAcc2 does so with Dec2, 0.5 * (1 -
    // 0.5^2) = 0.375.
    struct Case { const char* name; int id; double at25, at75; };
    const Case cases[] = {
        {"Linear", 100, 0.25, 0.75},
        {"AccSin", 200, 1 - std::cos(M_PI / 8), 1 - std::cos(3 * M_PI / 8)},
        {"Acc2", 201, 0.0625, 0.5625},
        {"Acc3", 202, 0.015625, 0.421875},
        {"Acc4", 203, 0.00390625, 0.31640625},
        {"Acc5", 204, 0.0009765625, 0.2373046875},
        {"DecSin", 300, std::sin(M_PI / 8), std::sin(3 * M_PI / 8)},
        {"Dec2", 301, 0.4375, 0.9375},
        {"Dec3", 302, 0.578125, 0.984375},
        {"Dec4", 303, 0.68359375, 0.99609375},
        {"Dec5", 304, 0.7626953125, 0.9990234375},
        {"AccSig", 400, 0.5 - 0.5 * s, 0.5 + 0.5 * s},
        {"AccDec2", 401, 0.125, 0.875},
        {"AccDec3", 402, 0.0625, 0.9375},
        {"AccDec4", 403, 0.03125, 0.96875},
        {"AccDec5", 404, 0.015625, 0.984375},
        {"DecSig", 500, 0.5 * s, 1 - 0.5 * s},
        {"DecAcc2", 501, 0.375, 0.625},
        {"DecAcc3", 502, 0.4375, 0.5625},
        {"DecAcc4", 503, 0.46875, 0.53125},
        {"DecAcc5", 504, 0.484375, 0.515625},
    };
    ASSERT_EQ(std::size(cases), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        const Case& k = cases[i];
        const EasingFunction f = FindEasingByName(k.name);
        ASSERT_NE(f, nullptr) << k.name;
        EXPECT_EQ(table[i].function, f) << k.name;
        EXPECT_EQ(GetEasingId(f), k.id) << k.name;
        EXPECT_EQ(GetEasingById(k.id), f) << k.name;
        EXPECT_EQ(GetEasingName(f), k.name);
        EXPECT_NEAR(f(0.25), k.at25, 1e-15) << k.name;
        EXPECT_NEAR(f(0.75), k.at75, 1e-15) << k.name;
        EXPECT_NEAR(f(0.0), 0.0, 1e-15) << k.name;
        EXPECT_NEAR(f(1.0), 1.0, 1e-15) << k.name;
        if (k.id == 100 || k.id >= 400) { // the S-shaped curves pass the middle
            EXPECT_NEAR(f(0.5), 0.5, 1e-15) << k.name;
        }
        double previous = f(0.0);
        // No curve may fall back anywhere; equal neighbours are allowed. The assert ends the test
        // at the first drop instead of reporting up to a thousand.
        for (int step = 1; step <= 1000; ++step) {
            const double y = f(step / 1000.0);
            ASSERT_GE(y, previous) << k.name << " at " << step;
            previous = y;
        }
    }
    // Names are case-sensitive and an unknown one gives null, while an unknown id falls back to
    // Linear.
    EXPECT_EQ(FindEasingByName("linear"), nullptr);
    EXPECT_EQ(GetEasingById(0), FindEasingByName("Linear"));
    EXPECT_EQ(GetEasingById(205), FindEasingByName("Linear"));
    EXPECT_EQ(GetEasingId(nullptr), 0);
    EXPECT_EQ(GetEasingName(nullptr), "Linear");
    // A function outside the table shares id 0 with null, so only the empty name tells the two
    // apart.
    EasingFunction foreign = [](double x) { return x * 0.5; };
    EXPECT_EQ(GetEasingName(foreign), "");
    EXPECT_EQ(GetEasingId(foreign), 0);
}

TEST(CTween, ProgressAndInterpolation) {
    CTween tween(100, 1000, nullptr);
    tween.current = 250;
    // Progress moves in steps of 100: 250 counts as 200, and 200 / 1000 is 0.2. The curve acts on
    // the stepped value, so Acc2 gives 0.2^2 = 0.04.
    EXPECT_DOUBLE_EQ(tween.GetProgress(), 0.2);
    tween.easing = FindEasingByName("Acc2");
    EXPECT_NEAR(tween.GetProgress(), 0.04, 1e-15);

    // A tween of no length counts as finished, which also avoids dividing by zero.
    CTween empty(1, 0, nullptr);
    EXPECT_EQ(empty.GetProgress(), 1.0);
    CTween done(1, 50, nullptr);
    done.current = 50;
    EXPECT_EQ(done.InterpolateInt(10, 20), 20);
    EXPECT_EQ(done.Interpolate(1.5, 2.5), 2.5);

    // Halves round towards positive infinity, so swapping from and to keeps the midpoint the same.
    // In the long rows the span times the elapsed time reaches about 1.7e19, more than a signed
    // 64-bit integer holds.
    struct Case { uint32_t total, current; int32_t from, to, want; };
    const Case cases[] = {
        {2, 1, 0, 3, 2},     // 1.5 goes up
        {2, 1, 0, -3, -1},   // -1.5 goes up too
        {2, 1, 3, 0, 2},
        {4, 1, -10, 10, -5},
        {3, 1, 0, -1, 0},    // -0.333 rounds to 0
        {3, 2, 0, -1, -1},
        // Long durations and full-range spans: no overflow, no sign fault.
        {4000000000u, 3999999999u, INT32_MIN, INT32_MAX, INT32_MAX - 1},
        {4000000000u, 1, INT32_MAX, INT32_MIN, INT32_MAX - 1},
        {4000000000u, 2000000000u, INT32_MAX, INT32_MIN, 0},
        {4000000000u, 2000000000u, -2000000000, 2000000000, 0},
    };
    for (const Case& k : cases) {
        CTween t(1, k.total, nullptr);
        t.current = k.current;
        EXPECT_EQ(t.InterpolateInt(k.from, k.to), k.want) << k.total << " " << k.current << " "
                                                            << k.from << "->" << k.to;
        t.easing = FindEasingByName("Linear");
        // A curve works in floating point, so the result may be one off the exact value.
        EXPECT_NEAR(t.InterpolateInt(k.from, k.to), k.want, 1) << "through the curve";
    }
    CTween half(1, 2, FindEasingByName("Linear"));
    half.current = 1;
    EXPECT_EQ(half.InterpolateInt(0, 3), 2);
    EXPECT_EQ(half.InterpolateInt(0, -3), -1);
    EXPECT_EQ(half.Interpolate(0, -3), -1.5);
}

TEST(CTween, SerializeRoundTripAndBadStep) {
    CTween tween(5, 700, FindEasingByName("DecAcc3"));
    tween.current = 123;
    CBinaryStream out(true);
    tween.Serialize(out);
    ASSERT_EQ(out.Buffer().size(), 16u);
    // Byte 12 starts the curve's id, low byte first: 502 is 0x1F6, so 0xF6 is expected.
    EXPECT_EQ(out.Buffer()[12], 502 & 0xFF);
    CTween back(1, 1, nullptr);
    CBinaryStream in(false, &out.Buffer());
    back.Serialize(in);
    EXPECT_EQ(back.total, 700u);
    EXPECT_EQ(back.current, 123u);
    EXPECT_EQ(back.step, 5);
    EXPECT_EQ(GetEasingName(back.easing), "DecAcc3");

    CTween linear(1, 10, nullptr);
    CBinaryStream out2(true);
    linear.Serialize(out2);
    EXPECT_EQ(out2.Buffer()[12], 0);
    CBinaryStream in2(false, &out2.Buffer());
    // The null curve was written as id 0 and comes back as Linear, not as null. Reading into a
    // tween that held DecAcc3 shows that the old curve is replaced.
    back.Serialize(in2);
    EXPECT_EQ(back.easing, FindEasingByName("Linear"));

    // 14 of the 16 bytes end in the middle of the id.
    std::vector<uint8_t> cut(out.Buffer().begin(), out.Buffer().begin() + 14);
    CBinaryStream short_(false, &cut);
    EXPECT_THROW(back.Serialize(short_), CException_IO);

    // Must exist before the failing calls, since it collects the boxes they raise. Steps of 0 and
    // -1 are both refused, under a different code for the constructor and for Reset.
    CMessageBoxScript boxes;
    EXPECT_THROW(CTween(0, 10, nullptr), CException_Abort);
    EXPECT_THROW(tween.Reset(-1, 10, nullptr), CException_Abort);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Internal Error");
    EXPECT_NE(boxes.Shown()[0].text.find("10362-56"), std::string::npos);
    EXPECT_NE(boxes.Shown()[1].text.find("10362-94"), std::string::npos);
}
