#pragma once
// The game's progress built-ins as the episode's conditions call them
// (IsEventClear, IsMissionClear, IsMissionValid with an id;
// IsEventClearElapse, IsMissionClearElapse with an id and a turn count; all
// bool), declared only: for loading the definitions where no game scene
// runs (the checking tool, the benchmark). A call answers false.
#include "script/runtime/CScriptHost.h"

#include <string>
#include <vector>

class CProgressDeclarations : public CFunctionProvider {
public:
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
};
