// Operator trees run as compiled closures: each script here runs with the
// compiled form on and off and must show the same traces, the same boxes
// (caption and whole text, so the same line) and the same variables where a
// box stopped it. A few answers are pinned to values worked out by hand, so
// that both ways cannot be wrong alike.
#include "CompilerTestSupport.h"
#include "script/runtime/CompiledExpr.h"
#include "script/runtime/FlatRegion.h"
#include "script/value/CCommand.h"
#include "support/MessageBoxScript.h"

#include <map>
#include <random>
#include <string>
#include <vector>

namespace compiled_expressions_test {
using Texts = std::vector<std::string>;

// What a run shows (boxes as caption and text, so the same line; the
// exception's name and cause where a box or failure ended it), and how many
// compiled expressions it ran (counted).
using CShown = CShownRun;

class CompiledExpressionsTest : public CTwoWayTest {
protected:
    void SetWay(bool on) override { SetCompiledExpressions(on); }
    uint64_t CountWay() const override { return GetCompiledExpressionRuns(); }
};

// Answers worked out by hand: a variable on the left of a call that
// changes it is read after the call (as the tree reads it); chains apply
// left to right; "||" and "&&" decide on their left operand; ints wrap;
// float and int operators keep their types; a member reads where it lies.
TEST_F(CompiledExpressionsTest, OperatorsAnswerAsWorkedOutByHand) {
    const std::string text =
        "struct P { int $n = 4; float $f = 0.5; bool $b = true; string $s = \"p\"; }\n"
        "int $g = 1;\n"
        "P $gp;\n"
        "vector<int> $gv;\n"
        "function int Bump() { $g += 1; return $g; }\n"
        "function int Touch() { $gp.n += 100; return 1; }\n"
        "function int Grow() { for (int $k = 0; $k < 100; $k++) { $gv.push_back($k); } return 1; }\n"
        "function float Edge(P $a, float $d) {\n"
        "  float $e = 20.0 + $a.f * 4.0 - $d / 2.0;\n"
        "  if ($e < 1.0) { $e = 1.0; }\n"
        "  return $e;\n"
        "}\n"
        "method Main() {\n"
        "  P $p; int $zero = 0;\n"
        "  Trace(text = String($g + Bump()));\n"
        "  Trace(text = String(Bump() + $g));\n"
        "  Trace(text = String(10 - 3 - 2 + 7 * 2));\n"
        "  Trace(text = String(true || 1 / $zero > 0));\n"
        "  Trace(text = String(false && 1 / $zero > 0));\n"
        "  Trace(text = String(2147483647 + 1));\n"
        "  Trace(text = String(-7 / 2));\n"
        "  Trace(text = String(Edge($p, 10.0)));\n"
        "  Trace(text = String(Edge($p, 60.0) == 1.0));\n"
        "  Trace(text = String(0.1 + 0.2 == 0.3));\n"
        "  Trace(text = String(!($p.n * 2 > 7) || $p.s + \"q\" == \"pq\"));\n"
        "  Trace(text = String(-($p.n - 10)));\n"
        // The member and the element are found again after the call
        // changed their struct (shared with $keep) and their vector.
        "  P $keep = $gp; operate $gv.push_back(5);\n"
        "  Trace(text = String($gp.n + Touch()) + \" \" + String($keep.n));\n"
        "  Trace(text = String($gv[0] + Grow()));\n"
        "}\n";
    const CShown on = Compare(text);
    EXPECT_EQ(Joined(on.traces), "4|6|19|true|false|-2147483648|-3|17.0|true|true|true|6|105 4|6") << on;
    EXPECT_TRUE(on.boxes.empty()) << on;
}

// Failures: a division by zero in a function, in a method and in a chain's
// later step, and a float division by zero, each stop at the same
// instruction with the same cause and the same locals either way.
TEST_F(CompiledExpressionsTest, FailuresStopAtTheSameLineWithTheSameBox) {
    const char* const cases[] = {
        "function int Div(int $a, int $b) { return $a * 2 / $b; }\n"
        "method Main() { int $x = 3; int $y = 0; operate $x = Div($x, $y) + 1; }\n",
        "method Main() { int $x = 3; int $y = 0;\n  operate $x = $x + 1;\n  operate $x = 1 + $x / $y; }\n",
        "method Main() { int $x = 3; int $y = 0;\n  operate $x = $x + 2 - 4 / $y + 1; }\n",
        "method Main() { float $f = 1.5; float $z = 0.0; int $x = 1;\n  operate $f = $f * 2.0 / $z; }\n",
        "function float F(float $a) { float $t = $a - 1.5; return 3.0 / $t; }\n"
        "method Main() { float $f = 1.5; int $x = 2; operate $f = F($f) + 1.0; }\n",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const CShown on = Compare(text, {"x", "y", "f"});
        EXPECT_NE(on.stopped.find("division by zero"), std::string::npos) << on;
    }
}

// Recursion through a function the tree runs (floats, a struct local and a
// loop in every call): a shallow one answers as worked out by hand, one past
// the nesting limit stops on the same box with the same locals either way,
// and a division by zero deep down stops on its own line.
TEST_F(CompiledExpressionsTest, RecursionAnswersAndStopsAsTheTreeDoes) {
    const std::string functions =
        "struct Q { int $n; float $f = 0.5; }\n"
        "function float Down(float $x, int $n, int $z) {\n"
        "  Q $q; $q.n = $n;\n"
        "  float $h = $x + $q.f;\n"
        "  int $k = 0;\n"
        "  while ($k < 3) { $h = $h + 0.25; $k += 1; }\n"
        "  if ($q.n <= 0) { return $h + Float(7 / $z); }\n"
        "  return Down($h - 1.25, $q.n - 1, $z) + 1.0;\n"
        "}\n";
    const struct {
        const char* call;
        const char* expected; // the trace, or what the stop names
    } cases[] = {
        {"Down(1.0, 100, 1)", "109.25"},
        {"Down(1.0, 600, 1)", "Script Error"},
        {"Down(1.0, 40, 0)", "division by zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const std::string text = functions + "method Main() { int $x = 3; float $f = 0.0;\n  operate $f = " + c.call +
                                 ";\n  Trace(text = String($f));\n}\n";
        const CShown on = Compare(text, {"x", "f"});
        if (on.stopped.empty()) {
            EXPECT_EQ(Joined(on.traces), c.expected) << on;
        } else {
            EXPECT_NE((on.stopped + Joined(on.boxes)).find(c.expected), std::string::npos) << on;
        }
    }
}

// Random programs over ints, floats, bools, strings and a struct's members,
// in methods and in functions the tree runs (they take floats and structs
// and call one another, one of them changing a global the caller reads).
class CMixedProgramMaker {
public:
    explicit CMixedProgramMaker(uint32_t seed) : m_random(seed) {}

    std::string Make() {
        std::string text = "struct P { int $n = " + IntConstant() + "; float $f = " + FloatConstant() +
                           "; bool $b = true; string $s = \"s\"; }\n";
        text += "int $gi = " + IntConstant() + ";\nfloat $gf = " + FloatConstant() + ";\n";
        text += "P $gp;\n";
        text += "function int Bump() { $gi += 1; return $gi; }\n";
        text += "function int Touch() { $gp.n += 7; $gp.f += 0.5; return 1; }\n";
        text += "function float Half(float $x) { return $x / 2.0; }\n";
        m_bools = {"$p.b"};
        m_strings = {"$p.s"};
        // Each local is read only after its declaration.
        m_ints = {"$a", "$p.n"};
        m_floats = {"$b", "$p.f"};
        text += "function int Mix(int $a, float $b, P $p) {\n  int $t = " + Int(2) + ";\n";
        m_ints.push_back("$t");
        text += "  float $u = " + Float(2) + ";\n";
        m_floats.push_back("$u");
        for (int i = 0; i < 3; ++i) text += "  " + Assignment(false) + "\n";
        text += "  if (" + Bool(2) + ") { return " + Int(2) + "; }\n  return " + Int(3) + ";\n}\n";
        m_ints = {"$i", "$j", "$gi", "$p.n", "$gp.n"};
        m_floats = {"$f", "$gf", "$p.f", "$gp.f"};
        m_bools = {"$c", "$p.b"};
        m_strings = {"$s", "$p.s"};
        text += "method Main() {\n  int $i = " + IntConstant() + "; int $j = " + IntConstant() + "; float $f = " +
                FloatConstant() + "; bool $c = false; string $s = \"\"; P $p; P $keep = $gp;\n";
        text += Statements(2);
        text += "  Trace(text = String($i) + \" \" + String($j) + \" \" + String($f) + \" \" + String($c) + \" \" + "
                "$s + \" \" + String($p.n) + \" \" + String($p.f) + \" \" + String($gi) + \" \" + String($gf) + \" \" + "
                "String($gp.n) + \" \" + String($keep.n));\n}\n";
        return text;
    }

private:
    uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(m_random); }
    bool Chance(uint32_t n) { return Below(n) == 0; }
    std::string Pick(const Texts& choices) { return choices[Below(static_cast<uint32_t>(choices.size()))]; }
    std::string IntConstant() {
        const int32_t values[] = {0, 1, 2, 3, 7, -1, -6, 1000, 2147483647, -2147483647};
        const int32_t value = Chance(3) ? values[Below(10)] : static_cast<int32_t>(Below(20)) - 5;
        return value < 0 ? "(" + std::to_string(value) + ")" : std::to_string(value);
    }
    std::string FloatConstant() { return Pick({"0.0", "1.0", "0.5", "2.25", "(-1.5)", "100.0", "0.1", "3.0"}); }
    std::string Int(int depth) {
        switch (Below(depth > 0 ? 11 : 2)) {
        case 0: return IntConstant();
        case 1: return Pick(m_ints);
        case 2:
        case 3: return "(" + Int(depth - 1) + " " + Pick({"+", "-", "*"}) + " " + Int(depth - 1) + ")";
        case 4: // a chain of one precedence
            return "(" + Int(depth - 1) + " + " + Int(0) + " - " + Int(depth - 1) + " " + Pick({"+", "-"}) + " " +
                   Int(0) + ")";
        // A divisor that may be 0 is a variable: a constant 0 is refused
        // when the script compiles.
        case 5: return "(" + Int(depth - 1) + " / " + (Chance(3) ? Pick(m_ints) : std::to_string(1 + Below(5))) + ")";
        case 6: return "-(" + Int(depth - 1) + ")";
        case 7: return "Int(" + Float(depth - 1) + ")";
        // A call that changes a global, after a read of it or of the
        // global struct's member (shared with $keep in Main).
        case 8:
            return Chance(2) ? "(" + Pick(m_ints) + " + " + Pick({"Bump()", "Touch()"}) + ")"
                             : "(Bump() * " + Int(depth - 1) + ")";
        case 9: return "(" + Int(depth - 1) + " * " + Int(0) + " / " + std::to_string(1 + Below(3)) + ")";
        default: return m_inMain ? "Mix(" + Int(0) + ", " + Float(0) + ", $p)" : Int(depth - 1);
        }
    }
    std::string Float(int depth) {
        switch (Below(depth > 0 ? 9 : 2)) {
        case 0: return FloatConstant();
        case 1: return Pick(m_floats);
        case 2:
        case 3: return "(" + Float(depth - 1) + " " + Pick({"+", "-", "*"}) + " " + Float(depth - 1) + ")";
        case 4: return "(" + Float(depth - 1) + " / " + (Chance(3) ? Pick(m_floats) : Pick({"2.0", "0.5", "4.0"})) + ")";
        case 5: return "-(" + Float(depth - 1) + ")";
        case 6: return "Float(" + Int(depth - 1) + ")";
        case 7: return "Half(" + Float(depth - 1) + ")";
        default:
            return "(" + Float(depth - 1) + " * " + Float(0) + " - " + Float(depth - 1) + " / 2.0 + " + Float(0) + ")";
        }
    }
    std::string Bool(int depth) {
        switch (Below(depth > 0 ? 9 : 2)) {
        case 0: return Pick({"true", "false"});
        case 1: return Pick(m_bools);
        case 2: return "(" + Int(1) + " " + Pick({"<", ">", "<=", ">=", "==", "!="}) + " " + Int(1) + ")";
        case 3: return "(" + Float(1) + " " + Pick({"<", ">", "<=", ">=", "==", "!="}) + " " + Float(1) + ")";
        case 4:
        case 5: return "(" + Bool(depth - 1) + " " + Pick({"&&", "||"}) + " " + Bool(depth - 1) + ")";
        case 6: return "(" + Bool(depth - 1) + " || " + Bool(0) + " || " + Bool(depth - 1) + ")";
        case 7: return "!(" + Bool(depth - 1) + ")";
        default: return "(" + String(1) + " " + Pick({"==", "!="}) + " " + String(1) + ")";
        }
    }
    std::string String(int depth) {
        switch (Below(depth > 0 ? 4 : 2)) {
        case 0: return Pick({"\"\"", "\"a\"", "\"日本\""});
        case 1: return Pick(m_strings);
        case 2: return "String(" + Int(depth - 1) + ")";
        default: return "(" + String(0) + " + " + String(depth - 1) + ")";
        }
    }
    std::string Assignment(bool method) {
        const std::string prefix = method ? "operate " : "";
        switch (Below(6)) {
        case 0: return prefix + Pick(m_ints) + " = " + Int(3) + ";";
        case 1: return prefix + Pick(m_ints) + " " + Pick({"+=", "-=", "*="}) + " " + Int(2) + ";";
        case 2: return prefix + Pick(m_floats) + " = " + Float(3) + ";";
        case 3: return prefix + Pick(m_floats) + " " + Pick({"+=", "-=", "*="}) + " " + Float(2) + ";";
        case 4: return prefix + Pick(m_bools) + " = " + Bool(3) + ";";
        default: return prefix + Pick(m_strings) + " = " + String(2) + ";";
        }
    }
    std::string Statements(int depth) {
        m_inMain = true;
        std::string text;
        const uint32_t count = 2 + Below(5);
        for (uint32_t i = 0; i < count; ++i) {
            switch (Below(depth > 0 ? 7 : 4)) {
            case 0:
            case 1:
            case 2: text += "  " + Assignment(true) + "\n"; break;
            case 3:
                text += Chance(3) ? std::string("  operate $keep = $gp;\n")
                                  : "  Trace(text = String(" + Pick({Int(2), Float(2), Bool(2)}) + "));\n";
                break;
            case 4:
            case 5:
                text += "  if (" + Bool(2) + ") {\n" + Statements(depth - 1) + "  } else {\n" + Statements(depth - 1) +
                        "  }\n";
                break;
            default:
                text += "  for (int $k" + std::to_string(m_loops) + " = 0; $k" + std::to_string(m_loops) + " < " +
                        std::to_string(1 + Below(5)) + "; $k" + std::to_string(m_loops) + "++) {\n" +
                        Statements(depth - 1) + "  }\n";
                ++m_loops;
                break;
            }
        }
        return text;
    }

    std::mt19937 m_random;
    Texts m_ints, m_floats, m_bools, m_strings;
    bool m_inMain = false;
    int m_loops = 0;
};

TEST_F(CompiledExpressionsTest, RandomProgramsAnswerAsTheTreeDoes) {
    int finished = 0;
    int stopped = 0;
    uint64_t runs = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        CMixedProgramMaker maker(seed);
        const std::string text = maker.Make();
        SCOPED_TRACE("program " + std::to_string(seed) + ":\n" + text);
        // Every third program with flat regions off, so the tree's loops
        // run the compiled operators too.
        SetFlatRegions(seed % 3 != 0);
        const CShown on = Compare(text, {"i", "j", "f", "c", "s"}, false);
        runs += on.counted;
        if (on.stopped.empty()) ++finished;
        else ++stopped;
        if (HasFailure()) break;
    }
    SetFlatRegions(true);
    // Most programs run to their end, some stop on a box (a division by zero).
    EXPECT_GT(finished, 100);
    EXPECT_GT(stopped, 10);
    EXPECT_GT(runs, 10000u);
}
} // namespace compiled_expressions_test
