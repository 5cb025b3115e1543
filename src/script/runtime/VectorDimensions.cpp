#include "script/runtime/VectorDimensions.h"

#include "script/value/ScriptContainers.h"

void ApplyVectorDimensions(const std::vector<int32_t>& dimensions, const CTypeInfo& type, CVariant& value,
                           size_t depth) {
    if (depth >= dimensions.size()) return;
    CScriptVector* vector = value.EditVector();
    if (!vector) return;
    const CTypeInfo& elementType = type.GetElement(0);
    if (dimensions[depth] >= 0) vector->Resize(dimensions[depth], CTypedVariable(elementType).GetValue());
    for (const auto& element : vector->GetElements()) {
        if (element) ApplyVectorDimensions(dimensions, elementType, *element, depth + 1);
    }
}

bool MatchesVectorDimensions(const std::vector<int32_t>& dimensions, const CVariant& value, size_t depth) {
    if (depth >= dimensions.size()) return true;
    const CScriptVector* vector = value.ReadVector();
    if (!vector) return false;
    if (dimensions[depth] >= 0 && vector->GetCount() != dimensions[depth]) return false;
    for (const auto& element : vector->GetElements()) {
        if (!element || !MatchesVectorDimensions(dimensions, *element, depth + 1)) return false;
    }
    return true;
}
