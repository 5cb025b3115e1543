// Functions that only read their parameters and write their own locals run
// over registers: each program here runs with register bodies on and off
// (the compiled steps over the call's slots) and must show the same traces,
// the same boxes (caption and whole text, so the same line) and the same
// locals where a box stopped it. A few answers are pinned to values worked
// out by hand, so that both ways cannot be wrong alike.
#include "CompilerTestSupport.h"
#include "script/runtime/CompiledBody.h"
#include "script/runtime/CompiledExpr.h"
#include "script/runtime/CScriptThread.h"
#include "script/runtime/FlatRegion.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/RegisterBody.h"

#include <random>
#include <string>
#include <vector>

namespace register_bodies_test {
using Texts = std::vector<std::string>;

class RegisterBodiesTest : public CTwoWayTest {
protected:
    // The hosts have a module of built-ins, as the game's hosts do: a call
    // of a core conversion is then found as one.
    void SetUp() override {
        CTwoWayTest::SetUp();
        m_modules = &m_module;
    }
    void SetWay(bool on) override { SetRegisterBodies(on); }
    uint64_t CountWay() const override { return GetRegisterBodyRuns(); }

    CModuleMap m_module;
};

// Worked out by hand: an attack formula over two struct pieces and an
// option command, building a result struct member by member; a branch on
// a member; ints that wrap; a conversion each way; "||" deciding on its
// left; a compound assignment of each kind; a default return after ifs.
TEST_F(RegisterBodiesTest, FormulasAnswerAsWorkedOutByHand) {
    const std::string text =
        "struct Piece { int $power = 400; float $attack = 30.0; float $defense = 12.0; float $critical = 40.0; }\n"
        "struct Result { int $damage; bool $critical; float $rate = 1.0; int $hate; }\n"
        "function Result Attack(string $tech, Piece $a, Piece $d, command $option) {\n"
        "  Result $r;\n"
        "  float $edge = 20.0 + $a.attack - $d.defense / 2.0;\n"
        "  if ($edge < 1.0) { $edge = 1.0; }\n"
        "  $r.critical = $option.IsExistParam(\"force\") || $a.critical >= 100.0;\n"
        "  float $damage = Float($a.power) * $edge / 40.0;\n"
        "  if ($r.critical) { $damage = $damage * 1.5; }\n"
        "  $r.damage = Int($damage);\n"
        "  $r.hate = $r.damage / 10;\n"
        "  $r.rate *= 0.5;\n"
        "  return $r;\n"
        "}\n"
        "function int Brave(int $damage) {\n"
        "  if ($damage >= 300) { return 3; }\n"
        "  if ($damage > 0) { return 1; }\n"
        "  return 0;\n"
        "}\n"
        "function int Wrap(int $x, bool $neg) {\n"
        "  int $y = $x; $y += 1; $y -= 3; $y *= 2; $y /= 2;\n"
        "  if ($neg) { $y = -$y; }\n"
        "  return $y + 2147483647;\n"
        "}\n"
        "method Main() {\n"
        "  Piece $a; Piece $d; command $plain = @Option(); command $forced = @Option(force = 1);\n"
        "  Result $one = Attack(\"x\", $a, $d, $plain);\n"
        "  operate $a.critical = 100.0;\n"
        "  Result $two = Attack(\"x\", $a, $d, $forced);\n"
        "  Trace(text = String($one.damage) + \" \" + String($one.hate) + \" \" + String($one.rate) + \" \" +\n"
        "    String($two.damage) + \" \" + String(Brave($two.damage)) + \" \" + String(Brave(0)));\n"
        "  Trace(text = String(Wrap(5, false)) + \" \" + String(Wrap(5, true)));\n"
        "}\n";
    const CShownRun on = Compare(text);
    // edge = 20 + 30 - 6 = 44; damage = 400 * 44 / 40 = 440, hate 44, rate
    // 0.5; critical: 660, brave 3; Brave(0) falls through to 0. Wrap: 5 → 6
    // → 3 → 6 → 3, plus the largest int wraps to -2147483646; negated: -3.
    EXPECT_EQ(Joined(on.traces), "440 44 0.5 660 3 0|-2147483646 2147483644") << on;
    EXPECT_TRUE(on.boxes.empty()) << on;
}

// Where the usual way reports, the register body gives the call back and
// the usual way reports the same box at the same line with the same
// locals: a division by zero of ints and of floats, a member write whose
// divisor is zero, the nesting limit reached through a recursive caller,
// and the runaway count reached by a recursive caller of formulas.
TEST_F(RegisterBodiesTest, FailuresStopAtTheSameLineWithTheSameBox) {
    const struct {
        const char* text;
        const char* expected;
        int32_t limit;
    } cases[] = {
        {"function int F(int $a, int $b) {\n  int $t = $a + 1;\n  int $u = $t / $b;\n  return $u;\n}\n"
         "method Main() { int $x = F(3, 1); int $y = F(4, 0); }\n",
         "division by zero", 0},
        {"function float G(float $a, float $b) {\n  float $t = $a * 2.0;\n  if ($t / $b > 1.0) { $t = 0.0; }\n"
         "  return $t;\n}\n"
         "method Main() { float $x = G(3.0, 1.0); float $y = G(4.0, 0.0); }\n",
         "division by zero", 0},
        {"struct Q { int $n = 1; }\nfunction Q H(int $a, int $b) {\n  Q $q; $q.n = $a;\n  $q.n /= $b;\n"
         "  return $q;\n}\n"
         "method Main() { Q $x = H(3, 1); Q $y = H(4, 0); }\n",
         "division by zero", 0},
        {"function int F(int $a) {\n  int $t = $a * 2;\n  return $t;\n}\n"
         "function int Deep(int $n) {\n  if ($n <= 0) { return F(1); }\n  return Deep($n - 1) + F($n);\n}\n"
         "method Main() { int $x = Deep(100); int $y = Deep(600); }\n",
         "Script Error", 0},
        {"function int F(int $a) {\n  int $t = $a * 2;\n  if ($t > 5) { $t -= 1; }\n  return $t;\n}\n"
         "function int Deep(int $n) {\n  if ($n <= 0) { return F(1); }\n  int $k = F($n) + F($n + 1);\n"
         "  return Deep($n - 1) + $k;\n}\n"
         "method Main() { int $x = Deep(50); int $y = Deep(400); }\n",
         "", 3000},
    };
    for (const auto& c : cases) {
        SetInfiniteLoopStepLimit(c.limit);
        CompareStop(c.text, {"a", "b", "t", "u", "n", "k", "x", "q"}, c.expected);
    }
    SetInfiniteLoopStepLimit(0);
}

// Random formulas: parameters of every kind the register body takes (and a
// string one now and then read, which keeps the body the usual way's),
// locals of int, float, bool and struct, if/else with early returns,
// assignments of every operator to locals, parameters and members of
// struct locals, conversions, command questions, divisions by values that
// may be zero, and a recursive caller that reaches the nesting limit or
// the runaway count now and then.
class CFormulaMaker : public CRandomScriptMaker {
public:
    explicit CFormulaMaker(uint32_t seed) : CRandomScriptMaker(seed) {}

    std::string Make() {
        m_result = Pick({"int", "float", "bool", "Q"});
        std::string text = "struct P { int $n = " + IntConstant() + "; float $f = " + FloatConstant() +
                           "; bool $b = true; }\n";
        text += "struct Q { int $k = " + IntConstant() + "; float $g = " + FloatConstant() + "; bool $c; }\n";
        m_scopes.assign(1, CScope{{"$b", "$p.f"}, {"$a", "$p.n"}, {"$c", "$p.b"}, {}});
        const bool readsText = Chance(10);
        text += "function " + m_result + " F(int $a, float $b, bool $c, P $p, command $o, string $s) {\n";
        if (m_result == "Q") {
            text += "  Q $r;\n";
            AddStruct("$r");
        }
        if (readsText) text += "  int $len = Int($s == \"x\");\n";
        text += Statements(2, 2);
        text += "  return " + Returned() + ";\n}\n";
        // A recursive caller: its depth may pass the nesting limit, and the
        // formulas it calls count toward the runaway limit.
        text += "function int Deep(int $d, P $p, command $o, command $none) {\n  if ($d <= 0) { return 0; }\n  " +
                m_result + " $w = F(" + CallArguments() + ");\n  return Deep($d - 1, $p, $o, $none) + 1;\n}\n";
        text += "method Main() {\n  P $p; command $o = @Opt(x = 1); command $none = @Opt();\n";
        for (int call = 0; call < 4; ++call) {
            text += "  operate $p.n = " + IntConstant() + ";\n";
            text += "  " + m_result + " $w" + std::to_string(call) + " = F(" + CallArguments() + ");\n";
            text += "  Trace(text = " + Shown("$w" + std::to_string(call)) + ");\n";
        }
        text += "  Trace(text = String(Deep(" + std::to_string(Chance(6) ? 600 : Below(40)) +
                ", $p, $o, $none)));\n}\n";
        return text;
    }

private:
    struct CScope {
        Texts floats, ints, bools, structs;
    };
    Texts All(Texts CScope::*member) const {
        Texts names;
        for (const CScope& scope : m_scopes) names.insert(names.end(), (scope.*member).begin(), (scope.*member).end());
        return names;
    }
    void AddStruct(const std::string& name) {
        m_scopes.back().structs.push_back(name);
        m_scopes.back().ints.push_back(name + ".k");
        m_scopes.back().floats.push_back(name + ".g");
        m_scopes.back().bools.push_back(name + ".c");
    }
    std::string CallArguments() {
        return IntConstant() + ", " + FloatConstant() + ", " + Pick({"true", "false"}) + ", $p, " +
               Pick({"$o", "$none"}) + ", \"" + Pick({"x", "y"}) + "\"";
    }
    // What F answered, as text.
    std::string Shown(const std::string& name) {
        if (m_result != "Q") return "String(" + name + ")";
        return "String(" + name + ".k) + \" \" + String(" + name + ".g) + \" \" + String(" + name + ".c)";
    }
    std::string Int(int depth) {
        switch (Below(depth > 0 ? 8 : 2)) {
        case 0: return IntConstant();
        case 1: return Pick(All(&CScope::ints));
        case 2:
        case 3: return "(" + Int(depth - 1) + " " + Pick({"+", "-", "*"}) + " " + Int(depth - 1) + ")";
        // A divisor that may be 0 is a variable: a constant 0 is refused
        // when the script compiles.
        case 4: return "(" + Int(depth - 1) + " / " + (Chance(3) ? Pick(All(&CScope::ints)) : "3") + ")";
        case 5: return "Int(" + Float(depth - 1) + ")";
        case 6: return "(-" + Int(depth - 1) + ")";
        default: return "Int(" + Bool(depth - 1) + ")";
        }
    }
    std::string Float(int depth) {
        switch (Below(depth > 0 ? 7 : 2)) {
        case 0: return FloatConstant();
        case 1: return Pick(All(&CScope::floats));
        case 2:
        case 3: return "(" + Float(depth - 1) + " " + Pick({"+", "-", "*"}) + " " + Float(depth - 1) + ")";
        case 4:
            return "(" + Float(depth - 1) + " / " + (Chance(3) ? Pick(All(&CScope::floats)) : Pick({"2.0", "0.5"})) +
                   ")";
        case 5: return "(-" + Float(depth - 1) + ")";
        default: return "Float(" + Int(depth - 1) + ")";
        }
    }
    std::string Bool(int depth) {
        switch (Below(depth > 0 ? 8 : 2)) {
        case 0: return Pick({"true", "false"});
        case 1: return Pick(All(&CScope::bools));
        case 2: return "(" + Int(1) + " " + Pick({"<", ">", "<=", ">=", "==", "!="}) + " " + Int(1) + ")";
        case 3: return "(" + Float(1) + " " + Pick({"<", ">", "<=", ">=", "==", "!="}) + " " + Float(1) + ")";
        case 4:
        case 5: return "(" + Bool(depth - 1) + " " + Pick({"&&", "||"}) + " " + Bool(depth - 1) + ")";
        case 6: return "!(" + Bool(depth - 1) + ")";
        default: return "$o.IsExistParam(\"" + Pick({"x", "y"}) + "\")";
        }
    }
    std::string Returned() {
        if (m_result == "Q") return "$r";
        if (m_result == "int") return Int(2);
        if (m_result == "float") return Float(2);
        return Bool(2);
    }
    std::string Local() { return "$v" + std::to_string(m_locals++); }
    // A local of a plain type, now and then declared without its value.
    std::string Declare(const std::string& pad, const char* type, Texts CScope::*names, const std::string& value) {
        const std::string name = Local();
        const std::string line = pad + type + " " + name + (Chance(4) ? "" : " = " + value) + ";\n";
        (m_scopes.back().*names).push_back(name);
        return line;
    }
    std::string Statement(int depth, int indent) {
        const std::string pad(static_cast<size_t>(indent), ' ');
        switch (Below(depth > 0 ? 11 : 8)) {
        case 0: return Declare(pad, "int", &CScope::ints, Int(2));
        case 1: return Declare(pad, "float", &CScope::floats, Float(2));
        case 2: return Declare(pad, "bool", &CScope::bools, Bool(1));
        case 3: {
            const std::string name = Local();
            AddStruct(name);
            return pad + "Q " + name + ";\n";
        }
        case 4: {
            // A local or a parameter of a plain type.
            Texts ints = {"$a"}, floats = {"$b"};
            for (const std::string& name : All(&CScope::ints)) {
                if (name.find('.') == std::string::npos) ints.push_back(name);
            }
            for (const std::string& name : All(&CScope::floats)) {
                if (name.find('.') == std::string::npos) floats.push_back(name);
            }
            if (Chance(2)) return pad + Pick(ints) + " " + Pick({"=", "+=", "-=", "*=", "/="}) + " " + Int(2) + ";\n";
            return pad + Pick(floats) + " " + Pick({"=", "+=", "-=", "*=", "/="}) + " " + Float(2) + ";\n";
        }
        case 5: {
            const Texts structs = All(&CScope::structs);
            if (structs.empty()) return pad + "$c = " + Bool(1) + ";\n";
            const std::string name = Pick(structs);
            switch (Below(3)) {
            case 0: return pad + name + ".k " + Pick({"=", "+=", "-=", "*=", "/="}) + " " + Int(2) + ";\n";
            case 1: return pad + name + ".g " + Pick({"=", "+=", "*="}) + " " + Float(2) + ";\n";
            default: return pad + name + ".c = " + Bool(1) + ";\n";
            }
        }
        case 6:
            if (Chance(3)) return pad + "if (" + Bool(1) + ") { return " + Returned() + "; }\n";
            return pad + "$c = " + Bool(2) + ";\n";
        case 7: return pad + "$b = $b + " + Float(1) + ";\n";
        default:
            return pad + "if (" + Bool(2) + ") {\n" + Block(depth - 1, indent + 2) + pad + "}" +
                   (Chance(2) ? " else {\n" + Block(depth - 1, indent + 2) + pad + "}\n" : "\n");
        }
    }
    std::string Statements(int depth, int indent) {
        std::string text;
        const uint32_t count = 2 + Below(5);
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
    std::string m_result;
    int m_locals = 0;
};

TEST_F(RegisterBodiesTest, RandomFormulasAnswerAsTheUsualWayDoes) {
    int finished = 0;
    int stopped = 0;
    int registered = 0;
    const uint64_t giveUps = GetRegisterBodyGiveUps();
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        CFormulaMaker maker(seed);
        const std::string text = maker.Make();
        SCOPED_TRACE("program " + std::to_string(seed) + ":\n" + text);
        // Now and then with the operators' compiled form or the flat
        // regions off, and with a low runaway limit.
        SetCompiledExpressions(seed % 4 != 0);
        SetFlatRegions(seed % 3 != 0);
        SetInfiniteLoopStepLimit(seed % 5 == 0 ? 400 : 0);
        const CShownRun on = Compare(text, {"a", "b", "c", "d", "r"}, false);
        if (on.counted > 0) ++registered;
        if (on.stopped.empty() && on.boxes.empty()) ++finished;
        else ++stopped;
        if (HasFailure()) break;
    }
    SetInfiniteLoopStepLimit(0);
    // Most programs run to their end over registers; some stop on a box (a
    // division by zero, the nesting or runaway limit), and some calls were
    // given back to the usual way.
    EXPECT_GT(finished, 100);
    EXPECT_GT(stopped, 20);
    EXPECT_GT(registered, 200);
    EXPECT_GT(GetRegisterBodyGiveUps() - giveUps, 20u);
}

// The same random formulas against the tree itself (no compiled steps, no
// compiled operators, no flat code), so the register body is checked
// against the oldest way too.
TEST_F(RegisterBodiesTest, RandomFormulasAnswerAsTheTreeDoes) {
    for (uint32_t seed = 1001; seed <= 1100; ++seed) {
        CFormulaMaker maker(seed);
        const std::string text = maker.Make();
        SCOPED_TRACE("program " + std::to_string(seed) + ":\n" + text);
        SetCompiledBodies(false);
        SetCompiledExpressions(false);
        SetFlatRegions(false);
        const CShownRun tree = RunShown(m_sink, text, {"a", "b", "c", "d", "r"}, m_modules);
        SetCompiledBodies(true);
        SetCompiledExpressions(true);
        SetFlatRegions(true);
        SetRegisterBodies(true);
        const CShownRun registers = RunShown(m_sink, text, {"a", "b", "c", "d", "r"}, m_modules);
        EXPECT_EQ(registers, tree);
        if (HasFailure()) break;
    }
}
} // namespace register_bodies_test
