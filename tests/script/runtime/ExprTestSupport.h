#pragma once
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/CScriptProgram.h"
#include "script/value/CScriptStruct.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// A small expression parser for tests, installed as the environment's
// parser: literals, $names, calls, members, elements, method calls, the
// command and container literals and every operator, with the usual
// precedence.
void InstallTestExpressionParser();

// A declared struct for tests: its class (member template and declared
// functions) and the bodies of its functions, run by the test host.
struct CExprTestStructType {
    using Method = std::function<CVariant(CScriptStruct& self, const std::vector<CVariant>& args)>;

    // Declares a function taking the given argument types.
    void AddMethod(const std::string& name, const CTypeInfo& result, const std::vector<CTypeInfo>& parameters,
                   Method body);

    CScriptClass scriptClass;
    std::map<std::string, Method> bodies;
};

// A host with variables, struct types and script functions given by the
// test; unknown names fall through to the share variables.
class CExprTestHost : public CVariableProvider, public CFunctionProvider {
public:
    using Function = std::function<CVariant(const std::vector<CVariant>& args)>;

    // Declares a variable with its type and value.
    CTypedVariable& Declare(const std::string& name, const CTypeInfo& type, const CVariant& value);
    void DefineFunction(const std::string& name, const CTypeInfo& result, Function function,
                        bool sideEffecting = false);

    CTypedVariable* FindVariable(const CQualifiedName& name) override;
    CTypedVariable* FindGlobalVariable(const CQualifiedName& name) override;
    CScriptClass* FindStructType(const std::string& className) override;
    int32_t GetHostKind() const override { return 604; }

    bool HasFunction(const CQualifiedName& name) override;
    void GetFunctionType(CTypeInfo& result, const CQualifiedName& name,
                         const std::vector<CTypeInfo>& argumentTypes) override;
    void IsSideEffecting(const CQualifiedName& name, bool& flag) override;
    void CallFunction(CVariant& result, const CFunctionRef& call) override;
    void CallMethod(CVariant& result, CScriptStruct* instance, const std::string& className,
                    const CFunctionRef& call) override;
    bool HasBuiltin(const std::string&) override { return false; }
    void GetBuiltinType(CTypeInfo& result, const std::string&, const std::vector<CTypeInfo>&) override {
        result = CTypeInfo();
    }
    void IsBuiltinSideEffecting(const std::string&, bool&) override {}
    void CallBuiltin(CVariant& result, const CFunctionRef&, CDecor*) override { result = CVariant(); }

    CScriptStruct variables;
    std::map<std::string, CExprTestStructType> types;

private:
    struct CFunction {
        CTypeInfo result;
        Function body;
        bool sideEffecting = false;
    };
    const CFunction* Find(const CQualifiedName& name) const;
    std::map<std::string, CFunction> m_functions;
};
