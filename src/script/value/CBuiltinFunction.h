#pragma once
#include "script/value/CTypeInfo.h"
#include "script/value/ValueInterfaces.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// A function a script can call that is not written in script. One object
// serves every call; the map that holds it keeps it for the whole run.
class CBuiltinFunction {
public:
    virtual ~CBuiltinFunction() = default;
    // Writes the result type for the argument types, or throws
    // CException_Operate. `receiver` is the static type of the receiving
    // value for methods of values, null otherwise.
    virtual void CheckArgs(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes,
                           const CTypeInfo* receiver) const = 0;
    // True when a call changes state and must not be treated as a pure value.
    virtual bool IsSideEffecting() const = 0;
    virtual void Call(CVariant& result, CBuiltinContext* context,
                      const std::vector<CVariant>& arguments) const = 0;
};

// Name (exact bytes) to built-in; filled once on first use.
using CBuiltinMap = std::map<std::string, std::unique_ptr<CBuiltinFunction>>;

// A built-in made of plain functions, the shape of every method of values.
class CPlainBuiltin : public CBuiltinFunction {
public:
    using CheckFn = void (*)(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes,
                             const CTypeInfo* receiver);
    using CallFn = void (*)(CVariant& result, CBuiltinContext* context,
                            const std::vector<CVariant>& arguments);

    CPlainBuiltin(CheckFn check, CallFn call, bool sideEffecting = false)
        : m_check(check), m_call(call), m_sideEffecting(sideEffecting) {}

    void CheckArgs(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes,
                   const CTypeInfo* receiver) const override {
        m_check(result, argumentTypes, receiver);
    }
    bool IsSideEffecting() const override { return m_sideEffecting; }
    void Call(CVariant& result, CBuiltinContext* context,
              const std::vector<CVariant>& arguments) const override {
        m_call(result, context, arguments);
    }

private:
    CheckFn m_check;
    CallFn m_call;
    bool m_sideEffecting;
};

// Compile-time argument check by plain type codes: 1001 accepts anything,
// any other code demands exactly that type. A mismatch or a different
// number of arguments throws CException_Operate.
void CheckBuiltinArgs(const std::vector<CTypeInfo>& argumentTypes, std::initializer_list<int32_t> codes);

// The result type of `name` for the argument types; the empty type when the
// map has no such built-in. Argument mismatches propagate.
void GetBuiltinResultType(const std::string& name, const CBuiltinMap& map, CTypeInfo& result,
                          const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo* receiver);

// Runs the method named by the call on `self`; an unknown name leaves the
// result empty and calls nothing.
void CallBuiltinByName(const CBuiltinMap& map, CVariant& result, CBuiltinContext* self,
                       const CFunctionRef& call);

// Result makers.
CVariant MakeVoidVariant();
CVariant MakeBoolVariant(bool value);
CVariant MakeIntVariant(int32_t value);
CVariant MakeFloatVariant(double value);
