// Members of structs are read where they lie when nothing between the read
// and its use can change them, and through a place (which makes the struct
// the variable's own) otherwise. Both ways must give the same program: random
// programs over shared, copied, nested and passed structs run once with
// their member reads plain and once with each read behind a conditional,
// which always takes the place, and trace the same lines.
#include "CompilerTestSupport.h"

#include <map>
#include <random>

namespace {
using Lines = std::vector<std::string>;

const char* const kHeader = R"(
struct P { int $x; int $y = 2; string $s = "s"; }
struct O { P $p; int $n = 5; }
bool $T = true;
P $g;
function int Bump() { $g.x += 10; return 1; }
function int Take(P $p) { $p.x = $p.x + 99; return $p.x + $p.y; }
function P Made(int $v) { P $r; $r.x = $v; $r.s += "m"; return $r; }
function int Renew() { $g = Made($g.x + 1); return 2; }
)";

int Pick(std::mt19937& random, int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); }

// A random sum of products `depth` levels deep, its leaves made by `leaf`.
template <class Leaf>
std::string Nested(std::mt19937& random, int depth, Leaf&& leaf) {
    if (depth == 0 || Pick(random, 10) < 3) return leaf();
    static const char* const kOps[] = {" + ", " - ", " * "};
    std::string text = "(" + Nested(random, depth - 1, leaf);
    for (int steps = 1 + Pick(random, 3); steps > 0; --steps) {
        text += kOps[Pick(random, 3)] + Nested(random, depth - 1, leaf);
    }
    return text + ")";
}

const char* const kIntPlaces[] = {"$a.x", "$a.y", "$b.x", "$b.y", "$g.x", "$o.p.x", "$o.p.y", "$o.n"};

class CProgramMaker {
public:
    explicit CProgramMaker(uint32_t seed) : m_random(seed) {}

    // The program's text, member reads plain or each behind a conditional.
    std::string Make(bool throughPlaces) {
        m_throughPlaces = throughPlaces;
        m_random.seed(m_seed);
        std::string text = kHeader;
        text += "method Main() {\n  P $a; P $b; O $o;\n";
        const int statements = 12 + Pick(16);
        for (int i = 0; i < statements; ++i) text += "  " + Statement() + "\n";
        for (const char* place : kIntPlaces) text += "  Trace(text = \"" + std::string(place) + "=\" + String(" + place + "));\n";
        text += "  Trace(text = $a.s + $b.s + $o.p.s + $g.s);\n}\n";
        return text;
    }
    void Reseed(uint32_t seed) { m_seed = seed; }

private:
    int Pick(int n) { return ::Pick(m_random, n); }

    std::string Read(const std::string& place) {
        return m_throughPlaces ? "($T ? " + place + " : " + place + ")" : place;
    }

    std::string Expression(int depth) {
        return Nested(m_random, depth, [this]() -> std::string {
            switch (Pick(10)) {
            case 0: return std::to_string(Pick(10));
            case 1: return Pick(2) ? "Bump()" : "Renew()";
            case 2: return "Take(" + std::string(Pick(2) ? "$a" : "$o.p") + ")";
            default: return Read(kIntPlaces[Pick(static_cast<int>(std::size(kIntPlaces)))]);
            }
        });
    }

    std::string Statement() {
        switch (Pick(9)) {
        case 0:
        case 1: return "operate " + std::string(kIntPlaces[Pick(static_cast<int>(std::size(kIntPlaces)))]) + " = " +
                       Expression(3) + ";";
        case 2: {
            static const char* const kCopies[] = {"$a = $b", "$b = $a", "$o.p = $a", "$a = $o.p", "$g = $b",
                                                  "$b = $g", "$a = Made(3)", "$b = Made($o.n)"};
            return "operate " + std::string(kCopies[Pick(static_cast<int>(std::size(kCopies)))]) + ";";
        }
        case 3: return "operate $a.s = " + Read("$b.s") + " + \"k\";";
        case 4: return "Trace(text = " + Read(Pick(2) ? "$a.s" : "$o.p.s") + ");";
        case 5: return "if (" + Expression(2) + " < " + Expression(2) + ") { Trace(text = \"lt\"); }";
        case 6: return "Trace(text = String(Take($a)) + \" \" + String(" + Read("$a.x") + "));";
        case 7: return "{ int $t = " + Expression(3) + "; Trace(text = String($t)); }";
        default: return "Trace(text = String(" + Expression(3) + "));";
        }
    }

    std::mt19937 m_random;
    uint32_t m_seed = 0;
    bool m_throughPlaces = false;
};

TEST_F(CCompilerTest, MemberReadsWhereTheyLieMatchReadsThroughPlaces) {
    CProgramMaker maker(0);
    size_t lines = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        maker.Reseed(seed);
        const std::string plain = maker.Make(false);
        const std::string placed = maker.Make(true);
        SCOPED_TRACE(plain);
        const Lines expected = Run(placed);
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(expected.back().rfind("box:", 0), std::string::npos) << expected.back();
        EXPECT_EQ(Run(plain), expected);
        lines += expected.size();
    }
    EXPECT_GT(lines, 60u * 10u);
}

// What the random programs compare, written out once: a struct passed or
// copied is the receiver's own, a read on the left sees what a call on the
// right did, and a nested member reads through both levels.
TEST_F(CCompilerTest, StructMembersKeepTheirValuesAcrossCopiesAndCalls) {
    const Lines out = Run(std::string(kHeader) + R"(
method Main() {
    P $a; P $b; O $o;
    operate $a.x = 4;
    operate $b = $a;
    operate $b.x = 7;
    Trace(text = String($a.x) + " " + String($b.x));
    Trace(text = String(Take($a)) + " " + String($a.x));
    operate $g.x = 1;
    Trace(text = String($g.x + Bump()) + " " + String($g.x));
    Trace(text = String($g.x + Renew()) + " " + String($g.x));
    operate $o.p = $b;
    operate $b.y = 30;
    Trace(text = String($o.p.x * $o.p.y - $o.n) + " " + String($b.y));
    operate $a = Made($b.y);
    Trace(text = String($a.x) + " " + $a.s);
}
)");
    EXPECT_EQ(out, (Lines{"4 7", "105 4", "12 11", "14 12", "9 30", "30 sm"}));
}
// A struct declared in a function takes its class's members afresh on each
// run, from the class of the program the function belongs to: two programs
// declaring a class of the same name each get their own, a loop body's
// declaration starts from the defaults again, and a value made in one
// program keeps its members when the other reads it.
TEST_F(CCompilerTest, StructsDeclaredInFunctionsTakeTheirOwnProgramsClass) {
    CTextHost host({{"Script\\Main.txt", R"(#module Lib, "Lib.txt"
struct P { int $x = 1; string $s = "main"; }
function P MakeP() { P $p; $p.x += 1; return $p; }
function int SumP(int $n) {
    int $t = 0;
    int $i = 0;
    while ($i < $n) { P $p; $t = $t + $p.x; $p.x = 100; $i = $i + 1; }
    return $t;
}
method Main() {
    P $a = MakeP();
    Trace(text = String($a.x) + $a.s);
    Trace(text = Lib::Describe());
    P $c = MakeP();
    Trace(text = String(SumP(3)) + " " + String($c.x));
    operate $a.x = 7;
    P $b = MakeP();
    Trace(text = String($a.x) + " " + String($b.x) + " " + Lib::Describe());
}
)"},
                    {"Lib.txt", R"(struct P { string $s = "lib"; int $x = 40; int $y = 2; }
function P MakeP() { P $p; $p.y += $p.x; return $p; }
function string Describe() { P $q = MakeP(); P $r; $r.x = 5; return $q.s + String($q.x + $q.y) + String($r.x + $r.y); }
)"}});
    host.StartMethod(CCommand("Main"));
    host.Update(0);
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
    EXPECT_EQ(m_sink.traces, (std::vector<std::string>{"2main", "lib827", "3 2", "7 2 lib827"}));
}

// Member writes on a variable's struct ($a.x = ..., $o.p.y += ...) find
// their member again by their nodes after the value is made; writes through
// a conditional place follow the place's route of names. Random programs
// over copied, passed, nested and vector-held structs, with values of a
// class of the same name from another file (other members, another order)
// stored in the variables, must trace the same lines both ways.
class CWriteProgramMaker {
public:
    explicit CWriteProgramMaker(uint32_t seed) : m_seed(seed) {}

    std::map<std::string, std::string> Files(bool throughPlaces) {
        m_throughPlaces = throughPlaces;
        m_random.seed(m_seed);
        std::string main = R"(#module Lib, "Lib.txt"
struct P { int $x; int $y = 2; string $s = "s"; }
struct O { P $p; int $n = 5; }
bool $T = true;
P $g;
function int Bump() { $g.x += 10; $g.s += "b"; return 1; }
function int Take(P $p) { $p.x = $p.x + 99; $p.y -= 1; return $p.x + $p.y; }
function P Made(int $v) { P $r; $r.x = $v; $r.s += "m"; return $r; }
function int Renew() { $g = Made($g.x + 1); return 2; }
function int Foreign() { $g = Lib::Made($g.y); return 3; }
method Main() {
  P $a; P $b; O $o;
  operate $b.x = 4;
  P $v[] = {$a, $b, $a};
)";
        const int statements = 14 + Pick(18);
        for (int i = 0; i < statements; ++i) main += "  " + Statement() + "\n";
        for (const char* place : kReadPlaces) main += "  Trace(text = \"" + std::string(place) + "=\" + String(" + place + "));\n";
        main += "  Trace(text = $a.s + $b.s + $o.p.s + $g.s + $v[0].s + $v[2].s);\n}\n";
        return {{"Script\\Main.txt", main},
                {"Lib.txt", "struct P { string $s = \"lib\"; int $y = 7; int $x = 40; }\n"
                            "function P Made(int $v) { P $r; $r.x = $v; $r.y += $v; return $r; }\n"}};
    }

private:
    static constexpr const char* kReadPlaces[] = {"$a.x", "$a.y", "$b.x", "$b.y", "$g.x", "$g.y",
                                                  "$o.p.x", "$o.p.y", "$o.n", "$v[0].x", "$v[1].y", "$v[2].x"};
    static constexpr const char* kWritePlaces[] = {"$a.x", "$a.y", "$b.x", "$g.x", "$g.y", "$o.p.x", "$o.p.y", "$o.n",
                                                   "$v[1].x", "$v[2].y"};

    int Pick(int n) { return ::Pick(m_random, n); }
    std::string Place(const std::string& place) {
        return m_throughPlaces ? "($T ? " + place + " : " + place + ")" : place;
    }

    std::string Expression(int depth) {
        return Nested(m_random, depth, [this]() -> std::string {
            switch (Pick(12)) {
            case 0: return std::to_string(Pick(10));
            case 1: return Pick(2) ? "Bump()" : "Renew()";
            case 2: return "Foreign()";
            case 3: return "Take(" + std::string(Pick(2) ? "$a" : Pick(2) ? "$o.p" : "$v[1]") + ")";
            default: return kReadPlaces[Pick(static_cast<int>(std::size(kReadPlaces)))];
            }
        });
    }

    std::string Statement() {
        static const char* const kAssigns[] = {" = ", " += ", " -= ", " *= "};
        switch (Pick(10)) {
        case 0:
        case 1:
        case 2:
            return "operate " + Place(kWritePlaces[Pick(static_cast<int>(std::size(kWritePlaces)))]) +
                   kAssigns[Pick(4)] + Expression(3) + ";";
        case 3: return "operate " + Place(Pick(2) ? "$a.x" : "$o.p.y") + " = " + std::to_string(Pick(50)) + ";";
        case 4: {
            static const char* const kCopies[] = {"$a = $b", "$b = $a", "$o.p = $a", "$a = $o.p", "$g = $b",
                                                  "$b = $g", "$a = Made(3)", "$b = Lib::Made($o.n)",
                                                  "$v[0] = $a", "$a = $v[2]", "$v[2] = Lib::Made(1)", "$o.p = $g"};
            return "operate " + std::string(kCopies[Pick(static_cast<int>(std::size(kCopies)))]) + ";";
        }
        case 5: return "operate " + Place(Pick(2) ? "$a.s" : "$o.p.s") + (Pick(2) ? " = $b.s + \"k\";" : " += $g.s;");
        case 6: return "Trace(text = String(Take($a)) + \" \" + String($a.x) + $a.s);";
        case 7: return "{ P $t = $a; operate " + Place("$t.x") + " += " + Expression(2) + "; Trace(text = String($t.x + $a.x)); }";
        case 8: return "if (" + Expression(2) + " < " + Expression(2) + ") { Trace(text = \"lt\"); }";
        default: return "Trace(text = String(" + Expression(3) + "));";
        }
    }

    std::mt19937 m_random;
    uint32_t m_seed;
    bool m_throughPlaces = false;
};

TEST_F(CCompilerTest, MemberWritesFoundAgainByTheirNodesMatchWritesThroughPlaces) {
    size_t lines = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        CWriteProgramMaker maker(seed);
        const std::map<std::string, std::string> placed = maker.Files(true);
        const std::map<std::string, std::string> plain = maker.Files(false);
        SCOPED_TRACE(plain.at("Script\\Main.txt"));
        const Lines expected = Run(placed);
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(expected.back().rfind("box:", 0), std::string::npos) << expected.back();
        EXPECT_EQ(Run(plain), expected);
        lines += expected.size();
    }
    EXPECT_GT(lines, 60u * 14u);
}
} // namespace
