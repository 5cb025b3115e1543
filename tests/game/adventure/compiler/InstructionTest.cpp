// What each keyword appends, and the box of each of its faults.
#include "game/adventure/compiler/AdvCompileTestSupport.h"
#include "core/CExtendedLexer.h"
#include "game/adventure/player/DumpAdvPage.h"
#include "script/runtime/CExpression.h"
#include "script/runtime/CScriptEnvironment.h"

#include <gtest/gtest.h>

namespace {
// Compiles short scripts and compares the resulting page, as a list of node names, with the
// expected one, or the first box's code with the expected code. Tables of rows drive most tests,
// and the joined script lines name the failing row. Where node names say too little, the page dump
// is searched for the values the nodes carry. Tests about defaults and user instructions first
// write Instruction.txt, whose directives then apply to the scripts compiled after it.
struct Snippet {
    std::vector<std::string> lines;
    const char* body; // the nodes between the page hooks, markers left out
};

// Puts a script on one line for failure messages; the separator also follows the last line.
std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + " / ";
    return out;
}
} // namespace

TEST_F(CAdvCompileTest, KeywordsAppendTheirNodes) {
    const std::string kFlip = "CAdvFlipBegin ";
    // A missing time wraps the change in flip nodes, while time=0 leaves the bare change: @back
    // gives four nodes or just CAdvBackSet. @depth takes even time=-5 and still flips, where @back
    // refuses a negative time. In a @flip block CAdvFlipStart comes before the message and
    // CAdvFlipSkip after it, and a block holding nothing but a message gets no flip nodes. Rows
    // that jump or branch carry their own label, since a label the page lacks is a fault.
    const Snippet cases[] = {
        {{"@back obj=\"Sky\""}, "CAdvFlipBegin CAdvBackSet CAdvFlipStart CAdvFlipSkip"},
        {{"@back obj=\"Sky.png\", time=0"}, "CAdvBackSet"},
        {{"@back obj=black, time=0"}, "CAdvBackSet"},
        {{"@char id=\"hero\", time=0"}, "CAdvCharSet"},
        {{"@char name=\"a\", obj=\"\""}, "CAdvFlipBegin CAdvNodeEffect CAdvFlipStart CAdvFlipSkip"},
        {{"@sprite name=\"s\", obj=\"Sign\", time=0"}, "CAdvSpriteSet"},
        {{"@delete name=\"s\", time=0"}, "CAdvNodeEffect"},
        {{"@depth name=\"s\", z=3"}, "CAdvFlipBegin CSetDepthCommand CAdvFlipStart CAdvFlipSkip"},
        {{"@depth name=\"s\", z=3, time=-5"}, "CAdvFlipBegin CSetDepthCommand CAdvFlipStart CAdvFlipSkip"},
        {{"@move name=\"s\", x=10, time=0"}, "CMoveCommand CWaitStepNode"},
        {{"@zoom sx=50%"}, "CZoomCommand CWaitStepNode"},
        {{"@rotate angle=90"}, "CRotateCommand CWaitStepNode"},
        {{"@opaque alpha=50%"}, "COpaqueCommand CWaitStepNode"},
        {{"@request name=\"s\", order=@Go()"}, "CRequestStep"},
        {{"@message_show"}, "CAdvCallHook"},
        {{"@mode_cinema"}, "CAdvCallHook"},
        {{"@clear time=0"}, "CAdvClearHook CAdvClearField"},
        {{"@clear"}, "CAdvClearHook CAdvFlipBegin CAdvClearField CAdvFlipStart CAdvFlipSkip"},
        {{"@bgm sound=\"Theme\""}, "CAdvSoundPlay"},
        {{"@se sound=\"a.wav\""}, "CAdvSoundPlay"},
        {{"@bgm_volume ch=\"All\", volume=50%"}, "CAdvCallHook"},
        {{"@se_stop ch=2, time=100"}, "CSoundCommandStep"},
        {{"@wait"}, "CWaitStepNode"},
        {{"@qzr script=\"Other.txt\""}, "Call:Main"},
        {{"@reset"}, "CAdvClearHook CAdvFlipBegin CAdvCallHook CAdvBackSet CAdvFlipStart CAdvFlipSkip"},
        {{"@reset time=0"}, "CAdvClearHook CAdvCallHook CAdvBackSet"},
        {{"@operate exp=\"1 + 2\""}, "CExpressionStep"},
        {{"@if exp=\"true\", false=\"x\"", "*x"}, "CLabelBranchStep CAdvLabel"},
        {{"@jump to=\"x\"", "*x"}, "CLabelJumpStep CAdvLabel"},
        {{"@finish"}, "CFinishStep"},
        {{"@log_title id=\"ep1\""}, "CAdvLogTitle"},
        {{"@log_border"}, "CAdvLogBorder"},
        {{"@log_text id=\"hero\", text=\"Hi\""}, "CAdvLogText"},
        {{"@log_clear"}, "CAdvLogClear"},
        {{"@control_hide"}, "CSystemStep"},
        {{"@break_short_skip"}, "CSystemStep"},
        {{"@trace text=\"here\", sound=\"None\""}, ""},
        {{"@text", "Words", "\\"}, "CAdvText"},
        {{"@balloon id=\"hero\", shape=\"Auto\", z=5", "Words", "\\"}, "CAdvBalloon"},
        {{"@node name=\"n\""}, "CCreateDecorCommand CEnterCommand"},
        {{"@node name=\"n\", x=0%"}, "CCreateDecorCommand CMoveCommand CEnterCommand"},
        {{"@color name=\"c\", w=10, h=10, alpha=50%, tempo=50%"}, "CCreateDecorCommand COpaqueCommand CTempoCommand CEnterCommand"},
        {{"@window name=\"w\", w=100, h=20, ox=1, angle=5"}, "CCreateDecorCommand CSetOriginCommand CRotateCommand CEnterCommand"},
        {{"@outline name=\"o\", w=100, h=20, part=\"Left,Top\""}, "CCreateDecorCommand CEnterCommand"},
        {{"@image name=\"i\", image=\"a.png\", sx=50%"}, "CCreateDecorCommand CZoomCommand CEnterCommand"},
        {{"@flip", "-back obj=\"Sky\"", "-message", "Hi", "\\"},
         "CAdvFlipBegin CAdvBackSet CAdvFlipStart CAdvFace CAdvMessage CAdvFace CAdvFlipSkip"},
        {{"@flip", "", "-message", "Hi", "\\"}, "CAdvFace CAdvMessage CAdvFace"},
        {{"@flip effect=\"Mask.png\"", "-char id=\"hero\"", "-move name=\"hero\", x=3", "-clear", "-delete"},
         "CAdvFlipBegin CAdvCharSet CMoveCommand CAdvClearField CAdvNodeEffect CAdvFlipStart CAdvFlipSkip"},
        {{"@action", "-char id=\"hero\"", "-move name=\"hero\", x=3", "-wait name=\"hero\", action=\"Move\"",
          "-message_show", "-clear", "-se sound=\"Bell\""},
         "CAdvActionBegin CAdvCharAction CMoveCommand CWaitThreadCommand CWaitDecorCommand CAdvCallHook "
         "CAdvClearHook CAdvClearField CAdvSoundPlay CAdvActionSkip"},
        {{"@action", "-wait time=10", "-text", "Hi", "\\"}, "CAdvActionBegin CWaitStepNode CAdvText CAdvActionSkip"},
    };
    (void)kFlip;
    for (const Snippet& c : cases) {
        const std::string codes = BoxCodes([&] { Compile(c.lines); });
        // Stops the whole test at the first box, as the page compared below would mean nothing
        // after a failed compile.
        ASSERT_EQ(codes, "ok") << Join(c.lines);
        std::string want = "Call:PageBegin ";
        want += c.body;
        // The @trace row has an empty body, and a space added for it would leave two between the
        // hooks.
        if (*c.body) want += ' ';
        want += "Call:PageEnd";
        EXPECT_EQ(Body(), want) << Join(c.lines);
        // The dump shows what every node carries, engine nodes too.
        EXPECT_EQ(DumpAdvPage(Page("Main")).find("fields=\"?\""), std::string::npos) << Join(c.lines);
    }
}

// A speaker's face stays while a choice or an action follows the line, and
// goes with the choice once made or before the line after the action; a
// line followed by anything else loses it at once, as before.
TEST_F(CAdvCompileTest, MessageFaceStaysForAChoiceOrAnAction) {
    // A message normally gives CAdvFace CAdvMessage CAdvFace, the last one taking the face away.
    // Before @select that last node moves into the branches, one copy in each case, because a
    // single branch runs: two cases give two CAdvFace nodes after CSelectWait. Before @action it
    // moves behind CAdvActionSkip. A label between the message and the next line ends the delay,
    // but blank and comment lines do not. A @select with no message before it gets no CAdvFace at
    // all.
    const Snippet cases[] = {
        {{"@message id=\"hero\"", "Which?", "\\", "@select", "-case to=\"a\"", "-case to=\"b\"", "*a", "*b"},
         "CAdvFace CAdvMessage CAdvCallHook CAdvCallHook CAdvSelect CSelectWait "
         "CAdvCallHook CAdvFace CAdvSelectItem CLabelJumpStep CBlockNode "
         "CAdvCallHook CAdvFace CAdvSelectItem CLabelJumpStep CAdvLabel CAdvLabel"},
        {{"@message id=\"hero\"", "Look.", "\\", "@action", "-char id=\"hero\"", "@se sound=\"Bell\""},
         "CAdvFace CAdvMessage CAdvActionBegin CAdvCharAction CAdvActionSkip CAdvFace CAdvSoundPlay"},
        {{"@message id=\"hero\"", "Hi", "\\", "@se sound=\"Bell\""}, "CAdvFace CAdvMessage CAdvFace CAdvSoundPlay"},
        {{"@message id=\"hero\"", "Hi", "\\", "*x", "@se sound=\"Bell\""},
         "CAdvFace CAdvMessage CAdvFace CAdvLabel CAdvSoundPlay"},
        {{"@message id=\"hero\"", "Hi", "\\", "@message id=\"hero\"", "Again", "\\"},
         "CAdvFace CAdvMessage CAdvFace CAdvFace CAdvMessage CAdvFace"},
        {{"@select", "-case to=\"a\"", "*a"}, "CAdvCallHook CAdvCallHook CAdvSelect CSelectWait CAdvCallHook CAdvSelectItem CLabelJumpStep CAdvLabel"},
        // Blank and comment lines between the question and its choice.
        {{"@message id=\"hero\"", "Which?", "\\", "", "// the choice", "@select", "-case to=\"a\"", "*a"},
         "CAdvFace CAdvMessage CAdvCallHook CAdvCallHook CAdvSelect CSelectWait CAdvCallHook CAdvFace CAdvSelectItem "
         "CLabelJumpStep CAdvLabel"},
        // The question asked by a flip's message line.
        {{"@flip", "-back obj=\"Sky\"", "-message id=\"hero\"", "Which?", "\\", "@select", "-case to=\"a\"", "*a"},
         "CAdvFlipBegin CAdvBackSet CAdvFlipStart CAdvFace CAdvMessage CAdvFlipSkip CAdvCallHook CAdvCallHook CAdvSelect "
         "CSelectWait CAdvCallHook CAdvFace CAdvSelectItem CLabelJumpStep CAdvLabel"},
    };
    for (const Snippet& c : cases) {
        const std::string codes = BoxCodes([&] { Compile(c.lines); });
        ASSERT_EQ(codes, "ok") << Join(c.lines);
        EXPECT_EQ(Body(), std::string("Call:PageBegin ") + c.body + " Call:PageEnd") << Join(c.lines);
    }
    // The face taken away on a branch is the empty one, after the choice's end hook.
    Compile({"@message id=\"hero\", face=\"Default\"", "Which?", "\\", "@select", "-case to=\"a\"", "*a"});
    const std::string dump = DumpAdvPage(Page("Main"));
    // The branches start after CSelectWait, so searching from here skips the CAdvFace that shows
    // the speaker.
    const size_t select = dump.find("CSelectWait");
    ASSERT_NE(select, std::string::npos);
    // The left side searches the whole dump and the right side starts at the choice. Equal
    // positions mean that the first face node after the choice is the empty one and that no empty
    // one comes earlier.
    EXPECT_EQ(dump.find("CAdvFace id=\"\" face=\"None\""), dump.find("CAdvFace", select)) << dump;
    // A page's last line keeps its face no further than the page.
    Compile({"@message id=\"hero\"", "Hi", "\\", ":page \"Next\"", "@se sound=\"Bell\""});
    // Main has no PageEnd because that hook goes to the last page opened by :page. The removal of
    // the face must still land in Main, before the page changes.
    EXPECT_EQ(Body("Main"), "Call:PageBegin CAdvFace CAdvMessage CAdvFace");
    EXPECT_EQ(Body("Next"), "CAdvSoundPlay Call:PageEnd");
}

// Plain literals are read without building an expression; whatever the
// route, an argument holds the value and type its expression gives, and
// the arguments after it are read on.
TEST_F(CAdvCompileTest, ArgumentsHoldTheirExpressionsValues) {
    // The values lie on both sides of the plain literal route. "a" + "b", true && false and 7 * 6
    // begin like literals but go on, so a reader that stops at the first token gets them wrong.
    // 999999999 and 1234567890 have nine and ten digits. The Japanese characters have 5C, the code
    // of the backslash, as their second Shift-JIS byte.
    const char* const values[] = {"\"text\"", "\"ソ表能\"", "\"a\" + \"b\"", "12", "12%", "-3",
                                  "999999999", "1234567890", "1.5", "true", "false", "true && false", "red", "7 * 6"};
    CAdvScript script(site, story);
    for (const char* value : values) {
        // The same value stands once before a comma and once before the line end, so both ways of
        // ending an argument are met, and b is right only if reading a stopped at the right place.
        const std::string line = std::string("a = ") + value + ", b = " + value + "\r\n";
        CExtendedLexer lexer;
        lexer.SetText(line.data(), static_cast<int64_t>(line.size()), true);
        CCommand command;
        script.ParseInstructionArguments(lexer, "x", command);
        CScriptEnvironment environment(nullptr, nullptr);
        // The reference result: the value's text alone, compiled as an expression and evaluated,
        // without the argument reader.
        const CVariant want = EvaluateExpression(environment, CompileExpressionText(environment, value, false));
        // Must stop here on a wrong count, since the loop below reads parameters 0 and 1.
        ASSERT_EQ(command.GetParamCount(), 2) << value;
        for (int32_t i = 0; i < 2; ++i) {
            const CVariant& got = *command.GetParamAt(i)->GetValue();
            // The type code is compared apart from the value, so that an equal value of another
            // type cannot pass unnoticed.
            EXPECT_EQ(got.GetCode(), want.GetCode()) << value;
            EXPECT_TRUE(got.Equals(want)) << value << ": " << got.ToText() << " against " << want.ToText();
        }
    }
}

TEST_F(CAdvCompileTest, SoundLinesWithoutSound) {
    // The false argument compiles without sound. Of the six lines a single play node remains; the
    // volume and stop lines, which otherwise append a CAdvCallHook or a CSoundCommandStep, leave
    // nothing.
    Compile({"@bgm sound=\"Theme\"", "@se sound=\"Bell\"", "@se_volume", "@se_stop", "@bgm_volume", "@bgm_stop"}, false);
    EXPECT_EQ(Body(), "Call:PageBegin CAdvSoundPlay Call:PageEnd");
    // The checks still run.
    EXPECT_EQ(FirstCode({"@se volume=101%"}, false), "40184-1201");
}

TEST_F(CAdvCompileTest, KeywordFaults) {
    struct Case {
        std::vector<std::string> lines;
        const char* code;
    };
    // Each row should break one rule and be complete otherwise, or an earlier check answers with
    // its own code. That is why the @balloon rows carry a text and its closing backslash, and why
    // the @outline row with the bad part gives w and h: without a size the code is 652 instead of
    // 646. Code 40180-1238 is for an argument name the line does not take, such as time on a -back
    // line, where the time belongs to the @flip. A @flip or @action followed by no dash line is a
    // fault too.
    const Case cases[] = {
        {{"@back"}, "40184-267"},
        {{"@back obj=3"}, "40184-272"},
        {{"@back obj=\"Sky\", time=-1"}, "40184-277"},
        {{"@back obj=\"Sky\", x=\"Left\""}, "20584-?"},
        {{"@char"}, "40184-331"},
        {{"@char id=\"nobody\""}, "40184-335"},
        {{"@char id=\"guide\", obj=\"Smile\""}, "40184-349"},
        {{"@char name=\"a\""}, "40184-353"},
        {{"@char id=\"hero\", z=\"Middle\""}, "40185-65"},
        {{"@sprite"}, "40184-418"},
        {{"@sprite name=\"s\", obj=\"Nothing\""}, "40184-430"},
        {{"@image name=\"i\""}, "40184-516"},
        {{"@frame name=\"f\", outline_shape=\"Wavy\""}, "40184-582"},
        {{"@frame name=\"f\", outline_part=\"Left,Middle\""}, "40184-597"},
        {{"@outline name=\"o\""}, "40184-652"},
        {{"@outline name=\"o\", w=1, h=1, part=\"x\""}, "40184-646"},
        {{"@window name=\"w\", w=1"}, "40184-674"},
        {{"@node"}, "40184-77"},
        {{"@node name=\"a b\""}, "40184-206"},
        {{"@node name=\"n\", hit=\"Circle\""}, "40184-147"},
        {{"@node name=\"n\", propagation=\"yes\""}, "40184-110"},
        {{"@node name=\"n\", propagation=1"}, "40184-131"},
        {{"@delete time=-1"}, "40184-703"},
        {{"@move time=-1"}, "40184-742"},
        {{"@clear time=-1"}, "40184-938"},
        {{"@bgm sound=\"a.ogg\", ch=-1"}, "40184-1050"},
        {{"@bgm sound=\"a.ogg\", pan=-101%"}, "40184-1054"},
        {{"@bgm"}, "40045-1"},
        {{"@bgm_volume ch=\"all\""}, "40184-1111"},
        {{"@se_stop ch=-2"}, "40184-1298"},
        {{"@wait time=-1"}, "40184-1337"},
        {{"@balloon shape=3", "x", "\\"}, "40183-1010"},
        {{"@balloon shape=\"Blob\"", "x", "\\"}, "40183-1012"},
        {{"@balloon w=\"Wide\"", "x", "\\"}, "40183-1022"},
        {{"@balloon h=1.5", "x", "\\"}, "40183-1032"},
        {{"@balloon tail=\"Up\"", "x", "\\"}, "40183-1037"},
        {{"@balloon z=\"Middle\"", "x", "\\"}, "40183-1045"},
        {{"@balloon effect=\"Spin\"", "x", "\\"}, "40183-1051"},
        {{"@balloon rim_shape=\"Glow\"", "x", "\\"}, "40183-1055"},
        {{"@flip time=-1", "-clear"}, "40185-99"},
        {{"@flip", "@wait"}, "40185-115"},
        {{"@action", "@wait"}, "40185-170"},
        {{"@flip", "-message", "x", "\\", "-clear"}, "40180-600"},
        {{"@flip", "-back obj=\"Sky\", time=3"}, "40180-1238"},
        {{"@flip", "-clear time=3"}, "40180-1238"},
        {{"@flip", "-char"}, "40183-608"},
        {{"@flip", "-sprite name=\"s\", obj=\"x\""}, "40183-680"},
        {{"@action", "-char id=\"hero\", time=-1"}, "40182-152"},
        {{"@action", "-sprite"}, "40182-190"},
        {{"@action", "-wait action=\"Spin\""}, "40182-532"},
        {{"@action", "-mode_cinema"}, "40180-685"},
        {{"@reset back=\"Nowhere\""}, "40185-238"},
        {{"@reset back=5"}, "40185-243"},
        {{"@operate"}, "40185-306"},
        {{"@if exp=\"\""}, "40185-333"},
        {{"@select", "-text"}, "40185-456"},
        {{"@select", "-case text=\"a\", valid=\"1\""}, "40185-498"},
        {{"@select", "-case color=1"}, "40180-1238"},
        {{"@log_title id=\"ep9\""}, "40185-653"},
        {{"@log_text id=\"nobody\""}, "40185-681"},
        {{"@mode_window time=1"}, "40180-1238"},
        {{"@trace level=1"}, "40180-1238"},
    };
    for (const Case& c : cases) {
        const std::string code = FirstCode(c.lines);
        // A question mark in the expected code means that the exact code is not pinned down. Such
        // a row needs some box whose code does not begin with 401.
        if (std::string(c.code).find('?') != std::string::npos) {
            EXPECT_NE(code.substr(0, 3), "401") << Join(c.lines) << " gave " << code;
            EXPECT_NE(code, "ok") << Join(c.lines);
        } else {
            EXPECT_EQ(code, c.code) << Join(c.lines);
        }
    }
}

TEST_F(CAdvCompileTest, DefaultsAndBaseArguments) {
    // Both kinds of default are set twice, so that the test can tell which wins: two base times
    // for @message_show, and "long" both for all instructions and for @message_show alone.
    WriteScript("ZELSysGame\\Script\\Instruction.txt",
                {"#base_instruction @message_show time=250", "#base_instruction @message_show time=260",
                 "#define_constant @* time={\"long\"=900, \"short\"=50}",
                 "#define_constant @message_show time={\"long\"=1000}"});
    Compile({"@message_show", "@message_show time=0", "@message_show time=\"long\"", "@message_hide time=\"short\"",
             "@control_hide"});
    const std::string dump = DumpAdvPage(Page("Main"));
    std::vector<std::string> hooks;
    // Cuts out each hook node's dump line, from the class name to the line end, in script order.
    // The page hooks are calls of another class and are not caught.
    for (size_t at = dump.find("CAdvCallHook"); at != std::string::npos; at = dump.find("CAdvCallHook", at + 1))
        hooks.push_back(dump.substr(at, dump.find('\n', at) - at));
    // Five lines give four hooks because @control_hide appends a CSystemStep.
    ASSERT_EQ(hooks.size(), 4u) << dump;
    // The second base_instruction wins; a given 0 wins; the instruction's
    // own constant wins over "*"; "*" serves the others.
    const char* wants[] = {"260", "=0", "1000", "50"};
    // In script order: no time takes the base 260, a written 0 stays 0, "long" gives 1000 and not
    // 900, and "short" on @message_hide gives 50. The equals sign in "=0" keeps the zero of a
    // number like 260 from matching.
    for (size_t i = 0; i < 4; ++i) EXPECT_NE(hooks[i].find(wants[i]), std::string::npos) << hooks[i];
    EXPECT_NE(dump.find("HideControl"), std::string::npos) << dump;
}

TEST_F(CAdvCompileTest, UserInstructions) {
    // A definition names a file, a keyword, call or thread, and the function with its default
    // arguments. The action- prefix makes the keyword a dash line of @action, and the last
    // definition replaces the built-in @back.
    WriteScript("ZELSysGame\\Script\\Instruction.txt",
                {"#define_instruction \"Effects.txt\", @shake, call, @Shake(power=1)",
                 "#define_instruction \"Effects.txt\", @action-glow, thread, @Glow(time=100)",
                 "#define_instruction \"Effects.txt\", @back, call, @MyBack()"});
    // The file is empty, yet the script below compiles, so the compiler does not check here that
    // Shake, Glow and MyBack exist.
    WriteScript("ZELSysGame\\Script\\Effects.txt", {});
    Compile({"@shake power=3", "@action", "-glow", "-glow", "-back obj=\"Sky\"", "@back obj=\"Sky\""});
    // Call instructions become far calls and thread instructions a CThreadCreateStep. The -back
    // line in the action stays built in, because the definition covers @back alone and not
    // @action-back.
    EXPECT_EQ(Body(), "Call:PageBegin Call:Shake CAdvActionBegin CThreadCreateStep CThreadCreateStep CAdvBackAction "
                      "CAdvActionSkip Call:MyBack Call:PageEnd");
    const std::string dump = DumpAdvPage(Page("Main"));
    // Two -glow lines must give two numbered names, 0000 and 0001, so that the threads they start
    // are not mixed up.
    EXPECT_NE(dump.find("@Instruction0000"), std::string::npos) << dump;
    EXPECT_NE(dump.find("@Instruction0001"), std::string::npos) << dump;
}

TEST_F(CAdvCompileTest, DirectiveFaults) {
    struct Case {
        std::vector<std::string> lines;
        const char* code;
    };
    // Some rows depend on a pair of lines. An effect defined as Glow and again as flip-Glow is a
    // duplicate, so the bare name and the prefixed one are the same effect. A second @x
    // instruction is refused even though it calls another function, and so is a second
    // #define_constant for @wait although it names another argument. Mode thread is refused for a
    // plain keyword and for a flip- one; the action- form is accepted in the test above.
    const Case cases[] = {
        {{"#define_effect \"E.txt\" @A"}, "40185-813"},
        {{"#define_effect \"E.txt\", @fade-Glow, @Glow()"}, "40185-835"},
        {{"#define_effect \"E.txt\", @Glow, 3"}, "40185-843"},
        {{"#define_effect \"E.txt\", @Glow, @G()", "#define_effect \"E.txt\", @flip-Glow, @G()"}, "40185-848"},
        {{"#define_instruction \"E.txt\", @x, thread, @X()"}, "40185-973"},
        {{"#define_instruction \"E.txt\", @flip-x, thread, @X()"}, "40185-973"},
        {{"#define_instruction \"E.txt\", @x, jump, @X()"}, "40185-971"},
        {{"#define_instruction \"E.txt\", @x, call, @X()", "#define_instruction \"E.txt\", @x, call, @Y()"}, "40185-987"},
        {{"#define_skip \"E.txt\", S, 1"}, "40185-1060"},
        {{"#define_constant @wait time={\"a\"=1}", "#define_constant @wait x={\"b\"=2}"}, "40185-1134"},
        {{"#define_constant @wait time={\"a\"=1"}, "40180-1043"},
        {{"#base_instruction wait"}, "40185-1195"},
        {{"#base_instruction @x-wait time=1"}, "40185-1215"},
        {{"#base_path 3"}, "40185-1259"},
        {{"#base_path_se x"}, "40185-1301"},
        {{"#script_version x"}, "40185-1353"},
        {{"#voice_char_set \"nobody\", 3"}, "40185-1409"},
        {{"#voice_char_inc \"nobody\""}, "40185-1426"},
        {{"#include \"Nowhere.txt\""}, "40180-181"},
        {{"#base_path \"../../../../../../../../../../../etc\""}, "40185-1259"},
        // Every name a line reads must stay inside the data folder.
        {{"#include \"../../../../../../../../../../../etc/x.txt\""}, "40180-1410"},
        {{"@qzr script=\"../../../../../../../../../../../x.txt\""}, "40180-1310"},
        {{"@text id=\"hero\", voice=\"../../../../../../../../../../../x.ogg\"", "x", "\\"}, "40183-214"},
        {{"@flip effect=@Universal(mask=\"../../../../../../../../../../../m.png\")", "-clear"}, "40183-421"},
    };
    for (const Case& c : cases) EXPECT_EQ(FirstCode(c.lines), c.code) << Join(c.lines);

    // Instruction.txt is read ahead of the story, so its 120 is already set when the story asks
    // for 130, and the differing second version is refused.
    WriteScript("ZELSysGame\\Script\\Instruction.txt", {"#script_version 120"});
    EXPECT_EQ(FirstCode({"#script_version 130"}), "40185-1348");
}

TEST_F(CAdvCompileTest, FoldersAndIncludes) {
    // Both folders are set inside an include that lies one folder deeper than the script, so the
    // dump shows which setting outlives the include and which folder a relative path starts from.
    WriteScript("ZELGame\\Story\\Sub\\Part.txt", {"#base_path \"Elsewhere\"", "#base_path_back \"Pictures\"", "@wait time=4"});
    Compile({"#include \"Sub/Part.txt\"", "@back obj=\"Sky.png\", time=0", "@qzr script=\"Other.txt\""});
    // The wait from the include lands in the including page, ahead of the lines that follow the
    // #include.
    EXPECT_EQ(Body(), "Call:PageBegin CWaitStepNode CAdvBackSet Call:Main Call:PageEnd");
    const std::string dump = DumpAdvPage(Page("Main"));
    // The typed folder set inside the include stays; base_path does not.
    EXPECT_NE(dump.find("\"ZELGame\\Story\\Sub\\Pictures\\Sky.png\""), std::string::npos) << dump;
    // Other.txt is looked up beside the including script, with neither Sub nor Elsewhere in its
    // path.
    EXPECT_NE(dump.find("\"ZELGame\\Story\\Other.txt\""), std::string::npos) << dump;
}
