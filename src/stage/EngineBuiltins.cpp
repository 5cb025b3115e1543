/*
 * Implements the built-in functions that scripts call to read or change sound and screen settings,
 * ask about input and stage state, and look up decors by path. RegisterEngineBuiltins fills one
 * shared map, pairing each name with a check of its types and a call that writes the answer into a
 * result variant. Settings calls work on the one global configuration, stage questions go through
 * the host a call arrives by, and decor lookups start from the decor context. Some decor queries
 * answer a missing decor with zero or an empty string, while others stop with a fatal error.
 */
#include "stage/EngineBuiltins.h"

#include "engine/CEngineDisplay.h"
#include "engine/EngineServices.h"
#include "core/MainWindowLink.h"
#include "core/CException.h"
#include "core/CMouseHook.h"
#include "core/CSystemConfig.h"
#include "core/ErrorBox.h"
#include "core/KeyNames.h"
#include "core/KeyState.h"
#include "core/Rect.h"
#include "decor/CDecor.h"
#include "graphics/draw/CDrawState.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/BuiltinSignature.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/CScriptThread.h"
#include "script/value/CDecorRef.h"
#include "script/value/CVariant.h"
#include "script/value/ScriptContainers.h"

#include <cmath>

namespace {

bool g_validSound = true;

// Short names for the type codes in the signatures below. The first code is the result and the
// rest are the arguments, so CheckCodes<V, S, P> returns nothing and takes a string and a percent.
constexpr int32_t B = kTypeBool, I = kTypeInt, F = kTypeFloat, P = kTypePercent, S = kTypeString, V = kTypeVoid,
                  D = kTypeDecor;

using CallFn = CTableFunction::CallFn;
using CheckFn = CTableFunction::CheckFn;

// Callers pass a fixed number instead of __LINE__, so a reported number stays the same when code
// here moves. As this does not return, the code after a check can count on a known word or a
// non-null decor.
[[noreturn]] void Fault(int line) { ThrowFatalError(kStageFile, line, 0, "Internal Error", "内部で不正な処理を行いました"); }

CSystemConfig& Config() { return GetSystemConfig(); }
CSystemSettings& Settings() { return GetSystemConfig().settings; }

// A side cast that gives null when the host is not also a stage context, so each caller needs an
// answer for that case.
const CBuiltinStageContext* StageOf(CScriptHost& host) { return dynamic_cast<const CBuiltinStageContext*>(&host); }

void SetVoid(CVariant& result) { result.SetVoid(); }
void SetPercent(CVariant& result, int32_t value) { result = MakePercentVariant(value); }

// The sound groups, tested in this order.
enum class Group { kMaster, kBgm, kSe, kSystem, kVoice, kNone };
// The index in kNames is cast straight to Group, so the names, the enumerators and the loop bound
// must change together. "SE" sits at index 2 and gives kSe; the match is exact, so "se" gives
// kNone.
Group FindGroup(const std::string& name) {
    static const char* const kNames[] = {"Master", "BGM", "SE", "System", "Voice"};
    for (int i = 0; i < 5; ++i) {
        if (name == kNames[i]) return static_cast<Group>(i);
    }
    return Group::kNone;
}

void SetGroupVolume(Group group, int32_t value) {
    switch (group) {
    case Group::kMaster: Config().SetMasterVolume(value); break;
    case Group::kBgm: Config().SetBGMVolume(value); break;
    case Group::kSe: Config().SetSEVolume(value); break;
    case Group::kSystem: Config().SetSystemVolume(value); break;
    case Group::kVoice: Config().SetVoiceVolume(value); break;
    case Group::kNone: break;
    }
}

// Reads the stored field directly, whereas SetGroupVolume goes through the configuration's
// setters. The built-ins do not reach the 0 for kNone, because they fault on an unknown name
// first.
int32_t GroupVolume(Group group) {
    const CSystemSettings& s = Settings();
    switch (group) {
    case Group::kMaster: return s.MasterVolume;
    case Group::kBgm: return s.BGMVolume;
    case Group::kSe: return s.SEVolume;
    case Group::kSystem: return s.SystemVolume;
    case Group::kVoice: return s.VoiceVolume;
    case Group::kNone: break;
    }
    return 0;
}

void SetGroupPlay(Group group, bool play) {
    switch (group) {
    case Group::kMaster: Config().SetPlayMaster(play); break;
    case Group::kBgm: Config().SetPlayBGM(play); break;
    case Group::kSe: Config().SetPlaySE(play); break;
    case Group::kSystem: Config().SetPlaySystem(play); break;
    case Group::kVoice: Config().SetPlayVoice(play); break;
    case Group::kNone: break;
    }
}

bool GroupPlay(Group group) {
    const CSystemSettings& s = Settings();
    switch (group) {
    case Group::kMaster: return s.IsPlayMaster;
    case Group::kBgm: return s.IsPlayBGM;
    case Group::kSe: return s.IsPlaySE;
    case Group::kSystem: return s.IsPlaySystem;
    case Group::kVoice: return s.IsPlayVoice;
    case Group::kNone: break;
    }
    return false;
}

// The setter is a template argument, so one body yields a separate function of the registered call
// shape for each volume.
template <void (CSystemConfig::*Setter)(int32_t)>
void CallSetVolume(CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>& args) {
    (Config().*Setter)(PercentToSetting(args[0].GetFloat()));
    SetVoid(result);
}

template <int32_t CSystemSettings::*Field>
void CallGetVolume(CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>&) {
    SetPercent(result, Settings().*Field);
}

void CallSetSoundPlay(CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>& args) {
    const Group group = FindGroup(args[0].GetString());
    // The group is settled before anything is written, so an unknown name faults with the settings
    // untouched.
    if (group == Group::kNone) Fault(456);
    SetGroupPlay(group, args[1].GetBool());
    SetVoid(result);
}

void CallSetSoundVolume(CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>& args) {
    const Group group = FindGroup(args[0].GetString());
    if (group == Group::kNone) Fault(484);
    SetGroupVolume(group, PercentToSetting(args[1].GetFloat()));
    SetVoid(result);
}

void CallGetSoundPlay(CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>& args) {
    const Group group = FindGroup(args[0].GetString());
    if (group == Group::kNone) Fault(511);
    result.SetBool(GroupPlay(group));
}

void CallGetSoundVolume(CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>& args) {
    const Group group = FindGroup(args[0].GetString());
    if (group == Group::kNone) Fault(538);
    SetPercent(result, GroupVolume(group));
}

// Version 602 still uses the older words and 603 does not; a host that is not a stage counts as
// newer.
bool UsesOlderWords(CScriptHost& host) {
    const CBuiltinStageContext* stage = StageOf(host);
    return stage && stage->GetHostVersion() <= 602;
}

// Asks about the configured off-screen size at the given depth, so one depth can be valid for one
// picture size and not for another. Without a display the answer is no.
bool HasFullMode(int32_t bpp) {
    CEngineDisplay* display = GetCurrentDisplay();
    const COffScreenSetting& size = GetOffScreenSetting();
    return display && display->HasDisplayMode(size.OffScreenWidth, size.OffScreenHeight, bpp);
}

// The depth of an older word ("Full16", "Full24", "Full32"), 0 for any other.
int32_t OlderFullDepth(const std::string& word) {
    if (word == "Full32") return 32;
    if (word == "Full24") return 24;
    if (word == "Full16") return 16;
    return 0;
}

// Stores the mode twice, as the current screen mode and in FullMode. The "Window" branches below
// bypass this helper, so they do not put 1 into FullMode themselves.
void SetFullScreen(int32_t mode) {
    Config().SetScreenMode(mode);
    Settings().FullMode = mode;
}

void CallSetScreenMode(CVariant& result, CScriptHost& host, CDecor*, const std::vector<CVariant>& args) {
    const std::string& word = args[0].GetString();
    // Set up front because the older branch can return early, and the script must still get a void
    // result then.
    SetVoid(result);
    if (UsesOlderWords(host)) {
        if (const int32_t depth = OlderFullDepth(word)) {
            // A depth the display lacks leaves the settings as they were and raises no error; a
            // script can ask IsValidScreenMode beforehand. "Full24" on a display that has it
            // stores depth 24, then mode 6.
            if (!HasFullMode(depth)) return;
            Config().SetFullBpp(depth);
            SetFullScreen(6);
        } else if (word == "Window") {
            Config().SetScreenMode(1);
        } else if (word == "FullVirtual") {
            SetFullScreen(5);
        } else {
            Fault(598);
        }
        return;
    }
    if (word == "Window") Config().SetScreenMode(1);
    else if (word == "Full") SetFullScreen(6);
    else if (word == "FullVirtual") SetFullScreen(5);
    else Fault(611);
}

void CallGetScreenMode(CVariant& result, CScriptHost& host, CDecor*, const std::vector<CVariant>&) {
    const CSystemSettings& s = Settings();
    std::string word;
    if (s.ScreenMode == 1) word = "Window";
    else if (s.ScreenMode == 5) word = "FullVirtual";
    else if (s.ScreenMode == 6) {
        // Mode 6 reads as "Full" under the newer words, but as "Full24" under the older ones when
        // the stored depth is 24. A depth without an older word, or a screen mode other than 1, 5
        // and 6, yields an empty string.
        if (!UsesOlderWords(host)) word = "Full";
        else if (s.FullBpp == 16 || s.FullBpp == 24 || s.FullBpp == 32) word = "Full" + std::to_string(s.FullBpp);
    }
    result = MakeStringVariant(word);
}

void CallIsValidScreenMode(CVariant& result, CScriptHost& host, CDecor*, const std::vector<CVariant>& args) {
    const std::string& word = args[0].GetString();
    bool valid = false;
    // These two words are accepted under either vocabulary without asking the display; the
    // remaining full-screen words depend on the modes it has.
    if (word == "Window" || word == "FullVirtual") valid = true;
    else if (UsesOlderWords(host)) {
        const int32_t depth = OlderFullDepth(word);
        if (!depth) Fault(721);
        valid = HasFullMode(depth);
    } else if (word == "Full") {
        // The newer word names no depth, so the stored one is tested.
        valid = HasFullMode(Settings().FullBpp);
    } else {
        Fault(729);
    }
    result.SetBool(valid);
}

void CallGetStageTime(CVariant& result, CScriptHost& host, CDecor*, const std::vector<CVariant>&) {
    const CBuiltinStageContext* stage = StageOf(host);
    result.SetInt(stage ? static_cast<int32_t>(stage->GetStageClock()) : 0);
}

// GetMouseX and GetMouseY each ask for the position afresh, so a script that calls both may get an
// x and a y from different moments of a moving cursor.
CIntPoint MouseNow() { return GetCursorPosInWindow(); }

void CallGetMouseX(CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>&) {
    result.SetInt(MouseNow().x);
}

void CallGetMouseY(CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>&) {
    result.SetInt(MouseNow().y);
}

void CallIsKeyDown(CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>& args) {
    result.SetBool(IsKeyDownWhileActive(KeyNameToCode(args[0].GetString())));
}

void CallIsKeyOperation(CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>&) {
    const CMainWindowLink* window = GetMainWindowLink();
    result.SetBool(window && window->IsKeyboardInput());
}

void CallGetSceneResult(CVariant& result, CScriptHost& host, CDecor*, const std::vector<CVariant>&) {
    const CBuiltinStageContext* stage = StageOf(host);
    result.SetString(stage ? stage->GetReturnedResult() : std::string());
}

void CallIsFirstRunning(CVariant& result, CScriptHost& host, CDecor*, const std::vector<CVariant>&) {
    const CBuiltinStageContext* stage = StageOf(host);
    result.SetBool(stage && stage->IsFirstRunning());
}

void CallIsValidSound(CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>&) {
    result.SetBool(IsValidSound());
}

void CallGetOffScreenW(CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>&) {
    result.SetInt(GetOffScreenSetting().OffScreenWidth);
}

void CallGetOffScreenH(CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>&) {
    result.SetInt(GetOffScreenSetting().OffScreenHeight);
}

// Discards its string and has no effect beyond the void result.
void CallTrace(CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>&) { SetVoid(result); }

// ---- Decors by path, from the decor context ------------------------------

CDecor* FindDecor(CDecor* context, const std::vector<CVariant>& args) {
    return context ? context->FindByPath(args[0].GetString()) : nullptr;
}

// The first decor the path finds; fatal at `line` when there is none.
CDecor& NeedDecor(CDecor* context, const std::vector<CVariant>& args, int line) {
    CDecor* decor = FindDecor(context, args);
    if (!decor) Fault(line);
    return *decor;
}

void CallIsExistDecor(CVariant& result, CScriptHost&, CDecor* context, const std::vector<CVariant>& args) {
    result.SetBool(context && context->ExistsByPath(args[0].GetString()));
}

// A missing decor reads as 0.0, which a script cannot tell from a decor that really is at 0;
// IsExistDecor separates the two.
template <double (CDecor::*Get)() const>
void CallDecorFloat(CVariant& result, CScriptHost&, CDecor* context, const std::vector<CVariant>& args) {
    const CDecor* decor = FindDecor(context, args);
    result.SetFloat(decor ? (decor->*Get)() : 0.0);
}

template <bool Width>
void CallDecorSize(CVariant& result, CScriptHost&, CDecor* context, const std::vector<CVariant>& args) {
    int32_t width = 0, height = 0;
    if (const CDecor* decor = FindDecor(context, args)) decor->GetSize(width, height);
    result.SetInt(Width ? width : height);
}

// Unlike GetDecorX and GetDecorY, this treats a missing decor as fatal. The two registrations pass
// different Line values, so the reported number tells the X query from the Y one.
template <bool X, int Line>
void CallDecorGlobal(CVariant& result, CScriptHost&, CDecor* context, const std::vector<CVariant>& args) {
    double x = 0, y = 0;
    NeedDecor(context, args, Line).GetGlobalOrigin(x, y);
    result.SetFloat(X ? x : y);
}

void CallGetDecorOpaque(CVariant& result, CScriptHost&, CDecor* context, const std::vector<CVariant>& args) {
    const CDecor* decor = FindDecor(context, args);
    // Opacity is kept as a fraction while the script sees a percent, so 0.25 becomes 25.
    result.SetPercent(decor ? decor->GetOpacity() * 100.0 : 0.0);
}

void CallGetDecorFullName(CVariant& result, CScriptHost&, CDecor* context, const std::vector<CVariant>& args) {
    const CDecor* decor = FindDecor(context, args);
    result = MakeStringVariant(decor ? decor->GetFullName() : std::string());
}

void CallGetRestActionTime(CVariant& result, CScriptHost&, CDecor* context, const std::vector<CVariant>& args) {
    const uint32_t rest = context ? context->GetRestActionTimeByPath(args[0].GetString(), kChannelAny) : 0;
    // An endless action reads as -1, as in the waits' queries.
    if (rest == kEndlessActionTime) result.SetInt(-1);
    else result.SetInt(rest > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(rest));
}

void CallGetDecor(CVariant& result, CScriptHost&, CDecor* context, const std::vector<CVariant>& args) {
    result.SetDecor(CDecorRef(&NeedDecor(context, args, 843)));
}

// Written out instead of using CheckCodes, because the result is a vector type with decor elements
// and not a single plain code.
void CheckDecorVector(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo*) {
    CheckBuiltinArgs(argumentTypes, {S});
    result = CTypeInfo::MakeContainerType(kTypeVector, D);
}

void CallGetDecorVector(CVariant& result, CScriptHost&, CDecor* context, const std::vector<CVariant>& args) {
    std::vector<CDecor*> found;
    // Without a context the list stays empty and the script gets an empty decor vector, not the
    // fatal error GetDecor raises when it finds nothing.
    if (context) context->CollectByPath(args[0].GetString(), found);
    CScriptVector vector{CTypeInfo(D)};
    vector.Reserve(static_cast<int32_t>(found.size()));
    for (CDecor* decor : found) {
        CVariant element;
        element.SetDecor(CDecorRef(decor));
        vector.PushBack(std::move(element));
    }
    result.SetVector(vector, CTypeInfo(D));
}

// Where the decor's 3-D stage last projected it, optionally mapped into the
// decor's own coordinates (origin included).
template <bool X, bool Local, int MissingLine, int FlatLine>
void CallProjected(CVariant& result, CScriptHost&, CDecor* context, const std::vector<CVariant>& args) {
    CDecor& decor = NeedDecor(context, args, MissingLine);
    if (!decor.Is3D()) Fault(FlatLine);
    CRealPoint point = decor.GetProjectedPoint();
    // The projected point is in global coordinates, so the inverse of the decor's global transform
    // brings it into the decor's own. If that transform only shifted by (100, 50), a point at
    // (130, 70) would read as (30, 20).
    if (Local) {
        CDrawState global;
        decor.GetGlobalTransformWithOrigin(global);
        InvertDrawState(global).TransformPoint(point.x, point.y);
    }
    result.SetFloat(X ? point.x : point.y);
}

// The innermost host of the decor context: a control runs its own threads.
void CallIsExistThread(CVariant& result, CScriptHost& host, CDecor* context, const std::vector<CVariant>& args) {
    CScriptHost* owner = &host;
    // The switch happens only for a control that has a child host; a control without one still
    // searches the calling host's threads.
    if (context && context->IsControl() && context->GetChildHost()) owner = context->GetChildHost();
    result.SetBool(owner->GetThreadList().Find(args[0].GetString()) != nullptr);
}

CModuleMap& Map() {
    // A function-local static is built on first use, so the map exists whenever registration is
    // first asked for, even during another file's static initialisation.
    static CModuleMap map;
    return map;
}

} // namespace

bool IsValidSound() { return g_validSound; }
void SetValidSound(bool valid) { g_validSound = valid; }

int32_t PercentToSetting(double percent) {
    // Clamped before the conversion: a huge or NaN percent must not reach
    // an int conversion.
    if (std::isnan(percent)) return 0;
    // Halves go up: 49.5 becomes 50, while 49.4 becomes 49. The range tests below work on the
    // double, so infinities also end at 0 or 100 before the cast.
    const double rounded = std::floor(percent + 0.5);
    if (rounded <= 0) return 0;
    if (rounded >= 100) return 100;
    return static_cast<int32_t>(rounded);
}

const CModuleMap& RegisterEngineBuiltins() {
    Map().RegisterOnce([](CModuleMap& map) {
        // A new built-in has to be added inside this lambda. sideEffecting is passed as true for
        // the SetConfig_ functions, which write settings, and left false for the rest.
        auto add = [&map](const char* name, CheckFn check, CallFn call, bool sideEffecting = false) {
            map.Register(name, std::make_unique<CTableFunction>(check, call, sideEffecting));
        };
        // Answers from the engine's settings alone, never looking at the script.
        auto addBlind = [&map](const char* name, CheckFn check, CallFn call) {
            map.Register(name, std::make_unique<CTableFunction>(check, call, false, CTableFunction::EReads::kNothing));
        };
        // The volume functions named after a group cover four of the five groups; in this table
        // Master is reached only through the SoundVolume and SoundPlay functions that take the
        // group's name.
        add("SetConfig_SEVolume", CheckCodes<V, P>, CallSetVolume<&CSystemConfig::SetSEVolume>, true);
        add("SetConfig_BGMVolume", CheckCodes<V, P>, CallSetVolume<&CSystemConfig::SetBGMVolume>, true);
        add("SetConfig_VoiceVolume", CheckCodes<V, P>, CallSetVolume<&CSystemConfig::SetVoiceVolume>, true);
        add("SetConfig_SystemVolume", CheckCodes<V, P>, CallSetVolume<&CSystemConfig::SetSystemVolume>, true);
        add("GetConfig_SEVolume", CheckCodes<P>, CallGetVolume<&CSystemSettings::SEVolume>);
        add("GetConfig_BGMVolume", CheckCodes<P>, CallGetVolume<&CSystemSettings::BGMVolume>);
        add("GetConfig_VoiceVolume", CheckCodes<P>, CallGetVolume<&CSystemSettings::VoiceVolume>);
        add("GetConfig_SystemVolume", CheckCodes<P>, CallGetVolume<&CSystemSettings::SystemVolume>);
        add("SetConfig_SoundPlay", CheckCodes<V, S, B>, CallSetSoundPlay, true);
        add("SetConfig_SoundVolume", CheckCodes<V, S, P>, CallSetSoundVolume, true);
        add("SetConfig_ScreenMode", CheckCodes<V, S>, CallSetScreenMode, true);
        add("GetConfig_SoundPlay", CheckCodes<B, S>, CallGetSoundPlay);
        add("GetConfig_SoundVolume", CheckCodes<P, S>, CallGetSoundVolume);
        add("GetConfig_ScreenMode", CheckCodes<S>, CallGetScreenMode);
        add("GetStageTime", CheckCodes<I>, CallGetStageTime);
        add("GetMouseX", CheckCodes<I>, CallGetMouseX);
        add("GetMouseY", CheckCodes<I>, CallGetMouseY);
        add("IsKeyDown", CheckCodes<B, S>, CallIsKeyDown);
        add("IsValidScreenMode", CheckCodes<B, S>, CallIsValidScreenMode);
        add("IsKeyOperation", CheckCodes<B>, CallIsKeyOperation);
        add("IsFirstRunning", CheckCodes<B>, CallIsFirstRunning);
        add("GetSceneResult", CheckCodes<S>, CallGetSceneResult);
        add("IsValidSound", CheckCodes<B>, CallIsValidSound);
        addBlind("GetOffScreenW", CheckCodes<I>, CallGetOffScreenW);
        addBlind("GetOffScreenH", CheckCodes<I>, CallGetOffScreenH);
        add("IsExistDecor", CheckCodes<B, S>, CallIsExistDecor);
        add("GetDecorX", CheckCodes<F, S>, CallDecorFloat<&CDecor::GetX>);
        add("GetDecorY", CheckCodes<F, S>, CallDecorFloat<&CDecor::GetY>);
        add("GetDecorW", CheckCodes<I, S>, CallDecorSize<true>);
        add("GetDecorH", CheckCodes<I, S>, CallDecorSize<false>);
        add("GetDecorGlobalX", CheckCodes<F, S>, CallDecorGlobal<true, 187>);
        add("GetDecorGlobalY", CheckCodes<F, S>, CallDecorGlobal<false, 210>);
        add("GetDecorOpaque", CheckCodes<P, S>, CallGetDecorOpaque);
        add("GetDecorFullName", CheckCodes<S, S>, CallGetDecorFullName);
        add("GetRestActionTime", CheckCodes<I, S>, CallGetRestActionTime);
        add("GetDecor", CheckCodes<D, S>, CallGetDecor);
        add("GetDecorVector", CheckDecorVector, CallGetDecorVector);
        // The first flag picks x over y and the second asks for local coordinates. The two numbers
        // are what Fault reports for a missing decor and for one that is not 3-D, in that order.
        add("Get3DDecor2DX", CheckCodes<F, S>, CallProjected<true, false, 995, 997>);
        add("Get3DDecor2DY", CheckCodes<F, S>, CallProjected<false, false, 1021, 1023>);
        add("Get3DDecor2DXLocal", CheckCodes<F, S>, CallProjected<true, true, 1047, 1049>);
        add("Get3DDecor2DYLocal", CheckCodes<F, S>, CallProjected<false, true, 1080, 1082>);
        add("IsExistThread", CheckCodes<B, S>, CallIsExistThread);
        add("Trace", CheckCodes<V, S>, CallTrace);
    });
    return Map();
}

// Goes through the registration, so a caller that asks before anyone has registered still gets a
// filled map.
const CModuleMap& GetEngineBuiltins() { return RegisterEngineBuiltins(); }
