// What the runtime remembers between runs of one statement (the variable a
// name was found as, the instructions a command with run-time arguments
// compiled to) must never outlive what it was derived from.
#include "CompilerTestSupport.h"

namespace {
using Lines = std::vector<std::string>;

TEST_F(CCompilerTest, NamesFollowShadowingBlocksAndCalls) {
    const Lines out = Run(R"(
function int Sum(int $n) { if ($n == 0) return 0; int $k = $n; return Sum($n - 1) + $k; }
method Main() {
    int $x = 1;
    for (int $i = 0; $i < 2; $i++) {
        Trace(text = "outer " + String($x));
        int $x = 50 + $i;
        Trace(text = "inner " + String($x));
        if ($i == 0) {
            int $x = 7;
            operate $x++;
            Trace(text = "nested " + String($x));
        }
        Trace(text = "inner " + String($x) + " " + String(Sum($i + 3)));
    }
    Trace(text = "outer " + String($x));
}
)");
    EXPECT_EQ(out, (Lines{"outer 1", "inner 50", "nested 8", "inner 50 6", "outer 1", "inner 51", "inner 51 10",
                          "outer 1"}));
}

TEST_F(CCompilerTest, OperateTextReadsAndWritesTheCallersLocals) {
    const Lines out = Run(R"(
method Main() {
    int $a = 3;
    for (int $i = 0; $i < 3; $i++) {
        int $b = $i * 10;
        operate Operate("$a += $b");
        Trace(text = String($a));
    }
}
)");
    EXPECT_EQ(out, (Lines{"3", "13", "33"}));
}

// Trace with a run-time text goes through the deferred command step: equal
// values reuse what they compiled to, new values compile anew.
TEST_F(CCompilerTest, DeferredCommandsFollowTheirValues) {
    const Lines out = Run(R"(
method Main() {
    for (int $i = 0; $i < 6; $i++) {
        Trace(text = "v" + String($i / 2));
    }
    string $s = "a";
    Trace(text = $s);
    operate $s += "b";
    Trace(text = $s);
    operate $s = "a";
    Trace(text = $s);
}
)");
    EXPECT_EQ(out, (Lines{"v0", "v0", "v1", "v1", "v2", "v2", "a", "ab", "a"}));
}
} // namespace
