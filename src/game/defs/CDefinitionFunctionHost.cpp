/*
 * Gives definition values their own functions and hands every other name to a parent source. The
 * own functions live in one map shared by all hosts; a call passes the host itself as the context,
 * which is how Path and Value reach its base path, entry, templates and substitutions. Value
 * evaluates a template on a copy of the host, with the command's parameters as variables, so Path
 * calls inside the template see the added substitutions while the calling host stays unchanged.
 * Base path, entry and templates must be set before values that use them are evaluated.
 */
#include "game/defs/CDefinitionFunctionHost.h"

#include "core/SjisString.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionPaths.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/ScriptProviders.h"
#include "script/value/CCommand.h"
#include "script/value/CFunctionRef.h"

namespace {
CBuiltinMap g_functions;

// Templates may call templates; a template that reaches itself again would
// recurse without end: deeper nesting is a fault of the file.
constexpr int kMaxValueDepth = 64;
int g_valueDepth = 0;

// The cast holds because CallFunction passes `this`; any other caller of Path or Value from the
// map must also pass a CDefinitionFunctionHost as the context.
CDefinitionFunctionHost& HostOf(CBuiltinContext* context) { return *static_cast<CDefinitionFunctionHost*>(context); }

void CheckPath(CTypeInfo& result, const std::vector<CTypeInfo>& types, const CTypeInfo*) {
    CheckBuiltinArgs(types, {kTypeString});
    result = CTypeInfo(kTypePath);
}

void CallPath(CVariant& result, CBuiltinContext* context, const std::vector<CVariant>& arguments) {
    CDefinitionFunctionHost& host = HostOf(context);
    std::string text = arguments.at(0).GetString();
    // "[ID]" is replaced only when an entry is set and its "id" is a string; otherwise it stays in
    // the text.
    if (const CCommand* entry = host.GetEntry()) {
        const CCommandParam* id = entry->FindParam("id");
        if (id && id->GetValue()->GetCode() == kTypeString) SjisReplaceAll(text, "[ID]", id->GetValue()->GetString());
    }
    // These run in the order they were added, each over the text the last one left. With "[Name]"
    // mapped to "fire", "img\[Name].png" becomes "img\fire.png".
    for (const auto& [from, to] : host.GetSubstitutions()) SjisReplaceAll(text, from, to);
    result.SetPath(ResolveDefinitionPath(host.GetBasePath(), text));
}

void CheckValue(CTypeInfo& result, const std::vector<CTypeInfo>& types, const CTypeInfo*) {
    CheckBuiltinArgs(types, {kTypeCommand});
    // The type depends on the template the command names, which is not looked up here, so the
    // check promises only a variant.
    result = CTypeInfo(kTypeVariant);
}

void CallValue(CVariant& result, CBuiltinContext* context, const std::vector<CVariant>& arguments) {
    CDefinitionFunctionHost& host = HostOf(context);
    const CCommand* command = arguments.at(0).ReadCommand();
    const CDefineValueTable* templates = host.GetTemplates();
    const std::string name = command ? command->GetName() : std::string();
    // Without a table the iterator is a mere placeholder; the null test in the next condition
    // comes first, so it is never compared.
    auto found = templates ? templates->find(name) : CDefineValueTable::const_iterator();
    if (!templates || found == templates->end()) DefinitionInternalFault(kFunctionSource, 178);
    // Tested before the depth is raised: 64 nested calls run, and the 65th, finding 64, is the
    // fault.
    if (g_valueDepth >= kMaxValueDepth)
        DefinitionSyntaxFault(kFunctionSource, 180,
                              "the value template @" + name + " uses value templates more than " +
                                  std::to_string(kMaxValueDepth) + " deep");
    // Built from the template's own parameters, so those the command leaves out keep their
    // defaults.
    CScriptStruct members(found->second->params);
    CDefinitionFunctionHost copy(host);
    for (int32_t i = 0; i < command->GetParamCount(); ++i) {
        const CCommandParam* param = command->GetParamAt(i);
        const CVariant& value = *param->GetValue();
        // Only string parameters become path substitutions; a number is still a variable of the
        // expression, but its bracketed name is not replaced in Path texts.
        if (value.GetCode() == kTypeString) copy.AddSubstitution("[" + param->GetName() + "]", value.GetString());
        members.FindOrAdd(param->GetName()).Set(value.GetType(), value);
    }
    CDefinitionVariableSource variables(nullptr, &members);
    CScriptEnvironment env(&copy, &variables);
    ++g_valueDepth;
    // The destructor lowers the depth on every way out, also when the evaluation throws, so a
    // failed value does not use up depth for later ones.
    struct CDepth {
        ~CDepth() { --g_valueDepth; }
    } depth;
    result = EvaluateExpression(env, found->second->expression);
}

void CheckId(CTypeInfo& result, const std::vector<CTypeInfo>& types, const CTypeInfo*) {
    CheckBuiltinArgs(types, {kTypeString});
    result = CTypeInfo(kTypeString);
}

// The id functions only say in the file which table an id belongs to.
void DefinitionIdFunction(CVariant& result, CBuiltinContext*, const std::vector<CVariant>& arguments) {
    result = arguments.at(0);
}
} // namespace

void RegisterDefinitionFunctions() {
    if (!g_functions.empty()) return;
    g_functions.emplace("Path", std::make_unique<CPlainBuiltin>(CheckPath, CallPath));
    g_functions.emplace("Value", std::make_unique<CPlainBuiltin>(CheckValue, CallValue));
    for (const char* name : {"Skill", "Attribute", "Tech", "Ability", "Item", "Country", "Unit", "Team", "Spot",
                             "Route", "City", "Event", "Mission", "Episode", "State"}) {
        g_functions.emplace(name, std::make_unique<CPlainBuiltin>(CheckId, DefinitionIdFunction));
    }
}

const CBuiltinMap& GetDefinitionFunctions() {
    RegisterDefinitionFunctions();
    return g_functions;
}

CDefinitionFunctionHost::CDefinitionFunctionHost(CFunctionProvider* parent, CDefinitionDatabase* database)
    : m_parent(parent), m_database(database) {
    RegisterDefinitionFunctions();
}

// A qualified name is never an own function, so it goes to the parent even when its last part is
// "Path" or "Item".
bool CDefinitionFunctionHost::IsOwn(const CQualifiedName& name) {
    return name.qualifier.empty() && g_functions.count(name.name) != 0;
}

bool CDefinitionFunctionHost::HasFunction(const CQualifiedName& name) {
    if (IsOwn(name)) return true;
    return m_parent && m_parent->HasFunction(name);
}

void CDefinitionFunctionHost::GetFunctionType(CTypeInfo& result, const CQualifiedName& name,
                                              const std::vector<CTypeInfo>& argumentTypes) {
    // Own functions win over the parent's of the same name. The type, side-effect and call paths
    // all decide by IsOwn, so the function that was checked is the one that runs.
    if (IsOwn(name)) {
        GetBuiltinResultType(name.name, g_functions, result, argumentTypes, nullptr);
    } else if (m_parent) {
        m_parent->GetFunctionType(result, name, argumentTypes);
    }
}

void CDefinitionFunctionHost::IsSideEffecting(const CQualifiedName& name, bool& sideEffecting) {
    if (IsOwn(name)) {
        sideEffecting = false;
    } else if (m_parent) {
        m_parent->IsSideEffecting(name, sideEffecting);
    }
}

void CDefinitionFunctionHost::CallFunction(CVariant& result, const CFunctionRef& call) {
    if (IsOwn(QualifiedNameOf(call))) {
        CallBuiltinByName(g_functions, result, this, call);
    } else if (m_parent) {
        m_parent->CallFunction(result, call);
    } else {
        result = CVariant();
    }
}

// Methods and builtins have no own versions here; without a parent the output arguments stay as
// the caller passed them.
void CDefinitionFunctionHost::CallMethod(CVariant& result, CScriptStruct* instance, const std::string& className,
                                         const CFunctionRef& call) {
    if (m_parent) m_parent->CallMethod(result, instance, className, call);
}

bool CDefinitionFunctionHost::HasBuiltin(const std::string& name) { return m_parent && m_parent->HasBuiltin(name); }

void CDefinitionFunctionHost::GetBuiltinType(CTypeInfo& result, const std::string& name,
                                             const std::vector<CTypeInfo>& argumentTypes) {
    if (m_parent) m_parent->GetBuiltinType(result, name, argumentTypes);
}

void CDefinitionFunctionHost::IsBuiltinSideEffecting(const std::string& name, bool& sideEffecting) {
    if (m_parent) m_parent->IsBuiltinSideEffecting(name, sideEffecting);
}

void CDefinitionFunctionHost::CallBuiltin(CVariant& result, const CFunctionRef& call, CDecor* rootDecor) {
    if (m_parent) m_parent->CallBuiltin(result, call, rootDecor);
}

CTypedVariable* CDefinitionVariableSource::FindVariable(const CQualifiedName& name) {
    return m_parent ? m_parent->FindVariable(name) : FindGlobalVariable(name);
}

CTypedVariable* CDefinitionVariableSource::FindGlobalVariable(const CQualifiedName& name) {
    // Template members hide the parent's globals of the same name; they are matched by the plain
    // name, without the qualifier.
    if (m_members) {
        if (CTypedVariable* member = m_members->Find(name.name)) return member;
    }
    return m_parent ? m_parent->FindGlobalVariable(name) : nullptr;
}

CScriptClass* CDefinitionVariableSource::FindStructType(const std::string& className) {
    return m_parent ? m_parent->FindStructType(className) : nullptr;
}
