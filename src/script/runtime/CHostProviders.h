#pragma once
#include "script/runtime/CScriptHost.h"

// The variable and function lookups every host answers over its own scope
// chain and locals: script names first, then the host's global variables
// and built-ins, which each kind of host supplies.
class CHostProviders : public CVariableProvider, public CFunctionProvider {
public:
    explicit CHostProviders(CScriptHost& host) : m_host(host) {}

    // Final: names are found in the top frame of the host's chain (see
    // GetResolvingChain), which name nodes rely on.
    CTypedVariable* FindVariable(const CQualifiedName& name) final;
    CScopeChain* GetResolvingChain() final;
    // The top scope frame's locals: FindVariable asks them first. A host
    // that overrides FindVariable to look elsewhere first must answer null.
    CLocalScopes* GetLocalsSearchedFirst() override;
    CScriptClass* FindStructType(const std::string& className) override;
    bool HasFunction(const CQualifiedName& name) override;
    void GetFunctionType(CTypeInfo& result, const CQualifiedName& name,
                         const std::vector<CTypeInfo>& argumentTypes) override;
    void IsSideEffecting(const CQualifiedName& name, bool& sideEffecting) override;
    void CallFunction(CVariant& result, const CFunctionRef& call) override;
    bool TryCallFunction(CVariant& result, const CFunctionRef& call) override;
    void CallMethod(CVariant& result, CScriptStruct* instance, const std::string& className,
                    const CFunctionRef& call) override;
    CScriptHost* GetFunctionHost() override { return &m_host; }

private:
    CScriptHost& m_host;
};
