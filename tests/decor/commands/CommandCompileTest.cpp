// Statement -> node (class id and constructor values) or error box, for the
// decor action, setting, picture-source and 3-D commands; and the deferred
// form of failing statements.
#include "CommandTestSupport.h"

#include "core/CException.h"
#include "decor/CDecorNode.h"
#include "decor/commands/CMoveCommand.h"
#include "decor/commands/CurveMotions.h"
#include "decor/commands/EnterExitCommands.h"
#include "decor/commands/InstantCommands.h"
#include "decor/commands/Motions3DCommands.h"
#include "decor/commands/PropertyMotions.h"
#include "decor/commands/ShakeMotions.h"

namespace {
using Lines = std::vector<std::string>;

// The pointers Node hands out live in the program that ErrorOf keeps in m_program. The next
// compiled statement replaces that program, so a node and m_instruction may be read only until the
// next Node or ErrorOf call. The if blocks in the tests below keep to this.
class CommandCompile : public CCommandTest {
protected:
    // The node of the statement's only instruction.
    template <class T>
    const T* Node(const std::string& statement) {
        const auto commands = Commands(statement);
        // A failed compile has already been reported by Build, so the nullptr only has to make the
        // caller's if block skip its checks.
        if (commands.empty()) return nullptr;
        // Stored before the cast so that a test can also read the operand, which belongs to the
        // instruction and not to the node.
        m_instruction = commands[0];
        const CCodeNode* node = m_instruction->GetNode();
        // The cast also accepts classes derived from T, so Node<CCodeNode> takes whatever node the
        // statement builds.
        const T* typed = dynamic_cast<const T*>(node);
        EXPECT_NE(typed, nullptr) << statement << " built class " << node->ClassId();
        return typed;
    }
    // The instruction of the last Node call.
    const CInstruction* m_instruction = nullptr;
};

// Each statement must abort the compile, since ErrorOf returns "ok" otherwise. Among these rows a
// negative time gives an Internal Error and an unknown word a Sintax Error; both the text and the
// caption are compared letter for letter.
TEST_F(CommandCompile, ErrorsWithSourceAndLine) {
    struct Case {
        const char* statement;
        const char* want;
        const char* caption;
    };
    // A wrong word and a wrong type for the same argument are told apart: Move(relative = "z")
    // gives 20568-178, while Move(relative = 1) gives 20568-185.
    const Case cases[] = {
        {"Enter(time = -1);", "20568-42", "Internal Error"},
        {"Enter(effect = \"Spin\");", "20568-46", "Sintax Error"},
        {"Enter(target = \"Some\");", "20568-53", "Sintax Error"},
        {"Exit(time = -5);", "20568-82", "Internal Error"},
        {"Exit(effect = \"TapSoft\");", "20568-93", "Sintax Error"},
        {"Exit(target = \"Each\");", "20568-102", "Sintax Error"},
        {"Move(time = -1);", "20568-152", "Internal Error"},
        {"Move(relative = \"z\");", "20568-178", "Sintax Error"},
        {"Move(relative = 1);", "20568-185", "Sintax Error"},
        {"Move(pitch = 0);", "10362-56", "Internal Error"},
        {"Move(step = \"Wobble\");", "20569-1072", "Sintax Error"},
        {"MoveShake(time = -1);", "20568-251", "Internal Error"},
        {"MoveShake(relative = \"w\");", "20568-277", "Sintax Error"},
        {"MoveShake(relative = 2.0);", "20568-284", "Sintax Error"},
        {"MoveShake(interval = 0);", "20242-16", "Internal Error"},
        {"Shake(interval = 0);", "20244-16", "Internal Error"},
        {"Shake(x = -1);", "20244-17", "Internal Error"},
        {"MoveHermite(time = -1, points = \"(0,0){1,1}(2,2){3,3}\");", "20568-316", "Internal Error"},
        {"MoveBezier(time = -1, points = \"(0,0){1,1}{2,2}(3,3)\");", "20568-350", "Internal Error"},
        {"MoveBSpline(time = -1, points = \"(0,0)(1,1)\");", "20568-390", "Internal Error"},
        {"MoveBezier(points = \"(0,0){1,1}{2,2}(3,3){4,4}\");", "20575-614", "Sintax Error"},
        {"MoveHermite(points = \"(0,0){1,1}(2,2)\");", "20575-627", "Sintax Error"},
        {"MoveBSpline(points = \"(0,0)(1,1)(2,2)\", unit = false);", "20230-49", "Internal Error"},
        {"Zoom(time = -1);", "20568-456", "Internal Error"},
        {"Zoom(relative = \"x\");", "20568-482", "Sintax Error"},
        {"Zoom(relative = 1);", "20568-489", "Sintax Error"},
        {"Rotate(time = -1);", "20568-519", "Internal Error"},
        {"RotateDirective(speed = \"Fast\");", "20568-552", "Sintax Error"},
        {"RotateDirective(speed = true);", "20568-569", "Sintax Error"},
        {"Opaque(time = -1);", "20568-599", "Internal Error"},
        {"Color(time = -1);", "20568-626", "Internal Error"},
        {"Tempo(time = -1);", "20568-653", "Internal Error"},
        {"Tempo(tempo = 2);", "20569-951", "Sintax Error"},
        {"SetHitMode(hit = \"Circle\");", "20568-679", "Sintax Error"},
        {"SetFlip(flip_h = \"On\");", "20568-767", "Sintax Error"},
        {"SetFlip(flip_h = 1);", "20568-779", "Sintax Error"},
        {"SetFlip(flip_v = \"Off\");", "20568-795", "Sintax Error"},
        {"SetFlip(flip_v = 0);", "20568-807", "Sintax Error"},
        {"Update(time = -1);", "20568-1186", "Internal Error"},
        {"Rename(to = \"a\", old = \"a\", new = \"b\");", "20569-743", "Sintax Error"},
        {"Move3D(time = -1);", "20572-133", "Internal Error"},
        {"MoveBSpline3D(time = -1);", "20572-160", "Internal Error"},
        {"Zoom3D(time = -1);", "20572-193", "Internal Error"},
        {"Zoom3D(sx = 2);", "20569-951", "Sintax Error"},
        {"Rotate3D(time = -1);", "20572-224", "Internal Error"},
        {"Rotate3D(rx = 90);", "20569-945", "Sintax Error"},
    };
    for (const Case& c : cases) {
        // This call has to come before the caption check, because ErrorOf is what clears and sets
        // m_lastCaption.
        EXPECT_EQ(ErrorOf(c.statement), c.want) << c.statement;
        EXPECT_EQ(m_lastCaption, c.caption) << c.statement;
    }
}

TEST_F(CommandCompile, ActionNodesCarryTheirValues) {
    if (const auto* enter = Node<CEnterCommand>("Enter();")) {
        EXPECT_EQ(enter->GetStyle(), kEnterInstant);
        EXPECT_EQ(enter->GetTween().total, 0u); // Instant lasts 0 ms
    }
    if (const auto* enter = Node<CEnterCommand>("Enter(effect = \"ShakeHard\", target = \"All\", time = 300);")) {
        EXPECT_EQ(enter->GetStyle(), kEnterShakeHard);
        EXPECT_TRUE(enter->IsAll());
        EXPECT_EQ(enter->GetTween().total, 300u);
    }
    // No time is given, so the total of 500 is a default that goes with the effect; the plain
    // Enter() above gets 0.
    if (const auto* exit = Node<CExitCommand>("Exit(effect = \"Tap\");")) {
        EXPECT_EQ(exit->GetStyle(), kExitTap);
        EXPECT_EQ(exit->GetTween().total, 500u);
    }
    // An axis left out becomes the word "Intact" and not a number, which keeps it distinct from x
    // = 0.
    if (const auto* move = Node<CMoveCommand>("Move();")) {
        EXPECT_EQ(move->GetTargetX().GetString(), "Intact");
        EXPECT_EQ(move->GetTargetY().GetString(), "Intact");
        EXPECT_EQ(move->GetTween().total, 0u);
        EXPECT_EQ(m_instruction->GetOperand().GetString(), "");
    }
    // The one word in relative marks one axis only, and pitch ends up as the step of the tween.
    if (const auto* move = Node<CMoveCommand>("Move(to = \"a\", relative = \"x\", pitch = 100, step = \"Dec2\");")) {
        EXPECT_TRUE(move->IsRelativeX());
        EXPECT_FALSE(move->IsRelativeY());
        EXPECT_EQ(move->GetTween().step, 100);
        EXPECT_EQ(move->GetTween().easing, FindEasingByName("Dec2"));
    }
    // A curve of four points and one of seven build the same class. The second one reuses (3,3) as
    // the start of its next segment, so each further segment adds two controls and one end point;
    // stopping after {4,4} is an error in the table above.
    for (const char* statement : {"MoveBezier(points = \"(0,0){1,1}{2,2}(3,3)\");",
                                  "MoveBezier(points = \"(0,0){1,1}{2,2}(3,3){4,4}{5,5}(6,6)\");"}) {
        Node<CMoveBezierCommand>(statement);
    }
    Node<CMoveBezierUniformCommand>("MoveBezier(points = \"(0,0){1,1}{2,2}(3,3)\", uniform = true);");
    Node<CMoveHermiteUniformCommand>("MoveHermite(points = \"(0,0){1,1}(2,2){3,3}\", uniform = true);");
    // Two points give three segments, so the count is not simply the number of points less one.
    if (const auto* spline = Node<CMoveBSplineCommand>("MoveBSpline(points = \"(0,0)(1,1)\");")) {
        EXPECT_EQ(spline->GetSegments(), 3);
    }
    // The node keeps both speeds multiplied by 1/60: 120 becomes 2 and 30 becomes 0.5.
    if (const auto* homing = Node<CMoveHomingCommand>("MoveHoming(target = \"a\", speed = 120, angle_speed = 30);")) {
        EXPECT_DOUBLE_EQ(homing->GetSpeed(), 120 * (1.0 / 60));
        EXPECT_DOUBLE_EQ(homing->GetTurnRate(), 30 * (1.0 / 60));
    }
    // The script's speed is divided by 100 on its way into the node, so 2.5 is stored as 0.025.
    // Giving offset in place of speed, as in the next statement, makes the node instant and leaves
    // the angle of 90 unscaled.
    if (const auto* directive = Node<CRotateDirectiveCommand>("RotateDirective(speed = 2.5);")) {
        EXPECT_FALSE(directive->IsInstant());
        EXPECT_DOUBLE_EQ(directive->GetSpeed(), 0.025);
    }
    if (const auto* directive = Node<CRotateDirectiveCommand>("RotateDirective(offset = 90.0);")) {
        EXPECT_TRUE(directive->IsInstant());
        EXPECT_DOUBLE_EQ(directive->GetOffset(), 90);
    }
    // The percent is stored as a fraction here, while the default alpha of Opaque below reads as
    // 100.
    if (const auto* tempo = Node<CTempoCommand>("Tempo(tempo = 50%);")) {
        EXPECT_DOUBLE_EQ(tempo->GetTempo(), 0.5);
    }
    if (const auto* opaque = Node<COpaqueCommand>("Opaque();")) {
        EXPECT_EQ(opaque->GetAlpha().GetFloat(), 100);
    }
    // Zoom names its axes sx and sy in relative; the "x" that Move accepts is an error here, as
    // the table above shows.
    if (const auto* zoom = Node<CZoomCommand>("Zoom(sx = 50%, relative = \"sy\");")) {
        EXPECT_FALSE(zoom->IsRelativeX());
        EXPECT_TRUE(zoom->IsRelativeY());
    }
    // The script writes alpha last and the node holds it in the top byte, so #ff000080 turns into
    // 0x80FF0000.
    if (const auto* color = Node<CColorCommand>("Color(color = #ff000080, relative = true);")) {
        EXPECT_EQ(color->GetColor(), 0x80FF0000u);
    }
    if (const auto* shake = Node<CShakeCommand>("Shake(x = 10);")) {
        EXPECT_EQ(shake->GetInterval(), 50);
    }
    // Delete keeps its target in the node: the instruction has none.
    if (const auto* remove = Node<CDeleteCommand>("Delete(to = \"a\");")) {
        EXPECT_EQ(remove->GetTarget().GetString(), "a");
        EXPECT_TRUE(m_instruction->GetOperand().GetString().empty());
    }
}

TEST_F(CommandCompile, SettingNodesCarryTheirValues) {
    if (const auto* hit = Node<CSetHitModeCommand>("SetHitMode();")) {
        EXPECT_EQ(hit->GetMode(), 4);
    }
    // An argument left out is not the same as false: without flip_v the node does not set the
    // vertical flip at all.
    if (const auto* flip = Node<CSetFlipCommand>("SetFlip(flip_h = true);")) {
        EXPECT_TRUE(flip->SetsHorizontal());
        EXPECT_TRUE(flip->GetHorizontal());
        EXPECT_FALSE(flip->SetsVertical());
    }
    // Only ox is given, so oy falls back to "Intact" and the save flag is on by default.
    if (const auto* origin = Node<CSetOriginCommand>("SetOrigin(ox = \"Center\");")) {
        EXPECT_TRUE(origin->IsSave());
        EXPECT_EQ(origin->GetOy().GetString(), "Intact");
    }
    if (const auto* blend = Node<CSetBlendCommand>("SetBlend(blend = \"Add\");")) {
        EXPECT_GT(blend->GetMode(), 1);
    }
    if (const auto* sampling = Node<CSetSamplingCommand>("SetSampling(sampling = \"BieLinear\");")) {
        EXPECT_EQ(sampling->GetSampling(), 1);
    }
    if (const auto* source = Node<CCodeNode>("SetSource(x = 10, y = 20, w = 30, h = 40);")) {
        CIntRect rect;
        source->GetSourceRect(rect);
        EXPECT_EQ(rect.left, 10);
        EXPECT_EQ(rect.top, 20);
        // The script gives a size and the rectangle holds edges: 10 + 30 = 40 for right and 20 +
        // 40 = 60 for bottom.
        EXPECT_EQ(rect.right, 40);
        EXPECT_EQ(rect.bottom, 60);
    }
    if (const auto* zoom = Node<CZoom3DCommand>("Zoom3D(sx = 50%);")) {
        EXPECT_DOUBLE_EQ(zoom->GetScale().x, 0.5);
    }
    // Degrees in the script become radians in the node, about 1.5708 for 90. The literal is 90.0
    // because Rotate3D refuses an int angle.
    if (const auto* rotate = Node<CRotate3DCommand>("Rotate3D(ry = 90.0);")) {
        EXPECT_DOUBLE_EQ(rotate->GetRotation().y, 90 * 0.017453292519943295);
    }
    // For the statements from here on only the node class is checked, not the values it carries.
    Node<CRenameCommand>("Rename(old = \"a\", new = \"b\");");
    Node<CRejoinCommand>("Rejoin(old = \"a\", new = \"c/b\");");
    Node<CLockCommand>("Lock(to = \"a\");");
    Node<CUpdateCommand>("Update(time = 10);");
    Node<CSetOrigin3DCommand>("SetOrigin3D(oz = \"Core\");");
    Node<CMoveBSpline3DCommand>("MoveBSpline3D(points = {{0.0, 0.0, 0.0}, {1.0, 2.0, 3.0}});");
}

// A value known only at run time must fail with the same text as the matching constant does in the
// error table. With $n at -1 the times are negative, and $n + 1 gives the 0 that pitch and
// interval refuse.
TEST_F(CommandCompile, DeferredFailuresFailWhenRun) {
    struct Case {
        const char* statement;
        const char* want;
    };
    const Case cases[] = {
        {"Move(time = $n);", "20568-152"},
        {"Enter(time = $n);", "20568-42"},
        {"Zoom(time = $n);", "20568-456"},
        {"Move(pitch = $n + 1);", "10362-56"},
        {"Shake(interval = $n + 1);", "20244-16"},
        {"Update(time = $n);", "20568-1186"},
        {"Move3D(time = $n);", "20572-133"},
    };
    for (const Case& c : cases) {
        // Compiles: only the type of $n is known.
        EXPECT_EQ(ErrorOf(std::string("int $n = -1;\n") + c.statement), "ok") << c.statement;
        CCommandSceneHost host(std::string("method Main() {\nint $n = -1;\n") + c.statement + "\n}\n");
        // Drops boxes that are still waiting, so the text compared below comes from the run alone.
        TakeBoxes();
        // The abort may come out of Start or of the frame. Either will do, since the test judges
        // the run by its box text.
        try {
            host.Start();
            host.RunFrame(16);
        } catch (const CException_Abort&) {
        }
        EXPECT_EQ(TakeBoxes(), c.want) << c.statement;
    }
}

TEST_F(CommandCompile, StatementsRunOnTheScene) {
    CCommandSceneHost host("method Main() {\nMove(to = \"a\", x = 100, time = 100);\nwait(50);\n"
                           "Opaque(to = \"a\", alpha = 0%, time = 100);\n}\n");
    // The node is added before Start so that Main finds a decor named "a".
    CDecorNode& node = host.AddNode("a");
    host.Start();
    host.RunFrame(50);
    EXPECT_DOUBLE_EQ(node.GetX(), 50);
    // After 100 ms the move is complete, while the fade that waited 50 ms has run 50 of its 100 ms
    // and is halfway to 0.
    host.RunFrame(50);
    EXPECT_DOUBLE_EQ(node.GetX(), 100);
    EXPECT_DOUBLE_EQ(node.GetOpacity(), 0.5);
    // With an empty target, Rotate reaches nothing while Move reaches the root.
    CCommandSceneHost root("method Main() {\nRotate(angle = 90);\nMove(x = 7);\n}\n");
    root.Start();
    // Neither command has a time, so one frame is enough for Move to put the root at 7.
    root.RunFrame(16);
    EXPECT_EQ(root.Root().GetAngle(), 0);
    EXPECT_EQ(root.Root().GetX(), 7);
}
} // namespace
