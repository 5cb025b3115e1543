/*
 * Layers arguments by parameter name on a copy of the definition, so the last source wins: `time`
 * 500 in `base` and 200 in `effect` gives 200.
 */
#include "game/adventure/player/AdvEffectCalls.h"

namespace {
void MergeInto(CCommand& merged, const CCommand& source) {
    for (int32_t i = 0; i < source.GetParamCount(); ++i) {
        const CCommandParam* param = source.GetParamAt(i);
        // A replaced parameter keeps its place in the order.
        if (CCommandParam* same = merged.FindParam(param->GetName())) {
            same->Value() = *param->GetValue();
        } else {
            merged.AddParam(param->GetName(), *param->GetValue());
        }
    }
}
} // namespace

CCommand MergeEffectArguments(const CCommand& definition, const CCommand& base, const CCommand& effect) {
    CCommand merged(definition);
    MergeInto(merged, base);
    MergeInto(merged, effect);
    return merged;
}
