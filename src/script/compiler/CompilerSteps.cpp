#include "script/compiler/CompilerSteps.h"

#include "core/CException.h"
#include "core/DataPath.h"
#include "core/PathText.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CExecutionStack.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScopeChain.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/ExprNodes.h"
#include "script/value/CCommand.h"
#include "script/value/CLocalScopes.h"

#include <cstring>
#include <memory>
#include <vector>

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

bool CExpressionStep::RunInline(CScriptHost& host, CExecutionStack& stack, CScriptEnvironment& env) const {
    (void)host, (void)stack;
    if (m_expression.IsEmpty()) throw CException_Operate();
    if (!m_expression.GetRoot()->EvaluateForEffect(env)) CompileInternalError(20309, 55);
    return true;
}

const CAssignExpr* CExpressionStep::GetAssignment() const {
    const CExprNode* root = m_expression.GetRoot();
    return root && root->Kind() == ExprKind::kAssign ? static_cast<const CAssignExpr*>(root) : nullptr;
}

void CExpressionStep::FailEmptyStore() const { CompileInternalError(20309, 55); }

void CDeclareLocalStep::FailEmptyStore() const { CompileInternalError(20353, 96); }

void CDeclareLocalStep::DeclareValue(CScriptHost& host, CVariant&& value) const {
    if (!m_initializer.IsEmpty() && value.IsEmpty()) CompileInternalError(20353, 96);
    Declare(host, std::move(value));
}

void CDeclareLocalStep::Execute(CScriptHost& host) const {
    CVariant value;
    if (!m_initializer.IsEmpty()) {
        host.Evaluate(value, m_initializer);
        if (value.IsEmpty()) CompileInternalError(20353, 96);
    }
    Declare(host, std::move(value));
}

bool CDeclareLocalStep::RunInline(CScriptHost& host, CExecutionStack& stack, CScriptEnvironment& env) const {
    (void)stack;
    CVariant value;
    if (!m_initializer.IsEmpty()) {
        m_initializer.Evaluate(value, env);
        // No value is the host's own evaluation fault, as Execute meets it.
        if (value.IsEmpty()) host.Evaluate(value, CExpression());
        if (value.IsEmpty()) CompileInternalError(20353, 96);
    }
    Declare(host, std::move(value));
    return true;
}

CScriptClass* CDeclareLocalStep::StructClass(CScriptHost& host) const {
    const CProgramTable& table = host.GetProgramTable();
    const CPath& program = host.GetScopeChain().Top().program;
    if (m_class && m_classTable == &table && m_classGeneration == table.GetGeneration() &&
        &program.GetText() == &m_classProgram.GetText()) {
        return m_class;
    }
    m_class = host.GetVariableProvider().FindStructType(m_type.ClassName());
    m_classTable = &table;
    m_classGeneration = table.GetGeneration();
    m_classProgram = program;
    return m_class;
}

bool CDeclareLocalStep::MakeFreshStruct(CScriptHost& host, CVariant& value) const {
    if (m_type.GetCode() != kTypeStruct || !m_initializer.IsEmpty()) return false;
    CScriptClass* definition = StructClass(host);
    if (!definition) return false;
    value.SetStructOfType(m_valueType, definition->Members());
    return true;
}

void CDeclareLocalStep::Declare(CScriptHost& host, CVariant&& value) const {
    if (m_initializer.IsEmpty()) {
        if (m_type.GetCode() == kTypeStruct) {
            CScriptClass* definition = StructClass(host);
            if (!definition) CompileInternalError(20353, 105);
            // The class's members copied once, straight into the value.
            value.SetStructOfType(m_valueType, definition->Members());
        } else {
            value = CVariant(m_type);
            ApplyVectorDimensions(m_dimensions, m_type, value);
        }
    }
    if (!MatchesVectorDimensions(m_dimensions, value)) SyntaxError(20353, 120);
    const int32_t code = value.GetCode();
    if ((code >= kTypeBool && code <= kTypeString) || code == kTypeStruct) {
        // A plain value or a struct is taken over, not copied: the slot gets
        // the very value the initializer or the class made.
        CTypedVariable* slot = host.GetLocalScopes().DeclareSlotAt(m_place, m_name);
        if (!slot) return;
        slot->Type() = m_type;
        slot->Value() = std::move(value);
        return;
    }
    host.GetLocalScopes().DeclareAt(m_place, m_name, CTypedVariable(m_type, value));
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
    host.CallMethodInProgram(CPath(RequireDataPath(20323, 86, m_folder, path.GetString())), command);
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
    const int32_t code = a.GetCode();
    if (code != b.GetCode()) return false;
    const bool bothFixed = a.GetType().IsFixedPlain(code) && b.GetType().IsFixedPlain(code);
    if (!bothFixed && !CTypeInfo::IsSame(a.GetType(), b.GetType())) return false;
    switch (code) {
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

void RunBlock(CScriptHost& host, const CCodeBlock& block) {
    for (int32_t i = 0; i < block.GetInstructionCount(); ++i) {
        const CInstruction* instruction = block.GetInstruction(i);
        host.ExecuteNode(instruction->GetOperand(), *instruction->GetNode());
    }
}

// Room for the evaluated values of one run: up to eight in place (only as
// many made as the statement needs), more from the heap.
class CRunValues {
public:
    explicit CRunValues(size_t count) : m_count(count) {
        if (count > kInline) {
            m_more.resize(count);
            m_data = m_more.data();
        } else {
            m_data = std::uninitialized_value_construct_n(reinterpret_cast<CVariant*>(m_room), count) - count;
        }
    }
    ~CRunValues() {
        if (m_count <= kInline) std::destroy_n(m_data, m_count);
    }
    CRunValues(const CRunValues&) = delete;
    CRunValues& operator=(const CRunValues&) = delete;
    CVariant& operator[](size_t k) { return m_data[k]; }

private:
    static constexpr size_t kInline = 8;
    size_t m_count;
    CVariant* m_data = nullptr;
    alignas(CVariant) unsigned char m_room[kInline * sizeof(CVariant)];
    std::vector<CVariant> m_more;
};

// The value of an expression where it already lies (a variable or a
// constant), or null when it must be evaluated.
const CVariant* PeekValue(const CExprNode* root, CScriptEnvironment& environment) {
    if (!root) return nullptr;
    const CVariant* value = root->Peek(environment);
    return value && !value->IsEmpty() ? value : nullptr;
}
} // namespace

CDeferredCommandStep::CDeferredCommandStep(const CCallInfo& call, CSourceContext source)
    : m_call(call.Clone()), m_source(std::move(source)) {
    for (int32_t i = 0; i < m_call->GetParamCount(); ++i) {
        const CExprNode* root = m_call->GetParamAt(i)->GetExpression()->GetRoot();
        if (!root || !root->IsConstant()) {
            m_runTime.push_back(i);
            m_runTimeRoots.push_back(root);
        }
    }
}

void CDeferredCommandStep::BuildCommand(CScriptHost& host, const CVariant* const* values, CCommand& command) const {
    command = CCommand(m_call->GetName());
    size_t next = 0;
    for (int32_t i = 0; i < m_call->GetParamCount(); ++i) {
        const CParam& param = *m_call->GetParamAt(i);
        if (next < m_runTime.size() && m_runTime[next] == i) {
            command.AddParam(param.GetName(), *values[next++]);
            continue;
        }
        CVariant value;
        host.Evaluate(value, *param.GetExpression());
        command.AddParam(param.GetName(), value);
    }
}

void CDeferredCommandStep::RunCompiled(CScriptHost& host) const {
    struct CRunning {
        int32_t& runs;
        explicit CRunning(int32_t& count) : runs(count) { ++runs; }
        ~CRunning() { --runs; }
    } running(m_compiledRuns);
    RunBlock(host, m_compiled->block);
}

void CDeferredCommandStep::Execute(CScriptHost& host) const {
    const size_t count = m_runTime.size();
    constexpr size_t kInline = 8;
    const CVariant* inlinePlaces[kInline];
    std::vector<const CVariant*> morePlaces;
    const CVariant** places = inlinePlaces;
    if (count > kInline) {
        morePlaces.resize(count);
        places = morePlaces.data();
    }
    // Variables and constants are read where they lie: reading one has no
    // effect, so none of them can change before the last is read. Any
    // other argument makes every one evaluated into a copy, in their order
    // and once each (they may have effects); the constants cannot change
    // between runs and are not evaluated at all.
    CScriptEnvironment environment(&host.GetFunctionProvider(), &host.GetVariableProvider(), SearchedChainOf(host));
    bool inPlace = true;
    for (size_t k = 0; inPlace && k < count; ++k) {
        places[k] = PeekValue(m_runTimeRoots[k], environment);
        inPlace = places[k] != nullptr;
    }
    CRunValues values(inPlace ? 0 : count);
    if (!inPlace) {
        for (size_t k = 0; k < count; ++k) {
            host.Evaluate(values[k], *m_call->GetParamAt(m_runTime[k])->GetExpression());
            // An argument that gives no value is a fault of the compiled code.
            if (values[k].IsEmpty()) CompileInternalError(20710, 188);
            places[k] = &values[k];
        }
    }
    bool plain = true;
    for (size_t k = 0; plain && k < count; ++k) plain = IsPlainValue(*places[k]);

    CProgramTable& programs = host.GetProgramTable();
    const CCompiled* compiled = m_compiled.get();
    const bool sameTable = compiled && compiled->host == &host && compiled->generation == programs.GetGeneration();
    // While the table's generation stands, no program came to it or left
    // it: what stood under the path (or that none did) still holds.
    CScriptProgram* program = sameTable ? compiled->program : programs.Find(m_source.mainSource);
    if (plain && sameTable) {
        bool same = true;
        for (size_t k = 0; same && k < count; ++k) same = SamePlainValue(compiled->values[k], *places[k]);
        if (same) {
            RunCompiled(host);
            return;
        }
    }

    CCommand command;
    BuildCommand(host, places, command);
    auto fresh = std::make_unique<CCompiled>();
    if (plain) {
        fresh->values.reserve(count);
        for (size_t k = 0; k < count; ++k) fresh->values.push_back(*places[k]);
    }
    const uint32_t generation = programs.GetGeneration();
    {
        CCompileContext context(&host.GetVariableProvider(), &host.GetFunctionProvider(), &host, kStageHostKind);
        if (CompileDeferredCommand(context, m_source, command, program, fresh->block) != 0) return;
    }
    // Kept only when compiling took no program out of the table (the one
    // kept must still stand there) and no run is inside the kept
    // instructions.
    if (plain && programs.GetGeneration() == generation && m_compiledRuns == 0) {
        fresh->host = &host;
        fresh->program = program;
        fresh->generation = generation;
        m_compiled = std::move(fresh);
        RunCompiled(host);
        return;
    }
    RunBlock(host, fresh->block);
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
