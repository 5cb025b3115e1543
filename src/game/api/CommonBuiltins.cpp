// The game-common built-ins every game screen has, whatever the campaign:
// the scene's system result, zero-filled numbers and table-file values.
#include "game/api/GameFamilies.h"
#include "game/api/GameSceneLink.h"
#include "game/api/TableFiles.h"
#include "core/CPath.h"
#include "decor/CDecor.h"
#include "script/value/ScriptContainers.h"

#include <algorithm>
#include <cstdlib>

namespace {
using namespace game_codes;

// The value in decimal, zeros after the sign up to `width` characters; a
// negative width pads blanks on the right instead. Widths beyond ±64 count
// as ±64, so no width makes a long string.
std::string ZeroFill(int32_t value, int32_t width) {
    constexpr int32_t kWidestFill = 64;
    width = std::clamp(width, -kWidestFill, kWidestFill);
    const int64_t wide = value;
    std::string digits = std::to_string(wide < 0 ? -wide : wide);
    const std::string sign = wide < 0 ? "-" : "";
    const size_t length = sign.size() + digits.size();
    const size_t goal = static_cast<size_t>(std::abs(width));
    if (goal <= length) return sign + digits;
    if (width < 0) return sign + digits + std::string(goal - length, ' ');
    return sign + std::string(goal - length, '0') + digits;
}

// The scene's names of one set as seen from the calling decor.
template <int Set>
void EnumNames(CGameCall& call) {
    const std::string caller = call.decor ? call.decor->GetPathRelativeTo(&call.host) : std::string();
    CScriptVector names{CTypeInfo(S)};
    for (const std::string& name : CallingScene(call.host).GetNameSet(Set)) {
        names.PushBack(MakeStringVariant(RelativeDecorName(caller, name)));
    }
    call.result.SetVector(names, CTypeInfo(S));
}

void CheckNames(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo*) {
    CheckBuiltinArgs(argumentTypes, {});
    result = CTypeInfo::MakeContainerType(kTypeVector, S);
}

// Whether a decor on the path from the caller, or one below it, acts on
// channel 1 (or has started to), silent decors included.
template <bool (CDecor::*Query)(const std::string&, int32_t, bool)>
void DecorActivity(CGameCall& call) {
    call.result.SetBool(call.decor && (call.decor->*Query)(call.Str(0), 1, false));
}

} // namespace

void RegisterCommonBuiltins() {
    AddGameBuiltin("EnumBack", CheckNames, EnumNames<0>, false);
    AddGameBuiltin("EnumChar", CheckNames, EnumNames<1>, false);
    AddGameBuiltin("EnumSprite", CheckNames, EnumNames<2>, false);
    AddGameBuiltin("EnumFace", CheckNames, EnumNames<3>, false);
    AddGameBuiltin("IsActiveDecorIgnoreSilent", CheckCodes<B, S>, DecorActivity<&CDecor::IsActingByPath>, false);
    AddGameBuiltin("IsDoingDecorIgnoreSilent", CheckCodes<B, S>, DecorActivity<&CDecor::IsActionStartedByPath>,
                   false);
    AddGameBuiltin("GetSystemResult", CheckCodes<A>,
                   [](CGameCall& c) { c.result = CallingScene(c.host).GetSystemResult(); }, false);
    AddGameBuiltin("ZeroFillString", CheckCodes<S, I, I>,
                   [](CGameCall& c) { c.result.SetString(ZeroFill(c.Int(0), c.Int(1))); }, false);
    AddGameBuiltin("GetCSVValue", CheckCodes<A, P, S, I>,
                   [](CGameCall& c) { c.result = FindTableValue(*c.args[0].GetPath(), c.Str(1), c.Int(2)); }, false);
    AddGameBuiltin("IsValidCSVValue", CheckCodes<B, P, S, I>,
                   [](CGameCall& c) { c.result.SetBool(IsTableValue(*c.args[0].GetPath(), c.Str(1), c.Int(2))); },
                   false);
}
