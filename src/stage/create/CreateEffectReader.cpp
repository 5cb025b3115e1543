// The CreateEffect reader: the common keys, then the size and the effect
// command, checked and built by ReadCreateEffectKeys.
#include "stage/create/CreateCommon.h"
#include "decor/effects/CreateEffectKeys.h"
#include "decor/commands/CommandCompiling.h"

namespace {
void CompileCreateEffect(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CVariant w = MakePercentVariant(100), h = MakePercentVariant(100);
    CCommand effect;
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_COMMON_KEYS(c), {9, "w", &w}, {9, "h", &h}, {8, "effect", &effect}});
    std::unique_ptr<CDecorEffect> prototype =
        ReadCreateEffectKeys(w, h, effect, c.z, state.context.GetCurrentFolder(), IsCheckOnly(state));
    if (!prototype) return;
    CompileCreateCommon(state, block, std::move(prototype), c);
}
} // namespace

void InstallEffectCreateCommand() { RegisterCommandEverywhere("CreateEffect", CompileCreateEffect); }
