// Scripts far longer or deeper than hand-written ones: long operator chains,
// long "else if" chains, and variant parameters.
#include "CompilerTestSupport.h"

#include "core/ErrorBox.h"
#include "script/runtime/CScriptThread.h"

#include <string>
#include <vector>

namespace {
// "first op term op term ..." with `count` terms.
std::string Chain(const std::string& first, const std::string& op, const std::string& term, int count) {
    std::string text = first;
    for (int i = 1; i < count; ++i) text += op + term;
    return text;
}
} // namespace

// A chain is one flat node: 20,000 terms compile, evaluate left to right as
// nested operators would, and do the same through Operate at run time.
TEST_F(CCompilerTest, LongOperatorChainsNeitherNestNorCrash) {
    struct CChainCase {
        std::string expression;
        std::string want;
    };
    const std::vector<CChainCase> cases = {
        {Chain("1", "+", "1", 20000), "20000"},
        {Chain("0", "-", "1", 20000), "-19999"},
        {Chain("1", "*", "1", 20000), "1"},
        {Chain("true", "&&", "true", 20000), "true"},
        {Chain("false", "||", "false", 20000), "false"},
        {"100/10/5-1-1*3+2*3*4", "22"}, // left to right within each precedence
        {"2147483647+1-1+1", "-2147483648"},
    };
    for (const CChainCase& c : cases) {
        EXPECT_EQ(Run("method Main() { Trace(text = String(" + c.expression + ")); }"),
                  (std::vector<std::string>{c.want}))
            << c.expression.substr(0, 40);
    }
    const std::string script = R"(
method Main() {
    int $z = 0;
    Trace(text = "a" + "b" + String(1) + "c");
    Trace(text = String(2.5 + 1.0 + 1.0 > 4.4));
    // "&&" decides before the division is reached; "||" then takes the right.
    Trace(text = String(false && 1 / $z == 0 && true || true));
    string $t = "1";
    for (int $i = 1; $i < 20000; $i++) { operate $t += "+1"; }
    Trace(text = String(Operate($t)));
    operate $t = "true";
    for (int $i = 1; $i < 20000; $i++) { operate $t += "&&true"; }
    Trace(text = String(Operate($t)));
}
)";
    EXPECT_EQ(Run(script), (std::vector<std::string>{"ab1c", "true", "true", "20000", "true"}));
}

TEST_F(CCompilerTest, ChainsKeepTheirTextAndFolding) {
    // A constant chain folds like a nested one; a constant zero divisor
    // anywhere in it is refused when it compiles.
    EXPECT_EQ(ErrorOf("int $a = 1 + 2 + 3 * 4 * 5;"), "ok");
    EXPECT_NE(ErrorOf("method Main() { int $a = 1; Trace(text = String($a + 2 / 0 + 1)); }"), "ok");
    EXPECT_NE(ErrorOf("method Main() { int $a = 1; Trace(text = String($a / 2 / 0)); }"), "ok");
    // A member or index chain deeper than the expression limit is a syntax error.
    EXPECT_EQ(ErrorOf("method Main() { vector<int> $v; int $a = $v" + Chain("", "", "[0]", 300) + "; }"),
              "20690-100");
}

// An "else if" chain is one level of nesting however long, and each branch
// behaves as in the nested form.
TEST_F(CCompilerTest, ElseIfChainsAreOneLevel) {
    std::string script = "method Main() {\n    for (int $x = 0; $x < 205; $x += 50) {\n";
    script += "        if ($x == 0) Trace(text = \"zero\");\n";
    for (int i = 1; i < 200; ++i) {
        script += "        else if ($x == " + std::to_string(i) + ") { Trace(text = \"" + std::to_string(i) + "\"); }\n";
    }
    script += "        else Trace(text = \"other\");\n    }\n";
    // The same chain as the last statement of a deeply nested body.
    for (int i = 0; i < 60; ++i) script += "{ ";
    script += "if (false) Trace(text = \"a\");";
    for (int i = 0; i < 200; ++i) script += " else if (false) Trace(text = \"b\");";
    script += " else Trace(text = \"deep\");";
    for (int i = 0; i < 60; ++i) script += " }";
    script += "\n}\n";
    EXPECT_EQ(Run(script), (std::vector<std::string>{"zero", "50", "100", "150", "other", "deep"}));
    // Without a final "else" nothing runs when no branch matches.
    EXPECT_EQ(Run("method Main() { if (false) Trace(text = \"a\"); else if (false) Trace(text = \"b\"); "
                  "Trace(text = \"after\"); }"),
              (std::vector<std::string>{"after"}));
}

// A variant parameter takes any value, positional, named or defaulted, and
// stays variant inside the body.
TEST_F(CCompilerTest, VariantParametersBindAnyValue) {
    const std::string script = R"(
#version 600
function variant Echo(variant $v) {
    return $v;
}
function int Change(variant $v, int $k) {
    $v = "text";
    return $k * 2;
}
method Show(variant $v = 5, string $s = "-") {
    Trace(text = String($v) + $s);
}
method Main() {
    Trace(text = String(Echo(3)));
    Trace(text = String(Echo("abc")));
    Trace(text = String(Change(1.5, 4)));
    call @Show(v = "named", s = "!");
    call @Show();
    call @Show(v = 2.5);
}
)";
    EXPECT_EQ(Run(script), (std::vector<std::string>{"3", "abc", "8", "named!", "5-", "2.5-"}));
}

// A static initializer that fails while it runs is a script fault of the
// file being read, not a syntax error.
TEST_F(CCompilerTest, FailingStaticInitializerShowsTheScriptErrorBox) {
    EXPECT_EQ(ErrorOf("int $z = 0;\nint $a = 5 / $z;"), "20566-171");
    EXPECT_EQ(ErrorOf("vector<int> $v;\nint $a = $v[3];"), "20566-171");
}

// A function cannot wait, so its loops and recursion run inside one step of
// the update: they are counted on their own and meet the runaway-loop box
// instead of holding the program forever.
TEST_F(CCompilerTest, RunawayFunctionsMeetTheInfiniteLoopBox) {
    const int32_t savedLimit = GetInfiniteLoopStepLimit();
    SetInfiniteLoopStepLimit(5000);
    struct CCase {
        const char* name;
        const char* text;
        bool runaway;
    };
    const CCase cases[] = {
        {"endless loop", "function int F() { int $n = 0; while (true) { $n = $n + 1; } return $n; }\n"
                         "method Main() { int $r = F(); }\n", true},
        {"endless recursion in breadth",
         "function int G(int $n) { if ($n < 1) return 0; return G($n - 1) + G($n - 1); }\n"
         "method Main() { int $r = G(60); }\n", true},
        // Many calls from a method, together far over the limit: each
        // outermost call starts its own count.
        {"many short calls",
         "function int H(int $n) { int $k = 0; while ($k < 100) { $k = $k + 1; } return $n + 30; }\n"
         "method Main() { int $s = 0; for (int $i = 0; $i < 100; $i++) { operate $s = H($s); } "
                             "Trace(text = String($s)); }\n", false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        IsInfiniteLoopErrorQuiet = false;
        const std::vector<std::string> result = Run(std::string("#version 604\n") + c.text);
        if (c.runaway) {
            ASSERT_EQ(result.size(), 2u);
            EXPECT_EQ(result[0], "box:20564-160");
            EXPECT_EQ(result[1], "box:?"); // the forced exit
        } else {
            EXPECT_EQ(result, std::vector<std::string>{"3000"});
        }
        IsAborting = false;
    }
    IsInfiniteLoopErrorQuiet = false;
    SetInfiniteLoopStepLimit(savedLimit);
}
