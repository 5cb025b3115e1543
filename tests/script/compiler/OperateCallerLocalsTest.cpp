// Operate(text) compiles its text at run time against the variables of the
// code that calls it. Each case runs twice: as a method the host calls, and
// as a script thread of that host. Either way the text must see the
// caller's own locals (a thread's, not whatever its owner is running), the
// program's globals shared with the owner, and nothing of the owner's
// locals.
#include "CompilerTestSupport.h"

#include "script/runtime/CScriptThread.h"
#include "script/value/CCommand.h"

#include <functional>
#include <memory>

namespace {
using Lines = std::vector<std::string>;

// The owner holds locals of the names the cases use while `Body` runs, and
// shows them (and the global) once it is done; only the global may change.
constexpr const char* kOwner = R"(
int $g = 100;
method Main() {
    int $x = -1;
    int $sum = -1;
    int $i = -1;
    int $ownerOnly = 3;
    BODY_RUNS
    Trace(text = "owner " + String($x) + " " + String($sum) + " " + String($i) + " " + String($g));
}
)";

std::string OwnerScript(const std::string& bodyRuns, const std::string& cases) {
    std::string owner = kOwner;
    owner.replace(owner.find("BODY_RUNS"), 9, bodyRuns);
    return owner + cases;
}

struct CCallerCase {
    const char* name;
    const char* script; // defines `Body` and whatever it needs
    Lines traces;       // the same whether the host or a thread runs it
};

const CCallerCase kCases[] = {
    {"MethodLocals", R"(
method Body() {
    int $x = 1;
    operate Operate("$x += 41");
    Trace(text = String(Operate("$x")) + " " + String($x));
}
)",
     {"42 42", "owner -1 -1 -1 100"}},
    {"NestedBlockShadows", R"(
method Body() {
    int $x = 1;
    if (true) {
        int $x = 10;
        operate Operate("$x *= 3");
        Trace(text = String($x));
    }
    operate Operate("$x -= 5");
    Trace(text = String($x));
}
)",
     {"30", "-4", "owner -1 -1 -1 100"}},
    {"AfterWaitsInALoop", R"(
method Body() {
    int $sum = 0;
    for (int $i = 1; $i <= 3; $i++) {
        wait 10;
        operate Operate("$sum += $i * $i");
    }
    wait 5;
    Trace(text = String(Operate("$sum")));
}
)",
     {"14", "owner -1 -1 -1 100"}},
    {"SharedGlobal", R"(
method Body() {
    operate Operate("$g += 1");
    wait 10;
    Trace(text = String(Operate("$g")) + " " + String($g));
}
)",
     {"101 101", "owner -1 -1 -1 101"}},
    {"LocalHidesGlobal", R"(
method Body() {
    int $g = 1;
    operate Operate("$g += 1");
    Trace(text = String($g));
}
)",
     {"2", "owner -1 -1 -1 100"}},
    {"FunctionParameters", R"(
function int Twice(int $x) {
    int $sum = Int(Operate("$x *= 2"));
    return $sum + $x;
}
method Body() {
    int $x = 4;
    Trace(text = String(Twice(21)) + " " + String($x));
}
)",
     {"84 4", "owner -1 -1 -1 100"}},
    // The owner's locals are not the caller's: the text names nothing.
    {"OwnerLocalUnseen", R"(
method Body() {
    Trace(text = String(Operate("$ownerOnly")));
}
)",
     {"box:20692-1353"}},
};

void PrintTo(const CCallerCase& test, std::ostream* out) { *out << test.name; }

class COperateCallerTest : public CCompilerTest, public ::testing::WithParamInterface<CCallerCase> {
protected:
    // Runs the host to its end and reports like CCompilerTest::Run.
    Lines RunHost(CTextHost& host, const std::function<void()>& start) {
        m_boxes.clear();
        m_sink.traces.clear();
        try {
            start();
            for (int frame = 0; frame < 1000; ++frame) {
                host.Update(frame == 0 ? 0 : 16);
                if (host.IsStopped() && !host.GetThreadList().AnyPending()) break;
            }
        } catch (const CException_Abort&) {
            Lines result = m_sink.traces;
            for (const std::string& box : m_boxes) result.push_back("box:" + box);
            return result;
        }
        return m_sink.traces;
    }
};

TEST_P(COperateCallerTest, HostMethod) {
    CTextHost host({{"Script\\Main.txt", OwnerScript("call @Body();", GetParam().script)}});
    EXPECT_EQ(RunHost(host, [&] { host.StartMethod(CCommand("Main")); }), GetParam().traces);
}

TEST_P(COperateCallerTest, ScriptThread) {
    // The owner sits in its own method, its locals of the same names
    // already declared, for the whole life of the thread.
    CTextHost host({{"Script\\Main.txt", OwnerScript("wait 1000;", GetParam().script)}});
    EXPECT_EQ(RunHost(host,
                      [&] {
                          host.StartMethod(CCommand("Main"));
                          host.Update(0);
                          host.GetThreadList().AddThread(
                              "t", std::make_unique<CScriptThread>(&host, nullptr, CPath("Script\\Main.txt"),
                                                                   CCommand("Body")));
                      }),
              GetParam().traces);
}

INSTANTIATE_TEST_SUITE_P(Callers, COperateCallerTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
