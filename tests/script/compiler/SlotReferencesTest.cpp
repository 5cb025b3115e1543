// Names compiled to slot references behave exactly as names looked up at
// run time: every script runs with compiled slots and without (the by-name
// machine) and must give the same traces and boxes. The slot statistics of
// the host show that the plain paths read their locals by slot and that
// the irregular ones fall back to the name.
#include "CompilerTestSupport.h"

#include "core/CBinaryStream.h"
#include "script/runtime/CScriptThread.h"
#include "script/value/CCommand.h"
#include "script/value/CLocalScopes.h"

#include <functional>
#include <memory>

namespace {
using Lines = std::vector<std::string>;

// Compiles bodies by name alone while it lives.
class CSlotsOff {
public:
    explicit CSlotsOff(bool off) : m_off(off) {
        if (off) SetCompiledSlots(false);
    }
    ~CSlotsOff() {
        if (m_off) SetCompiledSlots(true);
    }
    CSlotsOff(const CSlotsOff&) = delete;
    CSlotsOff& operator=(const CSlotsOff&) = delete;

private:
    bool m_off;
};

struct CRun {
    Lines traces;
    CSlotStats stats; // of the host's own locals
};

class CSlotReferencesTest : public CCompilerTest {
protected:
    // Starts Main (then `started`, e.g. adding a thread), runs one frame,
    // calls `paused` and runs the host to its end.
    CRun RunScript(const std::string& text, bool slots, const std::function<void(CTextHost&)>& started = nullptr,
                   const std::function<void(CTextHost&)>& paused = nullptr) {
        CSlotsOff off(!slots);
        m_boxes.clear();
        m_sink.traces.clear();
        m_sink.failures.clear();
        CTextHost host({{"Script\\Main.txt", text}});
        CRun run;
        try {
            host.StartMethod(CCommand("Main"));
            if (started) started(host);
            host.Update(0);
            if (paused) paused(host);
            for (int frame = 0; frame < 1000; ++frame) {
                host.Update(16);
                if (host.IsStopped() && !host.GetThreadList().AnyPending()) break;
            }
        } catch (const CException_Abort&) {
        }
        run.traces = m_sink.traces;
        for (const std::string& box : m_boxes) run.traces.push_back("box:" + box);
        for (const std::string& failure : m_sink.failures) run.traces.push_back("assert:" + failure);
        run.stats = host.GetLocalScopes().GetSlotStats();
        return run;
    }

    // Runs both ways; checks the traces against each other and `expected`,
    // and gives the run with compiled slots.
    CRun RunBothWays(const std::string& text, const Lines& expected,
                     const std::function<void(CTextHost&)>& started = nullptr,
                     const std::function<void(CTextHost&)>& paused = nullptr) {
        const CRun byName = RunScript(text, false, started, paused);
        EXPECT_EQ(byName.traces, expected);
        EXPECT_EQ(byName.stats.slotHits + byName.stats.slotDeclares, 0u);
        const CRun bySlot = RunScript(text, true, started, paused);
        EXPECT_EQ(bySlot.traces, expected);
        return bySlot;
    }
};

// What the compiled run must show: on a plain path every compiled name and
// declaration is answered by its slot, parameters too; on the other, some
// names are found by name (fewer than by slot).
enum class EPath { kPlain, kFindsByName };

struct CScriptCase {
    const char* name;
    const char* script;
    Lines traces;
    EPath path;
};

const CScriptCase kScripts[] = {
    {"BlocksAndLoops", R"(
method Main() {
    int $total = 0;
    for (int $i = 0; $i < 4; $i++) {
        int $sq = $i * $i;
        if ($sq > 3) { int $half = $sq / 2; operate $total += $half; }
        else { int $sq2 = $sq + 1; operate $total += $sq2; }
    }
    int $after = $total * 10;
    Trace(text = String($total) + " " + String($after));
}
)",
     {"9 90"},
     EPath::kPlain},
    // A switch jumps over the declarations of the cases it skips; the
    // locals declared after it take their places all the same.
    {"SwitchOverDeclarations", R"(
method Main() {
    for (int $s = 0; $s < 3; $s++) {
        int $before = $s * 100;
        switch ($s) {
        case 0: { int $a = 1; operate $before += $a; }
        case 1: int $b = 2;
        default: { int $c = 3; int $d = $c + $before; operate $before = $d; }
        }
        int $later = $before + 1;
        Trace(text = String($s) + ":" + String($later));
    }
}
)",
     {"0:2", "1:101", "2:204"},
     EPath::kPlain},
    // Waits inside nested blocks, loops and a switch: the frame's slots
    // are there again when the method goes on, a break closes the blocks it
    // leaves and the next turn declares its locals afresh.
    {"WaitsInsideNestedBlocks", R"(
method Main() {
    int $sum = 0;
    int $turn = 0;
    do {
        string $tag = "t" + String($turn);
        int $parity = $turn - $turn / 2 * 2;
        switch ($parity) {
        case 0: {
            int $even = $turn * 10;
            wait 7;
            operate $sum += $even;
        }
        default: {
            for (int $k = 0; $k < 5; $k++) {
                int $odd = $k + $turn;
                wait 3;
                if ($k == 2) break;
                operate $sum += $odd;
            }
        }
        }
        int $seen = $sum;
        Trace(text = $tag + " " + String($seen));
        operate $turn++;
    } while ($turn < 4)
    Trace(text = "end " + String($sum));
}
)",
     {"t0 0", "t1 3", "t2 23", "t3 30", "end 30"},
     EPath::kPlain},
    // Text compiled at run time reads and writes the caller's compiled
    // locals by name; it cannot declare one.
    {"OperateReadsAndWritesLocals", R"(
method Main() {
    int $a = 1;
    int $b = $a + 1;
    operate Operate("$b += 5");
    if ($b > 0) {
        int $c = $b * 2;
        operate Operate("$c += $a");
        Trace(text = String($c));
    }
    Trace(text = String($a) + " " + String($b) + " " + String(Operate("$b * 10")));
    operate Operate("int $z = 5");
}
)",
     {"15", "1 7 70", "box:20690-710"},
     EPath::kPlain},
    // A call statement puts its arguments and defaults straight into the
    // callee's parameter slots with their compiled declarations, so even
    // the first read of a parameter is answered by its slot.
    {"CallStatementParameters", R"(
int $sum = 0;
method Add(int $a = 0, int $b = 1) {
    int $c = $a + $b;
    operate $sum += $c;
}
method Main() {
    for (int $i = 0; $i < 3; $i++) { call @Add(a = $i, b = 2); }
    call @Add(b = 5);
    call @Add();
    Trace(text = String($sum));
}
)",
     {"15"},
     EPath::kPlain},
    // A call binds its arguments straight into the parameters' compiled
    // slots, so even the first read of a parameter answers by slot, at
    // every depth of the recursion.
    {"RecursionToTheLimit", R"(
function int Down(int $n) {
    int $k = $n - 1;
    if ($k < 0) return 0;
    int $r = Down($k);
    return $r + 1;
}
method Main() {
    Trace(text = String(Down(400)));
    Trace(text = String(Down(100000)));
}
)",
     {"400", "box:20576-300"},
     EPath::kPlain},
};

void PrintTo(const CScriptCase& test, std::ostream* out) { *out << test.name; }

class CSlotScriptTest : public CSlotReferencesTest, public ::testing::WithParamInterface<CScriptCase> {};

TEST_P(CSlotScriptTest, SameTracesByNameAndBySlot) {
    const CRun run = RunBothWays(GetParam().script, GetParam().traces);
    const CSlotStats& stats = run.stats;
    EXPECT_GT(stats.slotHits, 0u);
    EXPECT_GT(stats.slotDeclares, 0u);
    switch (GetParam().path) {
    case EPath::kPlain:
        EXPECT_EQ(stats.nameFinds, 0u);
        EXPECT_EQ(stats.nameDeclares, 0u);
        break;
    case EPath::kFindsByName:
        EXPECT_GT(stats.nameFinds, 0u);
        EXPECT_LT(stats.nameFinds, stats.slotHits);
        EXPECT_EQ(stats.nameDeclares, 0u);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, CSlotScriptTest, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

// The frames are stored and read back while Main waits inside a block: the
// stored form lays the locals out by name, so no compiled slot answers any
// more (the names stored first now sit in others' slots) and the method
// goes on by name with the same values.
TEST_F(CSlotReferencesTest, FramesRestoredMidMethodGoOnByName) {
    const char* script = R"(
method Main() {
    int $b = 2;
    int $a = 1;
    if ($a > 0) {
        int $c = 3;
        wait 10;
        operate $a += $b * $c;
        int $d = $a;
        Trace(text = String($a) + " " + String($d));
    }
    int $e = $a + $b;
    Trace(text = String($e));
}
)";
    const auto restore = [](CTextHost& host) {
        CLocalScopes& scopes = host.GetLocalScopes();
        CBinaryStream out(true);
        scopes.SerializeFunctionScopes(out);
        CBinaryStream in(false, &out.Buffer());
        scopes.SerializeFunctionScopes(in);
        scopes.ResetSlotStats();
    };
    const CRun run = RunBothWays(script, {"7 7", "9"}, nullptr, restore);
    EXPECT_EQ(run.stats.slotDeclares, 0u);
    EXPECT_EQ(run.stats.nameDeclares, 2u);
    EXPECT_GT(run.stats.nameFinds, 0u);
}

// A script thread and its owner run the same names in their own frames, at
// different slots; neither sees the other's.
TEST_F(CSlotReferencesTest, ThreadAndOwnerKeepTheirOwnLocals) {
    const char* script = R"(
method Main() {
    int $x = 1;
    int $y = 2;
    wait 40;
    operate $x += $y;
    Trace(text = "owner " + String($x) + " " + String($y));
}
method Body() {
    int $y = 20;
    for (int $i = 0; $i < 2; $i++) {
        int $x = 10 + $i;
        wait 10;
        operate $y += $x;
        Trace(text = "thread " + String($x) + " " + String($y));
    }
}
)";
    const auto addThread = [](CTextHost& host) {
        host.Update(0);
        host.GetThreadList().AddThread(
            "t", std::make_unique<CScriptThread>(&host, nullptr, CPath("Script\\Main.txt"), CCommand("Body")));
    };
    const CRun run = RunBothWays(script, {"thread 10 30", "thread 11 41", "owner 3 2"}, addThread);
    EXPECT_GT(run.stats.slotHits, 0u);
    EXPECT_EQ(run.stats.nameFinds, 0u);
}
} // namespace
