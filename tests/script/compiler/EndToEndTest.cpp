#include "CompilerTestSupport.h"

namespace {
using Lines = std::vector<std::string>;

TEST_F(CCompilerTest, MainComputesAndTraces) {
    const Lines out = Run(R"(
int $g = 2 * 3 + 1;
function int Fib(int $n) { if ($n < 2) return $n; return Fib($n - 1) + Fib($n - 2); }
method Main() {
    int $sum = 0;
    for (int $i = 1; $i <= 10; $i++) { operate $sum += $i; }
    Trace(text = String($sum));
    Trace(text = String(Fib(10)));
    Trace(text = String($g));
    int $n = 0;
    while (true) { operate $n++; if ($n >= 3) break; }
    Trace(text = String($n));
}
)");
    EXPECT_EQ(out, (Lines{"55", "55", "7", "3"}));
}

TEST_F(CCompilerTest, ContinueInDoWhileTestsTheCondition) {
    const Lines out = Run(R"(
method Main() {
    int $n = 0;
    int $odd = 0;
    do {
        operate $n++;
        if ($n == 2 * ($n / 2)) continue;
        operate $odd++;
    } while ($n < 6)
    Trace(text = String($n) + "," + String($odd));
}
)");
    EXPECT_EQ(out, (Lines{"6,3"}));
}

TEST_F(CCompilerTest, SwitchAndFallOffEnd) {
    const Lines out = Run(R"(
function int Pick(int $v) {
    switch ($v) {
    case 1: return 10;
    default: return 0;
    case 2: { return 20; }
    }
}
function int Maybe(bool $b) { if ($b) return 5; }
method Main() {
    Trace(text = String(Pick(1)) + " " + String(Pick(2)) + " " + String(Pick(3)));
    Trace(text = String(Maybe(true)) + " " + String(Maybe(false)));
}
)");
    EXPECT_EQ(out, (Lines{"10 20 0", "5 0"}));
}

TEST_F(CCompilerTest, AssertFailsWithItsMessage) {
    const Lines out = Run("method Main() { int $a = 1; Assert(exp = $a == 2, message = \"a\"); Trace(text = \"x\"); }");
    EXPECT_EQ(out, (Lines{"x", "assert:a"}));
}

TEST_F(CCompilerTest, ReturnInsideOperateEndsTheMethod) {
    const Lines out = Run(R"(
function string Other() { return "s"; }
method Main() { Trace(text = "a"); operate { return; } Trace(text = "b"); }
)");
    EXPECT_EQ(out, (Lines{"a"}));
}
} // namespace
