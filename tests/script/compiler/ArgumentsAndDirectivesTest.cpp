/*
 * Runs small scripts through the compiler to pin how named arguments are checked, when they are
 * evaluated, which directives are accepted and what steps ready, pass and unpass leave. Most tests
 * compare the result of ErrorOf, a box code or "ok"; others run the script and compare its traces,
 * or compile it and compare the step ids of Main. Persistent declarations are read from text
 * directly, without a surrounding script.
 */
#include "CompilerTestSupport.h"

#include "script/compiler/CompilerSteps.h"
#include "script/runtime/PersistentDeclarations.h"
#include "script/runtime/ShareVariables.h"

namespace {
using Lines = std::vector<std::string>;

// Named arguments are typed strictly; a name the command does not list
// stops the compilation; non-constant arguments are checked by type only
// and compiled again when they run.
TEST_F(CCompilerTest, NamedArgumentRules) {
    struct CCase {
        const char* statement;
        const char* boxes;
    };
    // Constants and variables of a wrong type fail under different codes: text = 1 gives
    // 20569-963, text = $i gives 20569-857.
    const CCase cases[] = {
        {"Trace();", "ok"},
        {"Trace(text = \"a\", sound = \"b\");", "ok"},
        {"Trace(text = 1);", "20569-963"},
        {"Trace(text = $i);", "20569-857"},
        {"Trace(text = $s);", "ok"},
        {"Trace(volume = 1);", "20569-743"},
        {"Assert(exp = 1);", "20569-933"},
        {"Assert(exp = $i == 1, @info_line = 2.0);", "20569-939"},
        {"Assert(exp = $b, message = \"m\", @info_line = 3, @info_exp = \"e\");", "ok"},
        {"MessageBox(title = \"t\", message = \"m\");", "ok"},
        {"CreateScrollBar(anything = 1);", "ok"},
        {"Trace(text = \"a\" text = \"b\");", "20569-417"},
        {"Trace(text = \"a\"; text = \"b\");", "20569-419"},
        {"Trace(text = \"a\" + text = \"b\");", "20690-710"},
        {"Trace(text \"a\");", "20569-384"},
        {"Trace(5 = 1);", "20569-373"},
        {"Trace text = 1;", "20569-344"},
    };
    for (const CCase& c : cases) {
        // The locals in front give each statement a non-constant int, string and bool to pass.
        const std::string text =
            std::string("method Main() { int $i = 1; string $s = \"x\"; bool $b = true; ") + c.statement + " }";
        EXPECT_EQ(ErrorOf(text), c.boxes) << c.statement;
    }
}

TEST_F(CCompilerTest, DeferredArgumentsAreConvertedWhenTheyRun) {
    const Lines out = Run(R"(
method Main() {
    int $n = 4;
    Trace(text = "n=" + String($n * 2));
    operate $n = 5;
    Assert(exp = $n == 4, message = "n is " + String($n));
}
)");
    // The first Trace sees $n as 4 and shows 8. The assignment then makes the condition false, and
    // the message is built from the new value, 5.
    EXPECT_EQ(out, (Lines{"n=8", "assert:n is 5"}));
}

TEST_F(CCompilerTest, DirectivesOfOneCompilation) {
    EXPECT_EQ(ErrorOf("#version 604\n#base_path \"Other\"\nmethod Main() { far_call \"X.txt\", @M(); }"), "ok");
    EXPECT_EQ(m_program->GetVersion(), 604);
    EXPECT_EQ(ErrorOf("#undef X"), "20566-713");
    EXPECT_EQ(ErrorOf("#local_include \"a.txt\""), "20566-674");
    EXPECT_EQ(ErrorOf("#base_path 5"), "20566-704");
    EXPECT_EQ(ErrorOf("#5"), "20566-653");
}

TEST_F(CCompilerTest, PersistentDeclarationsReadTypesThroughTheCompiler) {
    CPersistentDeclarations declarations;
    ReadPersistentDeclarations(declarations,
                               "share vector<string> $Names;\r\nplay map<string,int> $Score;\r\n"
                               "share int $Sum = 2 * 3 + 1;\r\nshare const int $K = -4;\r\n");
    // ASSERT ends the test here when the name is missing, before the next line dereferences the
    // result.
    ASSERT_NE(declarations.share.Find("Names"), nullptr);
    EXPECT_EQ(declarations.share.Find("Names")->GetType().ToText(), "vector<string>");
    EXPECT_EQ(declarations.play.Find("Score")->GetType().ToText(), "map<string,int>");
    // The initializer is a whole expression, with the product taken first: 2 * 3 + 1 is 7.
    EXPECT_EQ(declarations.share.Find("Sum")->GetValue().GetInt(), 7);
    EXPECT_EQ(declarations.share.Find("K")->GetValue().GetInt(), -4);
}

TEST_F(CCompilerTest, ReadyPassAndUnpassShapes) {
    struct CShapeCase {
        const char* text;
        const char* shape;
    };
    // 30030/30031 ready begin and end; pass and unpass leave no step.
    const CShapeCase cases[] = {
        {"method Main() { ready() { } }", "30026 30030 30031 30026 30012"},
        {"method Main() { ready(time = 500) Trace(); }", "30026 30030 30090 30031 30026 30012"},
        {"method Main() { pass() { operate 1; } }", "30026 30023 30026 30012"},
        {"method Main() { unpass if (true) { } }", "30026 30007 30026 30012"},
        {"method Main() { operate { int $a = 1; $a++; } }", "30026 30026 30027 30023 30026 30026 30012"},
    };
    for (const CShapeCase& c : cases) {
        // ASSERT rather than EXPECT, because Shape needs a compiled Main to walk.
        ASSERT_TRUE(Compile(c.text).ok) << c.text;
        EXPECT_EQ(Shape(*Method("Main")), c.shape) << c.text;
    }
    EXPECT_EQ(ErrorOf("method Main() { ready() { wait 5; } }"), "20573-229");
    // A break inside ready cannot reach the loop around it, so it gets the code of a break outside
    // any loop.
    EXPECT_EQ(ErrorOf("method Main() { while (true) { ready() { break; } } }"), "20570-803");
    EXPECT_EQ(ErrorOf("method Main() { unpass(a = 1) { } }"), "20570-938");
    // The method named like its class is refused for the call; a lone Trace in such a method
    // compiles.
    EXPECT_EQ(ErrorOf("class C { method C() { Trace(); call @X(); } }"), "20573-229");
}
} // namespace
