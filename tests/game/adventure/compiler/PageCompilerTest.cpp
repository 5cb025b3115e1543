// Pages, segments, labels and message text of story scripts.
#include "core/ErrorCause.h"
#include "game/adventure/compiler/AdvCompileTestSupport.h"
#include "game/adventure/player/AdvMarkerExecutors.h"

#include <gtest/gtest.h>

namespace {
// (page, segment) of each marker of a page, "S0 E0 S1 ...".
std::string Markers(const CCodeBlock& page) {
    std::string out;
    for (int32_t i = 0; i < page.GetInstructionCount(); ++i) {
        const CCodeNode* node = page.GetInstruction(i)->GetNode();
        if (const auto* start = dynamic_cast<const CAdvPageStart*>(node)) {
            out += (out.empty() ? "S" : " S") + std::to_string(start->GetSegment());
        } else if (const auto* end = dynamic_cast<const CAdvPageEnd*>(node)) {
            out += (out.empty() ? "E" : " E") + std::to_string(end->GetSegment());
        }
    }
    return out;
}
} // namespace

TEST_F(CAdvCompileTest, EmptyScriptHasTheInstructionSegmentAndTheHooks) {
    CScriptProgram& program = Compile({});
    EXPECT_EQ(Classes("Main"), "CAdvPageStart CAdvPageEnd CAdvPageStart CFarCallStep CFarCallStep CAdvPageEnd");
    EXPECT_EQ(Body(), "Call:PageBegin Call:PageEnd");
    EXPECT_EQ(Markers(Page("Main")), "S0 E0 S1 E1");
    EXPECT_EQ(program.GetVersion(), 100);
    EXPECT_EQ(program.GlobalClass().Methods().size(), 1u);
}

TEST_F(CAdvCompileTest, PagesLabelsAndEmbeddedPages) {
    Compile({"*start", ":page \"Second\"", "*here", "@wait time=10", "*there", ":embed_page_begin \"回想\"",
             "@wait time=20", "*inner", ":embed_page_end", "@wait time=30"});
    // Main: no PageEnd (it lands in the last page opened by :page).
    EXPECT_EQ(Body("Main"), "Call:PageBegin CAdvLabel");
    EXPECT_EQ(Markers(Page("Main")), "S0 E0 S1 E1 S2 E2");
    EXPECT_EQ(Page("Main").FindLabel("start"), 5);
    // A label right after :page: an empty segment 0, then the label.
    EXPECT_EQ(Body("Second"), "CAdvLabel CWaitStepNode CAdvLabel CWaitStepNode Call:PageEnd");
    EXPECT_EQ(Markers(Page("Second")), "S0 E0 S1 E1 S2 E2");
    // The embedded page gets both hooks and numbers from 0.
    EXPECT_EQ(Body("回想"), "Call:PageBegin CWaitStepNode CAdvLabel Call:PageEnd");
    EXPECT_EQ(Markers(Page("回想")), "S0 E0 S1 E1");
    const auto* label = dynamic_cast<const CAdvLabel*>(Page("回想").GetInstruction(Page("回想").FindLabel("inner"))->GetNode());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetNumber(), 1);
    const auto* second = dynamic_cast<const CAdvLabel*>(Page("Second").GetInstruction(Page("Second").FindLabel("there"))->GetNode());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetNumber(), 2);
}

TEST_F(CAdvCompileTest, MessageTextJoinsLinesAndCutsComments) {
    Compile({"@text", "First line // a note", "", "Second line", "\\"});
    const CCodeBlock& main = Page("Main");
    const std::string dump = DumpAdvPage(main);
    EXPECT_NE(dump.find("First line <BR>Second line"), std::string::npos) << dump;
}

TEST_F(CAdvCompileTest, LineEndsMayBeLfAlone) {
    // LF alone, CR LF, both mixed, a first line that is empty, no end.
    for (const char* text : {"*a\n@wait time=5\n*b\n", "*a\r\n@wait time=5\r\n*b\r\n", "\n*a\r\n@wait time=5\n*b",
                             "\r\n\n*a\n\r\n@wait time=5\r\n\n*b\n"}) {
        WriteNative("ZELGame\\Story\\Lf.txt", text);
        CompileFile("ZELGame\\Story\\Lf.txt");
        EXPECT_EQ(Body(), "Call:PageBegin CAdvLabel CWaitStepNode CAdvLabel Call:PageEnd") << text;
    }
}

TEST_F(CAdvCompileTest, ScriptVersionReachesProgramAndOpenMarker) {
    Compile({"#script_version 250", "*a"});
    EXPECT_EQ(m_program->GetVersion(), 250);
    const CCodeBlock& main = Page("Main");
    for (int32_t i = 2; i < main.GetInstructionCount(); ++i) {
        if (const auto* start = dynamic_cast<const CAdvPageStart*>(main.GetInstruction(i)->GetNode())) {
            EXPECT_EQ(start->GetVersion(), 250) << i;
        }
    }
    const auto* first = dynamic_cast<const CAdvPageStart*>(main.GetInstruction(0)->GetNode());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetVersion(), 100); // the segment of Instruction.txt closed before
}

// A row per fault of the page structure: the first box's code.
TEST_F(CAdvCompileTest, StructureFaults) {
    struct Case {
        std::vector<std::string> lines;
        const char* code;
    };
    const Case cases[] = {
        {{"-back obj=\"Sky\""}, "40180-250"},
        {{"\\"}, "40180-262"},
        {{"plain words"}, "40180-267"},
        {{"*"}, "40180-798"},
        {{"*a", "*a"}, "40180-801"},
        {{"*a b"}, "40180-804"},
        {{":"}, "40180-823"},
        {{":page Second"}, "40180-830"},
        {{":page \"Main\""}, "40180-832"},
        {{":page \"P\" x"}, "40180-835"},
        {{":embed_page_begin \"E\""}, "40180-898"},
        {{":embed_page_end"}, "40180-917"},
        {{":embed_page_begin \"E\"", ":embed_page_begin \"F\""}, "40180-898"},
        {{":embed_page_begin \"E\"", ":embed_page_begin \"F\"", ":embed_page_end", ":embed_page_end"}, "40180-917"},
        {{"@jump to=\"nowhere\""}, "40185-151"},
        {{"@jump"}, "40185-151"},
        {{"@if exp=\"true\", true=\"nowhere\""}, "40185-151"},
        {{"@select", "-case to=\"a\", text=\"A\"", "-case to=\"b\", text=\"B\"", "*a"}, "40185-151"},
        {{"*a", ":page \"P\"", "@jump to=\"a\""}, "40185-151"},
        {{":chapter \"C\""}, "40180-927"},
        {{"@text", "@wait"}, "40180-732"},
        {{"@text", "-x"}, "40180-733"},
        {{"@text", "*x"}, "40180-734"},
        {{"@text", "words", "\\ more"}, "40180-743"},
        {{"@text", "\\"}, "40180-783"},
        {{"@nothing"}, "40180-685"},
        {{"@wait time=1 x"}, "40180-1137"},
        {{"@wait time"}, "40180-1108"},
        {{"@wait time=1.5"}, "40180-1272"},
        {{"@wait Time=1"}, "40180-1238"},
        {{"#nothing"}, "40180-489"},
        {{"#voice_scene \"a\" b"}, "40180-483"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& line : c.lines) joined += line + " / ";
        EXPECT_EQ(FirstCode(c.lines), c.code) << joined;
    }
}

TEST_F(CAdvCompileTest, FirstBoxNamesFileLineAndCause) {
    Codes({"*a", "@wait time=-1"});
    ASSERT_FALSE(Boxes().empty());
    const std::string& text = Boxes().front().text;
    EXPECT_NE(text.find("Test.txt"), std::string::npos) << text;
    EXPECT_NE(text.find("(2)"), std::string::npos) << text;
    EXPECT_NE(text.find("40184-1337"), std::string::npos) << text;
}

// Faults found only once the page is whole name the line they stand on:
// a jump, branch or case to a label the page lacks (found at the end of
// the script), and the outer end of an embedded page that one opened
// inside it already closed.
TEST_F(CAdvCompileTest, LateFaultsNameTheirOwnLine) {
    InstallErrorCauseReporting();
    struct Case {
        std::vector<std::string> lines;
        const char* line;
        const char* cause;
    };
    const Case cases[] = {
        {{"*a", "@jump to=\"a\"", "@wait time=1", "@jump to=\"Nowhere\"", "*b"}, "4",
         "@jump goes to the label *Nowhere, which page Main lacks"},
        {{"@select", "-case to=\"a\", text=\"A\"", "-case to=\"Lost\", text=\"B\"", "*a", "@wait time=1"}, "3",
         "-case goes to the label *Lost, which page Main lacks"},
        {{":embed_page_begin \"E\"", "*x", ":embed_page_begin \"F\"", ":embed_page_end", "@wait time=1",
          ":embed_page_end"},
         "6", "embedded pages do not nest"},
    };
    // A box first: it clears what earlier faults kept for the next cause line.
    Codes({"@wait time=-1"});
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        Codes(c.lines);
        const std::string errors = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(Boxes().empty()) << c.cause;
        const std::string& text = Boxes().front().text;
        EXPECT_NE(text.find(std::string("Test.txt (") + c.line + ")"), std::string::npos) << text;
        const size_t at = errors.find("[cause] ");
        ASSERT_NE(at, std::string::npos) << errors;
        const std::string cause = errors.substr(at, errors.find('\n', at) - at);
        EXPECT_NE(cause.find(std::string("Test.txt line ") + c.line + ": "), std::string::npos) << cause;
        EXPECT_NE(cause.find(c.cause), std::string::npos) << cause;
    }
}

// The box itself names the file the game could not open (a story added
// after its folder was packed), and so does an include's.
TEST_F(CAdvCompileTest, MissingScriptIsALoadErrorNamingIt) {
    CMessageBoxScript boxes;
    EXPECT_THROW(CompileFile("ZELGame\\Story\\None.txt"), CException_Abort);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_NE(boxes.Shown().front().text.find("None.txt"), std::string::npos) << boxes.Shown().front().text;
    EXPECT_EQ(boxes.TakeCodes().substr(0, 9), "40180-153");
    Codes({"#include \"Gone.txt\""});
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes().front().text.find("Gone.txt"), std::string::npos) << Boxes().front().text;
    EXPECT_EQ(BoxCode(Boxes().front().text), "40180-181");
}

// Trail bytes 5B, 5C, 5D, 7B, 7D are never "[", "\\", "]", "{", "}".
TEST_F(CAdvCompileTest, ShiftJisTrailBytesAreNoSymbols) {
    WriteScript("ZELSysGame\\Script\\Instruction.txt", {"#define_constant @text log_name={\"＋×\"=\"Default\"}"});
    Compile({"*表", "@text log_name=\"＋×\"", "ソ", "表示能力ー‐", "\\", "@jump to=\"表\""});
    const std::string dump = DumpAdvPage(Page("Main"));
    EXPECT_NE(dump.find("ソ<BR>表示能力ー‐"), std::string::npos) << dump;
    EXPECT_GE(Page("Main").FindLabel("表"), 0);
}
