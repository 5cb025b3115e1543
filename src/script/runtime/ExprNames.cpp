// Nodes that reach outside the tree: variables, elements, members, calls,
// method calls, and the command and container literals.
#include "core/CException.h"
#include "core/CPath.h"
#include "core/NearestNames.h"
#include "script/runtime/CCompileContext.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScopeChain.h"
#include "script/runtime/CoreBuiltins.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/ScriptCalls.h"
#include "script/runtime/ExprNodes.h"
#include "script/runtime/PathMethods.h"
#include "script/runtime/CScriptProgram.h"
#include "script/value/CCommand.h"
#include "script/value/CDecorRef.h"
#include "script/value/CFunctionRef.h"
#include "script/value/CLocalScopes.h"
#include "script/value/CScriptStruct.h"
#include "script/value/ScriptContainers.h"

#include <iterator>
#include <mutex>
#include <set>
#include <span>

namespace {
[[noreturn]] void Fail() { throw CException_Operate(); }
[[noreturn]] void FailIndex(int32_t position, const CScriptVector* vector) {
    throw CException_Operate("index " + std::to_string(position) + " of a vector of " +
                             std::to_string(vector ? vector->GetCount() : 0) + " elements");
}

CExprNodePtr CloneOf(const CExprNodePtr& node) { return node ? node->Clone() : nullptr; }

std::string JoinTexts(std::span<const CExprNodePtr> nodes) {
    std::string text;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (i) text += ",";
        if (nodes[i]) text += nodes[i]->ToText();
    }
    return text;
}

std::vector<CExprNodePtr> CloneAll(const std::vector<CExprNodePtr>& nodes) {
    std::vector<CExprNodePtr> copies;
    copies.reserve(nodes.size());
    for (const CExprNodePtr& node : nodes) copies.push_back(CloneOf(node));
    return copies;
}

std::vector<CTypeInfo> TypesOf(std::span<const CExprNodePtr> nodes, CScriptEnvironment& env) {
    std::vector<CTypeInfo> types;
    types.reserve(nodes.size());
    for (const CExprNodePtr& node : nodes) {
        if (!node) Fail();
        types.push_back(node->GetType(env));
    }
    return types;
}

bool AllPure(const std::vector<CExprNodePtr>& nodes) {
    for (const CExprNodePtr& node : nodes) {
        if (!node || !node->IsPure()) return false;
    }
    return true;
}

bool AnySideEffect(std::span<const CExprNodePtr> nodes, CScriptEnvironment& env) {
    for (const CExprNodePtr& node : nodes) {
        if (node && node->HasSideEffect(env)) return true;
    }
    return false;
}

// Evaluates the arguments left to right, copying each value at once (a later
// argument may run script that changes an earlier place). False when one
// yields no value: the call is then not made.
bool EvaluateArguments(std::span<const CExprNodePtr> nodes, CScriptEnvironment& env, std::vector<CVariant>& out) {
    out.reserve(nodes.size());
    for (const CExprNodePtr& node : nodes) {
        if (!node) Fail();
        CVariant& value = out.emplace_back();
        node->EvaluateInto(env, value);
        if (value.IsEmpty()) return false;
    }
    return true;
}

// The struct type's declared member, or the failure of the node.
const CTypedVariable& DeclaredMember(CScriptEnvironment& env, const CTypeInfo& type, const std::string& member) {
    CScriptClass* structType = env.FindStructType(type.ClassName());
    if (!structType) Fail();
    const CTypedVariable* declared = structType->Members().Find(member);
    if (!declared) Fail();
    return *declared;
}

CTypeInfo MethodResultType(const CBuiltinMap& map, const std::string& name, const std::vector<CTypeInfo>& args,
                           const CTypeInfo* receiver) {
    CTypeInfo result;
    GetBuiltinResultType(name, map, result, args, receiver);
    return result;
}
} // namespace

// ---- names -----------------------------------------------------------------------

CTypedVariable* CNameExpr::Find(CScriptEnvironment& env) const {
    if (m_name.qualifier.empty()) {
        const CScopeChain* chain = env.GetSearchedChain();
        if (CLocalScopes* locals = chain ? chain->Top().locals : env.GetLocalsSearchedFirst()) {
            if (m_entry != 0) {
                if (CTypedVariable* variable = locals->FindSlot(m_entry, m_index)) return variable;
                if (CTypedVariable* variable = locals->FindForSlot(m_name.name, m_key, m_slot, m_entry, m_index)) {
                    return variable;
                }
            } else if (CTypedVariable* variable = locals->Find(m_name.name, m_key, m_slot)) {
                return variable;
            }
        }
        // No local: where the variables are found in the top frame of the
        // chain whose locals were just searched, the frame's tables answer
        // as they did last time while they show the same.
        CVariableProvider* variables = env.GetVariables();
        if (chain && variables && variables->GetResolvingChain() == chain) {
            const CScopeFrame& top = chain->Top();
            if (CTypedVariable* kept = m_frameHint.Get(top)) return kept;
            CTypedVariable* variable = env.FindVariable(m_name);
            if (variable) m_frameHint.Keep(top, m_name.name, variable);
            return variable;
        }
    }
    return env.FindVariable(m_name);
}

CTypeInfo CNameExpr::GetType(CScriptEnvironment& env) const {
    // Typed by the compiler inside a body: a name that is one of the body's
    // locals there reads that local's slot from now on.
    if (m_name.qualifier.empty() && !env.GetSearchedChain()) {
        if (const auto* context = dynamic_cast<const CCompileContext*>(env.GetVariables())) {
            uint64_t entry = 0;
            int32_t index = -1;
            if (context->FindLocalPlace(m_name.name, entry, index)) {
                m_entry = entry;
                m_index = index;
            }
        }
    }
    const CTypedVariable* variable = Find(env);
    if (!variable) {
        std::vector<std::string> names;
        if (const auto* context = dynamic_cast<const CCompileContext*>(env.GetVariables())) {
            for (const std::string& name : context->ListVariableNames()) names.push_back("$" + name);
        }
        throw CException_Operate(DescribeUnknownName("no variable named", "$" + m_name.name, names));
    }
    CTypeInfo type = variable->GetType();
    type.SetReference(true);
    return type;
}

CNamedValue CNameExpr::Evaluate(CScriptEnvironment& env) const {
    CTypedVariable* variable = Find(env);
    if (!variable) Fail();
    CNamedValue place = CNamedValue::Place(variable->GetType(), &variable->Value());
    place.route.valid = true;
    place.route.root = &m_name;
    return place;
}

const CVariant* CNameExpr::Peek(CScriptEnvironment& env) const { return &Variable(env).Value(); }

CTypedVariable& CNameExpr::Variable(CScriptEnvironment& env) const {
    CTypedVariable* variable = Find(env);
    if (!variable) Fail();
    return *variable;
}

// ---- elements ----------------------------------------------------------------------

std::string CIndexExpr::ToText() const {
    if (!m_container || !m_index) return std::string();
    return m_container->ToText() + "[" + m_index->ToText() + "]";
}

// An element of a vector place is a place (constant when the vector is);
// an element of a computed vector is not.
CTypeInfo CIndexExpr::GetType(CScriptEnvironment& env) const {
    if (!m_container || !m_index) Fail();
    if (m_index->GetType(env).GetCode() != kTypeInt) Fail();
    const CTypeInfo container = m_container->GetType(env);
    if (container.GetCode() != kTypeVector) Fail();
    CTypeInfo element = container.GetElement(0);
    element.SetReference(container.IsReference());
    element.SetConst(element.IsConst() || container.IsConst());
    return element;
}

bool CIndexExpr::HasSideEffect(CScriptEnvironment& env) const {
    return (m_container && m_container->HasSideEffect(env)) || (m_index && m_index->HasSideEffect(env));
}

CNamedValue CIndexExpr::Evaluate(CScriptEnvironment& env) const {
    if (!m_container || !m_index) Fail();
    const CVariant index = m_index->Evaluate(env).GetResolvedValue();
    if (index.GetCode() != kTypeInt) Fail();
    const int32_t position = index.GetInt();
    CNamedValue container = m_container->Evaluate(env);
    if (!container.reference) {
        // A computed vector is only read: its object stays shared.
        const CScriptVector* vector = container.value.ReadVector();
        const CVariant* element = vector ? vector->GetAt(position) : nullptr;
        if (!element) FailIndex(position, vector);
        return CNamedValue::Temporary(*element);
    }
    // A place's element may be written through later: the vector becomes
    // the variable's own and stays so while the place is held.
    const CScriptVector* vector = container.reference->GetVector();
    if (!vector) Fail();
    CVariant* element = vector->GetAt(position);
    if (!element) FailIndex(position, vector);
    CTypeInfo type = container.type.GetElement(0);
    type.SetConst(type.IsConst() || container.type.IsConst());
    CNamedValue place = CNamedValue::Place(type, element);
    place.route = std::move(container.route);
    if (place.route.valid) place.route.steps.push_back({position, nullptr});
    return place;
}

CExprNodePtr CIndexExpr::Clone() const { return std::make_unique<CIndexExpr>(CloneOf(m_container), CloneOf(m_index)); }

// ---- calls --------------------------------------------------------------------------


namespace {
struct CQualifiedNameLess {
    bool operator()(const CQualifiedName& a, const CQualifiedName& b) const {
        if (a.name != b.name) return a.name < b.name;
        return a.qualifier < b.qualifier;
    }
};

// One copy of each called name for the life of the program: call nodes are
// many and their names few, and a name is at most as long as the text it
// was compiled from.
const CQualifiedName* InternCallName(const std::string& name, const std::string& qualifier) {
    static std::mutex mutex;
    static std::set<CQualifiedName, CQualifiedNameLess> names;
    std::lock_guard<std::mutex> lock(mutex);
    CQualifiedName key(name, qualifier);
    auto found = names.find(key);
    if (found == names.end()) found = names.insert(std::move(key)).first;
    return &*found;
}
} // namespace

CCallExpr::CCallExpr(const std::string& name, const std::string& qualifier)
    : m_name(InternCallName(name, qualifier)) {}

void CCallExpr::AddArgument(CExprNodePtr argument) {
    if (m_count == m_capacity) {
        // Calls take a few arguments: the block starts at their number and
        // doubles past it.
        const uint32_t capacity = m_capacity ? m_capacity * 2 : 2;
        auto grown = std::make_unique<CExprNodePtr[]>(capacity);
        for (uint32_t i = 0; i < m_count; ++i) grown[i] = std::move(m_arguments[i]);
        m_arguments = std::move(grown);
        m_capacity = capacity;
    }
    m_arguments[m_count++] = std::move(argument);
}

std::string CCallExpr::ToText() const { return QualifiedText(*m_name) + "(" + JoinTexts(Arguments()) + ")"; }

CTypeInfo CCallExpr::GetType(CScriptEnvironment& env) const {
    if (m_name->name.empty()) Fail();
    return env.GetFunctionType(*m_name, TypesOf(Arguments(), env));
}

bool CCallExpr::HasSideEffect(CScriptEnvironment& env) const {
    if (AnySideEffect(Arguments(), env)) return true;
    bool flag = false;
    return env.IsSideEffecting(*m_name, flag) && flag;
}

CNamedValue CCallExpr::Evaluate(CScriptEnvironment& env) const {
    CScriptHost* host = env.GetFunctions() ? env.GetFunctions()->GetFunctionHost() : nullptr;
    if (!host) {
        CFunctionRef call(m_name->name, m_name->qualifier);
        if (!EvaluateArguments(Arguments(), env, call.arguments)) return CNamedValue();
        return CNamedValue::Temporary(env.CallFunction(call));
    }
    // Each value is copied at once (a later argument may run script that
    // changes an earlier place); calls made meanwhile keep theirs apart.
    CCallArguments arguments;
    for (const CExprNodePtr& node : Arguments()) {
        if (!node) Fail();
        CVariant& value = arguments.Add();
        node->EvaluateInto(env, value);
        if (value.IsEmpty()) return CNamedValue();
    }
    // Bound after the arguments, which may have loaded or dropped programs.
    CBinding& binding = Binding();
    if (binding.bound.Bind(*m_name, *host)) {
        CVariant result;
        binding.bound.Call(result, *host, arguments.Values(), arguments.Count());
        return CNamedValue::Temporary(std::move(result));
    }
    // A module built-in, found once per module chain and called as the
    // general way below would call it, the arguments moved into a lent list
    // rather than a command value.
    CScriptHost* callee = nullptr;
    CDecor* rootDecor = nullptr;
    const CBuiltinFunction* core = nullptr;
    if (const CModuleFunction* function = FindModuleBuiltin(env, *host, callee, rootDecor, &core)) {
        CArgumentLoan loan;
        std::vector<CVariant>& values = loan.Values();
        for (size_t i = 0; i < arguments.Count(); ++i) values.push_back(std::move(arguments.Values()[i]));
        CVariant result;
        function->CallAt(result, *callee, rootDecor, values, binding.module.Memo());
        return CNamedValue::Temporary(std::move(result));
    }
    if (core) {
        // A name no module of the chain holds: the callee calls the core
        // built-in in an environment over its own providers.
        CScriptEnvironment environment(&callee->GetFunctionProvider(), &callee->GetVariableProvider());
        CArgumentLoan loan;
        std::vector<CVariant>& values = loan.Values();
        for (size_t i = 0; i < arguments.Count(); ++i) values.push_back(std::move(arguments.Values()[i]));
        CVariant result;
        core->Call(result, &environment, values);
        return CNamedValue::Temporary(std::move(result));
    }
    CFunctionRef call(m_name->name, m_name->qualifier);
    call.arguments.reserve(arguments.Count());
    for (size_t i = 0; i < arguments.Count(); ++i) call.arguments.push_back(std::move(arguments.Values()[i]));
    return CNamedValue::Temporary(env.CallFunction(call));
}

const CModuleFunction* CCallExpr::FindModuleBuiltin(CScriptEnvironment& env, CScriptHost& host,
                                                     CScriptHost*& callee, CDecor*& rootDecor,
                                                     const CBuiltinFunction** core) const {
    // The names that read the caller's variables always go the general way.
    if (!m_name->qualifier.empty() || ReadsCallerVariables(m_name->name)) return nullptr;
    callee = &host;
    rootDecor = host.GetRootDecor();
    const CModuleMap* modules = env.GetFunctions()->FindBuiltinModules(callee, rootDecor);
    if (!modules) return nullptr;
    CModuleCallSite& site = Binding().module;
    const CModuleFunction* function = site.Find(*modules, m_name->name);
    if (core) *core = site.GetCore();
    return function;
}

const CModuleFunction* CCallExpr::BindModuleBuiltin(CScriptEnvironment& env, CScriptHost*& callee,
                                                    CDecor*& rootDecor, const CBuiltinFunction** core) const {
    CScriptHost* host = env.GetFunctions() ? env.GetFunctions()->GetFunctionHost() : nullptr;
    if (!host || Binding().bound.Bind(*m_name, *host)) return nullptr;
    return FindModuleBuiltin(env, *host, callee, rootDecor, core);
}

CExprNodePtr CCallExpr::Clone() const {
    auto copy = std::make_unique<CCallExpr>(m_name->name, m_name->qualifier);
    for (const CExprNodePtr& argument : Arguments()) copy->AddArgument(CloneOf(argument));
    return copy;
}

// ---- command literals ---------------------------------------------------------------

std::string CCommandExpr::ToText() const {
    std::string text = "@" + m_name + "(";
    bool first = true;
    for (const auto& [name, node] : m_parameters) {
        if (!first) text += ",";
        first = false;
        text += name + "=" + (node ? node->ToText() : std::string());
    }
    return text + ")";
}

CTypeInfo CCommandExpr::GetType(CScriptEnvironment& env) const {
    if (m_name.empty()) Fail();
    for (const auto& [name, node] : m_parameters) {
        if (name.empty() || !node) Fail();
        node->GetType(env);
    }
    return CTypeInfo(kTypeCommand);
}

bool CCommandExpr::IsConstant() const {
    for (const auto& [name, node] : m_parameters) {
        if (!node || !node->IsConstant()) return false;
    }
    return true;
}

bool CCommandExpr::HasSideEffect(CScriptEnvironment& env) const {
    for (const auto& [name, node] : m_parameters) {
        if (node && node->HasSideEffect(env)) return true;
    }
    return false;
}

CNamedValue CCommandExpr::Evaluate(CScriptEnvironment& env) const {
    // Built in the value it is returned in, never copied.
    CVariant result = MakeCommandVariant(CCommand(m_name));
    CCommand* command = result.GetCommand();
    if (!command) Fail();
    for (const auto& [name, node] : m_parameters) {
        if (!node) Fail();
        CVariant value;
        node->EvaluateInto(env, value);
        if (value.IsEmpty()) return CNamedValue();
        command->AddParam(name, value);
    }
    return CNamedValue::Temporary(std::move(result));
}

CExprNodePtr CCommandExpr::Clone() const {
    auto copy = std::make_unique<CCommandExpr>(m_name);
    for (const auto& [name, node] : m_parameters) copy->m_parameters[name] = CloneOf(node);
    return copy;
}

// ---- container literals ------------------------------------------------------------

std::string CContainerExpr::ToText() const { return "{" + JoinTexts(m_elements) + "}"; }

CTypeInfo CContainerExpr::GetType(CScriptEnvironment& env) const {
    CTypeInfo element(kTypeVariant);
    bool first = true;
    for (const CExprNodePtr& node : m_elements) {
        if (!node) Fail();
        const CTypeInfo type = node->GetType(env);
        if (first) element = type;
        first = false;
        if (!CTypeInfo::IsSame(type, element)) element = CTypeInfo(kTypeVariant);
    }
    element.SetReference(false);
    element.SetConst(false);
    return CTypeInfo::MakeContainerType(kTypeVector, element);
}

bool CContainerExpr::IsConstant() const {
    for (const CExprNodePtr& node : m_elements) {
        if (!node || !node->IsConstant()) return false;
    }
    return true;
}

bool CContainerExpr::HasSideEffect(CScriptEnvironment& env) const { return AnySideEffect(m_elements, env); }

CNamedValue CContainerExpr::Evaluate(CScriptEnvironment& env) const {
    std::vector<CVariant> values;
    if (!EvaluateArguments(m_elements, env, values)) return CNamedValue();
    CScriptVector vector;
    vector.Reserve(static_cast<int32_t>(values.size()));
    for (CVariant& value : values) vector.PushBack(std::move(value));
    CVariant result;
    result.SetVector(vector, CTypeInfo());
    return CNamedValue::Temporary(std::move(result));
}

CExprNodePtr CContainerExpr::Clone() const { return std::make_unique<CContainerExpr>(CloneAll(m_elements)); }

// ---- members -------------------------------------------------------------------------

std::string CMemberExpr::ToText() const { return m_object ? m_object->ToText() + "." + m_member : std::string(); }

CTypeInfo CMemberExpr::GetType(CScriptEnvironment& env) const {
    if (!m_object) Fail();
    const CTypeInfo object = m_object->GetType(env);
    if (object.GetCode() != kTypeStruct || !object.IsReference()) Fail();
    CTypeInfo type = DeclaredMember(env, object, m_member).GetType();
    type.SetReference(true);
    return type;
}

const CTypeInfo& CMemberExpr::DeclaredType(CScriptEnvironment& env, const CTypeInfo& object) const {
    // The struct type is found in the current program of the host whose
    // names the environment reads; the answer changes only with the program
    // table (a new generation), the current program or the class name.
    const CScriptEnvironment::CMemberHost* context = env.GetMemberHost();
    if (!context) return DeclaredMember(env, object, m_member).GetType();
    CScriptHost* host = context->host;
    const CProgramTable& table = *context->table;
    const CPath& program = context->chain->Top().program;
    if (m_declared && m_declaredHost == host && m_declaredGeneration == table.GetGeneration() &&
        (&object.ClassName() == &m_declaredObject.ClassName() || object.ClassName() == m_declaredClass) &&
        program.Equals(m_declaredProgram)) {
        return m_declared->GetType();
    }
    const CTypedVariable& declared = DeclaredMember(env, object, m_member);
    m_declared = &declared;
    m_declaredHost = host;
    m_declaredGeneration = table.GetGeneration();
    m_declaredProgram = program;
    m_declaredClass = object.ClassName();
    m_declaredObject = object;
    return declared.GetType();
}

CNamedValue CMemberExpr::Evaluate(CScriptEnvironment& env) const {
    if (!m_object) Fail();
    CNamedValue object = m_object->Evaluate(env);
    if (!object.reference || object.type.GetCode() != kTypeStruct) Fail();
    const CTypeInfo& declared = DeclaredType(env, object.type);
    CScriptStruct* instance = object.reference->GetStruct();
    CTypedVariable* member = instance ? m_instanceMember.Find(*instance, m_member) : nullptr;
    if (!member) Fail();
    CNamedValue place = CNamedValue::Place(declared, &member->Value());
    place.route = std::move(object.route);
    if (place.route.valid) place.route.steps.push_back({-1, &m_member});
    return place;
}

const CTypedVariable* CMemberExpr::ReadMember(CScriptEnvironment& env, const CTypeInfo*& declared) const {
    if (!m_object) Fail();
    if (m_object->Kind() == ExprKind::kName) {
        const CTypedVariable& variable = static_cast<const CNameExpr&>(*m_object).Variable(env);
        return ReadMemberIn(env, variable.GetValue(), variable.GetType(), declared);
    }
    if (m_object->Kind() == ExprKind::kMember) {
        const CTypeInfo* objectType = nullptr;
        const CTypedVariable* inner = static_cast<const CMemberExpr&>(*m_object).ReadMember(env, objectType);
        if (!inner) return nullptr;
        return ReadMemberIn(env, inner->GetValue(), *objectType, declared);
    }
    return nullptr;
}

const CTypedVariable* CMemberExpr::ReadMemberOf(CScriptEnvironment& env, const CTypedVariable& variable,
                                                const CTypeInfo*& declared) const {
    return ReadMemberIn(env, variable.GetValue(), variable.GetType(), declared);
}

const CTypedVariable* CMemberExpr::ReadMemberIn(CScriptEnvironment& env, const CVariant& object,
                                                const CTypeInfo& objectType, const CTypeInfo*& declared) const {
    // The same checks as Evaluate, in the same order.
    if (objectType.GetCode() != kTypeStruct) Fail();
    declared = &DeclaredType(env, objectType);
    const CScriptStruct* instance = object.ReadStruct();
    const CTypedVariable* member = instance ? m_instanceMember.Find(*instance, m_member) : nullptr;
    if (!member) Fail();
    return member;
}

const CVariant* CMemberExpr::Peek(CScriptEnvironment& env) const {
    const CTypeInfo* declared = nullptr;
    const CTypedVariable* member = ReadMember(env, declared);
    return member ? &member->GetValue() : nullptr;
}

void CMemberExpr::EvaluateInto(CScriptEnvironment& env, CVariant& result) const {
    if (const CVariant* value = Peek(env)) {
        result = *value;
        return;
    }
    CExprNode::EvaluateInto(env, result);
}

CTypedVariable* CMemberExpr::FindToEdit(CScriptEnvironment& env, CTypeInfo& declared) const {
    if (!m_object || m_object->Kind() != ExprKind::kName) return nullptr;
    CTypedVariable* object = static_cast<const CNameExpr&>(*m_object).TryFind(env);
    if (!object || object->GetType().GetCode() != kTypeStruct) return nullptr;
    try {
        declared = DeclaredType(env, object->GetType());
    } catch (const CException_Operate&) {
        return nullptr;
    }
    CScriptStruct* instance = object->Value().EditStruct();
    return instance ? m_instanceMember.Find(*instance, m_member) : nullptr;
}

CTypedVariable* CMemberExpr::EditMember(CScriptEnvironment& env) const {
    CVariant* object = nullptr;
    if (m_object->Kind() == ExprKind::kName) {
        CTypedVariable* variable = static_cast<const CNameExpr&>(*m_object).TryFind(env);
        if (!variable) return nullptr;
        object = &variable->Value();
    } else {
        CTypedVariable* inner = static_cast<const CMemberExpr&>(*m_object).EditMember(env);
        if (!inner) return nullptr;
        object = &inner->Value();
    }
    CScriptStruct* instance = object->EditStruct();
    return instance ? m_instanceMember.Find(*instance, m_member) : nullptr;
}

CTypedVariable* CMemberExpr::EditMemberOf(CTypedVariable& variable) const { return EditMemberIn(variable.Value()); }

CTypedVariable* CMemberExpr::EditMemberIn(CVariant& object) const {
    CScriptStruct* instance = object.EditStruct();
    return instance ? m_instanceMember.Find(*instance, m_member) : nullptr;
}

bool IsMemberOfVariable(const CExprNode* node) {
    if (!node || node->Kind() != ExprKind::kMember) return false;
    const CExprNode* object = static_cast<const CMemberExpr&>(*node).GetObject();
    return object && (object->Kind() == ExprKind::kName || IsMemberOfVariable(object));
}

CExprNodePtr CMemberExpr::Clone() const { return std::make_unique<CMemberExpr>(CloneOf(m_object), m_member); }

// ---- method calls ----------------------------------------------------------------------

std::string CMethodCallExpr::ToText() const {
    if (!m_object) return std::string();
    return m_object->ToText() + "." + m_method + "(" + JoinTexts(m_arguments) + ")";
}

CTypeInfo CMethodCallExpr::GetType(CScriptEnvironment& env) const {
    if (!m_object) Fail();
    const CTypeInfo object = m_object->GetType(env);
    if (object.GetCode() == kTypeVoid || !object.IsReference() || m_method.empty()) Fail();
    const std::vector<CTypeInfo> args = TypesOf(m_arguments, env);
    CTypeInfo result;
    switch (object.GetCode()) {
    case kTypeCommand: result = MethodResultType(GetCommandMethods(), m_method, args, &object); break;
    case kTypeStruct: {
        CScriptClass* structType = env.FindStructType(object.ClassName());
        const CCodeBlock* function = structType ? structType->FindFunction(m_method) : nullptr;
        if (!function) Fail();
        function->CheckCallArgs(result, args);
        break;
    }
    case kTypeDecor: result = MethodResultType(GetDecorMethods(), m_method, args, &object); break;
    case kTypePath: result = GetPathMethodType(m_method, args); break;
    case kTypeVector: result = MethodResultType(GetVectorMethods(), m_method, args, &object); break;
    case kTypeList: result = MethodResultType(GetListMethods(), m_method, args, &object); break;
    case kTypeSet: result = MethodResultType(GetSetMethods(), m_method, args, &object); break;
    case kTypeMap: result = MethodResultType(GetMapMethods(), m_method, args, &object); break;
    default: Fail();
    }
    if (result.GetCode() == kTypeEmpty) Fail();
    return result;
}

CNamedValue CMethodCallExpr::EvaluateOnContainer(CScriptEnvironment& env, CNamedValue& object) const {
    // Container built-ins take at most two arguments: those stay on the
    // native stack. Each is copied at once, left to right, as a later one
    // may run script that changes an earlier place.
    const size_t count = m_arguments.size();
    CVariant few[2];
    std::vector<CVariant> more(count > 2 ? count : 0);
    CVariant* values = count > 2 ? more.data() : few;
    for (size_t i = 0; i < count; ++i) {
        if (!m_arguments[i]) Fail();
        m_arguments[i]->EvaluateInto(env, values[i]);
        if (values[i].IsEmpty()) return CNamedValue();
    }
    if (!object.reference) Fail();
    // An argument may have run script that replaced the object.
    if (!AllPure(m_arguments)) RefreshPlace(env, object);
    CVariant& self = *object.reference;
    // A container's built-ins run no script and keep no pointer into it, so
    // a copy may go on sharing the container after the call.
    CMethodTarget* target = self.EditMethodTarget();
    if (!target) Fail();
    CVariant result;
    const int32_t code = self.GetCode();
    if (!IsContainerCode(code)) {
        CFunctionRef call(m_method);
        call.arguments.assign(std::make_move_iterator(values), std::make_move_iterator(values + count));
        target->CallMethod(result, call);
        return CNamedValue::Temporary(std::move(result));
    }
    // What the container's CallMethod would look up by name each time.
    if (m_boundCode != code) {
        m_bound = FindContainerDirectMethod(code, m_method);
        m_boundCode = code;
    }
    if (m_bound) m_bound(result, target, CArgumentView(values, count));
    return CNamedValue::Temporary(std::move(result));
}

CNamedValue CMethodCallExpr::Evaluate(CScriptEnvironment& env) const {
    if (!m_object) Fail();
    CNamedValue object = m_object->Evaluate(env);
    if (IsContainerCode(object.type.GetCode())) return EvaluateOnContainer(env, object);
    if (object.type.GetCode() == kTypeCommand) return EvaluateOnCommand(env, object);
    CScriptHost* host = env.GetFunctions() ? env.GetFunctions()->GetFunctionHost() : nullptr;
    CFunctionRef call(m_method);
    if (!EvaluateArguments(m_arguments, env, call.arguments)) return CNamedValue();
    if (!object.reference) Fail();
    // An argument may have run script that replaced the object.
    if (!AllPure(m_arguments)) RefreshPlace(env, object);
    CVariant& self = *object.reference;
    CVariant result;
    switch (object.type.GetCode()) {
    case kTypeStruct: {
        // The method runs on a copy of the instance: its script may assign
        // to the variable that holds the object, which frees the instance
        // while the method still works on it. Afterwards the members go back
        // to the place, unless the object there was replaced meanwhile (the
        // later assignment wins) or the place is gone.
        const CScriptStruct* instance = self.GetStruct();
        if (!instance) Fail();
        CScriptStruct working(*instance);
        if (host) {
            m_boundMethod.Bind(object.type.ClassName(), m_method, *host);
            m_boundMethod.Call(result, *host, working, call.arguments.data(), call.arguments.size());
        } else {
            result = env.CallMethod(working, object.type.ClassName(), call);
        }
        if (TryRefreshPlace(env, object) && object.reference->GetStruct() == instance) {
            object.reference->GetStruct()->Assign(working);
        }
        break;
    }
    case kTypePath: {
        const CPath* path = self.GetPath();
        if (!path) Fail();
        CallPathMethod(*path, result, call);
        break;
    }
    default: {
        CMethodTarget* target = self.GetMethodTarget();
        if (!target) Fail();
        const int32_t code = self.GetCode();
        if (!IsContainerCode(code)) {
            target->CallMethod(result, call);
            break;
        }
        // What the container's CallMethod would look up by name each time.
        if (m_boundCode != code) {
            m_bound = FindContainerDirectMethod(code, m_method);
            m_boundCode = code;
        }
        if (m_bound) m_bound(result, target, CArgumentView(call.arguments.data(), call.arguments.size()));
        break;
    }
    }
    return CNamedValue::Temporary(std::move(result));
}

CNamedValue CMethodCallExpr::EvaluateOnCommand(CScriptEnvironment& env, CNamedValue& object) const {
    // As the general way below, with the arguments in a lent list and the
    // command's method found once: the command methods are registered once
    // and never change.
    CArgumentLoan loan;
    std::vector<CVariant>& arguments = loan.Values();
    if (!EvaluateArguments(m_arguments, env, arguments)) return CNamedValue();
    if (!object.reference) Fail();
    if (!AllPure(m_arguments)) RefreshPlace(env, object);
    CVariant& self = *object.reference;
    if (!m_commandMethodFound) {
        const CBuiltinMap& methods = GetCommandMethods();
        const auto found = methods.find(m_method);
        m_commandMethod = found == methods.end() ? nullptr : found->second.get();
        m_commandMethodFound = true;
    }
    // A method that only reads the command (and keeps nothing of it) reads
    // it where it lies: a command other values share, an option passed in
    // by the caller, is not copied to be asked about.
    if (m_commandMethod && !m_commandMethod->IsSideEffecting()) {
        if (const CCommand* shared = self.ReadCommand()) {
            CVariant result;
            m_commandMethod->Call(result, const_cast<CCommand*>(shared), arguments);
            return CNamedValue::Temporary(std::move(result));
        }
    }
    CMethodTarget* target = self.GetMethodTarget();
    if (!target) Fail();
    CVariant result;
    if (self.GetCode() != kTypeCommand) {
        // The place now holds another kind of value: called by name.
        CFunctionRef call(m_method);
        call.arguments = std::move(arguments);
        target->CallMethod(result, call);
        return CNamedValue::Temporary(std::move(result));
    }
    if (m_commandMethod) m_commandMethod->Call(result, static_cast<CCommand*>(target), arguments);
    return CNamedValue::Temporary(std::move(result));
}

CExprNodePtr CMethodCallExpr::Clone() const {
    auto copy = std::make_unique<CMethodCallExpr>(m_method, CloneOf(m_object));
    copy->m_arguments = CloneAll(m_arguments);
    return copy;
}
