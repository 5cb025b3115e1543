#include "script/compiler/CompilerSteps.h"

#include "core/CException.h"
#include "core/DataPath.h"
#include "core/PathText.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CExecutionStack.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/CScriptHost.h"
#include "script/value/CCommand.h"
#include "script/value/CLocalScopes.h"

#include <cstring>

namespace {
bool g_quitRequested = false;

CCommand EvaluateCommand(CScriptHost& host, const CExpression& expression, int source, int line) {
    CVariant value;
    host.Evaluate(value, expression);
    const CCommand* command = value.GetCommand();
    if (!command) CompileInternalError(source, line);
    return *command;
}
} // namespace

bool IsQuitRequested() { return g_quitRequested; }
void ResetQuitRequest() { g_quitRequested = false; }

// The value is dropped, so it is not copied out of the place it names.
void CExpressionStep::Execute(CScriptHost& host) const {
    CScriptEnvironment environment(&host.GetFunctionProvider(), &host.GetVariableProvider());
    if (m_expression.IsEmpty()) throw CException_Operate();
    if (!m_expression.GetRoot()->EvaluateForEffect(environment)) CompileInternalError(20309, 55);
}

void CDeclareLocalStep::Execute(CScriptHost& host) const {
    CVariant value;
    if (!m_initializer.IsEmpty()) {
        host.Evaluate(value, m_initializer);
        if (value.IsEmpty()) CompileInternalError(20353, 96);
    } else if (m_type.GetCode() == kTypeStruct) {
        CScriptClass* definition = host.GetVariableProvider().FindStructType(m_type.ClassName());
        if (!definition) CompileInternalError(20353, 105);
        value.SetStruct(m_type.ClassName(), definition->Members());
    } else {
        value = CVariant(m_type);
        ApplyVectorDimensions(m_dimensions, m_type, value);
    }
    if (!MatchesVectorDimensions(m_dimensions, value)) SyntaxError(20353, 120);
    host.GetLocalScopes().Declare(m_name, CTypedVariable(m_type, value));
}

void CWaitStatementStep::Execute(CScriptHost& host) const {
    CVariant value;
    host.Evaluate(value, m_duration);
    if (value.GetCode() != kTypeInt) CompileInternalError(20367, 63);
    host.GetExecutionStack().AddWait(value.GetInt());
}

void CFinishStep::Execute(CScriptHost& host) const { host.StopScript(); }

void CQuitStep::Execute(CScriptHost& host) const {
    g_quitRequested = true;
    host.StopScript();
}

void CGlobalCallStep::Execute(CScriptHost& host) const {
    const CCommand command = EvaluateCommand(host, m_command, 20327, 65);
    host.CallMethodInProgram(host.GetCurrentPath(), command);
}

void CFarCallStep::Execute(CScriptHost& host) const {
    CVariant path;
    host.Evaluate(path, m_path);
    if (path.GetCode() != kTypeString) CompileInternalError(20323, 70);
    const CCommand command = EvaluateCommand(host, m_command, 20323, 73);
    host.CallMethodInProgram(CPath(ResolveDataPath(m_folder, path.GetString())), command);
}

void CPassStep::Execute(CScriptHost& host) const {
    if (auto* listener = dynamic_cast<CPassageListener*>(&host)) {
        listener->OnPassage(m_id, m_source, m_version, m_method, m_unit);
    }
}

namespace {
// Values whose compiled form follows from their type and bits alone;
// anything else (objects, decors, containers) is compiled every time.
bool IsPlainValue(const CVariant& value) {
    switch (value.GetCode()) {
    case kTypeBool:
    case kTypeInt:
    case kTypeFloat:
    case kTypePercent:
    case kTypeColor:
    case kTypeString: return true;
    default: return false;
    }
}

bool SamePlainValue(const CVariant& a, const CVariant& b) {
    if (!CTypeInfo::IsSame(a.GetType(), b.GetType())) return false;
    switch (a.GetCode()) {
    case kTypeBool: return a.GetBool() == b.GetBool();
    case kTypeInt: return a.GetInt() == b.GetInt();
    case kTypeFloat:
    case kTypePercent: {
        // Bit for bit: 0.0 and -0.0 are equal numbers but not the same input.
        const double x = a.GetFloat(), y = b.GetFloat();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case kTypeColor: return a.GetColor() == b.GetColor();
    case kTypeString: return a.GetString() == b.GetString();
    default: return false;
    }
}

bool IsPlainCommand(const CCommand& command) {
    for (int32_t i = 0; i < command.GetParamCount(); ++i) {
        if (!IsPlainValue(*command.GetParamAt(i)->GetValue())) return false;
    }
    return true;
}

bool SamePlainCommand(const CCommand& a, const CCommand& b) {
    if (a.GetName() != b.GetName() || a.GetParamCount() != b.GetParamCount()) return false;
    for (int32_t i = 0; i < a.GetParamCount(); ++i) {
        const CCommandParam* x = a.GetParamAt(i);
        const CCommandParam* y = b.GetParamAt(i);
        if (x->GetName() != y->GetName() || !SamePlainValue(*x->GetValue(), *y->GetValue())) return false;
    }
    return true;
}

void RunBlock(CScriptHost& host, const CCodeBlock& block) {
    for (int32_t i = 0; i < block.GetInstructionCount(); ++i) {
        const CInstruction* instruction = block.GetInstruction(i);
        host.ExecuteNode(instruction->GetOperand(), *instruction->GetNode());
    }
}
} // namespace

void CDeferredCommandStep::Execute(CScriptHost& host) const {
    CCommand command;
    m_call->Instantiate(host, command);
    CProgramTable& programs = host.GetProgramTable();
    CScriptProgram* program = programs.Find(m_source.mainSource);
    if (std::shared_ptr<const CCompiled> compiled = m_compiled;
        compiled && compiled->host == &host && compiled->program == program &&
        compiled->generation == programs.GetGeneration() && SamePlainCommand(compiled->command, command)) {
        RunBlock(host, compiled->block);
        return;
    }
    auto compiled = std::make_shared<CCompiled>();
    {
        CCompileContext context(&host.GetVariableProvider(), &host.GetFunctionProvider(), &host, kStageHostKind);
        if (CompileDeferredCommand(context, m_source, command, program, compiled->block) != 0) return;
    }
    if (IsPlainCommand(command)) {
        compiled->host = &host;
        compiled->program = program;
        compiled->generation = programs.GetGeneration();
        compiled->command = std::move(command);
        m_compiled = compiled;
    }
    RunBlock(host, compiled->block);
}

void CDiagnosticStep::Execute(CScriptHost& host) const {
    (void)host;
    CDiagnosticSink* sink = GetDiagnosticSink();
    if (!sink) return;
    switch (m_kind) {
    case EKind::kTrace: sink->Trace(m_first); break;
    case EKind::kAssert: sink->AssertFailed(m_first, m_line); break;
    case EKind::kMessageBox: sink->MessageBox(m_second, m_first); break;
    }
}

namespace {
// Holds the script until the host ends the wait with a choice's name.
class CNamedChoiceWait final : public CWaitObject {
public:
    explicit CNamedChoiceWait(std::vector<std::pair<std::string, int32_t>> choices) : m_choices(std::move(choices)) {}
    void Begin(CScriptHost& host) override {
        m_stack = &host.GetExecutionStack();
        m_stack->SetStopped(true);
    }
    void Advance(int32_t milliseconds) override { (void)milliseconds; }
    void End(const CVariant& value) override {
        if (!m_stack) return;
        m_stack->SetStopped(false);
        CExecFrame* frame = m_stack->GetCurrent();
        if (!frame || value.GetCode() != kTypeString) return;
        for (const auto& [name, offset] : m_choices) {
            if (name == value.GetString()) {
                frame->SetIndex(frame->GetIndex() + offset);
                return;
            }
        }
    }

private:
    std::vector<std::pair<std::string, int32_t>> m_choices;
    CExecutionStack* m_stack = nullptr;
};
} // namespace

namespace {
SelectWaitFactory g_selectWaitFactory = nullptr;
}

void SetSelectWaitFactory(SelectWaitFactory factory) { g_selectWaitFactory = factory; }

std::unique_ptr<CWaitObject> CSelectWait::MakeWait() const {
    if (g_selectWaitFactory) return g_selectWaitFactory(*this);
    return std::make_unique<CNamedChoiceWait>(m_choices);
}
