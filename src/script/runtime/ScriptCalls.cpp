#include "script/runtime/ScriptCalls.h"

#include "core/CException.h"
#include "core/ErrorBox.h"
#include "platform/PlatformStack.h"
#include "script/runtime/CExecutionStack.h"
#include "script/runtime/ControlFlowNodes.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScopeChain.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/CScriptThread.h"
#include "script/runtime/CompiledBody.h"
#include "script/runtime/ExprNodes.h"
#include "script/runtime/FlatRegion.h"
#include "script/runtime/RegisterBody.h"
#include "script/runtime/SlotStatement.h"
#include "script/value/CCommand.h"
#include "script/value/CLocalScopes.h"

#include <cstdint>
#include <deque>
#include <new>
#include <type_traits>

namespace {
int32_t g_functionDepth = 0;
// Instructions run inside the outermost function call now running. A
// function cannot wait, so its loops and recursion never return to the
// update's own step count: they are counted here, and a runaway body meets
// the same box as a runaway method.
int32_t g_functionSteps = 0;

class CDepthGuard {
public:
    CDepthGuard() {
        if (g_functionDepth >= kMaxFunctionDepth) ThrowScriptDepthError();
        CheckNativeStackLeft();
        ++g_functionDepth;
    }
    ~CDepthGuard() {
        if (--g_functionDepth == 0) g_functionSteps = 0;
    }
    CDepthGuard(const CDepthGuard&) = delete;
    CDepthGuard& operator=(const CDepthGuard&) = delete;
};

// The operand of an instruction a function body runs: none. One value
// serves every call instead of a new empty value per instruction.
const CVariant& NoOperand() {
    static const CVariant none{};
    return none;
}

// A node that does nothing, shown to a host after a node changed its stack.
const CCodeNode& StackMarker() {
    static const CBreakNode marker{std::string()};
    return marker;
}

// Type equality as CTypeInfo::IsSame, answered inline for the plain codes
// (bool to string), which hold no element types or class name.
bool SameType(const CTypeInfo& a, const CTypeInfo& b) {
    const int32_t code = a.GetCode();
    if (code < kTypeCommand && code > kTypeEmpty) return code == b.GetCode();
    return CTypeInfo::IsSame(a, b);
}

bool FitsParameter(const CTypeInfo& declared, const CTypeInfo& actual) {
    return declared.GetCode() == kTypeVariant || SameType(declared, actual);
}
} // namespace

void ThrowScriptDepthError() {
    ThrowFatalError(20576, 300, 0, "Script Error", "スクリプト処理中に不正な処理を行いました");
}

void CheckNativeStackLeft() {
    if (PlatformGetStackLeft() < kNativeStackReserve) ThrowScriptDepthError();
}

int32_t GetFunctionDepth() { return g_functionDepth; }

namespace {
// Binds the arguments (copied when const, else moved), runs the body and
// checks the result.
template <class Argument>
void RunFunction(const CCodeBlock& block, CVariant& result, CScriptHost& host, Argument* arguments, size_t count) {
    if (g_flatRegions && RunFlatFunction(block, result, host, arguments, count, g_functionDepth, g_functionSteps)) return;
    if (g_compiledBodies && g_registerBodies) {
        const CRegisterBody* registers = block.GetCompiledBody().GetRegisterBody();
        if (registers && registers->Call(result, host, arguments, count, g_functionDepth, g_functionSteps)) return;
    }
    const auto& parameters = block.GetParameters();
    if (count != parameters.size()) throw CException_Operate();
    for (size_t i = 0; i < count; ++i) {
        if (!FitsParameter(parameters[i]->variable.GetType(), arguments[i].GetType())) throw CException_Operate();
    }
    CDepthGuard depth;

    CLocalScopes& scopes = host.GetLocalScopes();
    const bool wasPending = scopes.IsFunctionScopeOpened();
    if (wasPending) scopes.PushFunction(); // takes the mark; the caller's scope stays
    scopes.PushFunction();
    scopes.MarkFunctionScopeOpened();
    // Parameters with distinct names and their compiled declarations take
    // their slots in order, as binding by name would place them, so the
    // body reads them by slot from the first use.
    const std::vector<uint64_t>& entries = block.GetParameterEntries();
    const bool bySlot = entries.size() == count;
    for (size_t i = 0; i < count; ++i) {
        const CTypeInfo& declared = parameters[i]->variable.GetType();
        if (bySlot) {
            CTypedVariable* slot = scopes.DeclareParameter(parameters[i]->name, entries[i]);
            if (!slot) continue;
            slot->Type() = declared.GetCode() == kTypeVariant ? declared : arguments[i].GetType();
            if constexpr (std::is_const_v<Argument>) slot->Value().Assign(arguments[i]);
            else slot->Value() = std::move(arguments[i]);
        } else if constexpr (std::is_const_v<Argument>) {
            scopes.DeclareArgument(parameters[i]->name, declared, arguments[i]);
        } else {
            scopes.DeclareArgument(parameters[i]->name, declared, std::move(arguments[i]));
        }
    }

    // One environment for the whole body, as the runner's loop keeps one:
    // the host's own providers (what Evaluate and ExecuteNode build theirs
    // from), with the chain whose locals the names read first.
    CScriptEnvironment env(&host.GetFunctionProvider(), &host.GetVariableProvider(), SearchedChainOf(host));
    CExecutionStack& stack = host.GetExecutionStack();
    // The returned value, evaluated in place; void when none is returned.
    CVariant value;
    bool returned = false;
    const int32_t instructions = block.GetInstructionCount();
    // The stack's change count when the host was last shown it stopped: a
    // stack that stays stopped and unchanged (a formula called while no
    // method runs) is shown once, not after every statement, as the host
    // answers a marker by the stack's state alone.
    uint64_t shownStopped = UINT64_MAX;
    // An expression statement runs in the body's environment; the nodes
    // whose inline form moves the stack's index (jumps and branches) are
    // taken apart. A built-in it called may have started or ended a
    // method: a host that watches its stack after each node is shown a
    // marker then, as the runner's loop does.
    const auto showStack = [&](uint64_t changes) {
        if (stack.GetChangeCount() != changes ||
            (stack.IsStopped() && stack.GetChangeCount() != shownStopped)) [[unlikely]] {
            host.ExecuteNode(NoOperand(), StackMarker());
            if (stack.IsStopped()) shownStopped = stack.GetChangeCount();
        }
    };
    const auto runStatement = [&](const CInstruction& instruction, const CCodeNode& node) {
        const uint64_t changes = stack.GetChangeCount();
        if (!instruction.IsPlain() || !node.RunInline(host, stack, env)) {
            host.ExecuteNode(NoOperand(), node);
        } else {
            showStack(changes);
        }
        CountLoopStepInline(g_functionSteps, 20564, 160);
    };
    // The variable a local of this call bound to `slot` names now: found by
    // its slot where the names read this call's locals first, else null
    // (the statement then runs as the tree runs it).
    const auto slotLocal = [&](const CNameExpr& slot) -> CTypedVariable* {
        const CScopeChain* chain = env.GetSearchedChain();
        if ((chain ? chain->Top().locals : env.GetLocalsSearchedFirst()) != &scopes) return nullptr;
        return scopes.FindSlot(slot.GetSlotEntry(), slot.GetSlotIndex());
    };
    // The returned value: void when the expression gives none, which is the
    // host's own fault that evaluating nothing raises.
    const auto returnValue = [&](const CExpression& expression) {
        expression.Evaluate(value, env);
        if (value.IsEmpty()) host.Evaluate(value, CExpression());
        returned = true;
        scopes.PopFunction();
    };
    int32_t index = 0;
    if (g_compiledBodies) {
        const CCompiledBody& body = block.GetCompiledBody();
        CVariant spare;
        while (index < instructions) {
            const CCompiledBody::CStep& step = body.At(index);
            ++index;
            switch (step.kind) {
            case CCompiledBody::EStep::kBranch: {
                // Read where the value lies when it can be.
                const CVariant* answer = step.condition->Peek(env);
                if (!answer) {
                    step.condition->EvaluateInto(env, spare);
                    answer = &spare;
                }
                if (answer->GetCode() == kTypeBool) [[likely]] {
                    CountCompiledBranch();
                    if (!answer->GetBool()) index = step.target;
                } else {
                    step.node->ExecuteInline(host, index);
                }
                if (index < 0) ThrowRuntimeInternal(20564, 159);
                CountLoopStepInline(g_functionSteps, 20564, 160);
                continue;
            }
            case CCompiledBody::EStep::kJump:
                index = step.target;
                if (index < 0) ThrowRuntimeInternal(20564, 159);
                CountLoopStepInline(g_functionSteps, 20564, 160);
                continue;
            case CCompiledBody::EStep::kInlineJump:
                step.node->ExecuteInline(host, index);
                if (index < 0) ThrowRuntimeInternal(20564, 159);
                CountLoopStepInline(g_functionSteps, 20564, 160);
                continue;
            case CCompiledBody::EStep::kBlockEnd: CountLoopStepInline(g_functionSteps, 20564, 160); continue;
            case CCompiledBody::EStep::kScope: static_cast<const CScopeStep&>(*step.node).Execute(host); continue;
            case CCompiledBody::EStep::kReturnValue:
                returnValue(static_cast<const CReturnValueNode&>(*step.node).GetValue());
                break;
            case CCompiledBody::EStep::kReturnLocal: {
                // A local of this call, found where the name would find it,
                // is moved out rather than copied: the call's locals end now.
                const auto& name = static_cast<const CNameExpr&>(*step.condition);
                const CScopeChain* chain = env.GetSearchedChain();
                CTypedVariable* local =
                    (chain ? chain->Top().locals : env.GetLocalsSearchedFirst()) == &scopes
                        ? scopes.FindSlot(name.GetSlotEntry(), name.GetSlotIndex())
                        : nullptr;
                if (local && !local->Value().IsEmpty()) {
                    value = std::move(local->Value());
                    returned = true;
                    scopes.PopFunction();
                } else {
                    returnValue(static_cast<const CReturnValueNode&>(*step.node).GetValue());
                }
                break;
            }
            case CCompiledBody::EStep::kReturn: scopes.PopFunction(); break;
            case CCompiledBody::EStep::kAssign: {
                CTypedVariable* local = slotLocal(*step.local);
                if (!local) {
                    runStatement(*block.GetInstruction(index - 1), *step.node);
                    continue;
                }
                const uint64_t changes = stack.GetChangeCount();
                if (!step.assign->StoreWithLocal(env, *local)) step.statement->FailEmptyStore();
                showStack(changes);
                CountCompiledSlotStatement();
                CountLoopStepInline(g_functionSteps, 20564, 160);
                continue;
            }
            case CCompiledBody::EStep::kDeclare: {
                const uint64_t changes = stack.GetChangeCount();
                CVariant declared;
                if (step.condition) {
                    step.condition->EvaluateInto(env, declared);
                    // No value is the host's own evaluation fault.
                    if (declared.IsEmpty()) host.Evaluate(declared, CExpression());
                }
                step.statement->DeclareValue(host, std::move(declared));
                showStack(changes);
                CountCompiledSlotStatement();
                CountLoopStepInline(g_functionSteps, 20564, 160);
                continue;
            }
            case CCompiledBody::EStep::kTree:
                runStatement(*block.GetInstruction(index - 1), *step.node);
                continue;
            }
            break;
        }
    } else {
        while (index < instructions) {
            const CInstruction& instruction = *block.GetInstruction(index);
            const CCodeNode& node = *instruction.GetNode();
            ++index;
            const int32_t id = node.ClassId();
            if (id == kNodeReturnValue) {
                returnValue(static_cast<const CReturnValueNode&>(node).GetValue());
                break;
            }
            if (id == kNodeReturn) {
                scopes.PopFunction();
                break;
            }
            if (id == kNodeBranchStep || id == kNodeSwitchStep || id == kNodeJump) {
                node.ExecuteInline(host, index);
                if (index < 0) ThrowRuntimeInternal(20564, 159);
                CountLoopStepInline(g_functionSteps, 20564, 160);
                continue;
            }
            // A block's end marker does nothing; the stack is as the host
            // last saw it, so the host has nothing to be shown.
            if (id == kNodeBreak && instruction.IsPlain()) {
                CountLoopStepInline(g_functionSteps, 20564, 160);
                continue;
            }
            // Opening and closing the body's blocks touches the locals alone.
            if (id == kNodeScopeStep) {
                static_cast<const CScopeStep&>(node).Execute(host);
                continue;
            }
            runStatement(instruction, node);
        }
    }

    if (!returned) value = MakeVoidVariant();
    const CTypeInfo& declared = block.GetResultType();
    if (declared.GetCode() == kTypeVoid) {
        if (value.GetCode() != kTypeVoid) throw CException_Operate();
    } else if (declared.GetCode() != kTypeVariant) {
        if (value.GetCode() == kTypeVoid || !SameType(declared, value.GetType())) {
            throw CException_Operate();
        }
    }
    if (wasPending) scopes.MarkFunctionScopeOpened();
    result = std::move(value);
}
} // namespace

void CallFunctionNow(const CCodeBlock& block, CVariant& result, CScriptHost& host,
                     const std::vector<CVariant>& arguments) {
    RunFunction(block, result, host, arguments.data(), arguments.size());
}

void CallFunctionTaking(const CCodeBlock& block, CVariant& result, CScriptHost& host, CVariant* arguments,
                        size_t count) {
    RunFunction(block, result, host, arguments, count);
}

namespace {
// The named arguments of a command value.
class CCommandArguments {
public:
    explicit CCommandArguments(const CCommand& command) : m_command(command) {}
    int32_t Count() const { return m_command.GetParamCount(); }
    const std::string& Name(int32_t i) const { return m_command.GetParamAt(i)->GetName(); }
    const CVariant& Value(int32_t i) const { return *m_command.GetParamAt(i)->GetValue(); }

private:
    const CCommand& m_command;
};

// The named arguments of a call site, evaluated.
class CSiteArguments {
public:
    CSiteArguments(const std::vector<std::string>& names, CCallArguments& values) : m_names(names), m_values(values) {}
    int32_t Count() const { return static_cast<int32_t>(m_names.size()); }
    const std::string& Name(int32_t i) const { return m_names[static_cast<size_t>(i)]; }
    const CVariant& Value(int32_t i) const { return m_values.Values()[i]; }

private:
    const std::vector<std::string>& m_names;
    CCallArguments& m_values;
};

// Opens the function scope of a method about to start and binds named
// arguments by name over the parameters' defaults.
template <class Arguments>
void EnterByNames(CScriptHost& host, const CCodeBlock& block, const Arguments& arguments) {
    CLocalScopes& scopes = host.GetLocalScopes();
    scopes.PushFunction();
    scopes.MarkFunctionScopeOpened();
    // A parameter the command does not name starts with its declared
    // default value.
    const auto& parameters = block.GetParameters();
    for (const auto& parameter : parameters) {
        scopes.Declare(parameter->name, parameter->variable);
    }
    for (int32_t i = 0; i < arguments.Count(); ++i) {
        const std::string& name = arguments.Name(i);
        const CVariant& value = arguments.Value(i);
        // Parameters take the first slots of the scope in their order, so a
        // parameter's position is where its slot is tried first; a name that
        // is no parameter is searched as before.
        CSlotHint position;
        for (size_t p = 0; p < parameters.size(); ++p) {
            if (parameters[p]->name == name) {
                position.Set(static_cast<int32_t>(p));
                break;
            }
        }
        CTypedVariable* local = scopes.Find(name, position);
        if (!local) ThrowRuntimeInternal(20564, 284);
        if (local->GetType().GetCode() != kTypeVariant && !SameType(value.GetType(), local->GetType())) {
            ThrowRuntimeInternal(20564, 293);
        }
        local->Value() = value;
    }
}
} // namespace

void EnterFunctionScope(CScriptHost& host, const CCodeBlock& block, const CCommand& command) {
    EnterByNames(host, block, CCommandArguments(command));
}

// ---- call statements with a command written out ---------------------------------------

CMethodCallSite::CMethodCallSite(const CExpression& command) : m_command(command) {
    const CExprNode* root = command.GetRoot();
    if (!root) return;
    if (root->Kind() == ExprKind::kCommand) {
        const auto& literal = static_cast<const CCommandExpr&>(*root);
        for (const auto& [name, node] : literal.GetParameters()) {
            if (!node) return; // fails as the general way fails
            m_argumentNames.push_back(name);
            m_argumentNodes.push_back(node.get());
        }
        m_name = literal.GetName();
    } else if (root->Kind() == ExprKind::kConstant) {
        const CCommand* folded = static_cast<const CConstantExpr&>(*root).GetValue().ReadCommand();
        if (!folded) return;
        for (int32_t i = 0; i < folded->GetParamCount(); ++i) {
            m_argumentNames.push_back(folded->GetParamAt(i)->GetName());
            m_argumentNodes.push_back(nullptr);
            m_argumentValues.push_back(*folded->GetParamAt(i)->GetValue());
        }
        m_name = folded->GetName();
    } else {
        return;
    }
    m_written = !m_name.empty();
}

void CScriptHost::CallMethodAt(CMethodCallSite& site) { site.CallByCommand(*this); }

void CMethodCallSite::CallByCommand(CScriptHost& host) const {
    CVariant value;
    host.Evaluate(value, m_command);
    const CCommand* command = value.GetCommand();
    if (!command) ThrowRuntimeInternal(20321, 65);
    host.CallMethod(*command);
}

void CMethodCallSite::EvaluateArguments(CScriptEnvironment& env, CCallArguments& values, int evaluateSource) const {
    size_t constant = 0;
    for (const CExprNode* node : m_argumentNodes) {
        CVariant& value = values.Add();
        if (!node) {
            value = m_argumentValues[constant++];
            continue;
        }
        node->EvaluateInto(env, value);
        if (value.IsEmpty()) ThrowRuntimeInternal(evaluateSource, 442);
    }
}

const CCodeBlock* CMethodCallSite::Bound(const CProgramTable& table, const CPath& program) const {
    if (m_block && m_table == &table && m_generation == table.GetGeneration() &&
        &program.GetText() == &m_program.GetText()) {
        return m_block;
    }
    return nullptr;
}

void CMethodCallSite::Bind(const CProgramTable& table, const CPath& program, const CCodeBlock& block) {
    const auto& parameters = block.GetParameters();
    m_declared.assign(m_argumentNames.size(), nullptr);
    m_places.assign(parameters.size(), CParameterPlace());
    m_distinct = true;
    for (size_t p = 0; p < parameters.size(); ++p) {
        m_places[p].parameter = parameters[p].get();
        for (size_t q = 0; q < p; ++q) {
            if (parameters[q]->name == parameters[p]->name) m_distinct = false;
        }
    }
    for (const CSlotEntry& entry : block.GetSlotTable()) {
        const auto p = static_cast<size_t>(entry.index);
        if (entry.parameter && entry.index >= 0 && p < parameters.size() && parameters[p]->name == entry.name) {
            m_places[p].entry = entry.id;
        }
    }
    for (size_t i = 0; i < m_argumentNames.size(); ++i) {
        for (size_t p = 0; p < parameters.size(); ++p) {
            if (parameters[p]->name != m_argumentNames[i]) continue;
            m_declared[i] = &parameters[p]->variable.GetType();
            m_places[p].argument = static_cast<int32_t>(i);
            break;
        }
    }
    m_table = &table;
    m_generation = table.GetGeneration();
    m_program = program;
    m_block = &block;
}

void CMethodCallSite::EnterBound(CScriptHost& host, CCallArguments& values) const {
    if (!m_block) ThrowRuntimeInternal(20564, 159);
    if (!m_distinct) {
        EnterByName(host, *m_block, values);
        return;
    }
    CVariant* value = values.Values();
    // Every argument is checked before any is bound, in argument order, so
    // the first fault is the one binding by name would meet. The bound
    // block stays while the site holds it, so the declared types read at
    // binding are still its parameters'.
    for (size_t i = 0; i < m_declared.size(); ++i) {
        const CTypeInfo* declared = m_declared[i];
        if (!declared) ThrowRuntimeInternal(20564, 284);
        if (declared->GetCode() != kTypeVariant && !SameType(value[i].GetType(), *declared)) {
            ThrowRuntimeInternal(20564, 293);
        }
    }
    CLocalScopes& scopes = host.GetLocalScopes();
    scopes.PushFunction();
    scopes.MarkFunctionScopeOpened();
    // The parameters in their order, in the slots binding by name would
    // give them, each with its declared type and its compiled declaration,
    // so the body reads them by slot from the first use.
    for (const CParameterPlace& place : m_places) {
        const CVariableDecl& parameter = *place.parameter;
        CTypedVariable* slot = scopes.DeclareParameter(parameter.name, place.entry);
        if (!slot) continue;
        if (place.argument < 0) {
            slot->Assign(parameter.variable);
            continue;
        }
        slot->Type() = parameter.variable.GetType();
        slot->Value() = std::move(value[place.argument]);
    }
}

void CMethodCallSite::EnterByName(CScriptHost& host, const CCodeBlock& block, CCallArguments& values) const {
    EnterByNames(host, block, CSiteArguments(m_argumentNames, values));
}

// ---- call sites bound once ------------------------------------------------------------

namespace {
// The top frame replaced by the frame a global function or a function of a
// named program runs in, for the length of the call.
class CCallFrame {
public:
    explicit CCallFrame(CScopeChain& chain) : m_chain(chain), m_frame(chain.PushGlobal()) {}
    ~CCallFrame() { m_chain.Pop(); }
    CCallFrame(const CCallFrame&) = delete;
    CCallFrame& operator=(const CCallFrame&) = delete;
    CScopeFrame& Frame() { return m_frame; }

private:
    CScopeChain& m_chain;
    CScopeFrame& m_frame;
};

// A global function sees no instance, host members or class of its caller.
bool IsGlobalScope(const CScopeFrame& frame) {
    return !frame.instance && !frame.hostMembers && !frame.scriptClass && !frame.ownFunctions;
}

const CCodeBlock* FindIn(const CBlockMap* map, const std::string& name) {
    if (!map) return nullptr;
    auto it = map->find(name);
    return it == map->end() ? nullptr : it->second.get();
}
} // namespace

bool CBoundCall::Holds(const CQualifiedName& name, CScriptHost& host) const {
    if (!m_valid) return false;
    const CProgramTable& table = host.GetProgramTable();
    if (m_table != &table || m_generation != table.GetGeneration()) return false;
    const CScopeFrame& top = host.GetScopeChain().Top();
    if (!name.qualifier.empty()) return &top.program.GetText() == &m_current.GetText();
    return m_class == top.scriptClass && m_own == top.ownFunctions && m_global == top.globalFunctions;
}

const CCodeBlock* CBoundCall::Bind(const CQualifiedName& name, CScriptHost& host) {
    if (Holds(name, host)) return m_block;
    m_valid = false;
    m_block = nullptr;
    m_where = EWhere::kNone;
    CScopeChain& chain = host.GetScopeChain();
    const CScopeFrame& top = chain.Top();
    if (!name.qualifier.empty()) {
        // Resolved as the general way does, with its errors.
        CPath path;
        CScriptProgram* program = ResolveModuleProgram(name.qualifier, host, chain, path);
        m_block = program->GlobalClass().FindFunction(name.name);
        m_current = top.program;
        m_program = path;
        m_programGlobals = &program->GlobalClass().Members();
        m_programFunctions = &program->GlobalClass().Functions();
        if (m_block) m_where = EWhere::kQualified;
    } else {
        // Class functions, own functions, global functions: the first found.
        m_class = top.scriptClass;
        m_own = top.ownFunctions;
        m_global = top.globalFunctions;
        if (m_class) m_block = m_class->FindFunction(name.name);
        if (m_block) {
            m_where = EWhere::kClass;
        } else if ((m_block = FindIn(m_own, name.name))) {
            m_where = EWhere::kOwn;
        } else if ((m_block = FindIn(m_global, name.name))) {
            m_where = EWhere::kGlobal;
        }
    }
    const CProgramTable& table = host.GetProgramTable();
    m_table = &table;
    m_generation = table.GetGeneration();
    m_valid = true;
    return m_block;
}

void CBoundCall::Call(CVariant& result, CScriptHost& host, CVariant* arguments, size_t count) const {
    if (!m_block) ThrowRuntimeInternal(20564, 159);
    switch (m_where) {
    case EWhere::kClass:
    case EWhere::kOwn: break;
    case EWhere::kGlobal:
        // A scope a global function would run in unchanged needs no frame.
        if (IsGlobalScope(host.GetScopeChain().Top())) break;
        {
            CCallFrame frame(host.GetScopeChain());
            RunFunction(*m_block, result, host, arguments, count);
        }
        return;
    case EWhere::kQualified: {
        CCallFrame frame(host.GetScopeChain());
        frame.Frame().program = m_program;
        frame.Frame().globals = m_programGlobals;
        frame.Frame().globalFunctions = m_programFunctions;
        RunFunction(*m_block, result, host, arguments, count);
        return;
    }
    case EWhere::kNone: ThrowRuntimeInternal(20564, 159);
    }
    RunFunction(*m_block, result, host, arguments, count);
}

const CCodeBlock* CBoundMethod::Bind(const std::string& className, const std::string& method, CScriptHost& host) {
    const CProgramTable& table = host.GetProgramTable();
    const CScopeFrame& top = host.GetScopeChain().Top();
    if (m_block && m_table == &table && m_generation == table.GetGeneration() &&
        &top.program.GetText() == &m_current.GetText() && m_className == className) {
        return m_block;
    }
    m_block = nullptr;
    // Found as the general way finds them, with its errors.
    const CScriptClass* scriptClass = host.GetVariableProvider().FindStructType(className);
    if (!scriptClass) ThrowRuntimeInternal(20659, 217);
    const CCodeBlock* block = scriptClass->FindFunction(method);
    if (!block) ThrowRuntimeInternal(20659, 220);
    m_table = &table;
    m_generation = table.GetGeneration();
    m_current = top.program;
    m_className = className;
    m_class = scriptClass;
    m_block = block;
    return block;
}

void CBoundMethod::Call(CVariant& result, CScriptHost& host, CScriptStruct& instance, CVariant* arguments,
                        size_t count) const {
    if (!m_block) ThrowRuntimeInternal(20564, 159);
    CCallFrame frame(host.GetScopeChain());
    frame.Frame().locals = &host.GetLocalScopes();
    frame.Frame().instance = &instance;
    frame.Frame().scriptClass = m_class;
    RunFunction(*m_block, result, host, arguments, count);
}

CCallArguments::~CCallArguments() {
    if (m_count > kInline) return; // the vector holds them
    CVariant* values = Inline();
    for (size_t i = 0; i < m_count; ++i) values[i].~CVariant();
}

CVariant& CCallArguments::Add() {
    if (m_count < kInline) return *new (Inline() + m_count++) CVariant();
    if (m_count == kInline) {
        m_more.reserve(kInline * 2);
        CVariant* values = Inline();
        for (size_t i = 0; i < kInline; ++i) {
            m_more.push_back(std::move(values[i]));
            values[i].~CVariant();
        }
    }
    ++m_count;
    return m_more.emplace_back();
}

namespace {
thread_local size_t t_loanDepth = 0;

std::vector<CVariant>& BorrowArguments() {
    // A deque keeps the lists already lent where they are as it grows.
    thread_local std::deque<std::vector<CVariant>> lists;
    if (lists.size() <= t_loanDepth) lists.emplace_back();
    return lists[t_loanDepth++];
}
} // namespace

CArgumentLoan::CArgumentLoan() : m_values(BorrowArguments()) {}
CArgumentLoan::~CArgumentLoan() {
    m_values.clear();
    --t_loanDepth;
}
