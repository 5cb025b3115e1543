#pragma once
#include "script/runtime/FlowNodes.h"
#include "script/value/CScriptStruct.h"

#include <map>
#include <memory>
#include <string>

// A compiled flow file with every file it includes: its methods, each a
// flat list of flow nodes with its parameter declarations, and its global
// variables with their initial values. Never changed once compiled; the
// values the globals take while a flow runs live in the flow state.
class CFlowScript {
public:
    CFlowScript() = default;
    CFlowScript(const CFlowScript&) = delete;
    CFlowScript& operator=(const CFlowScript&) = delete;

    std::map<std::string, std::unique_ptr<CStatementBlock>> methods;
    CScriptStruct globals;

    // The method of that name, or null.
    const CStatementBlock* FindMethod(const std::string& name) const {
        const auto it = methods.find(name);
        return it == methods.end() ? nullptr : it->second.get();
    }
    void Clear() {
        methods.clear();
        globals.GetMembers().clear();
    }
};
