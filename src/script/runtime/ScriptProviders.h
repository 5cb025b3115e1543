#pragma once
#include "script/value/CTypeInfo.h"

#include <cstdint>
#include <string>
#include <vector>

class CDecor;
class CFunctionRef;
class CScriptStruct;
class CTypedVariable;
class CVariant;

// A name as an expression writes it: the qualifier is empty for a plain
// name, "<global>" for "::name", or a module alias.
struct CQualifiedName {
    std::string name;
    std::string qualifier;

    // name, or qualifier + "::" + name.
    std::string ToText() const { return qualifier.empty() ? name : qualifier + "::" + name; }
};
CQualifiedName QualifiedNameOf(const CFunctionRef& call);

// What an expression needs of a declared struct or class: the member table
// its instances start from, and the result type of its functions.
class CStructType {
public:
    virtual ~CStructType() = default;
    virtual const CScriptStruct& GetMemberTemplate() const = 0;
    // The declared result type of the class's function `name`; the empty
    // type when the class has none. Throws CException_Operate when the
    // arguments do not fit.
    virtual CTypeInfo GetFunctionType(const std::string& name, const std::vector<CTypeInfo>& argumentTypes) const = 0;
};

// How an expression environment reaches a host's variables and struct types.
class CVariableProvider {
public:
    virtual ~CVariableProvider() = default;
    virtual CTypedVariable* FindVariable(const CQualifiedName& name) = 0;
    // The engine-wide fallback: the share variables by name.
    virtual CTypedVariable* FindGlobalVariable(const CQualifiedName& name) = 0;
    virtual CStructType* FindStructType(const std::string& className) = 0;
    // A constant naming the kind of host, passed to the compiler.
    virtual int32_t GetHostKind() const = 0;
};

// How an expression environment reaches a host's functions: its script
// functions first, then its chain of built-in modules.
class CFunctionProvider {
public:
    virtual ~CFunctionProvider() = default;
    virtual bool HasFunction(const CQualifiedName& name) = 0;
    virtual void GetFunctionType(CTypeInfo& result, const CQualifiedName& name,
                                 const std::vector<CTypeInfo>& argumentTypes) = 0;
    virtual void IsSideEffecting(const CQualifiedName& name, bool& flag) = 0;
    virtual void CallFunction(CVariant& result, const CFunctionRef& call) = 0;
    virtual void CallMethod(CVariant& result, CScriptStruct& instance, const std::string& className,
                            const CFunctionRef& call) = 0;
    virtual bool HasBuiltin(const std::string& name) = 0;
    virtual void GetBuiltinType(CTypeInfo& result, const std::string& name,
                                const std::vector<CTypeInfo>& argumentTypes) = 0;
    virtual void IsBuiltinSideEffecting(const std::string& name, bool& flag) = 0;
    virtual void CallBuiltin(CVariant& result, const CFunctionRef& call, CDecor* rootDecor) = 0;
};
