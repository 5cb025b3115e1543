// Enter and Exit: entered and exiting states, refusals, the separate draw
// state at chosen progress, and the adventure layer's two commands.
#include "CommandTestSupport.h"

#include "decor/DecorTestSupport.h"
#include "graphics/draw/CDrawState.h"
#include "decor/commands/EnterExitCommands.h"

#include <cmath>

namespace {
using Lines = std::vector<std::string>;
// Tests enter and exit effects by two routes. Most tests apply a command to a picture in a
// headless host and let frame slices move time on; others create the action, begin it on the
// picture and ask for its draw state at a chosen progress. The picture's hooks and the host's
// action-ended notices go into one log, so a single comparison also proves their order. Tests that
// look at a later stage clear that log first.
constexpr double kPi = 3.141592653589793;

// A picture that records the enter/exit hooks.
class CHookedPicture : public CTestPicture {
public:
    CHookedPicture(Lines* log, int32_t width, int32_t height) : CTestPicture(0, 0, 0, width, height, 0xFFFFFFFF), m_log(log) {}
    void OnShow() override { m_log->push_back("shown"); }
    void OnHide() override { m_log->push_back("hidden"); }
    void OnEnterBegin(uint32_t ms) override { m_log->push_back("enter begin " + std::to_string(ms)); }
    // The value is the time left over after the effect's end: a 1000 ms Enter given 500 and then
    // 530 ms reports 30.
    void OnEnterEnd(uint32_t ms) override { m_log->push_back("enter end " + std::to_string(ms)); }
    void OnExitBegin() override { m_log->push_back("exit begin"); }
    void OnExitEnd() override { m_log->push_back("exit end"); }

private:
    // Borrowed from the host, which owns the log and adds its own notices to it.
    Lines* m_log;
};

// Activates the picture but does not show it, because an Enter is refused on a decor that is
// already entered.
CHookedPicture* AddHidden(CCommandSceneHost& host, const std::string& name, int32_t width = 40, int32_t height = 20) {
    auto* picture = new CHookedPicture(&host.log, width, height);
    host.Root().AddChild(name, picture);
    picture->Activate();
    return picture;
}

TEST(EnterExit, InstantEnterShowsWithinTheCall) {
    CCommandSceneHost host;
    CHookedPicture* picture = AddHidden(host, "p");
    // The instant style ignores the 500 ms: the hooks and the notice all come within this call,
    // before any frame runs.
    picture->ApplyCommand(CEnterCommand(500, kEnterInstant, false, nullptr));
    EXPECT_TRUE(picture->IsEntered());
    EXPECT_FALSE(picture->IsExtraActive());
    EXPECT_EQ(host.log, (Lines{"shown", "enter begin 0", "enter end 0", "ended p 6"}));
}

TEST(EnterExit, EnterOnAnEnteredDecorIsRefused) {
    CCommandSceneHost host;
    CHookedPicture* picture = AddHidden(host, "p");
    picture->ApplyCommand(CEnterCommand(100, kEnterFade, false, nullptr));
    host.log.clear();
    picture->ApplyCommand(CEnterCommand(100, kEnterFade, false, nullptr));
    EXPECT_TRUE(host.log.empty());
    host.RunFrameSlices({40});
    EXPECT_TRUE(picture->IsActing(kChannelEnterExit));
    // The refused Enter must not restart the running one: 40 of its 100 ms have passed, so 60
    // remain.
    EXPECT_EQ(picture->GetRestActionTime(kChannelEnterExit), 60u);
}

TEST(EnterExit, FadeIsASeparateDrawState) {
    CCommandSceneHost host;
    CHookedPicture* picture = AddHidden(host, "p");
    // An own opacity unlike the effect's 0.5 shows that the fade is kept apart and does not write
    // to the picture's value.
    picture->SetOpacity(0.8);
    picture->ApplyCommand(CEnterCommand(1000, kEnterFade, false, nullptr));
    host.RunFrameSlices({500});
    EXPECT_TRUE(picture->IsExtraActive());
    EXPECT_DOUBLE_EQ(picture->GetExtraTransform().opacity, 0.5);
    EXPECT_DOUBLE_EQ(picture->GetOpacity(), 0.8);
    host.RunFrameSlices({530});
    EXPECT_FALSE(picture->IsExtraActive());
    EXPECT_EQ(host.log, (Lines{"shown", "enter begin 0", "enter end 30", "ended p 6"}));
}

TEST(EnterExit, ExitStaysVisibleUntilItsEnd) {
    CCommandSceneHost host;
    CHookedPicture* picture = AddHidden(host, "p");
    picture->Show();
    host.log.clear();
    picture->ApplyCommand(CExitCommand(200, kExitFade, false, nullptr));
    // After 150 of 200 ms the opacity is 1 - 0.75 = 0.25, and the picture still counts as entered
    // while it is exiting.
    host.RunFrameSlices({150});
    EXPECT_TRUE(picture->IsEntered());
    EXPECT_TRUE(IsDecorExiting(*picture));
    EXPECT_DOUBLE_EQ(picture->GetExtraTransform().opacity, 0.25);
    host.RunFrameSlices({50});
    EXPECT_FALSE(picture->IsEntered());
    EXPECT_FALSE(IsDecorExiting(*picture));
    // Hiding comes after the exit's end hook, and the notice comes last, when the picture is
    // already hidden.
    EXPECT_EQ(host.log, (Lines{"exit begin", "exit end", "hidden", "ended p 6"}));
    // An Exit on a hidden decor is refused.
    host.log.clear();
    picture->ApplyCommand(CExitCommand(200, kExitFade, false, nullptr));
    EXPECT_TRUE(host.log.empty());
}

TEST(EnterExit, EnterReplacingAnExitEndsTheExiting) {
    CCommandSceneHost host;
    CHookedPicture* picture = AddHidden(host, "p");
    picture->Show();
    picture->ApplyCommand(CExitCommand(200, kExitFade, false, nullptr));
    host.RunFrameSlices({100});
    host.log.clear();
    // Accepted although the picture is still entered, because an exit is running. No "shown" is
    // logged, since the picture was not hidden yet, and the notice is that of the replaced Exit,
    // which gets no "exit end".
    picture->ApplyCommand(CEnterCommand(100, kEnterFade, false, nullptr));
    EXPECT_EQ(host.log, (Lines{"enter begin 0", "ended p 6"}));
    EXPECT_FALSE(IsDecorExiting(*picture));
    host.RunFrameSlices({100});
    EXPECT_TRUE(picture->IsEntered());
    // The decor is entered and no exit runs: a further Enter is refused.
    host.log.clear();
    picture->ApplyCommand(CEnterCommand(100, kEnterFade, false, nullptr));
    EXPECT_TRUE(host.log.empty());
}

TEST(EnterExit, AllReachesTheDescendants) {
    CCommandSceneHost host;
    CHookedPicture* picture = AddHidden(host, "p");
    auto* child = new CTestPicture(0, 0, 0, 4, 4, 0xFF000000);
    picture->AddChild("c", child);
    child->Activate();
    // The third argument passes the command on to the descendants.
    picture->ApplyCommand(CEnterCommand(0, kEnterInstant, true, nullptr));
    EXPECT_TRUE(child->IsEntered());
    picture->ApplyCommand(CExitCommand(0, kExitInstant, true, nullptr));
    EXPECT_FALSE(child->IsEntered());
    // Refused on a hidden decor, but the descendants still leave.
    child->Show();
    picture->ApplyCommand(CExitCommand(0, kExitInstant, true, nullptr));
    EXPECT_FALSE(child->IsEntered());
}

// The scale about the picture's centre, read back from a draw state.
struct CEffect {
    double sx, sy, tx, ty, opacity;
};

// Undoes a scale about (cx, cy). Such a scale adds c * (1 - s) to the translation row, so what is
// left is the effect's own shift: with cx = 10 and a scale of 1.6 the row holds -6, and -6 - 10 *
// (1 - 1.6) = 0. Rotation is not looked at.
CEffect Read(const CDrawState& state, double cx, double cy) {
    const double sx = state.m[0][0], sy = state.m[1][1];
    return {sx, sy, state.m[2][0] - cx * (1 - sx), state.m[2][1] - cy * (1 - sy), state.opacity};
}

TEST(EnterExit, EffectDrawStatesAtChosenProgress) {
    CCommandSceneHost host;
    CHookedPicture* picture = AddHidden(host, "p", 40, 20);
    picture->SetOrigin(10, 4);
    // The centre is measured from the origin, not from the corner: (20, 10) less the origin (10,
    // 4) is (10, 6).
    const double cx = 20 - 10, cy = 10 - 4;
    struct Case {
        int32_t style;
        double p;
        CEffect want;
    };
    // The scale changes by fixed amounts divided by the side, so each axis needs its own value: at
    // phase 0 the formula gives 0.4 for the width of 40 but -0.2 for the height of 20. At progress
    // 0.4 the phase, which is also the opacity, is about 0.606.
    const double tapX = (1 - 24.0 / 40) + 24.0 / 40 * std::sin(kPi / 2 * 0.4 * 1.5151515151515151) +
                        8.0 / 40 * std::sin(kPi * 0.4 * 1.5151515151515151);
    const double tapY = (1 - 24.0 / 20) + 24.0 / 20 * std::sin(kPi / 2 * 0.4 * 1.5151515151515151) +
                        8.0 / 20 * std::sin(kPi * 0.4 * 1.5151515151515151);
    // (0.8 - 0.6) * 2.5 is 0.5, where the sine is 1, so the scale is 0.99.
    const double bound = 1 - 0.01 * std::sin((0.8 - 0.6) * 2.5 * kPi);
    // One third is chosen for Expand and Shrink because the sine of a third of a right angle is
    // 0.5, giving scales of 0.75 and 1.25.
    const Case cases[] = {
        {kEnterFade, 0.3, {1, 1, 0, 0, 0.3}},
        {kEnterTap, 0.4, {tapX, tapY, 0, 0, 0.4 * 1.5151515151515151}},
        {kEnterShock, 0.125, {1.6, 1.6, 0, 0, 0.25}},
        {kEnterBound, 0.8, {bound, bound, 0, 0, 1}},
        {kEnterExpand, 1.0 / 3, {0.5 * 0.5 + 0.5, 0.5 * 0.5 + 0.5, 0, 0, 1.0 / 3}},
        {kEnterShrink, 1.0 / 3, {-0.5 * 0.5 + 1.5, -0.5 * 0.5 + 1.5, 0, 0, 1.0 / 3}},
    };
    for (const Case& c : cases) {
        CEnterCommand enter(1000, c.style, false, nullptr);
        // The command is a pattern: CreateAction makes the object that runs, and the draw state is
        // asked of that object once it has begun on a picture.
        auto action = enter.CreateAction();
        auto& copy = static_cast<CEnterCommand&>(*action);
        // The rounds share one picture, so it is put back to not entered; otherwise Begin could
        // refuse the next Enter.
        picture->SetEntered(false, false);
        ASSERT_TRUE(copy.Begin(*picture));
        const CEffect got = Read(copy.EffectAt(c.p), cx, cy);
        EXPECT_NEAR(got.sx, c.want.sx, 1e-12) << c.style;
        EXPECT_NEAR(got.sy, c.want.sy, 1e-12) << c.style;
        EXPECT_NEAR(got.tx, c.want.tx, 1e-12) << c.style;
        EXPECT_NEAR(got.ty, c.want.ty, 1e-12) << c.style;
        EXPECT_NEAR(got.opacity, c.want.opacity, 1e-12) << c.style;
    }
    struct ExitCase {
        int32_t style;
        double p;
        CEffect want;
    };
    // Exit's Expand at 0.4 has the scale of Enter's at 0.6, about 0.905, and the opacity 0.6 that
    // goes with it.
    const double expand = 0.5 * (std::sin(kPi / 2 * 0.6) + 1);
    const ExitCase exits[] = {
        {kExitFade, 0.25, {1, 1, 0, 0, 0.75}},
        {kExitExpand, 0.4, {expand, expand, 0, 0, 0.6}},
        {kExitShock, 0.875, {1 + 0.5 * std::sin(0.25 * 2 * kPi), 1 + 0.5 * std::sin(0.25 * 2 * kPi), 0, 0, 0.25}},
    };
    for (const ExitCase& c : exits) {
        CExitCommand exit(1000, c.style, false, nullptr);
        auto action = exit.CreateAction();
        auto& copy = static_cast<CExitCommand&>(*action);
        // The opposite of the Enter loop: an Exit needs an entered picture.
        picture->SetEntered(true, false);
        ASSERT_TRUE(copy.Begin(*picture));
        const CEffect got = Read(copy.EffectAt(c.p), cx, cy);
        EXPECT_NEAR(got.sx, c.want.sx, 1e-12) << c.style;
        EXPECT_NEAR(got.opacity, c.want.opacity, 1e-12) << c.style;
    }
}

TEST(EnterExit, TapOnAnEmptyPictureOnlyShows) {
    CCommandSceneHost host;
    // A Node: a picture of no size.
    CDecorNode* picture = &host.AddNode("p");
    picture->SetEntered(false, false);
    CEnterCommand enter(1000, kEnterTap, false, nullptr);
    auto action = enter.CreateAction();
    ASSERT_TRUE(action->Begin(*picture));
    // Tap scales by amounts divided by the sides, which a picture of no size cannot give; the
    // state stays a plain shift at full opacity.
    const CDrawState state = static_cast<CEnterCommand&>(*action).EffectAt(0.3);
    EXPECT_TRUE(state.translateOnly);
    EXPECT_EQ(state.opacity, 1.0);
}

TEST(EnterExit, ShakeJitterRepeatsForTheSameActionAndDecays) {
    CCommandSceneHost host;
    CHookedPicture* picture = AddHidden(host, "p");
    CEnterCommand enter(1000, kEnterShake, false, nullptr);
    auto first = enter.CreateAction();
    ASSERT_TRUE(first->Begin(*picture));
    const auto& copy = static_cast<CEnterCommand&>(*first);
    bool moved = false;
    for (double p : {0.1, 0.2, 0.5, 0.9}) {
        // Asking twice for the same progress must give the same offset, so drawing a frame again
        // does not move the picture.
        const CDrawState a = copy.EffectAt(p), b = copy.EffectAt(p);
        EXPECT_EQ(a.m[2][0], b.m[2][0]);
        EXPECT_EQ(a.m[2][1], b.m[2][1]);
        // The largest allowed offset shrinks with progress: 10.8 at 0.1, 6 at 0.5 and 1.2 at 0.9.
        const double limit = (1 - p) * 12;
        EXPECT_LE(std::fabs(a.m[2][0]), limit + 1e-9);
        EXPECT_LE(std::fabs(a.m[2][1]), limit + 1e-9);
        // Without this, a shake that stays at zero would pass the limits above.
        moved = moved || a.m[2][0] != 0;
        EXPECT_DOUBLE_EQ(a.opacity, p);
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(copy.EffectAt(1.0).m[2][0], 0);
}

TEST(EnterExit, CancelStopsTheRunningEffect) {
    CCommandSceneHost host;
    CHookedPicture* picture = AddHidden(host, "p");
    picture->ApplyCommand(CEnterCommand(1000, kEnterFade, false, nullptr));
    host.RunFrameSlices({300});
    host.log.clear();
    picture->ApplyCommand(CCancelEnterExitCommand());
    // One Cancel gives two notices on the channel, but no "enter end": a stopped Enter does not
    // report itself as completed.
    EXPECT_EQ(host.log, (Lines{"ended p 6", "ended p 6"}));
    EXPECT_FALSE(picture->IsActing(kChannelEnterExit));
    // The stopped effect's last draw state stays as it was.
    EXPECT_TRUE(picture->IsExtraActive());
}

TEST(EnterExit, CrossFadeReplacesTheDecorBySibling) {
    CCommandSceneHost host;
    CHookedPicture* old = AddHidden(host, "old");
    old->Show();
    CHookedPicture* replacement = AddHidden(host, "new");
    old->ApplyCommand(CCrossFadeReplaceCommand("new", 100, nullptr));
    // The replacement is entered as soon as the command is applied, while the old picture fades
    // out over it.
    EXPECT_TRUE(replacement->IsEntered());
    host.RunFrameSlices({50});
    EXPECT_DOUBLE_EQ(old->GetExtraTransform().opacity, 0.5);
    host.RunFrameSlices({50});
    // At the end the replacement takes over the old name and its own name becomes free.
    EXPECT_EQ(host.Root().FindChild("old"), replacement);
    EXPECT_EQ(host.Root().FindChild("new"), nullptr);
}

TEST(EnterExit, DecorDestroyedDuringACrossFadeLeavesQuietly) {
    CCommandSceneHost host;
    CHookedPicture* old = AddHidden(host, "old");
    old->Show();
    CHookedPicture* replacement = AddHidden(host, "new");
    old->ApplyCommand(CCrossFadeReplaceCommand("new", 100, nullptr));
    host.RunFrameSlices({50});
    CMessageBoxScript script;
    host.Root().DestroyChild(old);
    host.RunFrameSlices({50});
    EXPECT_EQ(script.TakeCodes(), "ok");
    // With the old picture gone there is no name to take over, so the replacement keeps its own,
    // and no box is shown.
    EXPECT_EQ(host.Root().FindChild("new"), replacement);
}
} // namespace
