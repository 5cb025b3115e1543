// Locals live in per-call slots that a name finds again by its remembered
// index; these scripts make that index wrong in every way they can and
// check that each name still finds its own variable.
#include "CompilerTestSupport.h"

#include "script/value/CBuiltinFunction.h"
#include "script/value/CCommand.h"

#include <memory>

namespace {
using Lines = std::vector<std::string>;

// A wait inside loops and nested blocks leaves the method mid-body; the
// locals of every open block are there again when it goes on, and the
// loop's inner declarations start afresh on each turn.
TEST_F(CCompilerTest, WaitInsideNestedBlocksKeepsTheLocals) {
    const Lines out = Run(R"(
method Main() {
    int $a = 1;
    for (int $i = 0; $i < 2; $i++) {
        string $s = "i" + String($i);
        if ($i >= 0) {
            int $b = $i * 10;
            wait 20;
            while ($b < $i * 10 + 2) {
                int $c = $b;
                wait 5;
                operate $b++;
                operate $a += $c;
                Trace(text = $s + " " + String($a) + " " + String($b) + " " + String($c));
            }
        }
    }
    Trace(text = "end " + String($a));
}
)");
    EXPECT_EQ(out, (Lines{"i0 1 1 0", "i0 2 2 1", "i1 12 11 10", "i1 23 12 11", "end 23"}));
}

// The same body at different depths of recursion, with a name declared in
// only some runs of a block and shadowed in others.
TEST_F(CCompilerTest, RecursionAndShadowingFindEachCallsOwnSlots) {
    const Lines out = Run(R"(
function int Walk(int $n, int $acc) {
    if ($n == 0) return $acc;
    int $k = $n * 2;
    int $outer = $acc;
    if ($n > 2) {
        int $acc = 1000;
        return Walk($n - 1, $outer + $acc + $k);
    }
    return Walk($n - 1, $acc + $k);
}
method Main() {
    Trace(text = String(Walk(4, 0)));
    Trace(text = String(Walk(3, 5)));
}
)");
    // Walk(4, 0): 1008, 2014, 2018, 2020; Walk(3, 5): 1011, 1015, 1017.
    EXPECT_EQ(out, (Lines{"2020", "1017"}));
}

// A method entered through a command value binds the named arguments by
// name and leaves the rest at their defaults.
TEST_F(CCompilerTest, CommandValueArgumentsBindByNameWithDefaults) {
    const Lines out = Run(R"(
method Show(int $x = 5, string $t = "d", int $y = 7) {
    int $z = $x + $y;
    Trace(text = $t + String($x) + String($y) + String($z));
}
method Main() {
    call @Show();
    call @Show(y = 1);
    command $c = @Show(t = "c", x = 2);
    for (int $i = 0; $i < 2; $i++) { call $c; }
}
)");
    EXPECT_EQ(out, (Lines{"d5712", "d516", "c279", "c279"}));
}
// Script threads and their owner run the same method bodies with locals of
// their own: a parameter or local of one never answers a name in another,
// while the program's globals are one variable for all of them. The owner
// also runs the threads' method itself between their turns, so the same
// name nodes are read with three different slot layouts; Operate(text) in
// the shared body reads and writes the locals of whichever runs it.
TEST_F(CCompilerTest, ThreadsAndTheirOwnerKeepTheirOwnLocals) {
    CTextHost host(std::map<std::string, std::string>{{"Script\\Main.txt", R"(
int $shared = 0;
int $n = 500;
method Worker(int $n) {
    int $mine = $n * 2;
    for (int $i = 0; $i < 3; $i++) {
        operate $shared += $n;
        wait 10;
        operate Operate("$mine += $i");
    }
    Trace(text = "w" + String($n) + " " + String($mine));
}
method Main() {
    int $mine = 7;
    string $i = "owner";
    wait 5;
    call @Worker(n = 100);
    wait 20;
    Trace(text = "main " + String($mine) + " " + $i + " " + String($n) + " " + String($shared));
    operate Operate("$mine += $n");
    Trace(text = String($mine));
}
)"}});
    host.StartMethod(CCommand("Main"));
    for (int n : {1, 10}) {
        CCommand call("Worker");
        call.AddParam("n", MakeIntVariant(n));
        host.GetThreadList().AddThread("t" + std::to_string(n),
                                       std::make_unique<CScriptThread>(&host, nullptr, CPath("Script\\Main.txt"), call));
    }
    for (int frame = 0; frame < 100 && !(host.IsStopped() && !host.GetThreadList().AnyPending()); ++frame) {
        host.Update(frame == 0 ? 0 : 16);
    }
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(m_sink.traces, (Lines{"w1 5", "w10 23", "w100 203", "main 7 owner 500 333", "507"}));
}
} // namespace
