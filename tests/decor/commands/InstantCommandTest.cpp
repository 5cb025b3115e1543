// Instant commands, picture-source commands, 3-D motions on a test node and
// the SubStage actions on a test SubStage.
#include "CommandTestSupport.h"

#include "decor/DecorTestSupport.h"
#include "decor/commands/CDecor3D.h"
#include "decor/commands/InstantCommands.h"
#include "decor/commands/Motions3DCommands.h"
#include "decor/commands/CMoveCommand.h"
#include "decor/commands/SourceCommands.h"
#include "decor/commands/SubStageActions.h"

#include <algorithm>
#include <cmath>

namespace {
using Lines = std::vector<std::string>;

TEST(InstantCommand, SetOriginWordsAndSave) {
    struct Case {
        CVariant ox, oy;
        int32_t width, version;
        double wantX, wantY;
    };
    // The odd width 41 separates Center, 20.5, from EvenCenter, which drops the half and gives 20.
    // Right and Bottom are the full size at version 604 but one less at 500: 41 and 10 against 40
    // and 9. Intact keeps the origin set below, (1, 2).
    const Case cases[] = {
        {WordValue("Center"), WordValue("Middle"), 41, 604, 20.5, 5},
        {WordValue("EvenCenter"), WordValue("EvenMiddle"), 41, 604, 20, 5},
        {WordValue("Right"), WordValue("Bottom"), 41, 604, 41, 10},
        {WordValue("Right"), WordValue("Bottom"), 41, 500, 40, 9},
        {MakePercentVariant(50), IntValue(3), 40, 604, 20, 3},
        {WordValue("Intact"), WordValue("Intact"), 40, 604, 1, 2},
    };
    for (const Case& c : cases) {
        CCommandSceneHost host;
        auto* picture = AddShown(host.Root(), "p", new CTestPicture(100, 100, 0, c.width, 10, 0xFF000000));
        // Set before the command, since the meaning of Right and Bottom depends on it.
        picture->SetVersion(c.version);
        picture->SetOrigin(1, 2);
        picture->ApplyCommand(CSetOriginCommand(c.ox, c.oy, true));
        // The offset is the negated origin, so the sign is turned back before comparing.
        EXPECT_DOUBLE_EQ(-picture->GetOriginOffsetX(), c.wantX) << c.width << " " << c.version;
        EXPECT_DOUBLE_EQ(-picture->GetOriginOffsetY(), c.wantY);
        // Saved: the picture stays where it was on screen.
        EXPECT_DOUBLE_EQ(picture->GetX(), 100 + c.wantX - 1);
        // The place moves by as much as the origin: Bottom takes the origin's y from 2 to 10, so y
        // goes from 100 to 108.
        EXPECT_DOUBLE_EQ(picture->GetY(), 100 + c.wantY - 2);
    }
    CCommandSceneHost host;
    // Without width "Right" is the left edge.
    CDecorNode& empty = host.AddNode("e");
    empty.ApplyCommand(CSetOriginCommand(WordValue("Right"), WordValue("Bottom"), false));
    EXPECT_DOUBLE_EQ(-empty.GetOriginOffsetX(), 0);
    auto* picture = AddShown(host.Root(), "p", new CTestPicture(100, 100, 0, 40, 10, 0xFF000000));
    picture->ApplyCommand(CSetOriginCommand(WordValue("Right"), WordValue("Intact"), false));
    // Without saving, the place keeps its value, and the picture itself shifts on the screen
    // instead.
    EXPECT_DOUBLE_EQ(picture->GetX(), 100);
    CMessageBoxScript script;
    // Words belong to one axis: Middle is refused for x and Left for y. An empty value is refused
    // as well.
    EXPECT_THROW(picture->ApplyCommand(CSetOriginCommand(WordValue("Middle"), WordValue("Intact"), false)), CException_Abort);
    EXPECT_THROW(picture->ApplyCommand(CSetOriginCommand(WordValue("Intact"), WordValue("Left"), false)), CException_Abort);
    EXPECT_THROW(picture->ApplyCommand(CSetOriginCommand(CVariant(), WordValue("Intact"), false)), CException_Abort);
    EXPECT_EQ(script.TakeCodes(), "20214-109 20214-142 20214-115");
}

TEST(InstantCommand, DepthDeleteRenameAndSettings) {
    CCommandSceneHost host;
    CDecorNode& a = host.AddNode("a");
    // Added after "a" at the same depth, so it starts out above it; raising "a" therefore makes a
    // visible change to the draw list.
    CDecorNode& b = host.AddNode("b");
    // Same depth: "a" is raised above "b".
    a.ApplyCommand(CSetDepthCommand(0, true));
    // The last entry of the draw list is the topmost decor.
    EXPECT_EQ(host.Root().GetDrawList().back(), &a);
    b.ApplyCommand(CSetDepthCommand(5, true));
    EXPECT_EQ(b.GetDepth(), 5);
    EXPECT_EQ(host.Root().GetDrawList().back(), &b);

    auto* picture = AddShown(host.Root(), "p", new CTestPicture(0, 0, 0, 4, 4, 0xFF000000));
    picture->ApplyCommand(CSetBlendCommand(3));
    picture->ApplyCommand(CSetSamplingCommand(1));
    picture->ApplyCommand(CSetFlipCommand(true, false, true, true));
    picture->ApplyCommand(CSetHitModeCommand(2));
    EXPECT_EQ(picture->GetBlendMode(), 3);
    EXPECT_TRUE(picture->IsSmooth());
    EXPECT_TRUE(picture->GetFlipX());
    EXPECT_FALSE(picture->GetFlipY());
    EXPECT_EQ(picture->GetHitMode(), 2);
    // A Node has no blend: ignored.
    a.ApplyCommand(CSetBlendCommand(3));

    // Given to the parent, which looks up the child by its old name; the decor object stays the
    // same.
    host.Root().ApplyCommand(CRenameCommand("p", "q"));
    EXPECT_EQ(host.Root().FindChild("q"), picture);
    host.Root().ApplyCommand(CDeleteCommand(WordValue("a")));
    EXPECT_EQ(host.Root().FindChild("a"), nullptr);
    // An empty path on the root deletes nothing.
    host.Root().ApplyCommand(CDeleteCommand(WordValue("")));
    EXPECT_NE(host.Root().FindChild("b"), nullptr);
    CMessageBoxScript script;
    // A number is no path: the command throws instead of turning it into text.
    EXPECT_THROW(host.Root().ApplyCommand(CDeleteCommand(IntValue(1))), CException_Abort);
    EXPECT_EQ(script.TakeCodes(), "20192-77");
}

// A control that takes key neighbours.
class CKeyNode : public CDecorNode, public CKeyControlTarget {
public:
    // Marks an order that came as invalid, so the test can tell it from a real tab order of 0.
    void SetTabOrder(int32_t order, bool valid) override { log.push_back("tab " + std::to_string(order) + (valid ? "" : " invalid")); }
    void SetKeyNeighbours(const std::string& left, const std::string& right, const std::string& up,
                          const std::string& down) override {
        log.push_back(left + "|" + right + "|" + up + "|" + down);
    }
    Lines log;
};

TEST(InstantCommand, KeyControlAndPlaceBefore) {
    CCommandSceneHost host;
    auto* control = AddShown(host.Root(), "c", new CKeyNode);
    // The first argument decides whether the tab order is valid; the neighbours are handed over
    // either way, and an empty name arrives as an empty string.
    control->ApplyCommand(CSetKeyControlCommand(false, 0, "a", "b", "", "d"));
    // Empty names are passed on too, so a later command can clear neighbours set before.
    control->ApplyCommand(CSetKeyControlCommand(true, 3, "", "", "", ""));
    EXPECT_EQ(control->log, (Lines{"tab 0 invalid", "a|b||d", "tab 3", "|||"}));
    // Plain decors ignore it.
    CDecorNode& plain = host.AddNode("p");
    plain.ApplyCommand(CSetKeyControlCommand(true, 1, "", "", "", ""));

    // "p" goes just under "c" and takes its depth.
    control->SetDepth(4);
    plain.ApplyCommand(CPlaceBeforeCommand("c"));
    const auto& order = host.Root().GetDrawList();
    EXPECT_EQ(plain.GetDepth(), 4);
    // Standing just one entry before "c" in the draw list means being drawn right beneath it, with
    // nothing between them.
    EXPECT_EQ(std::find(order.begin(), order.end(), &plain) + 1, std::find(order.begin(), order.end(), control));
    // A missing sibling changes nothing.
    plain.ApplyCommand(CPlaceBeforeCommand("nobody"));
    EXPECT_EQ(plain.GetDepth(), 4);
}

TEST(InstantCommand, UpdateAdvancesAtOnce) {
    CCommandSceneHost host;
    CDecorNode& node = host.AddNode("a");
    node.ApplyCommand(CMoveCommand(100, IntValue(100), WordValue("Intact"), false, false, 1, false, nullptr));
    // No frame runs here: the command itself steps the 100 ms move by 40 ms, so x reaches 40 of
    // 100.
    node.ApplyCommand(CUpdateCommand(40));
    EXPECT_DOUBLE_EQ(node.GetX(), 40);
}

TEST(SourceCommand, FlipDirectionFollowsTheHeading) {
    CCommandSceneHost host;
    auto* picture = AddShown(host.Root(), "p", new CTestPicture(0, 0, 0, 4, 4, 0xFF000000));
    struct Case {
        double heading;
        bool flipX, flipY;
    };
    // x flips once the heading is more than 90 degrees away from right, so 90 does not flip but 91
    // does. y flips for headings below zero, which point down the screen, and -135 meets both
    // conditions.
    const Case cases[] = {{0, false, false}, {90, false, false}, {-90, false, true}, {91, true, false},
                          {180, true, false}, {-135, true, true}};
    // Applied once before the loop: it goes on following the heading, which is why each case needs
    // a frame after changing it.
    picture->ApplyCommand(CFlipDirectionCommand("", true, true));
    for (const Case& c : cases) {
        picture->SetDirection(c.heading);
        host.RunFrameSlices({16});
        EXPECT_EQ(picture->GetFlipX(), c.flipX) << c.heading;
        EXPECT_EQ(picture->GetFlipY(), c.flipY) << c.heading;
    }
    // The last two numbers are edges, not sizes: the right side is 40, not 10 + 40.
    picture->ApplyCommand(CSetSourceCommand(10, 20, 40, 60));
    EXPECT_EQ(picture->GetSourceRect()->right, 40);
    CMessageBoxScript script;
    EXPECT_THROW(picture->ApplyCommand(CFlipDirectionCommand("missing", true, false)), CException_Abort);
    EXPECT_EQ(script.TakeCodes(), "20380-79");
}

// A 3-D node: its own values and three channels of its own.
class CTest3DNode : public CDecorNode, public CDecor3D {
public:
    // Each 3-D kind has its own slot, so a move, a turn and a zoom can run side by side. Other
    // kinds go to the base class, which keeps the 2-D commands working.
    bool ApplyCommand(const CCodeNode& command) override {
        switch (static_cast<int32_t>(command.Kind())) {
        case kCommand3DPosition: StartInSlot(m_slots[0], command); return false;
        case kCommand3DRotation: StartInSlot(m_slots[1], command); return false;
        case kCommand3DScale: StartInSlot(m_slots[2], command); return false;
        default: return CDecorNode::ApplyCommand(command);
        }
    }
    void StepActions(uint32_t milliseconds) override {
        // The base class does not know these slots, so its own actions are stepped first and the
        // three slots after it, in index order. That order shows in the notices when several
        // actions end in one step.
        CDecorNode::StepActions(milliseconds);
        for (auto& slot : m_slots) {
            if (slot) StepSlot(slot, milliseconds);
        }
    }
    ~CTest3DNode() override {
        // Ends the actions while this object is still whole; once the base destructor runs, the
        // slots and the 3-D values are gone.
        for (auto& slot : m_slots) EndSlot(slot);
    }
    bool Is3DNode() const override { return true; }
    CVector3 GetPosition3D() const override { return position; }
    void SetPosition3D(const CVector3& value) override { position = value; }
    CVector3 GetRotation3D() const override { return rotation; }
    void SetRotation3D(const CVector3& value) override { rotation = value; }
    CVector3 GetScale3D() const override { return scale; }
    void SetScale3D(const CVector3& value) override { scale = value; }
    void GetBoundingBox(CVector3& minimum, CVector3& maximum) const override {
        // The box lies unevenly around zero, so its minimum, middle and maximum differ on each
        // axis and a mix-up would show.
        minimum = {-10, 0, 2};
        maximum = {30, 8, 6};
    }
    CVector3 GetOrigin3D() const override { return origin; }
    void SetOrigin3D(const CVector3& value) override { origin = value; }

    // The scale starts at 1 and not 0, so a relative zoom has a natural size to start from.
    CVector3 position, rotation, scale{1, 1, 1}, origin;

private:
    std::unique_ptr<CDecorAction> m_slots[3];
};

TEST(Motion3D, TimedMotionsAndOrigin) {
    CCommandSceneHost host;
    auto* node = AddShown(host.Root(), "n", new CTest3DNode);
    node->ApplyCommand(CMove3DCommand(100, IntValue(10), WordValue("Intact"), IntValue(-4), false, nullptr));
    node->ApplyCommand(CRotate3DCommand(0, 1.5707963267948966, 0, nullptr, 100, true));
    // Relative with no time: 2 is added to the scale of 1, giving 3 at once, so its notice on
    // channel 3 comes before those of the two 100 ms motions.
    node->ApplyCommand(CZoom3DCommand(2.0, 1.0, 1.0, true, 0, nullptr));
    host.RunFrameSlices({50});
    EXPECT_DOUBLE_EQ(node->position.x, 5);
    // Half of the way to -4; y was given as Intact and takes no part.
    EXPECT_DOUBLE_EQ(node->position.z, -2);
    EXPECT_DOUBLE_EQ(node->rotation.y, 1.5707963267948966 / 2);
    EXPECT_DOUBLE_EQ(node->scale.x, 3.0);
    EXPECT_EQ(host.log, (Lines{"ended n 3"}));
    host.RunFrameSlices({50});
    // Both motions end in the same step, and the position's slot is stepped before the rotation's,
    // hence 2 before 4.
    EXPECT_EQ(host.log, (Lines{"ended n 3", "ended n 2", "ended n 4"}));

    // A two-point spline runs straight from the first to the last point.
    node->ApplyCommand(CMoveBSpline3DCommand({{0, 0, 0}, {10, 20, 30}}, false, 100, nullptr));
    // The node jumps to the first point within the call, away from the x of 10 where the move left
    // it.
    EXPECT_NEAR(node->position.x, 0, 1e-12);
    host.RunFrameSlices({100});
    EXPECT_NEAR(node->position.y, 20, 1e-12);
    EXPECT_NEAR(node->position.z, 30, 1e-12);

    node->position = {100, 100, 100};
    node->ApplyCommand(CSetOrigin3DCommand(WordValue("Center"), WordValue("Bottom"), WordValue("Core"), true));
    // Center is the middle of the box, (-10 + 30) / 2 = 10. Bottom takes the maximum y, 8, and
    // Core is the middle in depth, (2 + 6) / 2 = 4.
    EXPECT_DOUBLE_EQ(node->origin.x, 10);
    EXPECT_DOUBLE_EQ(node->origin.y, 8);
    EXPECT_DOUBLE_EQ(node->origin.z, 4);
    // Saving works as in 2-D: the origin's z went from 0 to 4, so the position follows from 100 to
    // 104.
    EXPECT_DOUBLE_EQ(node->position.z, 104);
    // A 2-D decor ignores the 3-D commands.
    CDecorNode& flat = host.AddNode("flat");
    flat.ApplyCommand(CSetOrigin3DCommand(WordValue("Center"), WordValue("Bottom"), WordValue("Core"), true));
}

class CTestSubStage : public CSubStageValues {
public:
    double GetFadeValue() const override { return fade; }
    void SetFadeValue(double value) override {
        fade = value;
        ++changes;
    }
    bool HasTextHook() const override { return hook; }
    double GetTextOpacity() const override { return text; }
    void SetTextOpacity(double factor) override { text = factor; }
    void SetMainRunning(bool value) override { running = value; }
    double fade = 1.0, text = 1.0;
    bool hook = true, running = true;
    int changes = 0;
};

TEST(SubStageAction, FadesAndPause) {
    CTestSubStage subStage;
    CSubStageValueFade fade(0.0, 300);
    fade.Start(subStage);
    fade.Step(subStage, 150);
    // Half of the 300 ms has passed on the way from 1 to 0.
    EXPECT_DOUBLE_EQ(subStage.fade, 0.5);
    // A new fade starts from the value reached so far.
    CSubStageValueFade back(1.0, 100);
    back.Start(subStage);
    // The start value is read when the action starts, not when it is constructed, so the fade goes
    // on from 0.5 without a jump.
    EXPECT_DOUBLE_EQ(back.GetStartValue(), 0.5);
    back.Step(subStage, 100);
    EXPECT_TRUE(back.IsFinished());
    EXPECT_DOUBLE_EQ(subStage.fade, 1.0);

    CSubStageTextFade text(0.0, 100);
    text.Start(subStage);
    text.Step(subStage, 100);
    EXPECT_DOUBLE_EQ(subStage.text, 0.0);
    subStage.hook = false;
    CSubStageTextFade none(0.5, 100);
    none.Start(subStage);
    // Without a text hook the start value is 1.0, although the stored opacity is 0.0 by now: the
    // SubStage's value is not used then.
    EXPECT_DOUBLE_EQ(none.GetStartValue(), 1.0);

    CSubStageScriptPause pause(0);
    pause.Begin(subStage);
    EXPECT_FALSE(subStage.running);
    // Even a pause of 0 ms stops the main script at Begin and needs one step, here of 0 ms, to let
    // it run again.
    pause.Step(subStage, 0);
    EXPECT_TRUE(subStage.running);
    EXPECT_TRUE(pause.IsDone());
    pause.Restart(subStage, 50, 20);
    // A finished pause can be used again: Restart gives it new times and it counts as not done.
    EXPECT_FALSE(pause.IsDone());
}
} // namespace
