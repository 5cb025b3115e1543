// The game-common built-ins of the configuration screens and the play
// statistics: the game configuration's speeds, switches and voice settings,
// the mouse-hiding switch of the system configuration, and the play time
// and start-up, save and load counts.
#include "game/api/GameFamilies.h"
#include "game/api/UserDataStore.h"
#include "core/CSystemConfig.h"
#include "core/EngineMessages.h"
#include "core/ErrorBox.h"
#include "core/MainWindowLink.h"
#include "core/Timing.h"

#include <cstdint>

namespace {
using namespace game_codes;

// Source-file number of these built-ins' own faults.
constexpr int kCommonApiFile = 40217;

[[noreturn]] void CommonFault(int line) {
    ThrowFatalError(kCommonApiFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

CGameConfig& Config() { return GetUserData().config; }

void SendConfigChanged(int32_t number, int32_t value) {
    if (CMainWindowLink* window = GetMainWindowLink()) {
        window->SendMessage(WM_CONFIG_CHANGED, static_cast<uintptr_t>(number), value);
    }
}

// A switch of the configuration: read, or stored and announced (every time,
// changed or not).
template <bool CGameConfig::*Field>
void GetSwitch(CGameCall& call) {
    call.result.SetBool(Config().*Field);
}
template <bool CGameConfig::*Field>
void SetSwitch(CGameCall& call) {
    Config().*Field = call.Bool(0);
    CGameConfig::NotifyChanged();
}
template <int32_t CGameConfig::*Field>
void GetNumber(CGameCall& call) {
    call.result.SetInt(Config().*Field);
}
template <int32_t CGameConfig::*Field>
void SetNumber(CGameCall& call) {
    Config().*Field = call.Int(0);
    CGameConfig::NotifyChanged();
}
template <double CGameConfig::*Field>
void GetSpeed(CGameCall& call) {
    call.result.SetFloat(Config().*Field);
}
// The speed setters clamp to their script ranges (wider than the file's).
template <void (CGameConfig::*Setter)(double)>
void SetSpeed(CGameCall& call) {
    (Config().*Setter)(call.Float(0));
}

// The voice group a script word names; another word is a fault.
CVoiceSetting& Group(const std::string& word, int line) {
    CGameConfig& config = Config();
    if (word == "Male") return config.maleGroup;
    if (word == "Female") return config.femaleGroup;
    if (word == "Other") return config.otherGroup;
    CommonFault(line);
}
// The one voice type there is.
CVoiceSetting& Type(const std::string& word, int line) {
    if (word != "Background") CommonFault(line);
    return Config().background;
}
// A unit's detail entry, made all zero (off, volume 0) when missing.
CVoiceSetting& Detail(const std::string& unit, int) {
    auto [entry, added] = Config().voices.try_emplace(unit);
    if (added) entry->second = CVoiceSetting{false, 0.0};
    return entry->second;
}
// What a unit's detail entry reads as: off at volume 1 when it has none.
CVoiceSetting FoundDetail(const std::string& unit, int) {
    CVoiceSetting setting{false, 1.0};
    (void)Config().FindVoiceSetting(unit, setting);
    return setting;
}

// The play switch and volume of a voice setting a script word names; the
// setters tell the window every time.
template <auto Find, int Line>
void GetVoicePlay(CGameCall& call) {
    call.result.SetBool(Find(call.Str(0), Line).play);
}
template <auto Find, int Line>
void GetVoiceVolume(CGameCall& call) {
    call.result.SetFloat(Find(call.Str(0), Line).volume);
}
template <auto Find, int Line>
void SetVoicePlay(CGameCall& call) {
    Find(call.Str(0), Line).play = call.Bool(1);
    CGameConfig::NotifyChanged();
}
template <auto Find, int Line>
void SetVoiceVolume(CGameCall& call) {
    Find(call.Str(0), Line).volume = call.Float(1);
    CGameConfig::NotifyChanged();
}

// Seconds of a count of milliseconds kept since `tick`, whole ones only.
int32_t ElapsedSeconds(int32_t kept, uint32_t tick) {
    const int64_t ms = int64_t{kept} + static_cast<uint32_t>(GetTimeMs() - tick);
    return static_cast<int32_t>(ms / 1000);
}

// The values the configuration screen's "initialise" button restores.
void InitializeConfig(CGameCall&) {
    Config().ResetValues(nullptr);
    CGameConfig::NotifyChanged();
    CSystemConfig& system = GetSystemConfig();
    system.SetMasterVolume(30);
    system.SetSEVolume(60);
    system.SetBGMVolume(30);
    system.SetVoiceVolume(100);
    system.SetSystemVolume(50);
    system.SetPlayMaster(true);
    system.SetPlaySE(true);
    system.SetPlayBGM(true);
    system.SetPlayVoice(true);
    system.SetPlaySystem(true);
}

void SetHideMouse(CGameCall& call) {
    bool& field = GetSystemConfig().settings.IsHideCursor;
    if (field == call.Bool(0)) return;
    field = call.Bool(0);
    SendConfigChanged(SettingNumber::kIsHideCursor, field ? 1 : 0);
}

} // namespace

void RegisterConfigBuiltins() {
    AddGameBuiltin("GetConfig_MessageSpeed", CheckCodes<F>, GetSpeed<&CGameConfig::MessageSpeed>, false);
    AddGameBuiltin("SetConfig_MessageSpeed", CheckCodes<V, F>, SetSpeed<&CGameConfig::SetMessageSpeed>, true);
    AddGameBuiltin("GetConfig_ActionSpeed", CheckCodes<F>, GetSpeed<&CGameConfig::ActionSpeed>, false);
    AddGameBuiltin("SetConfig_ActionSpeed", CheckCodes<V, F>, SetSpeed<&CGameConfig::SetActionSpeed>, true);
    AddGameBuiltin("GetConfig_AutoWait", CheckCodes<F>, GetSpeed<&CGameConfig::AutoWait>, false);
    AddGameBuiltin("SetConfig_AutoWait", CheckCodes<V, F>, SetSpeed<&CGameConfig::SetAutoWait>, true);
    AddGameBuiltin("GetConfig_BattleSpeed", CheckCodes<F>, GetSpeed<&CGameConfig::BattleSpeed>, false);
    AddGameBuiltin("SetConfig_BattleSpeed", CheckCodes<V, F>, SetSpeed<&CGameConfig::SetBattleSpeed>, true);

#define QM_SWITCH(Name, Field)                                                                          \
    AddGameBuiltin("GetConfig_" Name, CheckCodes<B>, GetSwitch<&CGameConfig::Field>, false);            \
    AddGameBuiltin("SetConfig_" Name, CheckCodes<V, B>, SetSwitch<&CGameConfig::Field>, true)
    QM_SWITCH("SystemEffect", IsSystemEffect);
    QM_SWITCH("ADVEffect", IsADVEffect);
    QM_SWITCH("PageWait", IsPageWait);
    QM_SWITCH("AutoSkip", IsAutoSkip);
    QM_SWITCH("FullSkip", IsFullSkip);
    QM_SWITCH("ShortSkipAll", IsShortSkipAll);
    QM_SWITCH("VoiceContinue", IsVoiceContinue);
    QM_SWITCH("HideControl", IsHideControl);
    QM_SWITCH("HideArrow", IsHideArrow);
    QM_SWITCH("SimpleControl", IsSimpleControl);
    QM_SWITCH("MissionAuto", missionAuto);
    QM_SWITCH("MissionCheck", IsMissionCheck);
    QM_SWITCH("BattleDetail", IsBattleDetail);
#undef QM_SWITCH
    AddGameBuiltin("GetConfig_VoicePlay", CheckCodes<I>, GetNumber<&CGameConfig::VoicePlay>, false);
    AddGameBuiltin("SetConfig_VoicePlay", CheckCodes<V, I>, SetNumber<&CGameConfig::VoicePlay>, true);
    AddGameBuiltin("GetConfig_VoiceWait", CheckCodes<I>, GetNumber<&CGameConfig::VoiceWait>, false);
    AddGameBuiltin("SetConfig_VoiceWait", CheckCodes<V, I>, SetNumber<&CGameConfig::VoiceWait>, true);
    AddGameBuiltin("GetConfig_WindowOpaque", CheckCodes<kTypePercent>,
                   [](CGameCall& c) { c.result.SetPercent(Config().WindowOpaque * 100); }, false);
    AddGameBuiltin("GetConfig_HideMouse", CheckCodes<B>,
                   [](CGameCall& c) { c.result.SetBool(GetSystemConfig().settings.IsHideCursor); }, false);
    AddGameBuiltin("SetConfig_HideMouse", CheckCodes<V, B>, SetHideMouse, true);

    AddGameBuiltin("GetConfig_VoiceGroupPlay", CheckCodes<B, S>, GetVoicePlay<Group, 110>, false);
    AddGameBuiltin("GetConfig_VoiceGroupVolume", CheckCodes<F, S>, GetVoiceVolume<Group, 111>, false);
    AddGameBuiltin("SetConfig_VoiceGroupPlay", CheckCodes<V, S, B>, SetVoicePlay<Group, 112>, true);
    AddGameBuiltin("SetConfig_VoiceGroupVolume", CheckCodes<V, S, F>, SetVoiceVolume<Group, 113>, true);
    AddGameBuiltin("GetConfig_VoiceTypePlay", CheckCodes<B, S>, GetVoicePlay<Type, 120>, false);
    AddGameBuiltin("GetConfig_VoiceTypeVolume", CheckCodes<F, S>, GetVoiceVolume<Type, 121>, false);
    AddGameBuiltin("SetConfig_VoiceTypePlay", CheckCodes<V, S, B>, SetVoicePlay<Type, 122>, true);
    AddGameBuiltin("SetConfig_VoiceTypeVolume", CheckCodes<V, S, F>, SetVoiceVolume<Type, 123>, true);
    AddGameBuiltin("GetConfig_VoiceDetailPlay", CheckCodes<B, S>, GetVoicePlay<FoundDetail, 0>, false);
    AddGameBuiltin("GetConfig_VoiceDetailVolume", CheckCodes<F, S>, GetVoiceVolume<FoundDetail, 0>, false);
    AddGameBuiltin("SetConfig_VoiceDetailPlay", CheckCodes<V, S, B>, SetVoicePlay<Detail, 0>, true);
    AddGameBuiltin("SetConfig_VoiceDetailVolume", CheckCodes<V, S, F>, SetVoiceVolume<Detail, 0>, true);
    AddGameBuiltin("InitializeConfig", CheckCodes<V>, InitializeConfig, true);

    AddGameBuiltin("PlayTime", CheckCodes<I>,
                   [](CGameCall& c) {
                       const CPlayRecord& record = GetUserData().current;
                       c.result.SetInt(ElapsedSeconds(record.playTime, record.startTick));
                   },
                   false);
    AddGameBuiltin("PlayTimeTotal", CheckCodes<I>,
                   [](CGameCall& c) {
                       const CShareData& share = GetUserData().share;
                       c.result.SetInt(ElapsedSeconds(share.PlayTimeTotal, share.playTimeTick));
                   },
                   false);
    AddGameBuiltin("BootNum", CheckCodes<I>, [](CGameCall& c) { c.result.SetInt(GetUserData().share.BootNum); }, false);
    AddGameBuiltin("SaveNum", CheckCodes<I>, [](CGameCall& c) { c.result.SetInt(GetUserData().share.SaveNum); }, false);
    AddGameBuiltin("LoadNum", CheckCodes<I>, [](CGameCall& c) { c.result.SetInt(GetUserData().share.LoadNum); }, false);
}
