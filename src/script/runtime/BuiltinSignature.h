#pragma once
#include "script/value/CBuiltinFunction.h"

// A CheckArgs of plain type codes: the arguments must match `Codes`
// exactly, and the result type is `Result`.
template <int32_t Result, int32_t... Codes>
void CheckCodes(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo*) {
    CheckBuiltinArgs(argumentTypes, {Codes...});
    result = CTypeInfo(Result);
}
