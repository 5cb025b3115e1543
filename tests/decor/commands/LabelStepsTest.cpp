// Jumps to labels of the running function: unconditional, by a condition,
// an empty label falling through, and the faults of missing labels and
// values that are not bool.
#include "CommandTestSupport.h"

#include "script/compiler/CompilerSteps.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/ExprNodes.h"
#include "script/value/CBuiltinFunction.h"
#include "decor/steps/LabelSteps.h"

#include <functional>

namespace {
class CTraces : public CDiagnosticSink {
public:
    void Trace(const std::string& text) override { traces += text; }
    void AssertFailed(const std::string&, int32_t) override {}
    void MessageBox(const std::string&, const std::string&) override {}
    std::string traces;
};

// Main traces "1" to "5"; the test replaces the trace of "2" by its step
// and gives the traces of "4" and "5" the labels "four" and "five".
class CLabelHost : public CCommandSceneHost {
public:
    using Patch = std::function<std::unique_ptr<CCodeNode>()>;
    explicit CLabelHost(Patch patch)
        : CCommandSceneHost("method Main() {\nTrace(text = \"1\");\nTrace(text = \"2\");\nTrace(text = \"3\");\n"
                            "Trace(text = \"4\");\nTrace(text = \"5\");\n}\n"),
          m_patch(std::move(patch)) {}

protected:
    void CompileProgram(const CPath& path, CScriptProgram& program) override {
        CCommandSceneHost::CompileProgram(path, program);
        CCodeBlock& main = *program.GlobalClass().Methods().at("Main");
        std::vector<int32_t> traces;
        for (int32_t i = 0; i < main.GetInstructionCount(); ++i)
            if (main.GetInstruction(i)->GetNode()->ClassId() == kNodeDiagnostic) traces.push_back(i);
        ASSERT_EQ(traces.size(), 5u);
        main.ReplaceInstruction(traces[1], m_patch());
        main.SetLabel("four", traces[3]);
        main.SetLabel("five", traces[4]);
        main.SetLabel("nowhere", -1);
    }

private:
    Patch m_patch;
};

CExpression Constant(const CVariant& value) {
    return CExpression(value.GetType(), std::make_unique<CConstantExpr>(value));
}

class LabelSteps : public CCommandTest {
protected:
    // The traces of a run of Main with the patch, then the boxes.
    std::string Run(const CLabelHost::Patch& patch) {
        CTraces sink;
        SetDiagnosticSink(&sink);
        {
            CLabelHost host(patch);
            try {
                host.Start();
                host.RunFrame(16);
            } catch (const CException_Abort&) {
            }
        }
        SetDiagnosticSink(nullptr);
        return sink.traces + " " + TakeBoxes();
    }
};

TEST_F(LabelSteps, JumpsAndBranches) {
    EXPECT_EQ(Run([] { return std::make_unique<CLabelJumpStep>("four"); }), "145 ok");
    EXPECT_EQ(Run([] { return std::make_unique<CLabelJumpStep>("five"); }), "15 ok");
    // A copy jumps the same way.
    EXPECT_EQ(Run([] { return CLabelJumpStep("five").Clone(); }), "15 ok");
    struct Case {
        CVariant condition;
        const char* whenTrue;
        const char* whenFalse;
        const char* want;
    };
    const Case cases[] = {
        {MakeBoolVariant(true), "five", "four", "15 ok"},
        {MakeBoolVariant(false), "five", "four", "145 ok"},
        // An empty label for the chosen branch goes on with the next one.
        {MakeBoolVariant(true), "", "five", "1345 ok"},
        {MakeBoolVariant(false), "five", "", "1345 ok"},
        // Faults: a value that is not bool, missing labels.
        {MakeIntVariant(1), "five", "four", "1 20301-61"},
        {MakeBoolVariant(true), "lost", "four", "1 20301-77"},
        {MakeBoolVariant(false), "five", "lost", "1 20301-87"},
    };
    for (const Case& c : cases) {
        const CVariant condition = c.condition;
        const std::string whenTrue = c.whenTrue, whenFalse = c.whenFalse;
        EXPECT_EQ(Run([&] { return std::make_unique<CLabelBranchStep>(Constant(condition), whenTrue, whenFalse); }),
                  c.want)
            << c.whenTrue << "/" << c.whenFalse;
    }
    EXPECT_EQ(Run([] { return std::make_unique<CLabelJumpStep>("lost"); }), "1 20303-63");
    // A label without a place is refused like a missing one.
    EXPECT_EQ(Run([] { return std::make_unique<CLabelJumpStep>("nowhere"); }), "1 20303-63");
}
} // namespace
