/*
 * Runs each call on the source picked by the same helpers that answer the type queries; with no
 * source to ask, the result is set to an empty variant.
 */
#include "game/defs/ChainedFunctions.h"

#include "script/runtime/ScriptProviders.h"
#include "script/value/CFunctionRef.h"

void CChainedFunctions::CallFunction(CVariant& result, const CFunctionRef& call) {
    if (CFunctionProvider* source = SourceOf(QualifiedNameOf(call))) {
        source->CallFunction(result, call);
    } else {
        result = CVariant();
    }
}

void CChainedFunctions::CallBuiltin(CVariant& result, const CFunctionRef& call, CDecor* rootDecor) {
    if (CFunctionProvider* source = BuiltinSourceOf(call.name)) {
        source->CallBuiltin(result, call, rootDecor);
    } else {
        result = CVariant();
    }
}
