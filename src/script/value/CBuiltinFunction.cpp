/*
 * Looks built-ins up by name, both to find the result type of a call and to carry it out, and
 * wraps plain C++ values as variants. The two lookups turn an unknown name into an empty answer
 * rather than an exception.
 */
#include "script/value/CBuiltinFunction.h"

#include "core/CException.h"
#include "script/value/CFunctionRef.h"

void CheckBuiltinArgs(const std::vector<CTypeInfo>& argumentTypes, std::initializer_list<int32_t> codes) {
    // Equal counts keep the iterator below from being read past its end, since it advances once
    // per code.
    if (codes.size() != argumentTypes.size()) throw CException_Operate();
    auto argument = argumentTypes.begin();
    for (int32_t code : codes) {
        if (code != kTypeVariant && !CTypeInfo::IsSame(CTypeInfo(code), *argument)) throw CException_Operate();
        ++argument;
    }
}

void GetBuiltinResultType(const std::string& name, const CBuiltinMap& map, CTypeInfo& result,
                          const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo* receiver) {
    auto it = map.find(name);
    if (it == map.end()) {
        result = CTypeInfo();
        return;
    }
    it->second->CheckArgs(result, argumentTypes, receiver);
}

void CallBuiltinByName(const CBuiltinMap& map, CVariant& result, CBuiltinContext* self,
                       const CFunctionRef& call) {
    auto it = map.find(call.name);
    if (it == map.end()) {
        // The result is overwritten even when nothing is called, so a value left from an earlier
        // call cannot pass for this one's.
        result = CVariant();
        return;
    }
    it->second->Call(result, self, call.arguments);
}

CVariant MakeVoidVariant() { return CVariant(CTypeInfo(kTypeVoid)); }

CVariant MakeBoolVariant(bool value) {
    CVariant v;
    v.SetBool(value);
    return v;
}

CVariant MakeIntVariant(int32_t value) {
    CVariant v;
    v.SetInt(value);
    return v;
}

CVariant MakeFloatVariant(double value) {
    CVariant v;
    v.SetFloat(value);
    return v;
}
