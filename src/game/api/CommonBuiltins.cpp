// The game-common built-ins every game screen has, whatever the campaign:
// the scene's system result, zero-filled numbers and table-file values.
#include "game/api/GameFamilies.h"
#include "game/api/GameSceneLink.h"
#include "game/api/TableFiles.h"
#include "core/CPath.h"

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

} // namespace

void RegisterCommonBuiltins() {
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
