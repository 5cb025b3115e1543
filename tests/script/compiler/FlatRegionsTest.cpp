// Loops over int and bool variables run flat: bound once, run over
// registers, written back at every exit. Each script here runs with regions
// on and off and must give the same traces, boxes, variables and stack
// index either way; some answers are also pinned to values worked out by
// hand, so that both ways cannot be wrong alike.
#include "CompilerTestSupport.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/BuiltinSignature.h"
#include "script/runtime/CExecutionStack.h"
#include "script/runtime/CScriptThread.h"
#include "script/runtime/FlatRegion.h"
#include "script/value/CCommand.h"
#include "script/value/CLocalScopes.h"
#include "support/MessageBoxScript.h"

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {
using Lines = std::vector<std::string>;

// Everything a run shows: traces, box captions and codes, the watched
// locals and the stack index where a box or a failure stopped the run
// ("abort $a=1 $b=2 @index"), and how many instructions ran flat (counted).
using CRun = CShownRun;

std::map<std::string, std::string> Main(const std::string& text) { return {{"Script\\Main.txt", text}}; }

class FlatRegionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallScriptCompiler();
        SetDiagnosticSink(&m_sink);
    }
    void TearDown() override {
        SetDiagnosticSink(nullptr);
        SetFlatRegions(true);
        SetInfiniteLoopStepLimit(0);
    }

    // Runs "Main" of the files until it and its threads end; each of
    // `threads` is a script thread running "Worker", started before the
    // first frame. The `watched` locals are read when a box or a failure
    // ends the run.
    CRun Run(bool flat, const std::map<std::string, std::string>& files, const Lines& watched = {},
             const Lines& threads = {}) {
        SetFlatRegions(flat);
        m_sink.traces.clear();
        CMessageBoxScript boxes; // questions are answered "No": the run stops
        const uint64_t before = GetFlatRegionSteps();
        CRun run;
        CTextHost host(files, m_modules);
        // Each trace is marked with the frame that made it.
        size_t seen = 0;
        auto collect = [&](int frame) {
            while (seen < m_sink.traces.size()) run.traces.push_back(std::to_string(frame) + ":" + m_sink.traces[seen++]);
        };
        int frame = 0;
        try {
            host.StartMethod(CCommand("Main"));
            for (const std::string& name : threads) {
                host.GetThreadList().AddThread(
                    name, std::make_unique<CScriptThread>(&host, nullptr, CPath("Script\\Main.txt"), CCommand("Worker")));
            }
            for (; frame < 1000; ++frame) {
                host.Update(frame == 0 ? 0 : 16);
                collect(frame);
                if (host.IsStopped() && !host.GetThreadList().AnyPending()) break;
            }
        } catch (const CException& exception) {
            // A box ends the run with CException_Abort; a failed operation
            // leaves the host as its exception (the program's main loop
            // reports it).
            collect(frame);
            run.stopped = dynamic_cast<const CException_Abort*>(&exception) ? "abort " : "failed ";
            run.stopped += DescribeStop(host, watched);
        }
        for (const CMessageBoxRequest& box : boxes.Shown()) run.boxes.push_back(box.caption);
        run.boxes.push_back(boxes.TakeCodes());
        run.counted = GetFlatRegionSteps() - before;
        return run;
    }

    // The run with regions off, checked equal to the run with them on;
    // `flatAtLeast` instructions must have run flat.
    CRun Compare(const std::map<std::string, std::string>& files, uint64_t flatAtLeast, const Lines& watched = {},
                 const Lines& threads = {}) {
        const CRun off = Run(false, files, watched, threads);
        const CRun on = Run(true, files, watched, threads);
        EXPECT_EQ(off.counted, 0u);
        EXPECT_GE(on.counted, flatAtLeast) << on;
        EXPECT_EQ(on, off);
        return on;
    }

    // A script with what its run must show besides answering as the tree
    // does: its traces (joined by "|"; null when not pinned) and how a box
    // or failure ended it (a prefix; null when not pinned).
    struct CPinnedCase {
        const char* what;
        const char* text;
        uint64_t flatAtLeast;
        const char* traces;
        const char* stopped;
    };
    CRun ComparePinned(const CPinnedCase& c, const Lines& watched) {
        const CRun on = Compare(Main(c.text), c.flatAtLeast, watched);
        if (c.traces) {
            std::string joined;
            for (const std::string& line : on.traces) joined += (joined.empty() ? "" : "|") + line;
            EXPECT_EQ(joined, c.traces);
        }
        if (c.stopped) {
            EXPECT_EQ(on.stopped.rfind(c.stopped, 0), 0u) << on;
        }
        return on;
    }

    CRecordingSink m_sink;
    const CModuleMap* m_modules = nullptr; // the hosts' built-ins
};

// Loops of every shape, int arithmetic at the edges of the range, and the
// operators a region compiles, each against the answer worked out by hand.
TEST_F(FlatRegionsTest, LoopsAndIntArithmeticAnswerAsTheTreeDoes) {
    struct CCase {
        const char* what;
        const char* body; // of Main; ends by tracing its answer
        const char* expected;
    };
    const CCase cases[] = {
        {"break and continue",
         "int $i = 0; int $sum = 0; int $skipped = 0;\n"
         "while (true) { operate $i++; if ($i > 100) { break; }\n"
         "  if ($i / 3 * 3 == $i) { operate $skipped += 1; continue; } operate $sum += $i; }\n"
         "Trace(text = String($i) + \" \" + String($sum) + \" \" + String($skipped));",
         "101 3367 33"},
        {"nested for loops and do-while",
         "int $total = 0; int $n = 0;\n"
         "for (int $j = 10; $j > 0; $j--) { for (int $k = 0; $k < $j; $k++) { operate $total += $k * $j; } }\n"
         "do { operate $n += 7; } while ($n < 100 && !($n == 63))\n"
         "Trace(text = String($total) + \" \" + String($n));",
         "1320 63"},
        {"if-else chains and bools",
         "int $a = 0; int $b = 0; int $c = 0; int $d = 0; bool $flag = false; int $flips = 0;\n"
         "for (int $x = -6; $x <= 6; $x++) {\n"
         "  if ($x < -2) { operate $a += $x; } else if ($x == 0) { operate $b++; }\n"
         "  else if ($x >= 3 || $x == -1) { operate $c -= $x; } else { operate $d = $d * 2 + 1; }\n"
         "  operate $flag = !$flag && $x != 2; if ($flag) { operate $flips++; } }\n"
         "Trace(text = String($a) + \" \" + String($b) + \" \" + String($c) + \" \" + String($d) + \" \" + "
         "String($flips));",
         "-18 1 -17 7 6"},
        {"32-bit wrap of ++, +=, *, unary minus",
         "int $n = 2147483640; int $m = 0; int $p = 1; int $q = -2147483647 - 1; int $r = 0;\n"
         "while ($m < 20) { operate $n++; operate $m++; operate $p *= 65537; operate $r = -$q + $m; }\n"
         "operate $q--;\n"
         "Trace(text = String($n) + \" \" + String($p) + \" \" + String($r) + \" \" + String($q));",
         "-2147483636 1310721 -2147483628 2147483647"},
        {"division truncates; INT_MIN / -1 wraps",
         "int $x = -2147483647 - 1; int $d = -1; int $r = 0; int $i = 0; int $s = 0;\n"
         "while ($i < 4) { operate $r = $x / $d; operate $s += -7 / 2 + 7 / -2 + 100 / ($i + 1); "
         "operate $x /= 2; operate $i++; }\n"
         "Trace(text = String($r) + \" \" + String($s) + \" \" + String($x));",
         "268435456 184 -134217728"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CRun on = Compare(Main(std::string("method Main() {\n") + c.body + "\n}\n"), 20);
        EXPECT_EQ(on.traces, (Lines{std::string("0:") + c.expected}));
    }
}

// Names keep their meaning: a local hiding a global, the global through its
// qualifier, a host-wide global changed by both, members of a struct (its
// copy stays as it was), a module's global, pushes to a vector, and a
// variant variable whose type changes in the middle of the loop.
TEST_F(FlatRegionsTest, NamesMembersAndContainersKeepTheirMeaning) {
    const CRun on = Compare(
        {{"Script\\Main.txt", R"(#module Lib, "Lib.txt"
int $g = 5;
struct Point { int $x = 0; int $y = 0; bool $seen = false; }
method Main() {
    int $g = 100;
    Point $p;
    operate $p.x = 3;
    Point $copy = $p;
    vector<int> $v;
    variant $any = 0;
    for (int $i = 0; $i < 50; $i++) {
        operate $g += $i;
        operate $::g -= 1;
        operate $p.x += $i;
        operate $p.y--;
        operate $p.seen = $p.x > 100;
        operate $Lib::base += 2;
        operate $v.push_back($i * $i);
    }
    int $n = 0;
    while ($n < 10) {
        operate $n++;
        if ($n == 5) { operate $any = "text"; }
    }
    Trace(text = String($g) + " " + String($::g) + " " + String($Lib::base));
    Trace(text = String($p.x) + " " + String($p.y) + " " + String($copy.x) + " " + String($copy.y));
    if ($p.seen) { Trace(text = "seen"); }
    Trace(text = String($v.size()) + " " + String($v[49]) + " " + String($n));
}
)"},
         {"Lib.txt", "int $base = 21;\n"}},
        300);
    EXPECT_EQ(on.traces, (Lines{"0:1325 -45 121", "0:1228 -50 3 0", "0:seen", "0:50 2401 10"}));
}

// Strings that a loop only assigns and appends run flat, appended in place
// to their variables: names, members, constants, the empty string, CP932
// text, a string appended to itself. Copies taken before or inside the loop
// (and the constants themselves) never see a later append. A string used
// any other way, or a variant variable, keeps its loop on the usual path.
TEST_F(FlatRegionsTest, StringAppendsAnswerAsTheTreeDoes) {
    const std::string declarations = "struct Named { string $name = \"n\"; int $k = 0; }\n";
    struct CCase {
        const char* what;
        const char* body; // of Main
        Lines expected;
        uint64_t flat;
    };
    std::string ab300 = "0:";
    for (int i = 0; i < 300; ++i) ab300 += "ab";
    const CCase cases[] = {
        {"the benchmark's loop",
         "string $s = \"\";\nfor (int $i = 0; $i < 300; $i++) { operate $s += \"ab\"; }\nTrace(text = $s);",
         {ab300},
         900},
        {"names, members, itself, empty and CP932 text",
         "string $piece = \"xy\"; string $s = \"a\"; string $e = \"\"; Named $p; Named $copy = $p;\n"
         "for (int $i = 0; $i < 3; $i++) {\n"
         "  operate $s += $s; operate $s += $piece; operate $s += \"\"; operate $s += $e;\n"
         "  operate $p.name += \"-\"; operate $p.name += $piece; operate $p.k += $i;\n"
         "  operate $e += \"日本\"; operate $piece += $p.name; }\n"
         "Trace(text = $s);\nTrace(text = $p.name + \" \" + String($p.k) + \" \" + $copy.name);\n"
         "Trace(text = $e + \"|\" + $piece);",
         {"0:aaxyaaxyxyn-xy日本aaxyaaxyxyn-xy日本xyn-xyn-xy-xyn-xy日本日本", "0:n-xy-xyn-xy-xyn-xyn-xy-xyn-xy 3 n",
          "0:日本日本日本|xyn-xyn-xy-xyn-xyn-xy-xyn-xy-xyn-xyn-xy-xyn-xy"},
         30},
        {"copies before and inside the loop, constants kept",
         "string $s = \"base\"; string $before = $s; string $inside = \"\"; string $t = \"\";\n"
         "for (int $i = 0; $i < 6; $i++) {\n"
         "  operate $s += \".\"; if ($i == 2) { operate $inside = $s; } operate $t = \"k\"; operate $t += \"!\"; }\n"
         "operate $inside += \"?\";\n"
         "Trace(text = $before + \"|\" + $inside + \"|\" + $s + \"|\" + $t);",
         {"0:base|base...?|base......|k!"},
         30},
        {"a string also compared stays on the usual path",
         "string $s = \"\"; int $n = 0;\n"
         "for (int $i = 0; $i < 50; $i++) { operate $n += $i; }\n"
         "while ($s != \"aaaa\") { operate $s += \"a\"; }\n"
         "Trace(text = $s + \" \" + String($n));",
         {"0:aaaa 1225"},
         100},
        {"a variant turning from string to int mid-loop",
         "variant $v = \"ab\"; string $s = \"\"; string $w = \"\";\n"
         "for (int $i = 0; $i < 40; $i++) { operate $w += \"w\"; }\n"
         "for (int $i = 0; $i < 6; $i++) { operate $s += \"x\"; if ($i == 5) { operate $v = 7; } else { operate $v = $s; } }\n"
         "if (IsInt($v)) { Trace(text = $s + \" \" + $w); }",
         {"0:xxxxxx wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
         100},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CRun on = Compare(Main(declarations + "method Main() {\n" + c.body + "\n}\n"), c.flat);
        EXPECT_EQ(on.traces, c.expected);
    }
}

// A division by zero and the runaway box stop a flat loop before the
// instruction that fails: the same box, with the loop's variables as the
// instruction-by-instruction run leaves them and the index on the same
// instruction.
TEST_F(FlatRegionsTest, BoxesComeFromTheSameInstructionWithTheSameState) {
    const CRun divided = Compare(Main(R"(
method Main() {
    int $d = 5;
    int $r = 0;
    int $steps = 0;
    while (true) {
        operate $steps++;
        operate $r += 100 / $d;
        operate $d--;
    }
}
)"),
                                 10, {"d", "r", "steps"});
    EXPECT_EQ(divided.stopped.substr(0, 28), "failed $d=0 $r=228 $steps=6 ");

    // An endless loop of int steps, and one that appends to a string: the
    // text is appended as often as on the usual path.
    struct CRunaway {
        const char* script;
        Lines watched;
    };
    const CRunaway runaways[] = {
        {R"(
method Main() {
    int $i = 0;
    int $j = 0;
    while (true) { operate $i++; operate $j += $i; }
}
)",
         {"i", "j"}},
        {R"(
method Main() {
    string $s = "";
    int $n = 0;
    while (true) { operate $s += "ab"; operate $n++; }
}
)",
         {"s", "n"}},
    };
    for (const CRunaway& runaway : runaways) {
        for (int limit : {50, 51, 52, 53}) {
            SCOPED_TRACE(std::string(runaway.script) + " at " + std::to_string(limit));
            SetInfiniteLoopStepLimit(limit);
            const CRun run = Compare(Main(runaway.script), 10, runaway.watched);
            EXPECT_EQ(run.boxes, (Lines{"InfiniteLoop Error", "InfiniteLoop Error", "20594-2040 ?"}));
            EXPECT_EQ(run.stopped.substr(0, 6), "abort ");
        }
    }
}

// A script thread runs its loop flat beside its owner, which runs its own
// once the threads are done; a wait right after a loop still passes time.
// Each thread appends to its own string.
TEST_F(FlatRegionsTest, ThreadsAndWaitsAfterLoops) {
    const CRun on = Compare(Main(R"(
int $shared = 0;
method Worker() {
    int $mine = 0;
    for (int $i = 0; $i < 200; $i++) { operate $mine += $i; operate $shared++; }
    wait 20;
    string $trail = "";
    for (int $i = 0; $i < 100; $i++) { operate $mine -= 1; if ($i < 3) { operate $trail += "ab"; } }
    Trace(text = "worker " + String($mine) + " " + String($shared) + " " + $trail);
}
method Main() {
    wait 50;
    int $n = 0;
    while ($n < 300) { operate $n++; operate $shared += 2; }
    wait 10;
    Trace(text = "main " + String($n) + " " + String($shared));
}
)"),
                            1000, {}, {"first", "second"});
    EXPECT_EQ(on.traces, (Lines{"2:worker 19800 400 ababab", "2:worker 19800 400 ababab", "4:main 300 1000"}));
}
} // namespace

namespace {
// Functions over ints and bools run natively, recursion and calls of
// other such functions included (a function sees only those declared
// before it, so two cannot call each other); the
// depth limit, the runaway count and a division by zero end them with the
// usual box or failure at the same place, and a function that is not flat
// (a string parameter, a global read) is left to the usual way.
TEST_F(FlatRegionsTest, FunctionsRunNativelyWithTheUsualLimitsAndFailures) {
    const char* functions = R"(
int $g = 3;
function int Fib(int $n) { if ($n < 2) return $n; return Fib($n - 1) + Fib($n - 2); }
function bool IsEven(int $n) { if ($n <= 1) return $n == 0; return IsEven($n - 2); }
function bool IsOdd(int $n) { return !IsEven($n) && Fib(3) == 2; }
function int Down(int $n) { if ($n == 0) return 0; return Down($n - 1) + 1; }
function int Shrink(int $n, bool $fast) { while ($n > 10) { if ($fast) { $n /= 2; } else { $n -= 3; } } return $n * -2; }
function int Div(int $a, int $b) { if ($b > 100) return 0; return $a / $b; }
function int Spin(int $n) { while (true) { $n++; } return $n; }
function int Length(string $s) { return 1; }
function int Global(int $n) { return $n + $g; }
)";
    struct CCase {
        const char* what;
        const char* main; // body of Main
        Lines expected;
        int32_t limit; // of the runaway count, 0 for the default
        uint64_t flat; // instructions that must have run natively
    };
    const CCase cases[] = {
        {"recursion and calls of other functions",
         "Trace(text = String(Fib(20)) + \" \" + String(Shrink(1000, false)) + \" \" + String(Shrink(1000, true)));\n"
         "if (IsEven(100) && IsOdd(77) && !IsOdd(10)) { Trace(text = \"parity\"); }\n"
         "Trace(text = String(Length(\"ab\") + Global(4)));",
         {"0:6765 -20 -14", "0:parity", "0:8"},
         0, 20000},
        {"recursion at the depth limit", "Trace(text = String(Down(511)));\nTrace(text = String(Down(512)));",
         {"0:511"},
         0, 511},
        {"division by zero", "int $i = 3;\nwhile (true) { Trace(text = String(Div(12, $i))); operate $i--; }",
         {"0:4", "0:6", "0:12"},
         0, 3},
        {"runaway loop in a function", "Trace(text = \"before\");\nTrace(text = String(Spin(0)));", {"0:before"}, 500, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetInfiniteLoopStepLimit(c.limit);
        const CRun on = Compare(Main(std::string(functions) + "method Main() {\n" + c.main + "\n}\n"), c.flat);
        EXPECT_EQ(on.traces, c.expected);
    }
}
} // namespace

// Module built-ins called in a loop run flat when they change nothing: bound
// at the region's start as the tree finds them, given the variables as the
// tree leaves them, and where one answers another type than int or bool or
// fails, the instruction is the tree's to run again and report. A built-in
// that changes something, or a script function of the same name, keeps
// the loop on the tree. Each script runs both ways with the same answers.
TEST_F(FlatRegionsTest, ModuleBuiltinsRunFlatAndAnswerAsTheTreeDoes) {
    static int s_counted = 0;
    CModuleMap modules;
    auto add = [&](const char* name, CTableFunction::CheckFn check, CTableFunction::CallFn call, bool changes,
                   CTableFunction::EReads reads = CTableFunction::EReads::kScript) {
        modules.Register(name, std::make_unique<CTableFunction>(check, call, changes, reads));
    };
    add("Twice", CheckCodes<kTypeInt, kTypeInt>,
        [](CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>& a) { result.SetInt(2 * a[0].GetInt()); },
        false);
    add("IsEven", CheckCodes<kTypeBool, kTypeInt>,
        [](CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>& a) {
            result.SetBool(a[0].GetInt() % 2 == 0);
        },
        false);
    add("Pick", CheckCodes<kTypeInt, kTypeBool, kTypeInt, kTypeInt>,
        [](CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>& a) {
            result.SetInt(a[0].GetBool() ? a[1].GetInt() : a[2].GetInt());
        },
        false);
    // Reads the global $g through the host: it must see every change the
    // loop made before the call.
    add("ReadG", CheckCodes<kTypeInt>,
        [](CVariant& result, CScriptHost& host, CDecor*, const std::vector<CVariant>&) {
            CTypedVariable* g = host.GetVariableProvider().FindVariable(CQualifiedName("g"));
            result.SetInt(g ? g->GetValue().GetInt() : -1);
        },
        false);
    // Answers a bool where it promised an int at 13: the tree then adds a
    // bool to an int.
    add("Wobbly", CheckCodes<kTypeInt, kTypeInt>,
        [](CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>& a) {
            if (a[0].GetInt() == 13) result.SetBool(true);
            else result.SetInt(a[0].GetInt());
        },
        false);
    // Fails at 50, as a built-in refusing its arguments does.
    add("Refuse50", CheckCodes<kTypeInt, kTypeInt>,
        [](CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>& a) {
            if (a[0].GetInt() == 50) throw CException_Operate();
            result.SetInt(a[0].GetInt() + 1);
        },
        false);
    // Look at nothing of the script: the loop calls them without writing
    // its variables back first; one fails at 50.
    add("Thrice", CheckCodes<kTypeInt, kTypeInt>,
        [](CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>& a) { result.SetInt(3 * a[0].GetInt()); },
        false, CTableFunction::EReads::kNothing);
    add("Blind50", CheckCodes<kTypeInt, kTypeInt>,
        [](CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>& a) {
            if (a[0].GetInt() == 50) throw CException_Operate();
            result.SetInt(a[0].GetInt() + 1);
        },
        false, CTableFunction::EReads::kNothing);
    // Changes something (counts its calls): a loop calling it runs on the
    // tree.
    add("Counted", CheckCodes<kTypeInt>,
        [](CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>&) {
            ++s_counted;
            result.SetInt(1);
        },
        true);
    // Counts the bytes of its two texts.
    add("Bytes", CheckCodes<kTypeInt, kTypeString, kTypeString>,
        [](CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>& a) {
            result.SetInt(static_cast<int32_t>(a[0].GetString().size() + a[1].GetString().size()));
        },
        false);
    // A text per number: "n" and its digits (its calls counted).
    static int s_labels = 0;
    add("Label", CheckCodes<kTypeString, kTypeInt>,
        [](CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>& a) {
            ++s_labels;
            result.SetString("n" + std::to_string(a[0].GetInt()));
        },
        false, CTableFunction::EReads::kNothing);
    // Answers through its direct function, the value held in the call
    // site's memo: (bytes of the first text * 10 + bytes of the second) *
    // the number, counting the texts it was given in full.
    static int s_direct = 0;
    static const char kHeldTag = 0;
    struct CHeldAnswer final : CCallMemo {
        CHeldAnswer() : CCallMemo(&kHeldTag) {}
        CVariant value;
    };
    class CDirectCell final : public CModuleFunction {
    public:
        void CheckArgs(CTypeInfo& result, const std::vector<CTypeInfo>& types, const CTypeInfo* receiver) const override {
            CheckCodes<kTypeInt, kTypeString, kTypeString, kTypeInt>(result, types, receiver);
        }
        bool IsSideEffecting() const override { return false; }
        bool ReadsScript() const override { return false; }
        void Call(CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>& a) const override {
            result.SetInt(Cell(a));
        }
        DirectAnswerFn DirectAnswer() const override { return &Direct; }

    private:
        static int32_t Cell(const std::vector<CVariant>& a) {
            return static_cast<int32_t>(a[0].GetString().size() * 10 + a[1].GetString().size()) * a[2].GetInt();
        }
        static const CVariant& Direct(const std::vector<CVariant>& a, std::unique_ptr<CCallMemo>& memo) {
            if (!memo || !memo->IsKind(&kHeldTag)) memo = std::make_unique<CHeldAnswer>();
            auto& held = static_cast<CHeldAnswer&>(*memo);
            ++s_direct;
            held.value.SetInt(Cell(a));
            return held.value;
        }
    };
    modules.Register("Cell", std::make_unique<CDirectCell>());
    m_modules = &modules;

    const CPinnedCase cases[] = {
        {"a built-in answering directly: texts lent once, numbers at every call",
         "method Main() { int $s = 0; string $w = \"abc\";\n"
         "  for (int $i = 0; $i < 40; $i++) { operate $s += Cell($w, \"xy\", $i / 3) + Cell(\"q\", $w, $i); }\n"
         "  Trace(text = String($s)); }",
         100, "0:18044", nullptr},
        {"a text changed between runs of the loop is lent anew",
         "method Main() { int $s = 0; string $w = \"a\";\n"
         "  for (int $j = 0; $j < 3; $j++) { operate $w += \"b\";\n"
         "    for (int $i = 0; $i < 10; $i++) { operate $s += Cell($w, \"xy\", $i) + Cell(\"q\", $w, Twice($i)); } }\n"
         "  Trace(text = String($s)); }",
         0, "0:7830", nullptr},
        {"a built-in's text stored in a string variable",
         "method Main() { int $s = 0; string $w = \"\";\n"
         "  for (int $i = 0; $i < 40; $i++) { operate $w = Label($i); operate $s += $i; }\n"
         "  Trace(text = String($s) + \" \" + $w); }",
         100, "0:780 n39", nullptr},
        {"a built-in's text used otherwise is the tree's to use",
         "method Main() { int $s = 0;\n"
         "  for (int $i = 0; $i < 20; $i++) { if (Label($i) == \"n3\") { operate $s += 100; } operate $s++; }\n"
         "  Trace(text = String($s)); }",
         0, "0:120", nullptr},
        {"calls with arguments, in conditions and nested",
         "method Main() { int $s = 0; int $e = 0;\n"
         "  for (int $i = 0; $i < 100; $i++) {\n"
         "    operate $s += Twice($i) + Pick(IsEven($i), $i, 0 - $i);\n"
         "    if (IsEven(Twice($i) + 1)) { operate $e += 1000; } else if (IsEven($i)) { operate $e++; } }\n"
         "  Trace(text = String($s) + \" \" + String($e)); }",
         300, "0:9850 50", nullptr},
        {"a global changed in the loop, read by the built-in",
         "int $g = 0;\n"
         "method Main() { int $s = 0;\n"
         "  for (int $i = 0; $i < 50; $i++) { operate $g += 3; operate $s += ReadG(); }\n"
         "  Trace(text = String($s) + \" \" + String($g)); }",
         100, "0:3825 150", nullptr},
        {"an answer of the wrong type is the tree's to use",
         "method Main() { int $s = 0; int $i = 0;\n"
         "  while ($i < 20) { operate $s += Wobbly($i); operate $i++; }\n"
         "  Trace(text = String($s)); }",
         20, nullptr, nullptr},
        {"a failing built-in stops where the tree stops",
         "method Main() { int $s = 0; int $i = 0;\n"
         "  while ($i < 100) { operate $i++; operate $s += Refuse50($i); }\n"
         "  Trace(text = String($s)); }",
         40, nullptr, "failed $s=1274 $i=50 "},
        {"built-ins that look at nothing, beside one that reads a global",
         "int $g = 0;\n"
         "method Main() { int $s = 0;\n"
         "  for (int $i = 0; $i < 50; $i++) { operate $g += Thrice($i); operate $s += Thrice(1) + ReadG(); }\n"
         "  Trace(text = String($s) + \" \" + String($g)); }",
         100, "0:62625 3675", nullptr},
        {"one that looks at nothing fails where the tree fails",
         "int $g = 0;\n"
         "method Main() { int $s = 0; int $i = 0;\n"
         "  while ($i < 100) { operate $i++; operate $g = $i; operate $s += Blind50($i); }\n"
         "  Trace(text = String($s)); }",
         40, nullptr, "failed $s=1274 $i=50 "},
        {"string constants, a string variable passed on and a core built-in",
         "method Main() { int $s = 0; string $w = \"ab\";\n"
         "  for (int $i = 0; $i < 40; $i++) { operate $s += Int(Bytes($w, \"xyz\")) + abs(0 - $i); }\n"
         "  Trace(text = String($s)); }",
         100, "0:980", nullptr},
        {"two calls taking strings in turn, and Int of an int and of a bool",
         "method Main() { int $s = 0; string $w = \"ab\"; string $v = \"\";\n"
         "  for (int $i = 0; $i < 40; $i++) {\n"
         "    operate $s += Bytes($w, \"xyz\") + Int(IsEven($i)) + Int(Twice($i)) + Bytes($v, $w); }\n"
         "  Trace(text = String($s)); }",
         100, "0:1860", nullptr},
        {"a string variable given a new text between calls",
         "method Main() { int $s = 0; string $w = \"ab\";\n"
         "  for (int $i = 0; $i < 40; $i++) { operate $s += Bytes($w, \"x\"); if ($i == 20) { operate $w = \"abcd\"; } }\n"
         "  Trace(text = String($s)); }",
         0, "0:158", nullptr},
        {"a core built-in of another type keeps the loop on the tree, the random numbers as many",
         "method Main() { int $s = 0; operate srand(7);\n"
         "  for (int $i = 0; $i < 30; $i++) { operate $s += Int(frand() * 10.0) + rand_range(0, 3); }\n"
         "  Trace(text = String($s)); }",
         0, nullptr, nullptr},
        {"a built-in that changes something keeps the loop on the tree",
         "method Main() { int $s = 0;\n"
         "  for (int $i = 0; $i < 30; $i++) { operate $s += Counted(); }\n"
         "  Trace(text = String($s)); }",
         0, "0:30", nullptr},
        {"a script function of the name is called, not the built-in",
         "function int Twice(int $n) { return 3 * $n; }\n"
         "method Main() { int $s = 0;\n"
         "  for (int $i = 0; $i < 10; $i++) { operate $s += Twice($i); }\n"
         "  Trace(text = String($s)); }",
         0, "0:135", nullptr},
    };
    for (const CPinnedCase& c : cases) {
        SCOPED_TRACE(c.what);
        s_counted = 0;
        s_labels = 0;
        const CRun on = ComparePinned(c, {"s", "i"});
        // A text stored flat is the answer of the one call, not of a
        // second the tree would make.
        if (std::string(c.what) == "a built-in's text stored in a string variable") {
            EXPECT_EQ(s_labels, 80);
        }
        // The loop ran flat and called the direct function: the tree calls
        // the built-in itself.
        if (std::string(c.what).find("directly") != std::string::npos) {
            EXPECT_GT(s_direct, 0);
        }
        s_direct = 0;
        if (std::string(c.text).find("Counted") != std::string::npos) {
            // Both ways called it once per turn; the region gave up at its
            // first call.
            EXPECT_EQ(s_counted, 60);
            EXPECT_LE(on.counted, 3u);
        }
    }
    m_modules = nullptr;
}

// A loop calling a method of its program runs the call flat when the body
// only computes over its int and bool parameters and variables: the same
// answers, boxes (from the same instruction of the body, with the same
// locals) and runaway count as the usual call.
TEST_F(FlatRegionsTest, MethodCallsRunFlatAndAnswerAsTheTreeDoes) {
    const CPinnedCase cases[] = {
        {"named arguments, a default, a global changed by the body",
         "int $sum = 0;\n"
         "method Add(int $a = 0, int $b = 1) { operate $sum += $a + $b; }\n"
         "method Main() { for (int $i = 0; $i < 100; $i++) { call @Add(a = $i, b = 2); call @Add(a = $i); }\n"
         "  Trace(text = String($sum)); }",
         1000, "0:10200", nullptr},
        {"branches, an early return, bool parameters, a parameter changed",
         "int $g = 0; bool $seen = false;\n"
         "method Step(int $n = 0, bool $up = true) {\n"
         "  if ($n > 40) { operate $seen = true; return; }\n"
         "  if ($up && $n / 2 * 2 == $n) { operate $g += $n; } else { operate $n *= 3; operate $g -= $n; }\n"
         "  operate $g++; }\n"
         "method Main() { for (int $i = 0; $i < 60; $i++) { call @Step(up = $i < 30, n = $i); }\n"
         "  Trace(text = String($g)); if ($seen) { Trace(text = \"seen\"); } }",
         500, "0:-1579|0:seen", nullptr},
        {"a local of the caller hides the global the body changes",
         "int $sum = 7;\n"
         "method Add(int $a = 0) { operate $sum += $a; }\n"
         "method Show() { Trace(text = String($sum)); }\n"
         "method Main() { int $sum = 1; for (int $i = 0; $i < 10; $i++) { call @Add(a = $i); }\n"
         "  Trace(text = String($sum)); call @Show(); }",
         0, "0:1|0:52", nullptr},
        {"the loop reads the variable the body changes",
         "int $sum = 0;\n"
         "method Add(int $a = 0) { operate $sum += $a; }\n"
         "method Main() { int $t = 0; for (int $i = 0; $i < 10; $i++) { call @Add(a = $i); operate $t += $sum; }\n"
         "  Trace(text = String($t)); }",
         0, "0:165", nullptr},
        {"a division by zero in the body stops where the usual call stops",
         "int $g = 0;\n"
         "method Div(int $d = 1) { operate $g += 1; operate $g += 100 / $d; }\n"
         "method Main() { int $i = 5; while (true) { operate $i--; call @Div(d = $i); } }",
         10, nullptr, "failed $d=0 "},
        {"an argument of another type is the usual call's fault",
         "int $g = 0;\n"
         "method Take(int $a = 0) { operate $g += $a; }\n"
         "method Main() { bool $b = false; for (int $i = 0; $i < 10; $i++) { call @Take(a = $b); } }",
         0, nullptr, nullptr},
        {"an argument no parameter takes is the usual call's fault",
         "int $g = 0;\n"
         "method Take(int $a = 0) { operate $g += $a; }\n"
         "method Main() { for (int $i = 0; $i < 10; $i++) { call @Take(z = $i); } }",
         0, nullptr, nullptr},
        {"a body that does more than compute runs as usual",
         "int $g = 0;\n"
         "method Loud(int $a = 0) { operate $g += $a; Trace(text = String($g)); }\n"
         "method Main() { for (int $i = 0; $i < 5; $i++) { call @Loud(a = $i); } }",
         0, "0:0|0:1|0:3|0:6|0:10", nullptr},
    };
    for (const CPinnedCase& c : cases) {
        SCOPED_TRACE(c.what);
        ComparePinned(c, {"d", "i"});
    }

    // The runaway count reaches its limit at every instruction of the call
    // and of the loop in turn.
    const char* endless = "int $g = 0;\n"
                          "method Add(int $a = 0) { operate $g += $a; if ($a > 3) { operate $g--; } }\n"
                          "method Main() { int $i = 0; while (true) { operate $i++; call @Add(a = $i); } }";
    for (int limit = 40; limit < 52; ++limit) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        SetInfiniteLoopStepLimit(limit);
        const CRun run = Compare(Main(endless), 5, {"a", "i"});
        EXPECT_EQ(run.boxes, (Lines{"InfiniteLoop Error", "InfiniteLoop Error", "20594-2040 ?"}));
    }
    SetInfiniteLoopStepLimit(0);
}

// Script threads call the method flat from their own loops, beside their
// owner: each call sees what the others wrote.
TEST_F(FlatRegionsTest, ThreadsCallMethodsFlat) {
    const CRun on = Compare(Main(R"(
int $shared = 0;
method Add(int $a = 0) { operate $shared += $a; }
method Worker() {
    for (int $i = 0; $i < 200; $i++) { call @Add(a = $i); }
    wait 20;
    Trace(text = "worker " + String($shared));
}
method Main() {
    wait 50;
    for (int $i = 0; $i < 10; $i++) { call @Add(a = 1000); }
    Trace(text = "main " + String($shared));
}
)"),
                            1000, {}, {"first", "second"});
    EXPECT_EQ(on.traces, (Lines{"2:worker 39800", "2:worker 39800", "4:main 49800"}));
}

namespace {
// Small random programs: int, bool and string variables, globals, loops,
// branches, breaks, flat functions (recursive ones too), a function the
// tree runs (it reads a global), pure module built-ins (one looking at
// nothing of the script), divisions that may meet zero, recursion that may
// pass the depth limit, and now and then a small runaway limit.
class CProgramMaker {
public:
    explicit CProgramMaker(uint32_t start) : m_random(start) {}

    std::string Make() {
        std::string text = "int $g0 = " + Constant() + ";\nint $g1 = " + Constant() + ";\n";
        text += "function bool P(int $a) { return " + Bool(2, {"$a"}, false) + "; }\n";
        text += "function int F0(int $a, int $b) {\n  if ($a <= 0) return " + Int(2, {"$b"}, false) + ";\n";
        if (Chance(2)) text += "  while ($b > " + Small() + ") { $b /= 2; }\n";
        if (Chance(2)) text += "  if (" + Bool(1, {"$a", "$b"}, false) + ") { $b += " + Small() + "; }\n";
        text += "  return F0($a - 1, " + Int(2, {"$a", "$b"}, false) + ") " + Pick({"+", "-", "*"}) + " " +
                Int(1, {"$a", "$b"}, false) + ";\n}\n";
        text += "function int F1(int $a) {\n  if (P($a)) return F0(" + std::to_string(Below(12)) + ", $a) + " +
                Small() + ";\n  return " + Int(2, {"$a"}, false) + ";\n}\n";
        text += "function int G(int $a) { int $t = $a * 2; while ($t > 100) { $t /= 3; } return $t + $g0; }\n";
        // Methods called from the loops: M0 and M2 usually run flat, M1
        // never (it traces). Their bodies change $h0 and $h1, which Main
        // leaves alone, now and then $g0, which Main changes too, and in a
        // third of the programs $x3, also a local of Main that hides it
        // there (the loops leave the local alone).
        m_shadowed = Chance(3);
        text += "int $h0 = " + Constant() + "; int $h1 = " + Constant() + "; int $x3 = " + Constant() + ";\n";
        text += "method M0(int $a = " + Constant() + ", int $b = " + Constant() + ") {\n" + MethodBody({"$a", "$b"}) + "}\n";
        text += "method M1(int $a = 0) {\n" + MethodBody({"$a"}) + "  Trace(text = \"m1 \" + String($a));\n}\n";
        text += "method M2(bool $c = " + Pick({"true", "false"}) + ", int $a = 1) {\n" +
                (Chance(3) ? std::string("  int $t = 1;\n") : std::string()) + "  if ($c) {\n" + MethodBody({"$a"}) +
                "  }\n" + MethodBody({"$a"}) + "}\n";
        text += "method ShowH() { Trace(text = \"h \" + String($h0) + \" \" + String($h1) + \" \" + String($x3)); }\n";
        text += "method Main() {\n  int $x0 = " + Constant() + "; int $x1 = " + Constant() + "; int $x2 = " +
                Constant() + "; bool $b0 = " + Pick({"true", "false"}) + "; string $s = \"\"; int $x3 = 5;\n";
        m_loops = 0;
        text += Statements(2, {}, false);
        text += "  Trace(text = String($x0) + \" \" + String($x1) + \" \" + String($x2) + \" \" + String($g0) + "
                "\" \" + String($g1) + \" \" + $s + \" \" + String($x3));\n  if ($b0) { Trace(text = \"b0\"); }\n  call @ShowH();\n}\n";
        return text;
    }

private:
    uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(m_random); }
    bool Chance(uint32_t n) { return Below(n) == 0; }
    std::string Pick(const std::vector<const char*>& choices) {
        return choices[Below(static_cast<uint32_t>(choices.size()))];
    }
    std::string Small() { return std::to_string(1 + Below(9)); }
    std::string Constant() {
        const int32_t values[] = {0, 1, 2, 3, 7, 10, 25, -1, -6, 1000, 2147483647, -2147483647};
        const int32_t value = Chance(3) ? values[Below(12)] : static_cast<int32_t>(Below(40)) - 8;
        return value < 0 ? "(" + std::to_string(value) + ")" : std::to_string(value);
    }
    // An int expression over `names` (and, in the method, its variables).
    std::string Int(int depth, const Lines& names, bool method) {
        const uint32_t kinds = depth > 0 ? 12 : 3;
        switch (Below(kinds)) {
        case 0: return Constant();
        case 1:
        case 2: {
            Lines all = names;
            if (method) all.insert(all.end(), {"$x0", "$x1", "$x2", "$g0", "$g1"});
            return all.empty() ? Constant() : all[Below(static_cast<uint32_t>(all.size()))];
        }
        case 3:
        case 4:
        case 5:
        case 6:
            return "(" + Int(depth - 1, names, method) + " " + Pick({"+", "-", "*", "+", "-"}) + " " +
                   Int(depth - 1, names, method) + ")";
        case 7: return "(" + Int(depth - 1, names, method) + " / " + (Chance(3) ? Int(0, names, method) : Small()) + ")";
        case 8: return "-(" + Int(depth - 1, names, method) + ")";
        case 9:
            if (!method) return Int(depth - 1, names, method);
            // Usually a depth the recursion reaches; now and then any value.
            return "F0(" + (Chance(8) ? Int(0, names, method) : std::to_string(Below(20))) + ", " +
                   Int(depth - 1, names, method) + ")";
        case 10: return method ? "F1(" + Int(depth - 1, names, method) + ")" : Constant();
        default: return method ? Pick({"G(", "Twice(", "Twice2("}) + Int(depth - 1, names, method) + ")" : Constant();
        }
    }
    std::string Bool(int depth, const Lines& names, bool method) {
        switch (Below(depth > 0 ? 7 : 2)) {
        case 0:
            return "(" + Int(1, names, method) + " " + Pick({"<", ">", "<=", ">=", "==", "!="}) + " " +
                   Int(1, names, method) + ")";
        case 1: return method ? Pick({"$b0", "true", "false"}) : Pick({"true", "false"});
        case 2:
        case 3:
            return "(" + Bool(depth - 1, names, method) + " " + Pick({"&&", "||"}) + " " +
                   Bool(depth - 1, names, method) + ")";
        case 4: return "!(" + Bool(depth - 1, names, method) + ")";
        case 5: return method ? "P(" + Int(1, names, method) + ")" : Bool(depth - 1, names, method);
        default: return "(" + Int(1, names, method) + " < " + Int(1, names, method) + ")";
        }
    }
    // A method body over its parameters and the globals: assignments,
    // divisions that may meet zero, early returns, branches.
    std::string MethodBody(const Lines& parameters) {
        Lines names = parameters;
        names.insert(names.end(), {"$h0", "$h1", "$h0", "$h1"});
        if (Chance(4)) names.push_back("$g0");
        if (m_shadowed) names.insert(names.end(), {"$x3", "$x3"});
        std::string text;
        const uint32_t count = 1 + Below(4);
        for (uint32_t i = 0; i < count; ++i) {
            const std::string target = names[Below(static_cast<uint32_t>(names.size()))];
            switch (Below(6)) {
            case 0: text += "  operate " + target + " = " + Int(2, names, false) + ";\n"; break;
            case 1: text += "  operate " + target + " " + Pick({"+=", "-=", "*="}) + " " + Int(1, names, false) + ";\n"; break;
            case 2:
                text += "  operate " + target + " /= " + (Chance(4) ? Int(1, names, false) : Small()) + ";\n";
                break;
            case 3: text += "  operate " + target + Pick({"++", "--"}) + ";\n"; break;
            case 4: text += "  if (" + Bool(1, names, false) + ") { return; }\n"; break;
            default:
                text += "  if (" + Bool(1, names, false) + ") { operate " + target + " += " + Small() +
                        "; } else { operate " + target + " -= 1; }\n";
                break;
            }
        }
        return text;
    }
    // Mostly calls whose arguments the loop computes itself.
    std::string Call(const Lines& loops) {
        switch (Below(6)) {
        case 0: return "  call @M0(a = " + Int(1, loops, true) + ");\n";
        case 1: return "  call @M1(a = " + Int(0, loops, true) + ");\n";
        case 2: return "  call @M2(a = " + Int(0, loops, true) + ", c = " + Bool(0, loops, true) + ");\n";
        case 3: return "  call @M0(a = " + Int(0, loops, true) + ");\n";
        default: return "  call @M0(b = " + Int(0, loops, true) + ", a = " + Int(0, loops, true) + ");\n";
        }
    }
    std::string Statements(int depth, const Lines& loops, bool inLoop) {
        std::string text;
        const uint32_t count = 2 + Below(5);
        for (uint32_t i = 0; i < count; ++i) text += Statement(depth, loops, inLoop);
        return text;
    }
    std::string Statement(int depth, const Lines& loops, bool inLoop) {
        const std::string target = Pick({"$x0", "$x1", "$x2", "$x0", "$x1", "$g0", "$g1"});
        switch (Below(depth > 0 ? 14 : 9)) {
        case 0:
        case 1: return "  operate " + target + " = " + Int(2, loops, true) + ";\n";
        case 2: return "  operate " + target + " " + Pick({"+=", "-=", "*=", "+="}) + " " + Int(2, loops, true) + ";\n";
        case 3: return "  operate " + target + " /= " + (Chance(2) ? Small() : Int(1, loops, true)) + ";\n";
        case 4: return "  operate " + target + Pick({"++", "--"}) + ";\n";
        case 5: return "  operate $b0 = " + Bool(2, loops, true) + ";\n";
        case 6:
            return Chance(3) ? "  operate $s = \"" + Pick({"", "x", "日本"}) + "\";\n"
                             : "  operate $s += \"" + Pick({"ab", "-", ""}) + "\";\n";
        case 7:
            return inLoop ? "  if (" + Bool(1, loops, true) + ") { " + Pick({"break", "continue"}) + "; }\n"
                          : "  operate " + target + " += 1;\n";
        case 8: return Call(loops);
        case 9:
        case 10: {
            const std::string i = "$i" + std::to_string(m_loops++);
            Lines inner = loops;
            inner.push_back(i);
            return "  for (int " + i + " = " + std::to_string(Below(3)) + "; " + i + " < " +
                   std::to_string(1 + Below(40)) + "; " + i + "++) {\n" + Statements(depth - 1, inner, true) + "  }\n";
        }
        case 11: {
            const std::string w = "$w" + std::to_string(m_loops++);
            Lines inner = loops;
            inner.push_back(w);
            return "  int " + w + " = 0;\n  while (" + w + " < " + std::to_string(1 + Below(30)) + " && " +
                   Bool(1, loops, true) + ") {\n    operate " + w + "++;\n" + Statements(depth - 1, inner, true) +
                   "  }\n";
        }
        default:
            return "  if (" + Bool(2, loops, true) + ") {\n" + Statements(depth - 1, loops, inLoop) + "  } else {\n" +
                   Statements(depth - 1, loops, inLoop) + "  }\n";
        }
    }

    std::mt19937 m_random;
    int m_loops = 0;
    bool m_shadowed = false;
};
} // namespace

// Random programs answer alike with regions and flat functions on and off:
// the same traces, the same boxes (division by zero, the depth limit, the
// runaway count) from the same instruction with the same variables.
TEST_F(FlatRegionsTest, RandomProgramsAnswerAsTheTreeDoes) {
    CModuleMap modules;
    modules.Register("Twice", std::make_unique<CTableFunction>(
                                  CheckCodes<kTypeInt, kTypeInt>,
                                  [](CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>& a) {
                                      result.SetInt(static_cast<int32_t>(2u * static_cast<uint32_t>(a[0].GetInt())));
                                  },
                                  false));
    // The same, registered as looking at nothing of the script.
    modules.Register("Twice2", std::make_unique<CTableFunction>(
                                   CheckCodes<kTypeInt, kTypeInt>,
                                   [](CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>& a) {
                                       result.SetInt(static_cast<int32_t>(2u * static_cast<uint32_t>(a[0].GetInt())));
                                   },
                                   false, CTableFunction::EReads::kNothing));
    m_modules = &modules;
    uint64_t flat = 0;
    int finished = 0;
    int stopped = 0;
    for (uint32_t start = 1; start <= 500; ++start) {
        CProgramMaker maker(start);
        const std::string text = maker.Make();
        SCOPED_TRACE("program " + std::to_string(start) + ":\n" + text);
        const int32_t limits[] = {0, 0, 0, 0, 150, 2000};
        SetInfiniteLoopStepLimit(limits[start % 6]);
        const CRun on = Compare(Main(text), 0, {"x0", "x1", "x2", "b0", "s"});
        flat += on.counted;
        if (on.stopped.empty()) ++finished;
        else ++stopped;
    }
    SetInfiniteLoopStepLimit(0);
    m_modules = nullptr;
    // Most programs run to their end, some stop on a box; much of the work
    // ran flat.
    EXPECT_GT(finished, 150);
    EXPECT_GT(stopped, 10);
    EXPECT_GT(flat, 100000u);
}
