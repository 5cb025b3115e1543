/*
 * Lets conditions that call the progress functions compile and be type-checked without a running
 * game. Arity is the single list of known names: HasFunction and GetFunctionType both ask it, so a
 * new function is added there alone. Methods and built-ins are not offered, and their calls give
 * an empty value.
 */
#include "game/defs/ProgressDeclarations.h"

#include "script/value/CFunctionRef.h"
#include "script/value/CTypeInfo.h"
#include "script/value/CVariant.h"

namespace {
// 1 for the calls with an id, 2 for those with an id and turns, else 0.
size_t Arity(const CQualifiedName& name) {
    // A qualified name is never one of these functions, even if its last part matches.
    if (!name.qualifier.empty()) return 0;
    if (name.name == "IsEventClear" || name.name == "IsMissionClear" || name.name == "IsMissionValid") return 1;
    if (name.name == "IsEventClearElapse" || name.name == "IsMissionClearElapse") return 2;
    return 0;
}
} // namespace

bool CProgressDeclarations::HasFunction(const CQualifiedName& name) { return Arity(name) != 0; }

void CProgressDeclarations::GetFunctionType(CTypeInfo& result, const CQualifiedName& name,
                                            const std::vector<CTypeInfo>& types) {
    const size_t arity = Arity(name);
    // The size test comes before types[0] and types[1] are read, which keeps both accesses in
    // range. A call such as IsEventClearElapse with a string and an int is a bool; a wrong count
    // or type gives the default CTypeInfo.
    const bool fits = arity != 0 && types.size() == arity && types[0].GetCode() == kTypeString &&
                      (arity == 1 || types[1].GetCode() == kTypeInt);
    result = fits ? CTypeInfo(kTypeBool) : CTypeInfo();
}

void CProgressDeclarations::IsSideEffecting(const CQualifiedName&, bool& sideEffecting) { sideEffecting = false; }

void CProgressDeclarations::CallFunction(CVariant& result, const CFunctionRef&) { result.SetBool(false); }

void CProgressDeclarations::CallMethod(CVariant& result, CScriptStruct*, const std::string&, const CFunctionRef&) {
    result = CVariant();
}

bool CProgressDeclarations::HasBuiltin(const std::string&) { return false; }

void CProgressDeclarations::GetBuiltinType(CTypeInfo&, const std::string&, const std::vector<CTypeInfo>&) {}

void CProgressDeclarations::IsBuiltinSideEffecting(const std::string&, bool& sideEffecting) { sideEffecting = false; }

void CProgressDeclarations::CallBuiltin(CVariant& result, const CFunctionRef&, CDecor*) { result = CVariant(); }
