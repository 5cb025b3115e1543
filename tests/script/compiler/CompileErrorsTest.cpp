/*
 * Pins the compiler's answers to wrong, unusual and damaged scripts, and the steps it makes from
 * right ones. The CCompilerTest cases compile text held in memory and compare box codes, step ids
 * or traces. CCompileFileTest instead packs scripts into an archive in a temporary folder and
 * compiles Main.txt from there, which gives the boxes a file name and line to report. Its tests
 * pack first, then call CompileMain, then look at the boxes or the program.
 */
#include "CompilerTestSupport.h"

#include "ArchivePacker.h"
#include "core/ArchiveReader.h"
#include "core/TempFolder.h"
#include "core/ErrorCause.h"

namespace {
struct CErrorCase {
    const char* text;
    const char* boxes; // box codes in order, or "ok"
};

TEST_F(CCompilerTest, SyntaxErrorsShowOneBoxWithTheirCheck) {
    // A row names the first check that stops the script, which need not be the mistake that stands
    // out. Two equal select cases with a bare semicolon as body stop at 20573-57, and only with
    // braces as bodies is the duplicate reached, 20570-491. For array sizes the product decides:
    // 1048576 elements pass, while 1024 * 1025 = 1049600 are refused.
    const CErrorCase cases[] = {
        {"", "ok"},
        {"42", "20566-640"},
        {";", "20566-603"},
        {"unpass function int F() { return 1; }", "20566-618"},
        {"class A {} class A {}", "20566-838"},
        {"struct S : T { int $a; }", "20566-962"},
        {"struct S { S $inner; }", "ok"},
        {"vector $v;", "20566-476"},
        {"map<string> $m;", "20566-488"},
        {"int<int> $i;", "20566-492"},
        {"vector<vector<int>> $v;", "ok"},
        {"const ; ", "20566-423"},
        {"#define X", "20566-709"},
        {"#embed \"a.txt\"", "20566-674"},
        {"#version 1 #version 2", "20566-740"},
        {"#frobnicate", "20566-817"},
        {"#module M, \"Other.txt\"", "20566-733"},
        {"method Main() { int $a = $M::x; }", "20569-30"},
        {"method Main() { int $a = M::F(); }", "20569-52"},
        {"method Main() { Trace(text = M::F()); }", "20569-52"},
        {"int $g = 1; method Main() { int $a = $::g; }", "ok"},
        {"method Main() { break; }", "20570-803"},
        {"method Main() { continue; }", "20570-816"},
        {"method Main() { while (true) { switch (1) { case 1: continue; } } }", "20570-64"},
        {"method Main() { switch (1) { case 1: ; case 1: ; } }", "20573-57"},
        {"function int F() { switch (1) { case 1: return 1; case 1: return 2; } }", "20570-333"},
        {"function int F() { switch (1) { } return 1; }", "20570-375"},
        {"method Main() { if (1) { } }", "20575-483"},
        {"method Main() { $a = 1; }", "20573-57"},
        {"method Main() { 5; }", "20573-181"},
        {"method Main() { Frobnicate(); }", "20573-144"},
        {"method Main() { label(); }", "20573-144"},
        {"function int F() { label(1); return 1; }", "20573-244"},
        {"class C { method M() { pass() { } } }", "20573-214"},
        {"class C { method C() { wait 1; } }", "20573-229"},
        {"class C { method C() { Trace(); } method M() { Trace(); } }", "ok"},
        {"method Main() { select { } }", "20570-521"},
        {"method Main() { select { case \"a\": ; case \"a\": ; } }", "20573-57"},
        {"method Main() { select { case \"a\": { } case \"a\": { } } }", "20570-491"},
        {"method Main() { select { default: { } } }", "20570-505"},
        {"method Main() { select { case \"a\": break; } }", "20570-556"},
        {"function int F() { select { } }", "20573-244"},
        {"class C { method M() { select { } } }", "20573-214"},
        {"method Main() { return 1; }", "20570-775"},
        {"function void F() { return 1; }", "20570-764"},
        {"function int F() { return; }", "20570-747"},
        {"function int F() { return 1.5; }", "20570-752"},
        {"function int F() { int $a = 1; }", "20566-1178"},
        {"function variant F() { return \"x\"; }", "ok"},
        {"method Main() { do { } }", "20570-161"},
        {"method Main() { do { } until (true) }", "20570-163"},
        {"method Main() { call 5; }", "20570-624"},
        {"method Main() { ready(time = 1.5) { } }", "20570-867"},
        {"method Main() { ready(speed = 1) { } }", "20569-805"},
        {"method Main() { pass(x = 1) { } }", "20570-892"},
        {"method Main() { Trace(text = 5); }", "20569-963"},
        {"method Main() { Trace(colour = \"x\"); }", "20569-743"},
        {"method Main() { Trace(text = \"a\"; }", "20569-419"},
        {"method Main() { int $a; int $a; }", "20575-593"},
        {"method Main() { int $a; { int $a; } }", "ok"},
        {"method Main() { int $a = \"s\"; }", "20575-597"},
        {"int $g; int $g;", "20575-546"},
        {"int $g = 99999999999;", "20584-336"}, // beyond the int range
        {"int $g = -2147483648;", "ok"},
        {"int $g = -2147483649;", "20584-336"},
        {"int $g = - -2147483648;", "ok"},
        {"int $g = 007;", "20584-333"},
        {"style Title : Base { size = 20 }", "20667-134"},
        {"style Base { size = 20 } style Title : Base { color = red } method Main() { }", "ok"},
        {"style S { size = 1.5 }", "20667-359"},
        {"method Main() { color $c = #12345; }", "20584-215"},
        {"method Main() { color $c = #fg0; }", "20584-127"},
        {"int $v[99999999999];", "20566-520"},
        {"int $v[2000000];", "20566-520"},
        {"int $v[30000][30000];", "20566-520"}, // the product counts
        {"int $v[][1048576];", "ok"},
        {"int $v[1024][1025];", "20566-520"},
        {"int $v[65536][65536][65536][65536][65536];", "20566-520"}, // wraps in 64 bits unless checked
        {"int $v[][2000];", "ok"},
        {"method M(int $a[2] = {1, 2, 3}) { }", "20569-526"},
        {"method M(int $a = $b) { }", "20575-436"},
        {"method M(int $a = abs(1)) { }", "20575-438"},
        {"method Main() { int $x = (1; }", "20690-570"},
        {"method Main() { int $x = foo; }", "20690-710"},
        {"method Main() { int $x = @C(a = 1, a = 2); }", "20690-774"},
        {"method Main() { int $x = 'c'; }", "20584-35"},
        {"method Main() { int $x = #12; }", "20584-215"},
        {"void $r = srand(3);", "20575-544"},
        {"int $a = 1; int $b = ($a = 2);", "20575-550"},
        {"int $a = abs(-3);", "ok"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the script text is printed to tell
    // them apart.
    for (const CErrorCase& c : cases) EXPECT_EQ(ErrorOf(c.text), c.boxes) << c.text;
}

// Blocks and parentheses have separate limits with separate codes. Both texts are balanced, so
// depth is the only thing left to refuse.
TEST_F(CCompilerTest, NestingIsBounded) {
    std::string deep = "method Main() { ";
    for (int i = 0; i < 100; ++i) deep += "{ ";
    for (int i = 0; i < 100; ++i) deep += "} ";
    deep += "}";
    EXPECT_EQ(ErrorOf(deep), "20566-1200");
    std::string parens = "int $a = ";
    for (int i = 0; i < 1000; ++i) parens += "(";
    parens += "1";
    for (int i = 0; i < 1000; ++i) parens += ")";
    EXPECT_EQ(ErrorOf(parens + ";"), "20690-100");
}

// An empty method already has three steps, the scope step 30026 and then 30026 30012 at its end;
// what a statement adds stands between them. Empty blocks add nothing, but the branch of an if
// stays even when its condition is constant. A return adds its own 30026 30012, and the closing
// pair still follows.
TEST_F(CCompilerTest, CompiledShapes) {
    struct CShapeCase {
        const char* text;
        const char* shape;
    };
    // 30026 scope, 30012 method end, 30023 expression, 30007 branch, 10004
    // jump, 30027 declaration, 10005 return, 30045 return value.
    const CShapeCase cases[] = {
        {"method Main() { }", "30026 30026 30012"},
        {"method Main() { if (true) { } else { } }", "30026 30007 30026 30012"},
        {"method Main() { while (true) { operate 1; } }", "30026 30007 30023 10004 30026 30012"},
        {"method Main() { for (;;) { break; } }", "30026 30026 10004 10004 30026 30012"},
        {"method Main() { int $a = 1; }", "30026 30026 30027 30026 30026 30012"},
        {"method Main() { return; }", "30026 30026 30012 30026 30012"},
        {"method Main() { operate { return; } }", "30026 30026 30012 30026 30012"},
    };
    for (const CShapeCase& c : cases) {
        ASSERT_TRUE(Compile(c.text).ok) << c.text;
        EXPECT_EQ(Shape(*Method("Main")), c.shape) << c.text;
    }
    // One return on one path is enough to compile, unlike a body with no return at all, which is
    // refused with 20566-1178.
    ASSERT_TRUE(Compile("function int F(int $a) { if ($a > 0) return 1; }").ok);
    EXPECT_EQ(Shape(*Function("F")), "30026 30007 30045 30045 10005");
}

TEST_F(CCompilerTest, ConstantArgumentsFoldAndOthersDefer) {
    // In the shape below, 30090 is the Trace whose joined text is constant, and 30000 is the one
    // that reads $a.
    ASSERT_TRUE(Compile("method Main() { int $a = 1; Trace(text = \"a\" + \"b\"); Trace(text = String($a)); }").ok);
    // The constant Trace became its step; the other a deferred command.
    EXPECT_EQ(Shape(*Method("Main")), "30026 30026 30027 30090 30000 30026 30026 30012");
}

TEST_F(CCompilerTest, BaseInstructionsFillMissingArguments) {
    const std::vector<std::string> out = Run(R"(
#base_instruction Trace(text = "default")
#base_instruction Trace(text = "second")
method Main() { Trace(); Trace(text = "own"); }
)");
    // The later directive replaces the earlier one for the same argument, and an argument written
    // in the call wins over both.
    EXPECT_EQ(out, (std::vector<std::string>{"second", "own"}));
}

// Compiles scripts from a packed archive and records the caption and text of each box. It does not
// derive from CCompilerTest, so it installs the compiler and the box responder itself.
class CCompileFileTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        ForgetArchives();
        InstallScriptCompiler();
        // The responder answers No to each box, so no test waits for a user. It captures this and
        // must therefore be removed before the fixture is destroyed.
        SetMessageBoxResponder([this](const CMessageBoxRequest& request) {
            m_boxes.push_back(request.caption);
            m_texts.push_back(request.text);
            return static_cast<int>(kAnswerNo);
        });
    }
    // Undoes SetUp in reverse: the responder goes first, and archives are forgotten before the
    // base class tears down the folder that holds Script.dat.
    void TearDown() override {
        SetMessageBoxResponder(nullptr);
        ForgetArchives();
        CTempFolderTest::TearDown();
    }
    // Writes a whole new Script.dat, so members of an earlier Pack are gone. A test that packs
    // again calls ForgetArchives first, so that the new file is read and not the archive opened
    // before.
    void Pack(const std::vector<std::pair<std::string, std::string>>& files) {
        std::vector<CPackMember> members;
        for (const auto& [name, text] : files) members.push_back({name, std::vector<uint8_t>(text.begin(), text.end())});
        const std::vector<uint8_t> archive = BuildArchive("Script.dat", members);
        // The string is built from iterators, so zero bytes inside the archive do not cut it
        // short.
        WriteNative("Script.dat", std::string(archive.begin(), archive.end()));
    }
    // True needs both a compile without an abort and a function F in the program. A script that
    // compiles but defines no F also gives false, so callers check the boxes as well to know which
    // happened.
    bool CompileMain(int32_t tracking = 0) {
        CCompileContext context(nullptr, nullptr, nullptr, kStageHostKind);
        try {
            context.CompileFile(CPath("Script\\Main.txt"), &m_program, tracking);
        } catch (const CException_Abort&) {
            return false;
        }
        return m_program.GlobalClass().FindFunction("F") != nullptr;
    }
    // Kept across the CompileMain calls of one test; nothing in the fixture resets it.
    CScriptProgram m_program;
    std::vector<std::string> m_boxes;
    std::vector<std::string> m_texts;
};

// Sizes an author wrote wrongly are refused in a box naming the file, the
// line and what was asked.
TEST_F(CCompileFileTest, OversizedDeclarationsNameFileLineAndSize) {
    struct Case {
        const char* line;
        const char* asked;
    };
    const Case cases[] = {
        {"int $big[30000][30000];", "900000000"},
        {"int $wide[2000000];", "2000000"},
        {"int $deep[1024][1024][2];", "2097152"},
    };
    int index = 0;
    for (const Case& c : cases) {
        ForgetArchives();
        m_boxes.clear();
        m_texts.clear();
        // One program takes every case: each its own names.
        const std::string first = "int $first" + std::to_string(index++) + ";\r\n\r\n";
        Pack({{"Main.txt", first + c.line + "\r\n"}});
        EXPECT_FALSE(CompileMain()) << c.line;
        ASSERT_EQ(m_texts.size(), 1u) << c.line;
        EXPECT_NE(m_texts[0].find("Main.txt (3)"), std::string::npos) << m_texts[0];
        // The box names the product of the dimensions, not the single numbers: 1024 * 1024 * 2 is
        // 2097152.
        EXPECT_NE(m_texts[0].find(c.asked), std::string::npos) << m_texts[0];
    }
}

// An integer literal outside the int range is named with its file, line
// and digits, in the box and the cause line.
TEST_F(CCompileFileTest, IntegersBeyondTheRangeNameFileLineAndLiteral) {
    ForgetArchives();
    m_boxes.clear();
    m_texts.clear();
    // Twenty digits do not fit even in 64 bits, so the message can show them only by keeping the
    // text of the literal.
    Pack({{"Main.txt", "int $a;\r\n\r\nint $b = 1 + 99999999999999999999;\r\n"}});
    EXPECT_FALSE(CompileMain());
    ASSERT_EQ(m_texts.size(), 1u);
    EXPECT_NE(m_texts[0].find("Main.txt (3)"), std::string::npos) << m_texts[0];
    EXPECT_NE(GetErrorCause().find("99999999999999999999"), std::string::npos) << GetErrorCause();
}

TEST_F(CCompileFileTest, IncludesCompileIntoTheProgramAndCyclesAreRefused) {
    Pack({{"Main.txt", "#include \"Lib.txt\"\r\n"}, {"Lib.txt", "function int F() { return 1; }\r\n"}});
    // F is defined only in Lib.txt, so true here shows that the included text reached the program.
    EXPECT_TRUE(CompileMain());
    EXPECT_TRUE(m_boxes.empty());
    ForgetArchives();
    Pack({{"Main.txt", "#include \"A.txt\"\r\n"}, {"A.txt", "#include \"Main.txt\"\r\n"}});
    EXPECT_FALSE(CompileMain());
    // The caption is compared letter for letter, so its spelling here has to match the one the
    // compiler shows.
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Sintax Error"}));
}

// With tracking on, a top-level method is divided into passage units: 30028
// opens a unit, 30029 and 30039 close it; empty units leave nothing.
TEST_F(CCompileFileTest, TrackedMethodsAreDividedIntoPassageUnits) {
    Pack({{"Main.txt", "method Main() { operate 1; if (true) { operate 1; } operate 1; }\r\n"
                       "unpass method Quiet() { operate 1; if (true) { operate 1; } }\r\n"
                       "method Empty() { }\r\n"}});
    // The result is ignored because no F is defined and it would be false either way; the empty
    // box list is what shows success.
    CompileMain(1);
    ASSERT_TRUE(m_boxes.empty());
    auto shape = [this](const char* name) {
        const CCodeBlock* block = m_program.GlobalClass().FindMethod(name);
        std::string text;
        for (int32_t i = 0; i < block->GetInstructionCount(); ++i) {
            text += (i ? " " : "") + std::to_string(block->GetInstruction(i)->GetNode()->ClassId());
        }
        return text;
    };
    // The branch splits the method into three units, one before the if, one inside it and one
    // after it. Each holds a single expression step as 30028 30023 30029 30039, while the branch
    // 30007 stays outside them.
    EXPECT_EQ(shape("Main"), "30026 30028 30023 30029 30039 30007 30028 30023 30029 30039 30028 30023 30029 30039 30026 30012");
    // An unpass method gets no units even with tracking on.
    EXPECT_EQ(shape("Quiet"), "30026 30023 30007 30023 30026 30012");
    EXPECT_EQ(shape("Empty"), "30026 30026 30012");
}
} // namespace

namespace {
// Damaged scripts end in an error box or compile; they never crash. Every
// cut of a small script and seeded byte changes are tried.
TEST_F(CCompilerTest, DamagedScriptsNeverCrash) {
    // The script touches many constructs at once, among them a struct, an array, recursion,
    // switch, loops, select and ready, so that cuts and changes land in many parts of the
    // compiler.
    const std::string script =
        "#base_instruction Trace(text = \"d\")\n"
        "struct S { int $a = 1; function int F(int $v) { return $v + $a; } }\n"
        "int $g[3];\n"
        "function int G(int $n) { switch ($n) { case 1: return 2; default: { return $n * G($n - 1); } } }\n"
        "method Main(string $s = \"x\") {\n"
        "    S $v; int $i = 0;\n"
        "    for (int $k = 0; $k < 3; $k++) { operate { $i += $k; if ($i > 2) continue; } }\n"
        "    do { operate $i--; } while ($i > 0)\n"
        "    select { case \"a\": Trace(text = \"a\" + String(G(3))); case \"b\": { call @Main(s = \"y\"); } }\n"
        "    ready(time = 5) { Trace(); }\n"
        "}\n";
    // The bound is inclusive, so both the empty text and the whole script are tried. Results are
    // dropped: only a crash or an exception that escapes Compile fails the test.
    for (size_t cut = 0; cut <= script.size(); ++cut) (void)Compile(script.substr(0, cut));
    // A fixed seed makes each run try the same damage, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition, and the upper bits are taken because the low bits of such a
    // generator repeat in short cycles.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    // Mostly characters with a meaning to the script reader, plus two bytes outside ASCII.
    const char replacements[] = "{}()[];,$@#\"'<>=+-*/!&|?:.0123456789abcxyz \x82\xA0";
    for (int round = 0; round < 300; ++round) {
        // Each round starts from the intact script, so at most three bytes differ and much of the
        // text still parses up to the damage.
        std::string damaged = script;
        for (int change = 0; change < 3; ++change) {
            // The minus one leaves out the terminating zero of the array. Since C++17 the right
            // side of an assignment is evaluated first, so the new byte is drawn before its
            // position; swapping the draws would change which scripts are tried.
            damaged[next() % damaged.size()] = replacements[next() % (sizeof(replacements) - 1)];
        }
        (void)Compile(damaged);
    }
}
} // namespace
