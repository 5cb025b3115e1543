/*
 * Sizes nested vectors to their declared dimensions, one list entry per nesting level. Size digits
 * are first checked against a limit while a running product of elements is kept; two parallel
 * recursions then walk a value level by level, one resizing it and one only comparing.
 */
#include "script/runtime/VectorDimensions.h"

#include "core/SjisString.h"
#include "script/value/ScriptContainers.h"

void ApplyVectorDimensions(const std::vector<int32_t>& dimensions, const CTypeInfo& type, CVariant& value,
                           size_t depth) {
    if (depth >= dimensions.size()) return;
    CScriptVector* vector = value.EditVector();
    if (!vector) return;
    const CTypeInfo& elementType = type.GetElement(0);
    if (dimensions[depth] >= 0) vector->Resize(dimensions[depth], CTypedVariable(elementType).GetValue());
    // Resizing comes before the descent so that new elements get their own sizes too: {3, 2} makes
    // three elements here, then two in each.
    for (const auto& element : vector->GetElements()) {
        if (element) ApplyVectorDimensions(dimensions, elementType, *element, depth + 1);
    }
}

bool MatchesVectorDimensions(const std::vector<int32_t>& dimensions, const CVariant& value, size_t depth) {
    if (depth >= dimensions.size()) return true;
    const CScriptVector* vector = value.ReadVector();
    if (!vector) return false;
    if (dimensions[depth] >= 0 && vector->GetCount() != dimensions[depth]) return false;
    // An empty vector has nothing to test, so with {0, 2} a vector of count 0 matches whatever the
    // second size is.
    for (const auto& element : vector->GetElements()) {
        if (!element || !MatchesVectorDimensions(dimensions, *element, depth + 1)) return false;
    }
    return true;
}

std::string TakeDeclaredSize(const std::string& digits, int32_t& size, int64_t& elements) {
    const std::string limit = "; an array holds at most " + std::to_string(kMaxDeclaredElements) + " elements";
    int64_t value = 0;
    if (digits.size() > 10 || !ParseDecimal64(digits, value) || value > kMaxDeclaredElements)
        return "array size " + digits + limit;
    size = static_cast<int32_t>(value);
    elements *= value;
    if (elements > kMaxDeclaredElements) return "array of at least " + std::to_string(elements) + " elements" + limit;
    return std::string();
}
