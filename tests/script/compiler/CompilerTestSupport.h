#pragma once
// Compiles script texts in memory and runs them on a bare host; records
// every error box and every diagnostic.
#include "core/CException.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CCompileContext.h"
#include "script/runtime/CScriptHostBase.h"
#include "script/runtime/CScriptProgram.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// What a failed compilation showed: the code text of each box, e.g.
// "20570-803".
struct CCompileOutcome {
    bool ok = true;
    std::vector<std::string> boxes;
};

class CRecordingSink : public CDiagnosticSink {
public:
    void Trace(const std::string& text) override { traces.push_back(text); }
    void AssertFailed(const std::string& message, int32_t line) override {
        (void)line;
        failures.push_back(message);
    }
    void MessageBox(const std::string& title, const std::string& message) override {
        traces.push_back("[" + title + "] " + message);
    }
    std::vector<std::string> traces;
    std::vector<std::string> failures;
};

// A host whose script files are texts in memory.
class CTextHost : public CScriptHostBase {
public:
    // `modules`: the host's module of built-ins, if any.
    explicit CTextHost(std::map<std::string, std::string> files, const CModuleMap* modules = nullptr)
        : m_files(std::move(files)), m_modules(modules) {
        SetScriptPath(CPath("Script\\Main.txt"));
    }
    ~CTextHost() override { GetProgramTable().Clear(); }
    const CModuleMap* GetModuleMap() const override { return m_modules; }

protected:
    void CompileProgram(const CPath& path, CScriptProgram& program) override;

private:
    std::map<std::string, std::string> m_files;
    const CModuleMap* m_modules;
};

// What a run of a script showed, for tests that run one script two ways
// and compare: its traces, its boxes, how a box or a failure ended it
// (empty when it ran to its end) and a count the way under test keeps
// (instructions run flat, compiled expressions run), which may differ.
struct CShownRun {
    std::vector<std::string> traces;
    std::vector<std::string> boxes;
    std::string stopped;
    uint64_t counted = 0;
    bool operator==(const CShownRun& other) const {
        return traces == other.traces && boxes == other.boxes && stopped == other.stopped;
    }
};
std::ostream& operator<<(std::ostream& out, const CShownRun& run);

// Where a box or a failure stopped a host: each watched local of the
// innermost call ("$x=1 ", "?" when it has none) and the current frame's
// instruction index ("@12", "@-" without a frame).
std::string DescribeStop(CScriptHostBase& host, const std::vector<std::string>& watched);

// Runs "Main" of `text` (the file "Script\Main.txt" of a fresh host) for up
// to 100 frames: the traces `sink` recorded, the boxes shown (caption and
// whole text, so the same line) and, where a box or a failure ended it, the
// exception's name and cause with the watched locals. `counted` is left 0.
// `modules`: the host's module of built-ins, if any.
CShownRun RunShown(CRecordingSink& sink, const std::string& text, const std::vector<std::string>& watched,
                   const CModuleMap* modules = nullptr);

// A test that runs each script two ways, a compiled form off and then on,
// and checks that both show the same. The way under test is switched by
// SetWay and counts its runs in CountWay.
class CTwoWayTest : public ::testing::Test {
protected:
    virtual void SetWay(bool on) = 0;
    virtual uint64_t CountWay() const = 0;

    void SetUp() override;
    // Turns every compiled form back on.
    void TearDown() override;
    // One run with the way on or off; `counted` is the way's runs in it.
    CShownRun Run(bool on, const std::string& text, const std::vector<std::string>& watched);
    // The run with the way off, checked equal to the run with it on; the way
    // must not have run there and (unless `anyRuns` is false) must have run here.
    CShownRun Compare(const std::string& text, const std::vector<std::string>& watched = {}, bool anyRuns = true);
    static std::string Joined(const std::vector<std::string>& lines);
    // Compare for a script that must stop on a box or a failure whose text
    // holds `expected`.
    void CompareStop(const std::string& text, const std::vector<std::string>& watched, const std::string& expected);

    CRecordingSink m_sink;
    // The hosts' module of built-ins, if any.
    const CModuleMap* m_modules = nullptr;
};

// The draws every maker of random script texts makes.
class CRandomScriptMaker {
protected:
    explicit CRandomScriptMaker(uint32_t seed) : m_random(seed) {}
    uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(m_random); }
    bool Chance(uint32_t n) { return Below(n) == 0; }
    std::string Pick(const std::vector<std::string>& choices) {
        return choices[Below(static_cast<uint32_t>(choices.size()))];
    }
    // A small int, now and then the largest one (so that sums wrap).
    std::string IntConstant() {
        const int32_t value = Chance(4) ? 2147483647 : static_cast<int32_t>(Below(20)) - 5;
        return value < 0 ? "(" + std::to_string(value) + ")" : std::to_string(value);
    }
    std::string FloatConstant() { return Pick({"0.0", "1.0", "0.5", "2.25", "(-1.5)", "100.0", "3.0"}); }

    std::mt19937 m_random;
};

class CCompilerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Compiles the text as the file "Script\Main.txt" of a fresh program.
    CCompileOutcome Compile(const std::string& text);
    // The box codes ("file-line") shown while compiling the text.
    std::string ErrorOf(const std::string& text);
    // Compiles and runs "Main" to its end; the traces, or "box:<code>".
    std::vector<std::string> Run(const std::string& text);
    // The same over several files; "Script\Main.txt" is the one run.
    std::vector<std::string> Run(std::map<std::string, std::string> files);
    // The method or function block of the last compiled program.
    const CCodeBlock* Method(const std::string& name);
    const CCodeBlock* Function(const std::string& name);
    // Class ids of a block's instructions, as "30026 30023 ...".
    static std::string Shape(const CCodeBlock& block);

    std::unique_ptr<CScriptProgram> m_program;
    CRecordingSink m_sink;
    std::vector<std::string> m_boxes;
};
