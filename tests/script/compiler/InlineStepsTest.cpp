// Jumps, conditions and expression statements run inside the runner's own
// loop, and a comparison of two int variables or constants is answered
// there without building a value. These scripts check that every such
// answer is the one the general evaluation gives.
#include "CompilerTestSupport.h"

#include <cstdint>

namespace {
using Lines = std::vector<std::string>;

// Every ordering and equality operator over ints at the edges of the range,
// in conditions (answered in place) and as stored bool values (evaluated
// the general way); a float condition takes the general way too.
TEST_F(CCompilerTest, IntConditionsAnswerAsTheirValuesDo) {
    const std::vector<int64_t> values = {INT32_MIN, -1, 0, 1, INT32_MAX};
    std::string expected;
    for (int64_t a : values) {
        for (int64_t b : values) {
            for (bool answer : {a < b, a > b, a <= b, a >= b, a == b, a != b}) expected += answer ? "1" : "0";
        }
    }
    const Lines out = Run(R"(
method Main() {
    vector<int> $v = {-2147483647 - 1, -1, 0, 1, 2147483647};
    string $fast = "";
    string $slow = "";
    for (int $i = 0; $i < 5; $i++) {
        for (int $j = 0; $j < 5; $j++) {
            int $a = $v[$i];
            int $b = $v[$j];
            if ($a < $b) { operate $fast += "1"; } else { operate $fast += "0"; }
            if ($a > $b) { operate $fast += "1"; } else { operate $fast += "0"; }
            if ($a <= $b) { operate $fast += "1"; } else { operate $fast += "0"; }
            if ($a >= $b) { operate $fast += "1"; } else { operate $fast += "0"; }
            if ($a == $b) { operate $fast += "1"; } else { operate $fast += "0"; }
            if ($a != $b) { operate $fast += "1"; } else { operate $fast += "0"; }
            vector<bool> $answers = {$a < $b, $a > $b, $a <= $b, $a >= $b, $a == $b, $a != $b};
            for (int $k = 0; $k < 6; $k++) {
                if ($answers[$k]) { operate $slow += "1"; } else { operate $slow += "0"; }
            }
        }
    }
    Trace(text = $fast);
    Trace(text = $slow);
    float $f = 1.5;
    if ($f < 2.0) { Trace(text = "float"); }
    int $n = 2147483647;
    operate $n++;
    if ($n < 0) { Trace(text = String($n)); }
}
)");
    EXPECT_EQ(out, (Lines{expected, expected, "float", "-2147483648"}));
}
} // namespace
