#pragma once
#include "script/value/CTypeInfo.h"
#include "script/value/ValueInterfaces.h"

#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>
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

// The argument values of one call, in order, wherever they lie.
class CArgumentView {
public:
    CArgumentView(const CVariant* values, size_t count) : m_values(values), m_count(count) {}
    // Throws std::out_of_range past the end, as a vector's at does.
    const CVariant& at(size_t index) const {
        if (index >= m_count) throw std::out_of_range("argument");
        return *Element(index);
    }
    size_t size() const { return m_count; }

private:
    // Defined where a value's size is known.
    const CVariant* Element(size_t index) const;

    const CVariant* m_values;
    size_t m_count;
};

// A built-in method of values called straight, without a vector of
// arguments: what a call site keeps once it knows the receiver's type.
using CDirectMethod = void (*)(CVariant& result, CBuiltinContext* self, CArgumentView arguments);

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
