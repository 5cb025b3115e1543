// Create statements -> the create command, its prototype and the commands
// appended after it, or the error box; and the deferred form.
#include "../../decor/commands/CommandTestSupport.h"

#include "decor/CDecorNode.h"
#include "stage/create/CCreateDecorCommand.h"
#include "stage/create/CreateCommon.h"
#include "script/compiler/ScriptCompiler.h"
#include "decor/commands/StageCommands.h"
#include "decor/kinds/CDecorBuffer.h"
#include "decor/kinds/CDecorColor.h"
#include "decor/kinds/CDecorLine.h"
#include "sound/decor/CDecorMovie.h"
#include "decor/kinds/CDecorNumber.h"
#include "decor/kinds/CDecorOutline.h"
#include "decor/commands/CMoveCommand.h"
#include "decor/commands/InstantCommands.h"
#include "decor/commands/PropertyMotions.h"
#include "text/decor/CDecorText.h"
#include "stage/create/KindReaders.h"
#include "stage/create/TextCreateKeys.h"
#include "text/static/CDecorStaticText.h"
#include "text/static/StaticTextCreate.h"

namespace {
// Compiles one statement at a time with the Create commands installed. The tests then look at the
// class ids of the instructions, at the prototype inside the first one, or at the error code,
// without running a scene.
class CreateCompile : public CCommandTest {
protected:
    void SetUp() override {
        CCommandTest::SetUp();
        InstallCreateCommands();
    }
    // The class ids of the instructions the statement made.
    std::vector<int32_t> Ids(const std::string& statement) {
        // Keeps the instruction order, so element 0 is the create command and the commands
        // appended for further properties follow it.
        std::vector<int32_t> ids;
        for (const CInstruction* instruction : Commands(statement)) ids.push_back(instruction->GetNode()->ClassId());
        return ids;
    }
    // Reaches into the first instruction for the prototype that its create command refers to. The
    // result is null if the statement made no instruction or if the first one is not a
    // CCreateDecorCommand, as with a deferred Create, so callers assert on it before use. It
    // points at the command's own object rather than at a copy, so it is good for as long as that
    // command lives.
    const CDecor* Prototype(const std::string& statement) {
        const auto commands = Commands(statement);
        if (commands.empty()) return nullptr;
        const auto* create = dynamic_cast<const CCreateDecorCommand*>(commands[0]->GetNode());
        return create ? &create->GetPrototype() : nullptr;
    }
};

// Counts what a Create statement adds behind the create command. A name alone gives one
// instruction, and properties that the tests set to something other than their resting value add
// more.
TEST_F(CreateCompile, AppendedCommands) {
    EXPECT_EQ(Ids("CreateNode(name = \"a\");"), (std::vector<int32_t>{40000}));
    // x and y share one Move: x = 100 asks for it and y = 0 adds nothing of its own, so the list
    // is the create command plus one.
    const std::vector<int32_t> moved = Ids("CreateNode(name = \"a\", x = 100, y = 0);");
    ASSERT_EQ(moved.size(), 2u);
    // The expected id is asked of a CMoveCommand built on the spot, so no number for it has to be
    // kept in step here.
    EXPECT_EQ(moved[1], CMoveCommand(0, MakeIntVariant(0), MakeIntVariant(0), false, false, 1, false, nullptr).ClassId());
    // With both coordinates the int 0 there is nothing to move, and the create command stands
    // alone.
    EXPECT_EQ(Ids("CreateNode(name = \"a\", x = 0, y = 0);").size(), 1u);
    // 0.0 is not the int 0: a Move to the same place.
    EXPECT_EQ(Ids("CreateNode(name = \"a\", x = 0.0);").size(), 2u);
    EXPECT_EQ(Ids("CreateNode(name = \"a\", alpha = 50%);").size(), 2u);
    // ox, sx, angle and tempo together add four commands to the create command: 1 + 4 = 5.
    EXPECT_EQ(Ids("CreateNode(name = \"a\", ox = 5, sx = 200%, angle = 30, tempo = 50%);").size(), 5u);
    const auto commands = Commands("CreateNode(name = \"a/b\", x = 3);");
    ASSERT_EQ(commands.size(), 2u);
    // The appended command finds its decor through its operand, which is the full name as written,
    // with the part before the slash.
    EXPECT_EQ(commands[1]->GetOperand().GetString(), "a/b");
}

// Each row pins a statement to the check that stops it. The code is a source number and a line
// number joined by a hyphen, so a key that is tested in the wrong order, or by another reader,
// shows up as a different line.
TEST_F(CreateCompile, ErrorsWithSourceAndLine) {
    struct Case {
        const char* statement;
        // The code expected from the error box, or "ok" for a statement that compiles without one.
        const char* want;
    };
    // A row keeps its other keys good so that the intended check is the one reached: the outline
    // rows for shape, part and thick give both w and h, because a missing w stops at 1579 and a
    // missing h at 1580. Two rows may share a line. A buffer of width 0 and one of 100000 x
    // 100000, whose area of 10,000,000,000 does not fit in 32 bits, both end at 1642.
    const Case cases[] = {
        {"CreateNode(x = 1);", "20571-542"},
        {"CreateNode(name = \"a\", propagation = \"no\");", "20571-569"},
        {"CreateNode(name = \"a\", propagation = 1);", "20571-594"},
        {"CreateNode(name = \"a\", follow = false);", "20571-608"},
        {"CreateNode(name = \"a\", follow = \"Tempo\");", "20571-614"},
        {"CreateNode(name = \"a\", follow = 2);", "20571-618"},
        {"CreateNode(name = \"a\", hit = \"Circle\");", "20571-630"},
        {"CreateImage(name = \"a\");", "20571-775"},
        {"CreateOutline(name = \"a\", h = 10);", "20571-1579"},
        {"CreateOutline(name = \"a\", w = 10);", "20571-1580"},
        {"CreateOutline(name = \"a\", w = 10, h = 10, shape = \"Glow\");", "20571-1575"},
        {"CreateOutline(name = \"a\", w = 10, h = 10, part = \"Left, Middle\");", "20571-517"},
        {"CreateOutline(name = \"a\", w = 10, h = 10, thick = -1);", "20571-1583"},
        {"CreateFrame(name = \"a\", image = \"f.png\", outline_shape = \"Glow\");", "20571-1531"},
        {"CreateWindow(name = \"a\", h = 10);", "20571-1604"},
        {"CreateWindow(name = \"a\", w = 10);", "20571-1605"},
        {"CreateBuffer(name = \"a\", w = 10, h = 10, mode = \"Over\");", "20571-1637"},
        {"CreateBuffer(name = \"a\", w = 0, h = 10);", "20571-1642"},
        {"CreateBuffer(name = \"a\", w = 100000, h = 100000);", "20571-1642"},
        {"CreateMask(name = \"a\", mask = 5);", "20571-1682"},
        {"CreateMask(name = \"a\", mask = \"m.png\", mask_mode = \"Red\");", "20571-1690"},
        {"CreateLine(name = \"a\", shape = \"Arc\");", "20571-1752"},
        {"CreateLine(name = \"a\", connect = \"Ring\");", "20571-1762"},
        {"CreateLine(name = \"a\", quality = \"Best\");", "20571-1771"},
        // Scripts without "#version" are version 100: the older animation keys.
        {"CreateAnimationEx(name = \"a\", script = \"a.def\", interval = \"fast\");", "20571-2896"},
        {"CreateAnimationEx2(name = \"a\", script = \"a.def\");", "ok"},
        {"CreateAnimation(name = \"a\", image = \"a.png\", source_w = 10);", "ok"},
        {"CreateNumber(name = \"a\", image = \"d.png\", align = \"Middle\");", "20571-2822"},
        {"CreateMovie(name = \"a\", movie = \"m.ogv\", sync = \"Later\");", "20571-1813"},
        {"CreateMovie(name = \"a\", movie = \"m.ogv\", sync = \"UpdateTime\", sampling = \"BieLinear\");", "ok"},
    };
    // All rows share this one assertion, so the statement is added to the message to tell which
    // row failed.
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.statement), c.want) << c.statement;
    // The balloon has its reader, and so have the 3-D controls.
    InstallBalloonCreateCommand();
    // A name is enough for a balloon; the shape has a default, and a given shape word is checked
    // against the known ones.
    EXPECT_EQ(ErrorOf("CreateBalloon(name = \"b\");"), "ok");
    EXPECT_EQ(ErrorOf("CreateBalloon(name = \"b\", shape = \"Starfish\");"), "20571-1260");
    // Create3DButton gets no further installer in this test: what SetUp and the balloon installer
    // registered covers it.
    EXPECT_EQ(ErrorOf("Create3DButton(name = \"b\");"), "ok");
}

// Reads the keys back from the prototype. The dynamic_cast checks that the statement built the
// right kind of decor, and the ASSERT after it stops the test before a null pointer is used.
TEST_F(CreateCompile, PrototypesCarryTheProperties) {
    const auto* color = dynamic_cast<const CDecorColor*>(
        Prototype("CreateColor(name = \"c\", z = 3, w = 40, h = 20, color = #ff000080, blend = \"Add\", cover = false, "
                  "hit = \"Rect\", silent = true, follow = \"NoTempo\", propagation = false);"));
    ASSERT_NE(color, nullptr);
    // GetSize answers through its two arguments. They start at 0, so the 40 and 20 expected below
    // must have been written by the call.
    int32_t w = 0, h = 0;
    color->GetSize(w, h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(color->GetDepth(), 3);
    // The script writes the color as red, green, blue, alpha, and the decor stores alpha first:
    // #ff000080 becomes 0x80FF0000.
    EXPECT_EQ(color->GetColor(), 0x80FF0000u);
    EXPECT_EQ(color->GetBlendMode(), 2);
    // The flag is kept the other way round from the key: cover = false sets "no cover".
    EXPECT_TRUE(color->IsNoCover());
    EXPECT_EQ(color->GetHitMode(), kHitRect);
    EXPECT_TRUE(color->IsSilent());
    EXPECT_FALSE(color->IsFollowing());
    EXPECT_FALSE(color->IsPropagating());
    const auto* line = dynamic_cast<const CDecorLine*>(
        Prototype("CreateLine(name = \"l\", shape = \"Bezier\", connect = \"Loop\", quality = \"Rough\");"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetShape(), CDecorLine::kBezier);
    EXPECT_EQ(line->GetConnect(), CDecorLine::kLoop);
    // Quality is reduced to one flag, and "Rough" clears it.
    EXPECT_FALSE(line->IsFine());
    const auto* buffer = dynamic_cast<const CDecorBuffer*>(Prototype("CreateBuffer(name = \"b\", w = 64, h = 32, mode = \"Normal\");"));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetMode(), CDecorBuffer::kModeNormal);
    const auto* movie = dynamic_cast<const CDecorMovie*>(
        Prototype("CreateMovie(name = \"m\", movie = \"a.ogv\", alpha_movie = \"b.ogv\", repeat = true, "
                  "audio = false, sync = \"UpdateTime\");"));
    ASSERT_NE(movie, nullptr);
    EXPECT_TRUE(movie->HasAlphaMovie());
    EXPECT_TRUE(movie->IsRepeating());
    EXPECT_FALSE(movie->HasAudio());
    // sync = "UpdateTime" takes the movie off real time; without the key it runs in real time, as
    // the plain movie below shows.
    EXPECT_FALSE(movie->IsRealTime());
    // The extension comes back without its dot.
    EXPECT_EQ(movie->GetAlphaPath().GetExtension(), "ogv");
    // With the name and the movie alone the defaults show: no alpha movie, real time, audio on.
    const auto* plain = dynamic_cast<const CDecorMovie*>(Prototype("CreateMovie(name = \"m\", movie = \"a.avi\");"));
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->HasAlphaMovie());
    EXPECT_TRUE(plain->IsRealTime());
    EXPECT_TRUE(plain->HasAudio());
    // Blanks around the words of a part list are skipped, so " Left , Top " is read like
    // "Left,Top".
    EXPECT_NE(dynamic_cast<const CDecorOutline*>(
                  Prototype("CreateOutline(name = \"o\", w = 10, h = 10, part = \" Left , Top \");")),
              nullptr);
}

// One variable among the arguments is enough to defer the Create: w comes from $w while h stays
// constant.
TEST_F(CreateCompile, RunTimeValuesUseTheDeferredStep) {
    // A variable in the block: nothing is built now; a deferred step runs
    // the reader with the values of each run.
    const auto commands = Commands("int $w = 5;\nCreateColor(name = \"c\", w = $w, h = 4);");
    ASSERT_FALSE(commands.empty());
    // The Create is the last statement, so its step is looked up at the back; the declaration of
    // $w comes before it. For the same reason Prototype, which looks at the first instruction,
    // would not do here. The failed cast shows that no create command with a finished prototype
    // was made.
    EXPECT_EQ(dynamic_cast<const CCreateDecorCommand*>(commands.back()->GetNode()), nullptr);
}

// A constant statement run by a scene makes one decor per run from one
// prototype; the same name again stops at the duplicate.
TEST(CreateScene, CreateStatementsMakeDecors) {
    // A plain TEST has no fixture SetUp, so the compiler, the stage commands and the Create
    // commands are installed by hand before the host gets its script.
    InstallScriptCompiler();
    InstallStageCommands();
    InstallCreateCommands();
    // Declared before the host, so it is in place while the script is compiled and run, and is
    // destroyed after the host.
    CMessageBoxScript boxes;
    // The script mixes both forms. The color has constant arguments; the node in the loop takes
    // its name and x from $i, giving n0, n1 and n2 at x = 0, 10 and 20.
    CCommandSceneHost host(std::string("method Main() {\n"
                                    "    CreateColor(name = \"box\", x = 10, y = 20, w = 30, h = 40, color = #ffffff);\n"
                                    "    for (int $i = 0; $i < 3; $i++) {\n"
                                    "        CreateNode(name = \"n\" + String($i), x = $i * 10);\n"
                                    "    }\n"
                                    "}\n"),
                           200, 150);
    host.Start();
    // One frame is enough for Main to run to its end, loop included.
    host.RunFrame(16);
    CDecor* box = host.Root().FindChild("box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetClassId(), kClassColor);
    EXPECT_DOUBLE_EQ(box->GetX(), 10);
    EXPECT_DOUBLE_EQ(box->GetY(), 20);
    EXPECT_TRUE(box->IsActive());
    // n2 comes from the last pass, $i = 2, so its x is 2 * 10 = 20.
    ASSERT_NE(host.Root().FindChild("n2"), nullptr);
    EXPECT_DOUBLE_EQ(host.Root().FindChild("n2")->GetX(), 20);
    // Read last, so an error box from compiling, from the start or from the frame would show here.
    EXPECT_EQ(boxes.TakeCodes(), "ok");
}
// A deferred Create made again with the same values reuses what it compiled,
// with new values compiles anew; each run-time argument is evaluated once a
// run, the constants never.
TEST(CreateScene, DeferredCreatesFollowTheirValues) {
    InstallScriptCompiler();
    InstallStageCommands();
    InstallCreateCommands();
    CMessageBoxScript boxes;
    // From the second pass on, Delete removes the previous "m" first, because making the same name
    // again would stop at the duplicate. $n++ hands over the old value, so k0 to k4 get y = 0 to 4
    // and $n ends at 5.
    CCommandSceneHost host(std::string("method Main() {\n"
                                       "    int $n = 0;\n"
                                       "    int $v = 7;\n"
                                       "    for (int $i = 0; $i < 5; $i++) {\n"
                                       "        if ($i == 2 || $i == 3) { operate $v = 9; } else { operate $v = 7; }\n"
                                       "        if ($i > 0) { Delete(to = \"m\"); }\n"
                                       "        CreateNode(name = \"m\", x = $v, y = 3, sx = 50%);\n"
                                       "        CreateNode(name = \"k\" + String($i), x = 1, y = $n++);\n"
                                       "    }\n"
                                       "    CreateNode(name = \"count\", x = $n);\n"
                                       "}\n"),
                           200, 150);
    host.Start();
    host.RunFrame(16);
    EXPECT_EQ(boxes.TakeCodes(), "ok");
    // This is the "m" of the fifth pass, as the four before it were deleted. Its x tells whether
    // the statement went back to 7 after the passes with 9.
    const CDecor* made = host.Root().FindChild("m");
    ASSERT_NE(made, nullptr);
    // 7, 7 (kept), 9, 9 (kept), 7.
    EXPECT_DOUBLE_EQ(made->GetX(), 7);
    EXPECT_DOUBLE_EQ(made->GetY(), 3);
    ASSERT_NE(host.Root().FindChild("k4"), nullptr);
    // Five passes with one evaluation each give k4 the value 4. A second evaluation per pass would
    // push it to at least 8 and the final count to 10.
    EXPECT_DOUBLE_EQ(host.Root().FindChild("k4")->GetY(), 4);
    ASSERT_NE(host.Root().FindChild("count"), nullptr);
    EXPECT_DOUBLE_EQ(host.Root().FindChild("count")->GetX(), 5);
}

// A statement with a run-time value is compiled as it runs with the key set
// and defaults of its script's version, like the same statement with
// constants ("line_min" defaults to 16 in the older set).
TEST(CreateScene, RunTimeValuesKeepTheScriptVersion) {
    InstallScriptCompiler();
    InstallStageCommands();
    InstallCreateCommands();
    // CreateText and CreateStaticText come from installers of their own, which
    // InstallCreateCommands does not replace.
    InstallTextCreateCommand();
    InstallStaticTextCreateCommand();
    struct Case {
        const char* script;
        // Used just to name the row in failure messages. The script's "#version" line, or the lack
        // of one, decides the version.
        int32_t version;
        int32_t lineAlignH;
        int32_t lineMin;
    };
    // In each pair the name ending in 0 has a constant x and the one ending in 1 takes it from $x.
    // The variable defers the whole statement, so its constant alignment word is read at run time
    // as well and must give the same code.
    const Case cases[] = {
        {"#version 604\n"
         "method Main() {\n"
         "    int $x = 7;\n"
         "    CreateText(name = \"t0\", x = 7, text = \"A\", line_align_h = \"Center\");\n"
         "    CreateText(name = \"t1\", x = $x, text = \"A\", line_align_h = \"Center\");\n"
         "    CreateStaticText(name = \"s0\", x = 7, text = \"A\", line_align_h = \"Center\");\n"
         "    CreateStaticText(name = \"s1\", x = $x, text = \"A\", line_align_h = \"Center\");\n"
         "    CreateColor(name = \"c0\", x = 7, w = 4, h = 4);\n"
         "    CreateColor(name = \"c1\", x = $x, w = 4, h = 4);\n"
         "}\n",
         604, 3, 0},
        // Without "#version" the older set: "h_align" along the lines.
        {"method Main() {\n"
         "    int $x = 7;\n"
         "    CreateText(name = \"t0\", x = 7, text = \"A\", h_align = \"Center\");\n"
         "    CreateText(name = \"t1\", x = $x, text = \"A\", h_align = \"Center\");\n"
         "    CreateStaticText(name = \"s0\", x = 7, text = \"A\", h_align = \"Center\");\n"
         "    CreateStaticText(name = \"s1\", x = $x, text = \"A\", h_align = \"Center\");\n"
         "    CreateColor(name = \"c0\", x = 7, w = 4, h = 4);\n"
         "    CreateColor(name = \"c1\", x = $x, w = 4, h = 4);\n"
         "}\n",
         100, 3, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // A new box catcher and a new host for each script, so neither codes nor decors carry over
        // from one version to the other.
        CMessageBoxScript boxes;
        CCommandSceneHost host(c.script, 200, 150);
        host.Start();
        host.RunFrame(16);
        EXPECT_EQ(boxes.TakeCodes(), "ok");
        for (const char* name : {"t0", "t1", "s0", "s1", "c0", "c1"}) {
            SCOPED_TRACE(name);
            const CDecor* decor = host.Root().FindChild(name);
            ASSERT_NE(decor, nullptr);
            EXPECT_DOUBLE_EQ(decor->GetX(), 7);
            // For the two colors these casts give null, so their existence, x and the absence of
            // an error are all that is checked.
            if (const auto* text = dynamic_cast<const CDecorText*>(decor)) {
                EXPECT_EQ(text->lineAlignH, c.lineAlignH);
                EXPECT_EQ(text->lineMin, c.lineMin);
            }
            if (const auto* text = dynamic_cast<const CDecorStaticText*>(decor)) {
                EXPECT_EQ(text->lineAlignH, c.lineAlignH);
                EXPECT_EQ(text->lineMin, c.lineMin);
            }
        }
    }
}
} // namespace
