#pragma once
#include "script/runtime/CExprNode.h"
#include "script/runtime/CScriptHost.h"
#include "script/value/CBuiltinFunction.h"
#include "script/value/CScriptStruct.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CCommand;
class CDefinitionDatabase;

// A value template of one definition file ("#define_value"): its parameters
// with their defaults, and its expression compiled over them.
struct CDefineValue {
    CScriptStruct params;
    CExpression expression;
};
using CDefineValueTable = std::map<std::string, std::unique_ptr<CDefineValue>>;

// The function source of definition values: "Path", "Value" and the id
// functions of its own, then an optional parent. The reader points it at the
// base path, the entry being read and the file's templates before each entry.
// A copy shares parent, database, entry and templates, and has its own base
// path and substitutions.
class CDefinitionFunctionHost : public CFunctionProvider, public CBuiltinContext {
public:
    CDefinitionFunctionHost(CFunctionProvider* parent, CDefinitionDatabase* database);
    CDefinitionFunctionHost(const CDefinitionFunctionHost& other) = default;
    CDefinitionFunctionHost& operator=(const CDefinitionFunctionHost&) = delete;

    CDefinitionDatabase* GetDatabase() const { return m_database; }
    const std::string& GetBasePath() const { return m_basePath; }
    void SetBasePath(std::string basePath) { m_basePath = std::move(basePath); }
    const CCommand* GetEntry() const { return m_entry; }
    void SetEntry(const CCommand* entry) { m_entry = entry; }
    const CDefineValueTable* GetTemplates() const { return m_templates; }
    void SetTemplates(const CDefineValueTable* templates) { m_templates = templates; }
    // Every later "Path" of this host replaces `from` by `to`.
    void AddSubstitution(std::string from, std::string to) {
        m_substitutions.emplace_back(std::move(from), std::move(to));
    }
    const std::vector<std::pair<std::string, std::string>>& GetSubstitutions() const { return m_substitutions; }

    bool HasFunction(const CQualifiedName& name) override;
    void GetFunctionType(CTypeInfo& result, const CQualifiedName& name,
                         const std::vector<CTypeInfo>& argumentTypes) override;
    void IsSideEffecting(const CQualifiedName& name, bool& sideEffecting) override;
    void CallFunction(CVariant& result, const CFunctionRef& call) override;
    void CallMethod(CVariant& result, CScriptStruct* instance, const std::string& className,
                    const CFunctionRef& call) override;
    bool HasBuiltin(const std::string& name) override;
    void GetBuiltinType(CTypeInfo& result, const std::string& name,
                        const std::vector<CTypeInfo>& argumentTypes) override;
    void IsBuiltinSideEffecting(const std::string& name, bool& sideEffecting) override;
    void CallBuiltin(CVariant& result, const CFunctionRef& call, CDecor* rootDecor) override;

private:
    static bool IsOwn(const CQualifiedName& name);

    CFunctionProvider* m_parent;
    CDefinitionDatabase* m_database;
    std::string m_basePath;
    const CCommand* m_entry = nullptr;
    const CDefineValueTable* m_templates = nullptr;
    std::vector<std::pair<std::string, std::string>> m_substitutions;
};

// The variables of a template's expression: the members of a struct (not
// owned), then an optional parent.
class CDefinitionVariableSource : public CVariableProvider {
public:
    CDefinitionVariableSource(CVariableProvider* parent, CScriptStruct* members)
        : m_parent(parent), m_members(members) {}

    CTypedVariable* FindVariable(const CQualifiedName& name) override;
    CTypedVariable* FindGlobalVariable(const CQualifiedName& name) override;
    CScriptClass* FindStructType(const std::string& className) override;
    int32_t GetHostKind() const override { return 0; }

private:
    CVariableProvider* m_parent;
    CScriptStruct* m_members;
};

// Fills the definition-function map once; later calls do nothing.
void RegisterDefinitionFunctions();
const CBuiltinMap& GetDefinitionFunctions();
