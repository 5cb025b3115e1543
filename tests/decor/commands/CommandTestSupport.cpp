/*
 * Makes script values, runs a script on a test scene and compiles single statements for the
 * command tests. CCommandSceneHost holds the text of a script and compiles it when the scene asks
 * for a program. In CCommandTest a statement goes through ErrorOf, which wraps it in Main and
 * fills m_program, then Build, which finds that method, and Commands, which picks out its
 * instructions. Each ErrorOf call replaces m_program, so earlier blocks and instructions must no
 * longer be used.
 */
#include "CommandTestSupport.h"

#include "core/CException.h"
#include "decor/CDecorNode.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CCompileContext.h"
#include "script/value/CCommand.h"
#include "decor/commands/StageCommands.h"
#include "support/MessageBoxScript.h"

CVariant IntValue(int32_t value) {
    CVariant v;
    v.SetInt(value);
    return v;
}

CVariant FloatValue(double value) {
    CVariant v;
    v.SetFloat(value);
    return v;
}

CVariant WordValue(const char* word) { return MakeStringVariant(word); }

CCommandSceneHost::CCommandSceneHost(std::string mainScript, int32_t width, int32_t height)
    : CSceneTestHost(width, height), m_main(std::move(mainScript)) {
    SetScriptPath(CPath("Script\\Main.txt"));
}

// Clears the programs while this class is still whole, before the base destructor runs.
CCommandSceneHost::~CCommandSceneHost() { GetProgramTable().Clear(); }

void CCommandSceneHost::Start() { StartMethod(CCommand("Main")); }

CDecorNode& CCommandSceneHost::AddNode(const std::string& name, double x, double y) {
    auto* node = new CDecorNode();
    Root().AddChild(name, node);
    node->Activate();
    node->SetPosition(x, y);
    node->Show();
    return *node;
}

void CCommandSceneHost::OnActionEnded(CDecor* decor, int32_t action) {
    // A null decor is logged as "?", so a line reads like "ended a 3".
    log.push_back("ended " + (decor ? decor->GetName() : std::string("?")) + " " + std::to_string(action));
    CSceneTestHost::OnActionEnded(decor, action);
}

void CCommandSceneHost::CompileProgram(const CPath& path, CScriptProgram& program) {
    (void)path;
    // The path does not matter: whichever one is asked for gets the same text.
    CCompileContext context(this, this, this, GetHostKind());
    CompileText(context, WithCrLf(m_main), program);
}

void CCommandTest::SetUp() {
    InstallScriptCompiler();
    InstallStageCommands();
    m_script = std::make_unique<CMessageBoxScript>();
}

void CCommandTest::TearDown() { m_script.reset(); }

std::string CCommandTest::ErrorOf(const std::string& statement, int32_t version) {
    TakeBoxes();
    m_lastCaption.clear();
    m_program = std::make_unique<CScriptProgram>();
    m_program->SetSource(CPath("Script\\Main.txt"));
    try {
        CCompileContext context(nullptr, nullptr, nullptr, kStageHostKind);
        // Version 0 means no #version line; with one, the statement moves from the second line to
        // the third.
        const std::string declared = version ? "#version " + std::to_string(version) + "\n" : "";
        CompileText(context, WithCrLf(declared + "method Main() {\n" + statement + "\n}\n"), *m_program);
    } catch (const CException_Abort&) {
        // The caption is that of the last box and is read before TakeBoxes takes the boxes away.
        m_lastCaption = m_script->Shown().empty() ? std::string() : m_script->Shown().back().caption;
        return TakeBoxes();
    }
    return "ok";
}

const CCodeBlock* CCommandTest::Build(const std::string& statement) {
    const std::string outcome = ErrorOf(statement);
    EXPECT_EQ(outcome, "ok") << statement;
    if (outcome != "ok") return nullptr;
    return m_program->GlobalClass().FindMethod("Main");
}

std::vector<const CInstruction*> CCommandTest::Commands(const std::string& statement) {
    std::vector<const CInstruction*> commands;
    const CCodeBlock* block = Build(statement);
    if (!block) return commands;
    for (int32_t i = 0; i < block->GetInstructionCount(); ++i) {
        const CInstruction* instruction = block->GetInstruction(i);
        const CCodeNode* node = instruction->GetNode();
        const auto kind = node->Kind();
        // Loop markers, stack nodes and steps other than kNodeExpandStep are left out, so that a
        // test sees only the commands.
        const bool structural = kind == ENodeKind::kLoopMarker || kind == ENodeKind::kStack ||
                                (kind == ENodeKind::kStep && node->ClassId() != kNodeExpandStep);
        if (!structural) commands.push_back(instruction);
    }
    return commands;
}
