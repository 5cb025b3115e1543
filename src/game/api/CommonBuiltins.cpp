// The game-common built-ins every game screen has, whatever the campaign:
// the scene's names and system result, play statistics, gallery marks,
// zero-filled numbers and table-file values.
#include "game/api/GameFamilies.h"
#include "game/api/GameSceneLink.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/api/TableFiles.h"
#include "game/campaign/UserData.h"
#include "core/CPath.h"
#include "core/SjisString.h"
#include "core/Timing.h"
#include "decor/CDecor.h"
#include "script/value/ScriptContainers.h"

#include <algorithm>
#include <climits>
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

// Whole seconds of a stored time plus the stretch since `start` on the
// engine's clock; the sum saturates instead of wrapping after 25 days.
int32_t PlayedSeconds(int32_t stored, uint32_t start) {
    const int64_t total = int64_t{stored} + static_cast<uint32_t>(GetTimeMs() - start);
    return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX) / 1000);
}

// Gallery names: one with a single-byte "." names a file, any other an id.
bool IsFileName(const std::string& name) { return SjisFindChar(name, '.') >= 0; }

// Whether a picture (Music: a sound) was met. While the gallery collects
// its entries' conditions, the name is tracked instead and counts as unmet.
template <bool Music>
void IsUsed(CGameCall& call) {
    const std::string& name = call.Str(0);
    CGalleryDefinitions& gallery = Story().gallery;
    const CShareData& share = UserData().share;
    const bool file = IsFileName(name);
    const std::string key = file ? CPath(name).GetKeyString() : name;
    if (gallery.collecting) {
        (file ? (Music ? gallery.musicFiles : gallery.graphicsFiles) : (Music ? gallery.musicIds : gallery.graphicsIds))
            .insert(key);
        call.result.SetBool(false);
        return;
    }
    const std::set<std::string>& marks =
        file ? (Music ? share.musicFiles : share.graphicsFiles) : (Music ? share.musicIds : share.graphicsIds);
    call.result.SetBool(marks.count(key) != 0);
}

template <bool Music>
void SetUsed(CGameCall& call) {
    const std::string& name = call.Str(0);
    const CGalleryDefinitions& gallery = Story().gallery;
    CShareData& share = UserData().share;
    if (IsFileName(name)) {
        (Music ? MarkMusicFileUsed : MarkGraphicsFileUsed)(share, gallery, CPath(name));
    } else {
        (Music ? MarkMusicIdUsed : MarkGraphicsIdUsed)(share, gallery, name);
    }
}

} // namespace

void RegisterCommonBuiltins() {
    RegisterConfigBuiltins();
    AddGameBuiltin("EnumBack", CheckNames, EnumNames<0>, false);
    AddGameBuiltin("EnumChar", CheckNames, EnumNames<1>, false);
    AddGameBuiltin("EnumSprite", CheckNames, EnumNames<2>, false);
    AddGameBuiltin("EnumFace", CheckNames, EnumNames<3>, false);
    RegisterVoiceBuiltins();
    AddGameBuiltin("IsActiveDecorIgnoreSilent", CheckCodes<B, S>, DecorActivity<&CDecor::IsActingByPath>, false);
    AddGameBuiltin("IsDoingDecorIgnoreSilent", CheckCodes<B, S>, DecorActivity<&CDecor::IsActionStartedByPath>,
                   false);
    AddGameBuiltin("PlayTime", CheckCodes<I>,
                   [](CGameCall& c) {
                       const CPlayRecord& record = UserData().current;
                       c.result.SetInt(PlayedSeconds(record.playTime, record.startTick));
                   },
                   false);
    AddGameBuiltin("PlayTimeTotal", CheckCodes<I>,
                   [](CGameCall& c) {
                       const CShareData& share = UserData().share;
                       c.result.SetInt(PlayedSeconds(share.PlayTimeTotal, share.playTimeTick));
                   },
                   false);
    AddGameBuiltin("BootNum", CheckCodes<I>, [](CGameCall& c) { c.result.SetInt(UserData().share.BootNum); }, false);
    AddGameBuiltin("SaveNum", CheckCodes<I>, [](CGameCall& c) { c.result.SetInt(UserData().share.SaveNum); }, false);
    AddGameBuiltin("LoadNum", CheckCodes<I>, [](CGameCall& c) { c.result.SetInt(UserData().share.LoadNum); }, false);
    AddGameBuiltin("IsUseGraphics", CheckCodes<B, S>, IsUsed<false>, false);
    AddGameBuiltin("IsUseMusic", CheckCodes<B, S>, IsUsed<true>, false);
    AddGameBuiltin("SetUseGraphics", CheckCodes<V, S>, SetUsed<false>, true);
    AddGameBuiltin("SetUseMusic", CheckCodes<V, S>, SetUsed<true>, true);
    AddGameBuiltin("GetSystemResult", CheckCodes<A>,
                   [](CGameCall& c) { c.result = CallingScene(c.host).GetSystemResult(); }, false);
    AddGameBuiltin("ZeroFillString", CheckCodes<S, I, I>,
                   [](CGameCall& c) { c.result.SetString(ZeroFill(c.Int(0), c.Int(1))); }, false);
    // The table built-ins read the table files alone.
    AddBlindGameBuiltin(
        "GetCSVValue", CheckCodes<A, P, S, I>,
        [](CGameCall& c) -> const CVariant& {
            if (c.memo) return FindTableValueAt(c.args[0], c.args[1], c.Int(2), *c.memo);
            return FindTableValue(*c.args[0].ReadPath(), c.Str(1), c.Int(2));
        },
        [](const std::vector<CVariant>& args, std::unique_ptr<CCallMemo>& memo) -> const CVariant& {
            return FindTableValueAt(args[0], args[1], args[2].GetInt(), memo);
        });
    AddBlindGameBuiltin("IsValidCSVValue", CheckCodes<B, P, S, I>, [](CGameCall& c) {
        c.result.SetBool(IsTableValue(*c.args[0].ReadPath(), c.Str(1), c.Int(2)));
    });
}
