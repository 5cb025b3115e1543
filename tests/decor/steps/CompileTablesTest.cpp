// Statement -> node or error for the transition, wait, thread, system,
// text, focus and control-group commands, and the deferred form of each
// failing case failing when it runs.
#include "script/compiler/CompilerTestSupport.h"
#include "decor/commands/InstantCommands.h"
#include "decor/steps/HostSteps.h"
#include "decor/steps/StepCommands.h"
#include "decor/steps/TextCommands.h"
#include "decor/steps/Waits.h"
#include "stage/transitions/CBlurTransition.h"
#include "stage/transitions/CMapTransformTransition.h"
#include "stage/transitions/CTransformTransition.h"
#include "stage/transitions/CTransitTransition.h"
#include "stage/transitions/TransitionCommands.h"

#include <sstream>

namespace {
// Strings are quoted so that an empty one stays visible and "3" differs from the number 3. Other
// types show as a question mark.
std::string Value(const CVariant& value) {
    if (value.GetCode() == kTypeString) return "\"" + value.GetString() + "\"";
    if (value.GetCode() == kTypeInt) return std::to_string(value.GetInt());
    return "?";
}

// The node's class id and the values it was built with.
std::string Describe(const CInstruction& instruction) {
    // The first cast that fits decides what is written, so if one node class derives from another,
    // the derived one must be tested first.
    const CCodeNode* node = instruction.GetNode();
    // Flags print as 1 or 0, and some values follow each other without a blank. For a wait, "110"
    // means that time and decor are set and sound is not; for key control, "ac" is left "a" and
    // down "c" with nothing between.
    std::ostringstream out;
    // The id is written for every node, so a node with no branch below, such as the one for Draw,
    // still shows up as a bare number.
    out << node->ClassId();
    if (auto* n = dynamic_cast<const CTransformTransition*>(node))
        out << " " << n->GetEffect() << " " << n->GetBegin() << " " << n->GetEnd() << " " << n->GetTime();
    else if (auto* n = dynamic_cast<const CUniversalTransitTransition*>(node))
        out << " " << Value(n->GetImageSpec()) << " " << Value(n->GetMaskSpec()) << " " << n->GetFade() << " "
            << n->IsInverse() << " " << n->GetBegin() << " " << n->GetEnd();
    else if (auto* n = dynamic_cast<const CTransitTransition*>(node))
        out << " " << Value(n->GetImageSpec()) << " " << n->GetImageX() << " " << n->GetBegin() << " " << n->GetEnd();
    else if (auto* n = dynamic_cast<const CBlurTransition*>(node))
        out << " " << n->GetType() << " " << n->IsOverflow();
    else if (auto* n = dynamic_cast<const CMapTransformTransition*>(node))
        out << " " << n->GetBeginMap().GetText() << " " << n->GetEndMap().GetText();
    else if (auto* n = dynamic_cast<const CWaitDecorCommand*>(node))
        out << " " << Value(n->GetTarget()) << " " << n->GetChannel();
    else if (auto* n = dynamic_cast<const CWaitSoundCommand*>(node))
        out << " " << n->GetSounds() << " " << n->GetAction();
    else if (auto* n = dynamic_cast<const CWaitKeyCommand*>(node))
        out << " " << n->GetLimit();
    else if (auto* n = dynamic_cast<const CWaitThreadCommand*>(node))
        out << " " << n->GetPattern();
    else if (auto* n = dynamic_cast<const CWaitCommand*>(node))
        out << " " << n->HasTime() << n->HasDecor() << n->HasSound() << " " << n->GetTime() << " "
            << n->GetDecorChannel() << " " << n->GetSoundAction();
    else if (auto* n = dynamic_cast<const CThreadCreateStep*>(node))
        out << " " << n->GetName() << " " << n->GetScript().GetText() << " " << n->GetCall().GetName();
    else if (auto* n = dynamic_cast<const CThreadUpdateStep*>(node))
        out << " " << n->GetTime();
    else if (auto* n = dynamic_cast<const CTextAddCommand*>(node))
        out << " " << n->GetText() << " " << n->GetId();
    else if (auto* n = dynamic_cast<const CControlGroupStep*>(node))
        out << " " << n->GetGroups();
    else if (auto* n = dynamic_cast<const CSetKeyControlCommand*>(node))
        out << " " << n->IsTabValid() << " " << n->GetTabOrder() << " " << n->GetLeft() << n->GetRight()
            << n->GetUp() << n->GetDown();
    else if (auto* n = dynamic_cast<const CSystemStep*>(node))
        out << " " << n->GetOrder().GetName();
    // The target is the instruction's operand and not part of the node. It is added only when it
    // is a string with content, so a statement without "to" ends after the node's values.
    if (instruction.GetOperand().GetCode() == kTypeString && !instruction.GetOperand().GetString().empty())
        out << " to " << Value(instruction.GetOperand());
    return out.str();
}

class CommandTablesTest : public CCompilerTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, then the two command sets under test are installed on
        // top of it.
        CCompilerTest::SetUp();
        InstallTransitionCommands();
        InstallStepCommands();
    }
    // The described instructions of the statement in a method, skipping the
    // scope steps around the body.
    std::string Compiled(const std::string& statement) {
        // The statement is placed in a Main of its own, so every call starts from a script that
        // holds nothing else.
        const CCompileOutcome outcome = Compile("method Main() {\n" + statement + "\n}\n");
        if (!outcome.ok) {
            std::string codes;
            // All codes are listed, so a row that expects one code also fails when a second box
            // appears.
            for (const std::string& box : outcome.boxes) codes += (codes.empty() ? "" : " ") + box;
            return "error " + codes;
        }
        std::string out;
        const CCodeBlock& block = *Method("Main");
        for (int32_t i = 0; i < block.GetInstructionCount(); ++i) {
            const int32_t id = block.GetInstruction(i)->GetNode()->ClassId();
            // A statement that built a node with one of these two ids itself would vanish from the
            // text as well.
            if (id == 30026 || id == 30012) continue;
            // Further instructions are joined with a semicolon, so a row that names a single node
            // also proves that no other was built.
            out += (out.empty() ? "" : "; ") + Describe(*block.GetInstruction(i));
        }
        return out;
    }
};

// Transform resolves "inverse" while compiling: the effect is swapped for its opposite and both
// ends are mirrored, so LinearUp from 20% to 70% becomes LinearDown from 0.8 to 0.3. Mosaic and
// FanLeft are refused with "inverse". UniversalTransit keeps the flag in its node and leaves begin
// and end as they are.
TEST_F(CommandTablesTest, StatementsBuildTheirNodesOrFail) {
    struct Case {
        // The text passes through two rounds of escapes: four backslashes in the C++ literal are
        // two in the script and one in the value, as in the bg.png row.
        const char* statement;
        // Either the text of Describe or "error" with the box codes. Blanks count: TextAdd without
        // parameters gives its id and two blanks, one before each empty value.
        const char* want;
    };
    // Names of effects, types and actions are matched with their case, and a percent parameter
    // refuses a plain integer. UniversalTransit's fade fails at 0 and 256 and passes at 1 and 255.
    // WaitKey takes integers only, so even 3.0 is refused, and -1 stands for no limit. A new
    // thread needs a plain name, while waiting for or deleting threads accepts comma lists and
    // patterns. ThreadCreate compiles although the script here defines no Run, so the call is not
    // looked up at this stage.
    const Case cases[] = {
        // Transitions.
        {"Transform(to = \"a\", effect = \"LinearLeft\", inverse = true);", "50016 LinearRight 1 0 0 to \"a\""},
        {"Transform(to = \"a\", effect = \"LinearUp\", inverse = true, begin = 20%, end = 70%, time = 5);",
         "50016 LinearDown 0.8 0.3 5 to \"a\""},
        {"Transform(to = \"a\", effect = \"Mosaic\", inverse = true);", "error 20182-337"},
        {"Transform(to = \"a\", effect = \"FanLeft\", inverse = true);", "error 20182-337"},
        {"Transform(to = \"a\");", "error 20182-26"},
        {"Transform(to = \"a\", effect = \"linearleft\");", "error 20182-29"},
        {"Transform(to = \"a\", effect = \"Wave\", begin = 150%);", "error 20182-17"},
        {"Transform(to = \"a\", effect = \"Wave\", time = -1);", "error 20568-943"},
        {"Transform(to = \"a\", effect = \"Wave\", begin = 50);", "error 20569-951"},
        {"Transit(to = \"a\", image = \"b\", image_x = 4);", "50017 \"b\" 4 0 1 to \"a\""},
        {"Transit(to = \"a\", image = \"Pic\\\\bg.png\");", "50017 \"Pic\\bg.png\" 0 0 1 to \"a\""},
        {"Transit(to = \"a\", image = 3);", "error 20568-998"},
        {"Transit(to = \"a\", time = -5);", "error 20568-978"},
        {"Transit(to = \"a\", end = 101%);", "error 20184-33"},
        {"UniversalTransit(to = \"a\", mask = \"r.png\", fade = 255, inverse = true);",
         "50018 \"\" \"r.png\" 255 1 0 1 to \"a\""},
        {"UniversalTransit(to = \"a\", fade = 1);", "50018 \"\" \"\" 1 0 0 1 to \"a\""},
        {"UniversalTransit(to = \"a\", fade = 0);", "error 20186-45"},
        {"UniversalTransit(to = \"a\", fade = 256);", "error 20186-45"},
        {"UniversalTransit(to = \"a\", mask = 1.5);", "error 20568-1084"},
        {"UniversalTransit(to = \"a\", image = true);", "error 20568-1064"},
        {"UniversalTransit(to = \"a\", time = -1);", "error 20568-1044"},
        {"Blur(to = \"a\", type = \"Gaus\", overflow = true, w_end = 4);", "50020 3 1 to \"a\""},
        {"Blur(to = \"a\");", "50020 1 0 to \"a\""},
        {"Blur(to = \"a\", type = \"gaus\");", "error 20568-1162"},
        {"Blur(to = \"a\", w_begin = -1);", "error 20568-1158"},
        {"Blur(to = \"a\", time = -1);", "error 20568-1154"},
        {"MapTransform(to = \"a\", begin = \"m1.txt\", end = \"m2.txt\");",
         "50019 m1.txt m2.txt to \"a\""},
        {"MapTransform(to = \"a\", time = -1);", "error 20568-1115"},
        // Waits.
        {"WaitDecor();", "30003 \"*\" 1"},
        {"WaitDecor(to = \"a\", action = \"Effect\");", "30003 \"a\" 6"},
        {"WaitDecor(action = \"move\");", "error 20570-989"},
        {"WaitSound(to = \"BGM\", action = \"Pan\");", "30004 BGM 4"},
        {"WaitSound(action = \"Loud\");", "error 20570-1017"},
        {"WaitKey();", "30005 -1"},
        {"WaitKey(limit = 3000);", "30005 3000"},
        {"WaitKey(limit = 3.0);", "error 20570-1062"},
        {"WaitKey(limit = \"Never\");", "error 20570-1062"},
        {"WaitThread();", "30041 *"},
        {"WaitThread(to = \"a*,b_2\");", "30041 a*,b_2"},
        {"WaitThread(to = \"a b\");", "error 20575-371"},
        {"Wait();", "30006 000 0 1 1"},
        {"Wait(time = 500, decor = \"a\", decor_action = \"Zoom\");", "30006 110 500 3 1"},
        {"Wait(sound = \"SE\", sound_action = \"Play\");", "30006 001 0 1 2"},
        {"Wait(time = -1);", "error 20570-1094"},
        {"Wait(decor_action = \"Size\");", "error 20570-1106"},
        {"Wait(sound_action = \"Size\");", "error 20570-1118"},
        // Threads, orders, text, focus and groups.
        {"ThreadCreate(name = \"t1\", call = @Run());", "30042 t1 Script\\Main.txt Run"},
        {"ThreadCreate(call = @Run());", "error 20572-398"},
        {"ThreadCreate(name = \"t 1\", call = @Run());", "error 20575-321"},
        {"ThreadCreate(name = \"t*\", call = @Run());", "error 20575-317"},
        {"ThreadDelete();", "30043"},
        {"ThreadDelete(to = \"a,b*\");", "30043"},
        {"ThreadUpdate(to = \"t1\", time = 16);", "30044 16"},
        {"ThreadUpdate(time = -1);", "error 20572-439"},
        {"System(order = @Save(slot = 1));", "30021 Save"},
        {"Request(to = \"a\", order = @Open());", "30020"},
        {"Draw();", "30002"},
        {"TextAdd(to = \"t\", text = \"<b>hi\", id = \"r1\");", "50021 <b>hi r1 to \"t\""},
        {"TextAdd();", "50021  "},
        {"TextClear(to = \"t\");", "50022 to \"t\""},
        {"Focus(to = \"menu/a\");", "30035"},
        {"SetControlGroup(group = \"g1,g2\");", "30032 g1,g2"},
        {"PushControlGroup(group = \"g3\");", "30033 g3"},
        {"PopControlGroup();", "30034 "},
        {"PopControlGroup(group = \"x\");", "error 20569-743"},
        {"SetKeyControl(to = \"b\");", "40034 1 0  to \"b\""},
        {"SetKeyControl(to = \"b\", tab = \"Invalid\", key_left = \"a\", key_down = \"c\");", "40034 0 0 ac to \"b\""},
        {"SetKeyControl(to = \"b\", tab = 3);", "40034 1 3  to \"b\""},
    };
    for (const Case& c : cases) EXPECT_EQ(Compiled(c.statement), c.want) << c.statement;
}

// The parameters come from variables, so the compiler cannot judge them and the same checks must
// act at run time. Each expected code equals the one the table above has for a literal value.
TEST_F(CommandTablesTest, DeferredFormsFailWhenTheyRun) {
    struct Case {
        const char* statement;
        const char* box;
    };
    // With $n = -1, $s = "Mosaic" and $f = 1.0 each row breaks one rule: $n + 257 is 256, one
    // above the highest fade, and $s + "x" is no known effect, whereas $s alone fails only because
    // of "inverse".
    const Case cases[] = {
        {"Transform(to = \"a\", effect = $s, inverse = true);", "20182-337"},
        {"Transform(to = \"a\", effect = $s + \"x\");", "20182-29"},
        {"Transit(to = \"a\", time = $n);", "20568-978"},
        {"UniversalTransit(to = \"a\", fade = $n + 257);", "20186-45"},
        {"Blur(to = \"a\", w_end = $n);", "20568-1158"},
        {"WaitDecor(action = $s);", "20570-989"},
        {"Wait(time = $n);", "20570-1094"},
        {"WaitKey(limit = $f);", "20570-1062"},
        {"ThreadUpdate(time = $n);", "20572-439"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("method Main() {\nint $n = -1;\nstring $s = \"Mosaic\";\nfloat $f = 1.0;\n") +
                                 "Trace(text = \"before\");\n" + c.statement + "\nTrace(text = \"after\");\n}\n";
        // The text must compile first, or the failure would not come from the run. A failed
        // assertion ends the whole test, so later rows are then not tried.
        ASSERT_TRUE(Compile(text).ok) << c.statement;
        const std::vector<std::string> out = Run(text);
        // Two entries mean that "before" was traced, the box came up, and the method stopped ahead
        // of "after". The count is asserted because both entries are indexed next.
        ASSERT_EQ(out.size(), 2u) << c.statement;
        EXPECT_EQ(out[0], "before");
        EXPECT_EQ(out[1], std::string("box:") + c.box) << c.statement;
    }
}

TEST_F(CommandTablesTest, ContextsReserveOrLeaveOutTheCommands) {
    // Inside method K of class K these commands are refused, although forms such as WaitDecor()
    // and Wait() compile in a plain method. Transform and WaitDecor report 20573-296 and the other
    // three 20573-144, so a command that changes sides is noticed here.
    EXPECT_EQ(ErrorOf("class K { method K() { Transform(to = \"a\", effect = \"Wave\"); } }"), "20573-296");
    EXPECT_EQ(ErrorOf("class K { method K() { WaitDecor(); } }"), "20573-296");
    EXPECT_EQ(ErrorOf("class K { method K() { Wait(); } }"), "20573-144");
    EXPECT_EQ(ErrorOf("class K { method K() { Blur(to = \"a\"); } }"), "20573-144");
    EXPECT_EQ(ErrorOf("class K { method K() { ThreadDelete(); } }"), "20573-144");
}

} // namespace
