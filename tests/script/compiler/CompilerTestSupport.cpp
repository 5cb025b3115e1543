/*
 * Compiles script text held in memory, runs it on a text host and turns the outcome into strings
 * that tests can compare. One fixture compiles or runs a script once and gathers traces and box
 * codes in its own members. The other runs the same script with a switch off and then on, and
 * expects both runs to show the same. Both fixtures install the compiler and the diagnostic sink
 * before a test and detach the sink after it, since the sink is a member of the fixture.
 */
#include "CompilerTestSupport.h"

#include "platform/PlatformMessageBox.h"
#include "script/runtime/CExecutionStack.h"
#include "script/runtime/CScriptThread.h"
#include "script/runtime/CompiledBody.h"
#include "script/runtime/CompiledExpr.h"
#include "script/runtime/FlatRegion.h"
#include "script/value/CCommand.h"
#include "script/value/CLocalScopes.h"
#include "support/LineEnds.h"

// Looks the path up among the texts the host was given; an unlisted path raises a runtime internal
// error instead of yielding an empty program.
void CTextHost::CompileProgram(const CPath& path, CScriptProgram& program) {
    auto it = m_files.find(path.GetText());
    if (it == m_files.end()) ThrowRuntimeInternal(1, 1);
    CCompileContext context(this, this, this, GetHostKind());
    const std::string text = WithCrLf(it->second);
    CompileText(context, text, program);
}

void CCompilerTest::SetUp() {
    InstallScriptCompiler();
    SetDiagnosticSink(&m_sink);
    // Each box is answered No at once and only its code is kept, so compile errors can be compared
    // without their wording.
    SetMessageBoxResponder([this](const CMessageBoxRequest& request) {
        m_boxes.push_back(BoxCode(request.text));
        return static_cast<int>(kAnswerNo);
    });
}

void CCompilerTest::TearDown() {
    // The responder holds this fixture's pointer, so it must be gone before the fixture is.
    SetMessageBoxResponder(nullptr);
    SetDiagnosticSink(nullptr);
}

CCompileOutcome CCompilerTest::Compile(const std::string& text) {
    m_boxes.clear();
    // Replaces the previous program, so blocks obtained earlier from Method or Function dangle
    // after another Compile.
    m_program = std::make_unique<CScriptProgram>();
    m_program->SetSource(CPath("Script\\Main.txt"));
    CCompileOutcome outcome;
    try {
        CCompileContext context(nullptr, nullptr, nullptr, kStageHostKind);
        const std::string source = WithCrLf(text);
        CompileText(context, source, *m_program);
    } catch (const CException_Abort&) {
        outcome.ok = false;
    }
    outcome.boxes = m_boxes;
    return outcome;
}

// Success gives "ok" even if boxes were shown; otherwise the box codes are joined by spaces in the
// order shown.
std::string CCompilerTest::ErrorOf(const std::string& text) {
    const CCompileOutcome outcome = Compile(text);
    std::string joined;
    for (const std::string& box : outcome.boxes) joined += (joined.empty() ? "" : " ") + box;
    return outcome.ok ? "ok" : joined;
}

std::vector<std::string> CCompilerTest::Run(const std::string& text) { return Run({{"Script\\Main.txt", text}}); }

std::vector<std::string> CCompilerTest::Run(std::map<std::string, std::string> files) {
    m_boxes.clear();
    m_sink.traces.clear();
    m_sink.failures.clear();
    CTextHost host(std::move(files));
    try {
        host.StartMethod(CCommand("Main"));
        // The first frame advances time by 0, later ones by 16. A stopped host keeps updating
        // while threads are pending, and 10000 frames bound a script that never ends.
        for (int frame = 0; frame < 10000; ++frame) {
            host.Update(frame == 0 ? 0 : 16);
            if (host.IsStopped() && !host.GetThreadList().AnyPending()) break;
        }
    } catch (const CException_Abort&) {
        // After an abort the traces so far come first, then the boxes; sink failures are left out.
        std::vector<std::string> result = m_sink.traces;
        for (const std::string& box : m_boxes) result.push_back("box:" + box);
        return result;
    }
    std::vector<std::string> result = m_sink.traces;
    for (const std::string& failure : m_sink.failures) result.push_back("assert:" + failure);
    return result;
}

const CCodeBlock* CCompilerTest::Method(const std::string& name) {
    return m_program ? m_program->GlobalClass().FindMethod(name) : nullptr;
}

const CCodeBlock* CCompilerTest::Function(const std::string& name) {
    return m_program ? m_program->GlobalClass().FindFunction(name) : nullptr;
}

// Gives the class ids of the block's instruction nodes in order, parted by spaces.
std::string CCompilerTest::Shape(const CCodeBlock& block) {
    std::string shape;
    for (int32_t i = 0; i < block.GetInstructionCount(); ++i) {
        if (i) shape += " ";
        shape += std::to_string(block.GetInstruction(i)->GetNode()->ClassId());
    }
    return shape;
}

// Builds text such as "$x=3 $y=0 @2": watched values, then the current frame's instruction index.
// A name not found shows "?", and no current frame shows "@-".
std::string DescribeStop(CScriptHostBase& host, const std::vector<std::string>& watched) {
    std::string text;
    for (const std::string& name : watched) {
        CTypedVariable* variable = host.GetLocalScopes().Find(name);
        text += "$" + name + "=" + (variable ? variable->GetValue().ToText() : "?") + " ";
    }
    const CExecFrame* current = host.GetExecutionStack().GetCurrent();
    return text + "@" + (current ? std::to_string(current->GetIndex()) : "-");
}

CShownRun RunShown(CRecordingSink& sink, const std::string& text, const std::vector<std::string>& watched,
                   const CModuleMap* modules) {
    sink.traces.clear();
    CMessageBoxScript boxes;
    CShownRun shown;
    // Declared outside the try so that the handler can still read its scopes and execution stack.
    CTextHost host({{"Script\\Main.txt", text}}, modules);
    try {
        host.StartMethod(CCommand("Main"));
        for (int frame = 0; frame < 100 && !host.IsStopped(); ++frame) host.Update(frame == 0 ? 0 : 16);
    } catch (const CException& exception) {
        std::string name;
        exception.GetName(name);
        shown.stopped = name + " \"" + exception.GetMessage() + "\" " + DescribeStop(host, watched);
    }
    shown.traces = sink.traces;
    for (const CMessageBoxRequest& box : boxes.Shown()) shown.boxes.push_back(box.caption + ": " + box.text);
    return shown;
}

void CTwoWayTest::SetUp() {
    InstallScriptCompiler();
    SetDiagnosticSink(&m_sink);
}

void CTwoWayTest::TearDown() {
    SetDiagnosticSink(nullptr);
    // Every switch goes back on whatever the test chose, because these settings outlive the
    // fixture and would leak into later tests.
    SetCompiledBodies(true);
    SetRegisterBodies(true);
    SetCompiledExpressions(true);
    SetFlatRegions(true);
    SetInfiniteLoopStepLimit(0);
}

CShownRun CTwoWayTest::Run(bool on, const std::string& text, const std::vector<std::string>& watched) {
    SetWay(on);
    // The counter is a running total, so the run's share is the difference: 40 before and 55 after
    // gives 15.
    const uint64_t before = CountWay();
    CShownRun shown = RunShown(m_sink, text, watched, m_modules);
    shown.counted = CountWay() - before;
    return shown;
}

// With the switch off nothing may be counted, which proves the switch works. Passing false for
// anyRuns drops the demand that the other run counts something, for scripts that may never reach
// the compiled form.
CShownRun CTwoWayTest::Compare(const std::string& text, const std::vector<std::string>& watched, bool anyRuns) {
    const CShownRun off = Run(false, text, watched);
    const CShownRun on = Run(true, text, watched);
    EXPECT_EQ(off.counted, 0u);
    if (anyRuns) EXPECT_GT(on.counted, 0u) << on;
    EXPECT_EQ(on, off);
    return on;
}

// Either an exception or a box is enough as a stop, and the expected text may appear in either
// one.
void CTwoWayTest::CompareStop(const std::string& text, const std::vector<std::string>& watched,
                              const std::string& expected) {
    SCOPED_TRACE(text);
    const CShownRun on = Compare(text, watched);
    EXPECT_FALSE(on.stopped.empty() && on.boxes.empty()) << on;
    EXPECT_NE((on.stopped + Joined(on.boxes)).find(expected), std::string::npos) << on;
}

std::string CTwoWayTest::Joined(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : "|") + line;
    return joined;
}

// Prints the whole run, count included, when an expectation fails.
std::ostream& operator<<(std::ostream& out, const CShownRun& run) {
    for (const std::string& line : run.traces) out << line << " | ";
    for (const std::string& box : run.boxes) out << "box " << box << " | ";
    return out << run.stopped << " (counted " << run.counted << ")";
}
