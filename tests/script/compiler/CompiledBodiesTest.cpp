// Function bodies run from their compiled step tables: each program here
// runs with compiled bodies on and off and must show the same traces, the
// same boxes (caption and whole text, so the same line) and the same locals
// where a box stopped it. A few answers are pinned to values worked out by
// hand, so that both ways cannot be wrong alike.
#include "CompilerTestSupport.h"
#include "script/runtime/CompiledBody.h"
#include "script/runtime/CompiledExpr.h"
#include "script/runtime/CScriptThread.h"
#include "script/runtime/FlatRegion.h"

#include <random>
#include <string>
#include <vector>

namespace compiled_bodies_test {
using Texts = std::vector<std::string>;

class CompiledBodiesTest : public CTwoWayTest {
protected:
    void SetWay(bool on) override { SetCompiledBodies(on); }
    uint64_t CountWay() const override { return GetCompiledBranchRuns() + GetCompiledSlotStatementRuns(); }
};

// Worked out by hand: loops with break and continue, a return from inside
// a loop, a condition read from a struct member and from a bool local, a
// condition that calls a function (decided by the tree, every time), a
// switch, and recursion whose every call declares locals in nested blocks.
TEST_F(CompiledBodiesTest, StatementsAnswerAsWorkedOutByHand) {
    const std::string text =
        "struct P { int $n = 3; bool $b = true; }\n"
        "int $calls = 0;\n"
        "function bool Tick() { $calls += 1; return $calls / 2 * 2 == $calls; }\n"
        "function int Loops(int $limit) {\n"
        "  int $sum = 0; int $i = 0;\n"
        "  while ($i < $limit) {\n"
        "    $i += 1;\n"
        "    if ($i == 3) { continue; }\n"
        "    if ($i > 7) { break; }\n"
        "    int $sq = $i * $i; $sum += $sq;\n"
        "  }\n"
        "  for (int $k = 0; $k < 4; $k++) { if ($k == 2) { return $sum + 1000; } }\n"
        "  return $sum;\n"
        "}\n"
        "function int Members(P $p) {\n"
        "  bool $seen = false; int $r = 0;\n"
        "  while ($p.b) { $r += $p.n; $p.n -= 1; if ($p.n <= 0) { $p.b = false; } $seen = true; }\n"
        "  if ($seen && !$p.b) { $r += 100; } else { $r -= 100; }\n"
        "  return $r;\n"
        "}\n"
        "function int Ticks() { int $t = 0; for (int $k = 0; $k < 6; $k++) { if (Tick()) { $t += 1; } } return $t; }\n"
        "function int Pick(int $x) {\n"
        "  int $r = 0;\n"
        "  switch ($x) { case 1: { $r = 10; } case 2: { $r = 20; } default: { $r = -1; } }\n"
        "  return $r;\n"
        "}\n"
        "function float Down(float $x, int $n) {\n"
        "  if ($n <= 0) { return $x; }\n"
        "  float $h = $x;\n"
        "  if ($h > 2.0) { float $q = $h / 2.0; $h = $q; } else { float $q = $h * 3.0; $h = $q + 1.0; }\n"
        "  return Down($h, $n - 1);\n"
        "}\n"
        "function P Make(int $n) { P $q; $q.n = $n; return $q; }\n"
        "function P Same(P $p) { $p.n += 1; return $p; }\n"
        "function string Name(int $k) { string $s = \"k\" + String($k); return $s; }\n"
        "method Main() { P $p;\n"
        "  Trace(text = String(Loops(100)) + \" \" + String(Loops(2)));\n"
        "  Trace(text = String(Members($p)) + \" \" + String($p.n));\n"
        "  Trace(text = String(Ticks()) + \" \" + String($calls));\n"
        "  Trace(text = String(Pick(2)) + \" \" + String(Pick(5)));\n"
        "  Trace(text = String(Down(5.0, 4)));\n"
        "  P $a = Make(7); P $b = Same($a); operate $b.n += 10;\n"
        "  Trace(text = String($a.n) + \" \" + String($b.n) + \" \" + Name(4));\n"
        "}\n";
    const CShownRun on = Compare(text);
    // Loops(100): 1+4+16+25+36+49 = 131, then the for loop returns 1131;
    // Loops(2): 1+4 = 5, the same loop 1005. Members: 3+2+1+100, the caller's
    // struct unchanged. Ticks: every second call. Down: 5 → 2.5 → 1.25 →
    // 4.75 → 2.375.
    // Returned locals: the caller's struct keeps its member, the copy
    // returned has its own.
    EXPECT_EQ(Joined(on.traces), "1131 1005|106 3|3 6|20 -1|2.375|7 18 k4") << on;
    EXPECT_TRUE(on.boxes.empty()) << on;
}

// Failures inside compiled bodies: a division by zero in a branch's
// condition, recursion past the nesting limit, and an endless loop stopped
// by the runaway count each stop on the same box with the same locals.
TEST_F(CompiledBodiesTest, FailuresStopAtTheSameLineWithTheSameBox) {
    const struct {
        const char* text;
        const char* expected; // what the stop or the boxes name
    } cases[] = {
        {"function int F(int $a, int $b) {\n  int $t = $a;\n  if ($t > 0) { $t += 1; }\n  if ($a / $b > 1) { $t = 2; }\n"
         "  return $t;\n}\n"
         "method Main() { int $x = F(3, 0); }\n",
         "division by zero"},
        {"function int Deep(int $n, float $f) {\n  float $g = $f + 1.0;\n  if ($n <= 0) { return 0; }\n"
         "  return Deep($n - 1, $g) + 1;\n}\n"
         "method Main() { int $x = Deep(600, 0.5); }\n",
         "Script Error"},
        // A division by zero in a member write of a struct local and in a
        // declaration's initializer, both made over the slots.
        {"struct Q { int $n = 1; }\nfunction int G(int $a, int $b) {\n  Q $q; $q.n = $a;\n  $q.n += $a / $b;\n"
         "  return $q.n;\n}\n"
         "method Main() { int $x = G(3, 1); int $y = G(4, 0); }\n",
         "division by zero"},
        {"function int H(int $a, int $b) {\n  int $t = $a + 1;\n  int $u = $t / $b;\n  return $u;\n}\n"
         "method Main() { int $x = H(3, 1); int $y = H(4, 0); }\n",
         "division by zero"},
        {"function int Spin(float $f) {\n  float $g = $f;\n  while ($g >= 0.0) { $g = $g + 1.0; }\n  return 1;\n}\n"
         "method Main() { int $x = Spin(1.0); }\n",
         ""},
    };
    // The runaway count reached sooner, so the endless loop stops quickly.
    SetInfiniteLoopStepLimit(20000);
    for (const auto& c : cases) CompareStop(c.text, {"a", "b", "t", "n", "g", "x", "u", "q"}, c.expected);
    SetInfiniteLoopStepLimit(0);
}

// Random programs of functions: locals declared in nested blocks, if/else,
// while loops with break and continue, for loops, early returns, calls of
// other functions and a recursive one, struct members, conditions that
// change nothing and conditions that call a function changing a global.
class CBodyProgramMaker : public CRandomScriptMaker {
public:
    explicit CBodyProgramMaker(uint32_t seed) : CRandomScriptMaker(seed) {}

    std::string Make() {
        std::string text = "struct P { int $n = " + IntConstant() + "; float $f = " + FloatConstant() +
                           "; bool $b = true; }\n";
        text += "int $gi = " + IntConstant() + ";\nfloat $gf = " + FloatConstant() + ";\n";
        text += "function int Bump() { $gi += 1; return $gi; }\n";
        text += "function bool Odd() { $gi += 1; return $gi / 2 * 2 != $gi; }\n";
        // A recursive function: its depth is its second argument, now and
        // then past the nesting limit.
        Begin({"$x"}, {}, {"$p.b"}, {"$x", "$p.f"}, {"$p.n"});
        m_scopes.back().counters.push_back("$d");
        text += "function float Walk(float $x, int $d, P $p) {\n";
        text += "  if ($d <= 0) { return " + Float(1) + "; }\n";
        text += Statements(1, 2);
        text += "  return Walk(" + Float(1) + ", $d - 1, $p) + " + Float(0) + ";\n}\n";
        Begin({"$b"}, {"$a"}, {"$p.b"}, {"$b", "$p.f"}, {"$a", "$p.n"});
        m_canWalk = true;
        text += "function int Body(int $a, float $b, P $p) {\n";
        text += Statements(2, 4);
        text += "  return " + Returned() + ";\n}\n";
        text += "method Main() {\n  P $p; int $i = 0; float $f = 0.0;\n";
        for (int call = 0; call < 3; ++call) {
            text += "  operate $i = Body(" + IntConstant() + ", " + FloatConstant() + ", $p);\n";
            text += "  Trace(text = String($i) + \" \" + String($gi) + \" \" + String($gf) + \" \" + String($p.n));\n";
        }
        text += "  operate $f = Walk(" + FloatConstant() + ", " + std::to_string(Chance(8) ? 600 : Below(30)) +
                ", $p);\n  Trace(text = String($f));\n}\n";
        return text;
    }

private:
    // Loop counters are read but never assigned, so every loop ends.
    struct CScope {
        Texts floats, ints, bools, counters, structs;
    };
    void Begin(Texts floats, Texts ints, Texts bools, Texts floatPlaces, Texts intPlaces) {
        m_scopes.assign(1, CScope{std::move(floats), std::move(ints), std::move(bools), {}, {}});
        m_floatPlaces = std::move(floatPlaces);
        m_intPlaces = std::move(intPlaces);
        m_canWalk = false;
    }
    Texts All(Texts CScope::*member) const {
        Texts names;
        for (const CScope& scope : m_scopes) names.insert(names.end(), (scope.*member).begin(), (scope.*member).end());
        return names;
    }
    std::string IntName() {
        Texts names = All(&CScope::ints);
        const Texts counters = All(&CScope::counters);
        names.insert(names.end(), counters.begin(), counters.end());
        return Pick(names);
    }
    std::string Int(int depth) {
        switch (Below(depth > 0 ? 8 : 2)) {
        case 0: return IntConstant();
        case 1: return IntName();
        case 2:
        case 3: return "(" + Int(depth - 1) + " " + Pick({"+", "-", "*"}) + " " + Int(depth - 1) + ")";
        // A divisor that may be 0 is a variable: a constant 0 is refused
        // when the script compiles.
        case 4: return "(" + Int(depth - 1) + " / " + (Chance(3) ? IntName() : "3") + ")";
        case 5: return "Int(" + Float(depth - 1) + ")";
        case 6: return "Bump()";
        default: return m_canWalk && Chance(3) ? "Int(Walk(" + Float(0) + ", " + std::to_string(Below(4)) + ", $p))"
                                               : Int(depth - 1);
        }
    }
    std::string Float(int depth) {
        switch (Below(depth > 0 ? 6 : 2)) {
        case 0: return FloatConstant();
        case 1: return Pick(All(&CScope::floats));
        case 2:
        case 3: return "(" + Float(depth - 1) + " " + Pick({"+", "-", "*"}) + " " + Float(depth - 1) + ")";
        case 4: return "(" + Float(depth - 1) + " / " + Pick({"2.0", "0.5", "4.0"}) + ")";
        default: return "Float(" + Int(depth - 1) + ")";
        }
    }
    // Mostly conditions that change nothing; now and then one that calls.
    std::string Bool(int depth) {
        switch (Below(depth > 0 ? 8 : 2)) {
        case 0: return Pick({"true", "false"});
        case 1: return Pick(All(&CScope::bools));
        case 2:
        case 3: return "(" + Int(1) + " " + Pick({"<", ">", "<=", ">=", "==", "!="}) + " " + Int(1) + ")";
        case 4: return "(" + Float(1) + " " + Pick({"<", ">", "<=", ">="}) + " " + Float(1) + ")";
        case 5: return "(" + Bool(depth - 1) + " " + Pick({"&&", "||"}) + " " + Bool(depth - 1) + ")";
        case 6: return "!(" + Bool(depth - 1) + ")";
        default: return "Odd()";
        }
    }
    // What a function returns: now and then a local or a parameter as it is.
    std::string Returned() {
        if (m_canWalk) return Chance(2) ? IntName() : Int(2);
        return Chance(2) ? Pick(All(&CScope::floats)) : Float(1);
    }
    std::string Local() { return "$v" + std::to_string(m_locals++); }
    std::string Statement(int depth, int indent) {
        const std::string pad(static_cast<size_t>(indent), ' ');
        switch (Below(depth > 0 ? 14 : 7)) {
        case 0: {
            const std::string name = Local();
            const std::string line = pad + "int " + name + " = " + Int(2) + ";\n";
            m_scopes.back().ints.push_back(name);
            return line;
        }
        case 1: {
            const std::string name = Local();
            const std::string line = pad + "float " + name + " = " + Float(2) + ";\n";
            m_scopes.back().floats.push_back(name);
            return line;
        }
        case 2: {
            const std::string name = Local();
            const std::string line = pad + "bool " + name + " = " + Bool(1) + ";\n";
            m_scopes.back().bools.push_back(name);
            return line;
        }
        case 3:
            return pad + Pick(All(&CScope::ints).empty() ? m_intPlaces : All(&CScope::ints)) + " " + Pick({"=", "+=", "-="}) + " " + Int(2) + ";\n" + pad +
                   Pick(m_intPlaces) + " += 1;\n";
        case 4: return pad + Pick(m_floatPlaces) + " " + Pick({"=", "+=", "*="}) + " " + Float(2) + ";\n";
        case 5: return pad + "$gf = $gf + " + Float(1) + ";\n";
        case 6:
            if (Chance(4)) return pad + "if (" + Bool(1) + ") { return " + Returned() + "; }\n";
            return pad + "$p.b = " + Bool(1) + ";\n";
        case 7:
        case 8: return pad + "if (" + Bool(2) + ") {\n" + Block(depth - 1, indent + 2) + pad + "} else {\n" +
                       Block(depth - 1, indent + 2) + pad + "}\n";
        case 12: {
            // A struct local, new or a copy of the parameter: its members
            // are read and written from here on, the copy's without
            // touching the parameter.
            const std::string name = Local();
            const std::string line = pad + "P " + name + (Chance(2) ? " = $p" : "") + ";\n";
            m_scopes.back().structs.push_back(name);
            m_scopes.back().ints.push_back(name + ".n");
            m_scopes.back().floats.push_back(name + ".f");
            m_scopes.back().bools.push_back(name + ".b");
            return line;
        }
        case 13: {
            const Texts structs = All(&CScope::structs);
            if (structs.empty()) return pad + "$p.n " + Pick({"=", "+=", "-=", "*="}) + " " + Int(2) + ";\n";
            const std::string name = Pick(structs);
            switch (Below(3)) {
            case 0: return pad + name + ".n " + Pick({"=", "+=", "-=", "*="}) + " " + Int(2) + ";\n";
            case 1: return pad + name + ".f " + Pick({"=", "+=", "*="}) + " " + Float(2) + ";\n";
            default: return pad + name + ".b = " + Bool(1) + ";\n";
            }
        }
        case 9:
        case 10: {
            // Counted up before anything can skip to the next turn.
            const std::string counter = Local();
            std::string text = pad + "int " + counter + " = 0;\n" + pad + "while (" + counter + " < " +
                               std::to_string(1 + Below(4)) + ") {\n" + pad + "  " + counter + " += 1;\n";
            m_scopes.back().counters.push_back(counter);
            text += pad + "  if (" + Bool(1) + ") { " + Pick({"break", "continue"}) + "; }\n";
            text += Block(depth - 1, indent + 2) + pad + "}\n";
            return text;
        }
        default: {
            const std::string counter = Local();
            m_scopes.push_back({});
            m_scopes.back().counters.push_back(counter);
            std::string text = pad + "for (int " + counter + " = 0; " + counter + " < " + std::to_string(1 + Below(3)) +
                               "; " + counter + "++) {\n";
            text += pad + "  if (" + Bool(1) + ") { continue; }\n";
            text += Statements(depth - 1, indent + 2);
            m_scopes.pop_back();
            return text + pad + "}\n";
        }
        }
    }
    std::string Statements(int depth, int indent) {
        std::string text;
        const uint32_t count = 2 + Below(4);
        for (uint32_t i = 0; i < count; ++i) text += Statement(depth, indent);
        return text;
    }
    std::string Block(int depth, int indent) {
        m_scopes.push_back({});
        std::string text = Statements(depth, indent);
        m_scopes.pop_back();
        return text;
    }

    std::vector<CScope> m_scopes;
    Texts m_floatPlaces, m_intPlaces;
    bool m_canWalk = false;
    int m_locals = 0;
};

TEST_F(CompiledBodiesTest, RandomProgramsAnswerAsTheTreeDoes) {
    int finished = 0;
    int stopped = 0;
    uint64_t runs = 0;
    const uint64_t slotStatements = GetCompiledSlotStatementRuns();
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        CBodyProgramMaker maker(seed);
        const std::string text = maker.Make();
        SCOPED_TRACE("program " + std::to_string(seed) + ":\n" + text);
        // Now and then with the operators' compiled form or the flat
        // regions off too, so that the bodies run over the tree's operators.
        SetCompiledExpressions(seed % 4 != 0);
        SetFlatRegions(seed % 3 != 0);
        const CShownRun on = Compare(text, {"a", "b", "x", "d", "i", "f"}, false);
        runs += on.counted;
        if (on.stopped.empty() && on.boxes.empty()) ++finished;
        else ++stopped;
        if (HasFailure()) break;
    }
    // Most programs run to their end; some stop on a box (a division by
    // zero, the nesting limit).
    EXPECT_GT(finished, 60);
    EXPECT_GT(stopped, 10);
    EXPECT_GT(runs, 2000u);
    // Declarations and assignments ran over the slots, not only the tree.
    EXPECT_GT(GetCompiledSlotStatementRuns() - slotStatements, 20000u);
}
} // namespace compiled_bodies_test
