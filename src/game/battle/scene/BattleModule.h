#pragma once
#include "script/runtime/CScriptHost.h"

#include <string>
#include <vector>

class CModuleMap;
class CModuleFunction;

// The battle's own built-in module, searched by the battle scene before the
// game module (and through it the engine's). Registration fills it once per
// run with the battle built-ins of every family; the module is filled before
// it is first handed out.
const CModuleMap& GetBattleModule();
CModuleMap& GetBattleModuleForRegistration();
void RegisterBattleBuiltins();

// The battle built-ins' names, in registration order.
const std::vector<std::string>& GetBattleBuiltinOrder();
// The module's own built-in of that name (not one of the chain behind it),
// or null.
const CModuleFunction* FindBattleBuiltin(const std::string& name);

// The function source conditions that belong to a battle compile against:
// the battle built-ins in front of the reader's own source (the inner one,
// not owned; null answers only the battle built-ins). It lets conditions
// compile; it never runs a built-in, and a call through it is the battle
// built-ins' "Internal Error" (lines 80, 113 and 107 by call form).
class CBattleBuiltinHost : public CFunctionProvider {
public:
    explicit CBattleBuiltinHost(CFunctionProvider* inner) : m_inner(inner) {}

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
    CFunctionProvider* m_inner;
};

// Installs the battle built-ins as the definitions' battle function source,
// so that battle conditions of the definition files compile with them.
void InstallBattleFunctionSource();
