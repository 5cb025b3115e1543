// The Create readers of the 3-D scene: the error line of each bad key in
// both key sets, and what a good statement puts into the prototype.
#include "../../decor/commands/CommandTestSupport.h"

#include "decor/commands/Motions3DCommands.h"
#include "decor/commands/StageCommands.h"
#include "decor/steps/StepCommands.h"
#include "scene3d/CModel3D.h"
#include "scene3d/control/CDecor3DButton.h"
#include "scene3d/control/CDecor3DObject.h"
#include "scene3d/decor/CDecor3DKinds.h"
#include "scene3d/decor/CDecor3DStage.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CScriptProgram.h"
#include "stage/create/CCreateDecorCommand.h"
#include "stage/create/CreateCommon.h"

#include <algorithm>
#include <numbers>

namespace {
class Create3DReaders : public CCommandTest {
protected:
    // The base fixture is set up first, then the Create commands are added, so that every
    // statement of these tests compiles against them.
    void SetUp() override {
        CCommandTest::SetUp();
        InstallCreateCommands();
    }
    // The prototypes of the create commands the statement compiled to.
    std::vector<const CDecor*> Prototypes(int32_t version, const std::string& statement) {
        // The pointers refer to prototypes inside the program that m_program holds. Each test
        // therefore finishes reading one result before it compiles the next statement.
        std::vector<const CDecor*> found;
        // An EXPECT, because the fatal ASSERT macros need a function returning void. After a
        // failure the list can come back empty, which is why callers assert its size before they
        // index it.
        EXPECT_EQ(ErrorOf(statement, version), "ok") << statement;
        const CCodeBlock* block = m_program->GlobalClass().FindMethod("Main");
        if (!block) return found;
        for (int32_t i = 0; i < block->GetInstructionCount(); ++i) {
            // A statement may compile to further instructions, such as the origin command after
            // Create3DImage. The cast gives null for those, so only create commands add an entry.
            const auto* create = dynamic_cast<const CCreateDecorCommand*>(block->GetInstruction(i)->GetNode());
            if (create) found.push_back(&create->GetPrototype());
        }
        return found;
    }
};
} // namespace

TEST_F(Create3DReaders, ErrorLines) {
    struct Case {
        int32_t version;
        const char* statement;
        const char* want;
    };
    // Each row holds one fault, so the code names the check that fired. A key outside the
    // version's set gives 20569-743: "proj" fails at 604 but passes at 100, and "fovy" the other
    // way round. A whole number where the 3-D placement wants a real one gives 20569-945, so x = 1
    // fails while x = 1.5 passes. The "ok" rows guard against readers that refuse too much.
    const Case cases[] = {
        {604, "Create3DNode(name = \"n\", sort = \"yes\");", "20571-679"},
        {604, "Create3DNode(name = \"n\", sort = 2.5);", "20571-679"},
        {604, "Create3DNode(name = \"n\", hit = \"Rect\");", "20571-691"},
        {604, "Create3DNode(x = 1.0);", "20571-542"},
        {604, "Create3DNode(name = \"n\", x = 1);", "20569-945"},
        {604, "Create3DNode(name = \"n\", angle = 1);", "20569-743"},
        {604, "Create3DNode(name = \"n\", x = 1.5, sx = 50%, rx = 90.0, alpha = 20%, sort = 3, hit = \"Detail\");",
         "ok"},
        {604, "Create3DColor(name = \"c\", render = \"Solid\");", "20571-498"},
        {604, "Create3DStage(name = \"s\", projection = \"Fisheye\");", "20571-2987"},
        {604, "Create3DStage(name = \"s\", render = \"Default\");", "20571-2993"},
        {604, "Create3DStage(name = \"s\", screen_ox = \"Left\");", "20571-3003"},
        {604, "Create3DStage(name = \"s\", screen_ox = 1.5);", "20571-3013"},
        {604, "Create3DStage(name = \"s\", screen_oy = \"Top\");", "20571-3025"},
        {604, "Create3DStage(name = \"s\", screen_oy = 2.5);", "20571-3035"},
        {604, "Create3DStage(name = \"s\", fovy = 180.5);", "20571-3041"},
        {604, "Create3DStage(name = \"s\", fovy = -1.0);", "20571-3041"},
        {604, "Create3DStage(name = \"s\", aspect = \"Wide\");", "20571-3051"},
        {604, "Create3DStage(name = \"s\", aspect = 2);", "20571-3059"},
        {604, "Create3DStage(name = \"s\", proj = \"Ortho\");", "20569-743"},
        {604, "Create3DStage(name = \"s\", projection = \"Ortho\", render = \"Glow\", screen_ox = 0, fovy = 60.0, "
              "aspect = 1.5);",
         "ok"},
        {100, "Create3DStage(name = \"s\", fovy = 60.0);", "20569-743"},
        {100, "Create3DStage(name = \"s\", proj = \"Ortho\", origin_x = \"Center\", origin_y = 5);", "ok"},
        {100, "Create3DStage(name = \"s\", origin_y = \"Center\");", "20571-3025"},
        {604, "Create3DAnimation(name = \"a\");", "20571-3130"},
        {100, "Create3DAnimation(name = \"a\", interval = 0);", "20571-3134"},
        {604, "Create3DNumber(name = \"n\", align = \"Middle\");", "20571-3172"},
        {604, "Create3DNumber(name = \"n\", digit = 65);", "20571-3176"},
        {604, "Create3DNumber(name = \"n\", digit = -1);", "20571-3176"},
        {604, "Create3DSnapshot(name = \"p\", back = true, render = \"Plane\", sampling = \"BieLinear\");", "ok"},
        {604, "Create3DObject(name = \"o\", class = @K(a = 1), x = 1.0, sort = 2, hit = \"Normal\");", "ok"},
        {604, "Create3DObject(class = @K());", "20571-542"},
        {604, "Create3DObject(name = \"o\", class = \"K\");", "20569-1120"},
        {604, "Create3DObject(name = \"o\", tab = 1);", "20569-743"},
        {604, "Create3DObject(name = \"o\", sort = 1.5);", "20571-679"},
        {604, "Create3DButton(name = \"b\", class = @K(), group = \"g\", tab = \"Invalid\", key_left = \"x\", "
              "key_right = \"y\", key_up = \"z\", key_down = \"w\", hit = \"Detail\");",
         "ok"},
        {604, "Create3DButton(name = \"b\", tab = \"Never\");", "20575-911"},
        {604, "Create3DButton(name = \"b\", tab = 1.5);", "20575-918"},
        {604, "Create3DButton(name = \"b\", press_begin = 100);", "20569-743"},
        {604, "Create3DButton(name = \"b\", x = 2);", "20569-945"},
        {604, "Create3DButton(name = \"b\", hit = \"Rect\");", "20571-691"},
    };
    // EXPECT keeps the loop going, so one run reports every row that differs, each with its
    // statement.
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.statement, c.version), c.want) << c.statement;
}

TEST_F(Create3DReaders, PrototypesCarryTheKeys) {
    auto nodes = Prototypes(604, "Create3DNode(name = \"n\", x = 1.5, y = -2.0, sx = 50%, rx = 90.0, alpha = 20%, "
                                 "sort = 3, hit = \"Detail\", silent = true);");
    ASSERT_EQ(nodes.size(), 1u);
    // The cast to a reference throws on a wrong kind instead of giving null, so the test fails
    // here and never reads through a bad pointer.
    const auto& node = dynamic_cast<const CDecor3DNode&>(*nodes[0]);
    EXPECT_EQ(node.GetClassId(), kClass3DNode);
    EXPECT_EQ(node.GetPosition3D().x, 1.5);
    EXPECT_EQ(node.GetPosition3D().y, -2.0);
    // Percentages are stored as fractions, so sx = 50% becomes 0.5. The statement has no sy, and
    // that axis keeps its scale of 1.
    EXPECT_DOUBLE_EQ(node.GetScale3D().x, 0.5);
    EXPECT_DOUBLE_EQ(node.GetScale3D().y, 1.0);
    // Scripts give degrees and the prototype holds radians: 90 becomes pi / 2. The tolerance
    // leaves room for rounding in the conversion.
    EXPECT_NEAR(node.GetRotation3D().x, std::numbers::pi / 2, 1e-6);
    EXPECT_NEAR(node.GetOpacity(), 0.2, 1e-6);
    // A number for "sort" does two things: it turns sorting on and is kept as the order, here 3.
    EXPECT_TRUE(node.GetSortFlag());
    EXPECT_EQ(node.GetSortOrder(), 3);
    // The hit mode is stored as a number: "Detail" is 3 here, and "Normal" is 2 in the scene test
    // below.
    EXPECT_EQ(node.GetHitMode3D(), 3);
    EXPECT_TRUE(node.IsSilent());
    EXPECT_EQ(node.GetVersion(), 604);

    auto stages = Prototypes(604, "Create3DStage(name = \"s\", w = 400, h = 300, projection = \"Ortho\", "
                                  "render = \"Glow\", screen_ox = 10, fovy = 60.0, aspect = 1.5);");
    ASSERT_EQ(stages.size(), 1u);
    const auto& stage = dynamic_cast<const CDecor3DStage&>(*stages[0]);
    EXPECT_TRUE(stage.IsOrthographic());
    EXPECT_EQ(stage.GetRenderMode(), 7);
    // The given screen_ox of 10 is kept as it is, while the missing screen_oy falls back to half
    // the height: 300 / 2 = 150. Leaving one key out and setting the other checks both paths in
    // one statement.
    EXPECT_EQ(stage.GetScreenOriginX(), 10);
    EXPECT_EQ(stage.GetScreenOriginY(), 150);
    // The field of view is converted like the rotations, 60 degrees to pi / 3.
    EXPECT_NEAR(stage.GetFieldOfView(), std::numbers::pi / 3, 1e-6);
    EXPECT_NEAR(stage.GetAspect(), 1.5, 1e-9);
    int32_t w = 0, h = 0;
    stage.GetSize(w, h);
    EXPECT_EQ(w, 400);

    auto numbers = Prototypes(604, "Create3DNumber(name = \"d\", w = 12, digit = 4, fill = true, align = \"Left\");");
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0]->GetClassId(), kClass3DNumber);
    auto colours = Prototypes(604, "Create3DColor(name = \"c\", w = 2.0, h = 1.0, blend = \"Add\");");
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(dynamic_cast<const CDecor3DColor&>(*colours[0]).GetBlendMode(), 2);
    // Create3DSnapshot stores "back" as the opposite culling flag.
    auto shots = Prototypes(604, "Create3DSnapshot(name = \"p\", back = true);");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_FALSE(dynamic_cast<const CDecor3DSnapshot&>(*shots[0]).GetCullBackFaces());
}

TEST_F(Create3DReaders, ImagePlacesItsOriginRightAfterCreation) {
    EXPECT_EQ(ErrorOf("Create3DImage(name = \"i\", image = \"Card.png\", ox = \"Left\", oy = 25%);", 604), "ok");
    const CCodeBlock* block = m_program->GlobalClass().FindMethod("Main");
    ASSERT_NE(block, nullptr);
    std::vector<const CCodeNode*> nodes;
    // The nodes are copied in instruction order, so neighbours in this list are neighbours in the
    // compiled method. The check on the next entry relies on that.
    for (int32_t i = 0; i < block->GetInstructionCount(); ++i) nodes.push_back(block->GetInstruction(i)->GetNode());
    // The lambda returns the cast pointer itself, and find_if takes any non-null one as a match,
    // so the search stops at the first create command.
    auto create = std::find_if(nodes.begin(), nodes.end(),
                               [](const CCodeNode* n) { return dynamic_cast<const CCreateDecorCommand*>(n); });
    // Both checks have to be fatal and in this order: create + 1 may be formed only when a create
    // command was found, and read only when an instruction follows it.
    ASSERT_NE(create, nodes.end());
    ASSERT_NE(create + 1, nodes.end());
    EXPECT_NE(dynamic_cast<const CSetOrigin3DCommand*>(*(create + 1)), nullptr);
}

// Statements run by a scene make live 3-D decors below a live stage.
TEST(Create3DScene, StatementsBuildAScene) {
    // There is no fixture here, so the test installs the compiler and the commands itself before
    // the host is given its script.
    InstallScriptCompiler();
    InstallStageCommands();
    InstallCreateCommands();
    // Declared before the host, the box recorder is destroyed after it and so is there for the
    // host's whole lifetime.
    CMessageBoxScript boxes;
    // A name with slashes is a path: "s/g/p" is p below g below s. The script creates each parent
    // before its children and then enters all four by their full paths.
    CCommandSceneHost host(std::string("#version 604\n"
                                       "method Main() {\n"
                                       "    Create3DStage(name = \"s\", w = 200, h = 100, x = 20);\n"
                                       "    Create3DNode(name = \"s/g\", z = 1.0, sort = true);\n"
                                       "    Create3DColor(name = \"s/g/p\", w = 1.0, h = 0.5, color = #FFFFFFFF, "
                                       "hit = \"Normal\");\n"
                                       "    Create3DNumber(name = \"s/n\", digit = 3, value = 42, w = 8, h = 8);\n"
                                       "    Enter(to = \"s,s/g,s/g/p,s/n\");\n"
                                       "}\n"),
                           320, 240);
    host.Start();
    host.RunFrame(16);
    // The codes are taken straight after the frame, so they cover the script's run alone and
    // nothing that the lookups and the hit test below might add.
    const std::string codes = boxes.TakeCodes();
    auto* stage = dynamic_cast<CDecor3DStage*>(host.Root().FindChild("s"));
    ASSERT_NE(stage, nullptr);
    EXPECT_DOUBLE_EQ(stage->GetX(), 20);
    auto* plane = dynamic_cast<CDecor3DColor*>(host.Root().FindByPath("s/g/p"));
    ASSERT_NE(plane, nullptr);
    ASSERT_NE(plane->GetModel(), nullptr);
    // The path in the name also decides the 3-D hierarchy: the plane's model hangs below the scene
    // object of "s/g", not directly below the stage.
    EXPECT_EQ(plane->GetModel()->parent, static_cast<CDecor3DNode*>(host.Root().FindByPath("s/g"))->GetSceneObject());
    EXPECT_EQ(plane->GetModel()->hitMode, 2);
    EXPECT_GT(stage->GetRenderCount(), 0);
    // The plane is picked through the stage at the centre of its view.
    std::string name;
    // The point follows from the stage's placement: 20 + 200 / 2 = 120 across and 100 / 2 = 50
    // down. The name that comes back is the full path, not just "p".
    EXPECT_TRUE(host.Root().HitTestNamed(120, 50, CDrawState(), false, name));
    EXPECT_EQ(name, "s/g/p");
    // The number names no picture: it shows no digit and asks nothing.
    auto* number = dynamic_cast<CDecor3DNumber*>(host.Root().FindByPath("s/n"));
    ASSERT_NE(number, nullptr);
    // The value is held even though no digit is shown, so a missing picture does not lose it.
    EXPECT_EQ(number->GetValue(), 42);
    EXPECT_FALSE(number->GetModel()->polygons[2].enabled);
    EXPECT_EQ(codes, "ok");
}

// The 3-D motions and the waits on their channels act on the nodes the
// readers made; the stage projects them where the built-ins read them.
TEST(Create3DScene, MotionsWaitsAndProjectedPoints) {
    InstallScriptCompiler();
    InstallStageCommands();
    InstallStepCommands();
    InstallCreateCommands();
    CMessageBoxScript boxes;
    // Both motions are started before the first wait and run side by side, the move for 100 ms and
    // the rotation for 300 ms. Each wait watches one channel only, and the node created after it
    // marks the moment the script got past it.
    CCommandSceneHost host(std::string("#version 604\n"
                                       "method Main() {\n"
                                       "    Create3DStage(name = \"s\", w = 200, h = 100, x = 20, projection = \"Ortho\");\n"
                                       "    Create3DNode(name = \"s/n\");\n"
                                       "    Enter(to = \"s,s/n\", effect = \"Instant\");\n"
                                       "    Move3D(to = \"s/n\", x = 30.0, y = 10.0, time = 100);\n"
                                       "    Rotate3D(to = \"s/n\", ry = 90.0, time = 300);\n"
                                       "    WaitDecor(to = \"s/n\", action = \"Move\");\n"
                                       "    CreateNode(name = \"moved\");\n"
                                       "    WaitDecor(to = \"s/n\", action = \"Rotate\");\n"
                                       "    CreateNode(name = \"turned\");\n"
                                       "}\n"),
                           320, 240);
    host.Start();
    // Four frames of 16 ms make 64 ms, less than the move's 100, so the first wait must still
    // hold.
    for (int i = 0; i < 4; ++i) host.RunFrame(16);
    EXPECT_EQ(host.Root().FindChild("moved"), nullptr);
    // Ten frames make 160 ms: the move is over and the rotation is not. A wait that ignored its
    // action would hold back "moved" here, or let "turned" appear too early.
    for (int i = 0; i < 6; ++i) host.RunFrame(16);
    ASSERT_NE(host.Root().FindChild("moved"), nullptr);
    auto* node = dynamic_cast<CDecor3DNode*>(host.Root().FindByPath("s/n"));
    ASSERT_NE(node, nullptr);
    // Ortho: one unit a pixel, y up, from the view's centre (120, 50).
    ASSERT_TRUE(node->Is3D());
    // The move to (30, 10) gives 120 + 30 = 150 and, as y points up in the scene but down on the
    // screen, 50 - 10 = 40.
    EXPECT_NEAR(node->GetProjectedPoint().x, 150, 1e-6);
    EXPECT_NEAR(node->GetProjectedPoint().y, 40, 1e-6);
    EXPECT_EQ(host.Root().FindChild("turned"), nullptr);
    // With these frames the total is 24 x 16 = 384 ms, past the 300 ms of the rotation.
    for (int i = 0; i < 14; ++i) host.RunFrame(16);
    EXPECT_NE(host.Root().FindChild("turned"), nullptr);
    EXPECT_NEAR(node->GetRotation3D().y, std::numbers::pi / 2, 1e-6);
    EXPECT_EQ(boxes.TakeCodes(), "ok");
}

// The 3-D controls take their class and script, the button its focus keys
// as CreateButton reads them (the tab order read, "Invalid" no tab stop)
// and the fixed press times; the 3-D placement goes into the prototype.
TEST_F(Create3DReaders, ControlPrototypesCarryTheirKeys) {
    auto objects = Prototypes(604, "Create3DObject(name = \"o\", class = @Spin(speed = 2), x = 3.0, ry = 180.0);");
    ASSERT_EQ(objects.size(), 1u);
    const auto& object = dynamic_cast<const CDecor3DObject&>(*objects[0]);
    EXPECT_EQ(object.GetClassId(), kClass3DObject);
    // The prototype keeps the class command by name, without its "@". The statement names no
    // script, yet a path is expected beside the class.
    EXPECT_EQ(object.GetClassCommand().GetName(), "Spin");
    EXPECT_EQ(object.GetScriptPathValue().GetText(), "Script\\Main.txt");
    EXPECT_EQ(object.GetPosition3D().x, 3.0);
    EXPECT_NEAR(object.GetRotation3D().y, std::numbers::pi, 1e-6);

    struct Case {
        int32_t version;
        const char* keys;
        bool tabStop;
        int32_t tabOrder;
        int32_t keyTargetBase;
    };
    // "Invalid" leaves the order at 0, the same as no "tab" at all, so only the tab stop flag
    // tells the two apart. The last row repeats a numeric tab at version 100, where the key target
    // base is 4 instead of 2.
    const Case cases[] = {
        {604, "", true, 0, 2},
        {604, ", tab = 3", true, 3, 2},
        {604, ", tab = \"Invalid\"", false, 0, 2},
        {100, ", tab = 5", true, 5, 4},
    };
    for (const Case& c : cases) {
        // Each non-empty key text starts with its own comma, so the empty one still leaves a valid
        // statement.
        const std::string statement = std::string("Create3DButton(name = \"b\", class = @Probe()") + c.keys + ");";
        auto buttons = Prototypes(c.version, statement);
        ASSERT_EQ(buttons.size(), 1u) << statement;
        const auto& button = dynamic_cast<const CDecor3DButton&>(*buttons[0]);
        EXPECT_EQ(button.GetClassId(), kClass3DButton);
        EXPECT_EQ(button.IsTabStop(), c.tabStop) << statement;
        EXPECT_EQ(button.GetTabOrder(), c.tabOrder) << statement;
        EXPECT_EQ(button.GetKeyTargetBase(), c.keyTargetBase) << statement;
        // These times hold in both versions and no key sets them: ErrorLines expects "press_begin"
        // to be refused as unknown.
        EXPECT_EQ(button.GetPressBegin(), 500);
        EXPECT_EQ(button.GetPressCycle(), 100);
        EXPECT_EQ(button.GetVersion(), c.version);
    }
    auto keyed = Prototypes(604, "Create3DButton(name = \"b\", key_left = \"a\", key_down = \"d\", group = \"g1,g2\");");
    ASSERT_EQ(keyed.size(), 1u);
    const auto& button = dynamic_cast<const CDecor3DButton&>(*keyed[0]);
    // Targets are looked up by Windows virtual key code: 37 is the left arrow, 39 the right and 40
    // the down arrow. Only left and down are given, so right must have no target.
    EXPECT_EQ(button.GetKeyTarget(37), "a");
    EXPECT_EQ(button.GetKeyTarget(40), "d");
    EXPECT_EQ(button.GetKeyTarget(39), "");
    // The group list stays one string, comma included; the reader does not split it.
    EXPECT_EQ(button.GetGroupList(), "g1,g2");
}
