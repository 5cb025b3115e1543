// The game-common built-ins of the settings screens: the game configuration
// with its voice settings, the system configuration's cursor, volume and
// play switches, and the voice definitions the voice page lists.
#include "game/api/GameFamilies.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/campaign/UserData.h"
#include "core/CSystemConfig.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/CScriptHost.h"

namespace {
using namespace game_codes;

// Script calls by name land in small handlers that read or write the shared user configuration.
// Plain values use templates instantiated on a member pointer, so the registration list binds a
// script name straight to a field. Voice settings use a lookup function picked at registration,
// which turns the script's word into a group, the background voice or a unit's entry. Writes to
// the game configuration are followed by a change notice, while the speeds, the cursor and the
// system volumes go through setters of their own. The voice queries combine these settings with
// the story's definitions, and the visibility query keeps its compiled condition there.
CGameConfig& Config() { return UserData().config; }

// ---- Plain values: a getter and a setter that stores and tells the window.

template <bool CGameConfig::*Field>
void GetSwitch(CGameCall& call) {
    // The member pointer is a template argument, so every registered switch gets a handler of its
    // own and no field is looked up by name during a call.
    call.result.SetBool(Config().*Field);
}
// Unlike the system configuration's setters, this one sends the notice even when the new value
// equals the old one.
template <bool CGameConfig::*Field>
void SetSwitch(CGameCall& call) {
    // Store first, notify second: whoever reacts to the notice by reading the configuration must
    // already find the new value.
    Config().*Field = call.Bool(0);
    CGameConfig::NotifyChanged();
}
template <int32_t CGameConfig::*Field>
void GetNumber(CGameCall& call) {
    call.result.SetInt(Config().*Field);
}
// The integer is stored exactly as the script passed it; no range is enforced here, so a reader of
// such a field must cope with any int32 value.
template <int32_t CGameConfig::*Field>
void SetNumber(CGameCall& call) {
    Config().*Field = call.Int(0);
    CGameConfig::NotifyChanged();
}
// Reads the stored double directly. Only the write side needs the configuration's methods, because
// the limits are applied when a speed is set.
template <double CGameConfig::*Field>
void GetSpeed(CGameCall& call) {
    call.result.SetFloat(Config().*Field);
}
// The speeds go through the configuration's own clamping setters.
template <void (CGameConfig::*Setter)(double)>
void SetSpeed(CGameCall& call) {
    (Config().*Setter)(call.Float(0));
}

// ---- Voice groups, the background voice and the per-unit entries.

CVoiceSetting& Group(const std::string& word) {
    CGameConfig& config = Config();
    // The returned reference points into the live configuration, so the same lookup serves reading
    // and writing. A word that maps to none of the three codes ends in fault 120. That branch
    // returns nothing, so the function relies on GameCommonFault not coming back.
    switch (VoiceGroupCode(word)) {
    case voice_group::kMale: return config.maleGroup;
    case voice_group::kFemale: return config.femaleGroup;
    case voice_group::kOther: return config.otherGroup;
    default: GameCommonFault(120);
    }
}

// The match is exact and case-sensitive: "Background" finds the setting, while "background" ends
// in fault 140. The word is checked before the configuration is touched.
CVoiceSetting& VoiceType(const std::string& word) {
    if (word != "Background") GameCommonFault(140);
    return Config().background;
}

// A unit's entry, made all zero (off, silent) when it has none; the id is
// not checked against the definitions.
CVoiceSetting& Detail(const std::string& unit) {
    // try_emplace leaves an existing entry alone and builds one only for a new id. Setting just
    // the volume of a new unit to 0.5 therefore gives an entry with play false and volume 0.5; the
    // play switch has to be set by its own call.
    return Config().voices.try_emplace(unit, CVoiceSetting{false, 0.0}).first->second;
}

using SettingOf = CVoiceSetting& (*)(const std::string&);

// Find is instantiated with Group and VoiceType for reading, but not with Detail: Detail inserts a
// missing entry, so a mere question would change the configuration. Unit reads go through
// GetDetailPlay and GetDetailVolume instead.
template <SettingOf Find>
void GetVoicePlay(CGameCall& call) {
    call.result.SetBool(Find(call.Str(0)).play);
}
template <SettingOf Find>
void GetVoiceVolumeSetting(CGameCall& call) {
    call.result.SetFloat(Find(call.Str(0)).volume);
}
// Detail is a valid Find here, since a write is what should create a unit's entry. Argument 0
// names the setting and argument 1 carries the new value, so the registered argument order must
// match.
template <SettingOf Find>
void SetVoicePlay(CGameCall& call) {
    // Find runs its word check before the assignment and the notice, so an unknown group or type
    // word changes nothing and announces nothing.
    Find(call.Str(0)).play = call.Bool(1);
    CGameConfig::NotifyChanged();
}
template <SettingOf Find>
void SetVoiceVolumeSetting(CGameCall& call) {
    // The volume is a fraction with 1.0 as full, and it is stored as given; nothing on this path
    // limits it.
    Find(call.Str(0)).volume = call.Float(1);
    CGameConfig::NotifyChanged();
}

// Without an entry a unit plays at its full volume.
void GetDetailPlay(CGameCall& call) {
    // Filled only when the unit has an entry; the test below does not look at it otherwise.
    CVoiceSetting setting;
    // The order of the two operands matters: play is read only after the lookup succeeded. A unit
    // without an entry answers false here, although GetVoiceVolume counts it at full volume.
    call.result.SetBool(Config().FindVoiceSetting(call.Str(0), setting) && setting.play);
}
void GetDetailVolume(CGameCall& call) {
    // Preset to volume 1.0 because the lookup's result is dropped below: when no entry is found,
    // this preset is what the script receives. The play flag is not consulted, so a unit switched
    // off at 0.4 still reports 0.4, whereas GetVoiceVolume gives 0 for it.
    CVoiceSetting setting{false, 1.0};
    (void)Config().FindVoiceSetting(call.Str(0), setting);
    call.result.SetFloat(setting.volume);
}

// Back to the default settings: the game's values (one entry per voice
// unit), one notice for them, then the system's volumes and switches, each
// announced only when it changes.
void InitializeConfig(CGameCall&) {
    // FindStory may give null, and then the reset runs without a unit list instead of failing.
    // Code that uses Story() directly has no such branch.
    const CFilePathRegistry* story = GetGameData().FindStory();
    Config().ResetValues(story ? &story->voices.allUnits : nullptr);
    // Sent once the reset is complete, so no listener sees a mix of old and default game values.
    CGameConfig::NotifyChanged();
    CSystemConfig& system = GetSystemConfig();
    // These volumes are whole numbers, unlike the voice settings of the game configuration, where
    // 1.0 is full. They belong to another object, so the notice above does not cover them.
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

// ---- The voice definitions.

// The unit's detail factor (its entry's volume while it plays, silent when
// it does not, full without an entry) times its group's.
void GetVoiceVolume(CGameCall& call) {
    const std::string& id = call.Str(0);
    CVoiceSetting detail;
    // Three cases: an entry that plays gives its volume, an entry switched off gives 0.0, and no
    // entry gives 1.0. The flag has to be tested before the volume, because an entry that is off
    // may still hold a volume above zero.
    const double detailFactor = Config().FindVoiceSetting(id, detail) ? (detail.play ? detail.volume : 0.0) : 1.0;
    // The definition supplies the group. The settings entry above is keyed by the same id but says
    // nothing about which group the unit belongs to.
    const CVoiceUnitDefinition& unit = Story().voices.FindUnit(id);
    const CGameConfig& config = Config();
    // The definition already holds a group code, so Group, which starts from a word, does not fit
    // here. A null pointer marks a code outside the three known ones.
    const CVoiceSetting* group = unit.group == voice_group::kMale     ? &config.maleGroup
                                 : unit.group == voice_group::kFemale ? &config.femaleGroup
                                 : unit.group == voice_group::kOther  ? &config.otherGroup
                                                                      : nullptr;
    // Must come before the group is dereferenced below.
    if (!group) GameCommonFault(170);
    // Either switch silences the unit. With a unit volume of 0.5 and a group volume of 0.8, both
    // playing, the answer is 0.5 * 0.8 = 0.4; with the group off it is 0.5 * 0.0 = 0. A unit
    // without an entry takes the group's volume unchanged.
    call.result.SetFloat(detailFactor * (group->play ? group->volume : 0.0));
}

// A unit shown always, or when its condition holds in the calling scene.
// The condition is compiled at the first ask and kept.
void IsVoiceDetailVisible(CGameCall& call) {
    // Taken by non-const reference because the compiled condition is written back into the
    // definition further down.
    CVoiceUnitDefinition& unit = Story().voices.FindUnit(call.Str(0));
    if (unit.visible) {
        call.result.SetBool(true);
        return;
    }
    // A unit defined as never visible ("false") has no condition to run.
    if (unit.condition.empty()) {
        // Answered before any environment is built, so an empty text never reaches the compiler,
        // where an empty result counts as a fault.
        call.result.SetBool(false);
        return;
    }
    // Built anew for each call from the calling scene's functions and variables. Only the compiled
    // expression outlives the call, so the same condition can answer differently in different
    // scenes.
    CScriptEnvironment environment(&call.host.GetFunctionProvider(), &call.host.GetVariableProvider());
    // An empty compiled expression means "not compiled yet". That is why an empty compile result
    // must not be stored: it would look the same as a condition nobody has asked for.
    if (unit.compiledCondition.IsEmpty()) {
        // Compiled into a local first, so that a condition that fails to compile ends in fault 202
        // with the definition unchanged.
        CExpression compiled = CompileExpressionText(environment, unit.condition, false);
        if (compiled.IsEmpty()) GameCommonFault(202);
        unit.compiledCondition = std::move(compiled);
    }
    // Evaluated at every ask, not just the first. Only the compilation is kept, so the answer
    // follows the variables' current values.
    const CVariant value = EvaluateExpression(environment, unit.compiledCondition);
    // The type is checked before GetBool reads the value. A condition that yields a number, for
    // instance, ends in fault 205 and is not converted to true or false.
    if (value.GetCode() != kTypeBool) GameCommonFault(205);
    call.result.SetBool(value.GetBool());
}

// The detail list's id at a position; outside the list, "Internal Error".
void GetVoiceDetailId(CGameCall& call) {
    // Positions refer to the same list whose size GetVoiceDetailNum returns. The id found here is
    // what the other unit queries take as their argument.
    call.result.SetString(ElementAt(Story().voices.allUnits, call.Int(0), 230));
}

} // namespace

// In each entry CheckCodes names the result type first and the argument types after it, and these
// must agree with the result setter and argument reads in the handler. The final flag is false for
// the questions and true for the calls that change settings. Getter and setter are tied together
// only by naming the same field, so a renamed or replaced field has to be changed in both halves.
void RegisterConfigBuiltins() {
    AddGameBuiltin("GetConfig_MessageSpeed", CheckCodes<F>, GetSpeed<&CGameConfig::MessageSpeed>, false);
    AddGameBuiltin("GetConfig_ActionSpeed", CheckCodes<F>, GetSpeed<&CGameConfig::ActionSpeed>, false);
    AddGameBuiltin("GetConfig_AutoWait", CheckCodes<F>, GetSpeed<&CGameConfig::AutoWait>, false);
    AddGameBuiltin("GetConfig_BattleSpeed", CheckCodes<F>, GetSpeed<&CGameConfig::BattleSpeed>, false);
    AddGameBuiltin("GetConfig_SystemEffect", CheckCodes<B>, GetSwitch<&CGameConfig::IsSystemEffect>, false);
    AddGameBuiltin("GetConfig_ADVEffect", CheckCodes<B>, GetSwitch<&CGameConfig::IsADVEffect>, false);
    AddGameBuiltin("GetConfig_PageWait", CheckCodes<B>, GetSwitch<&CGameConfig::IsPageWait>, false);
    AddGameBuiltin("GetConfig_AutoSkip", CheckCodes<B>, GetSwitch<&CGameConfig::IsAutoSkip>, false);
    AddGameBuiltin("GetConfig_FullSkip", CheckCodes<B>, GetSwitch<&CGameConfig::IsFullSkip>, false);
    AddGameBuiltin("GetConfig_ShortSkipAll", CheckCodes<B>, GetSwitch<&CGameConfig::IsShortSkipAll>, false);
    AddGameBuiltin("GetConfig_VoiceContinue", CheckCodes<B>, GetSwitch<&CGameConfig::IsVoiceContinue>, false);
    AddGameBuiltin("GetConfig_VoicePlay", CheckCodes<I>, GetNumber<&CGameConfig::VoicePlay>, false);
    AddGameBuiltin("GetConfig_VoiceWait", CheckCodes<I>, GetNumber<&CGameConfig::VoiceWait>, false);
    AddGameBuiltin("GetConfig_HideControl", CheckCodes<B>, GetSwitch<&CGameConfig::IsHideControl>, false);
    // The cursor switch lives in the system configuration, so the member-pointer template for
    // CGameConfig cannot reach it.
    AddGameBuiltin("GetConfig_HideMouse", CheckCodes<B>,
                   [](CGameCall& c) { c.result.SetBool(GetSystemConfig().settings.IsHideCursor); }, false);
    AddGameBuiltin("GetConfig_HideArrow", CheckCodes<B>, GetSwitch<&CGameConfig::IsHideArrow>, false);
    AddGameBuiltin("GetConfig_SimpleControl", CheckCodes<B>, GetSwitch<&CGameConfig::IsSimpleControl>, false);
    // The opacity is kept as a fraction; scripts see it as a percentage.
    AddGameBuiltin("GetConfig_WindowOpaque", CheckCodes<Pc>,
                   [](CGameCall& c) { c.result.SetPercent(Config().WindowOpaque * 100.0); }, false);
    AddGameBuiltin("GetConfig_VoiceGroupPlay", CheckCodes<B, S>, GetVoicePlay<Group>, false);
    // Registered with its own handler and not with GetVoicePlay<Detail>, which would add an entry
    // for every unit asked about.
    AddGameBuiltin("GetConfig_VoiceDetailPlay", CheckCodes<B, S>, GetDetailPlay, false);
    AddGameBuiltin("GetConfig_VoiceTypePlay", CheckCodes<B, S>, GetVoicePlay<VoiceType>, false);
    AddGameBuiltin("GetConfig_VoiceGroupVolume", CheckCodes<F, S>, GetVoiceVolumeSetting<Group>, false);
    AddGameBuiltin("GetConfig_VoiceDetailVolume", CheckCodes<F, S>, GetDetailVolume, false);
    AddGameBuiltin("GetConfig_VoiceTypeVolume", CheckCodes<F, S>, GetVoiceVolumeSetting<VoiceType>, false);
    AddGameBuiltin("GetConfig_MissionCheck", CheckCodes<B>, GetSwitch<&CGameConfig::IsMissionCheck>, false);
    AddGameBuiltin("GetConfig_MissionAuto", CheckCodes<B>, GetSwitch<&CGameConfig::missionAuto>, false);
    AddGameBuiltin("GetConfig_BattleDetail", CheckCodes<B>, GetSwitch<&CGameConfig::IsBattleDetail>, false);
    // The auto save and the cautions, the switches of the settings screen.
    AddGameBuiltin("GetConfig_AutoSave", CheckCodes<B>, GetSwitch<&CGameConfig::IsAutoSave>, false);
    AddGameBuiltin("GetConfig_CautionSave", CheckCodes<B>, GetSwitch<&CGameConfig::IsCautionSave>, false);
    AddGameBuiltin("GetConfig_CautionLoad", CheckCodes<B>, GetSwitch<&CGameConfig::IsCautionLoad>, false);
    AddGameBuiltin("GetConfig_CautionOverwrite", CheckCodes<B>, GetSwitch<&CGameConfig::IsCautionOverwrite>, false);
    AddGameBuiltin("GetConfig_CautionDelete", CheckCodes<B>, GetSwitch<&CGameConfig::IsCautionDelete>, false);
    AddGameBuiltin("GetConfig_CautionEndGame", CheckCodes<B>, GetSwitch<&CGameConfig::IsCautionEndGame>, false);
    AddGameBuiltin("GetConfig_CautionGoTitle", CheckCodes<B>, GetSwitch<&CGameConfig::IsCautionGoTitle>, false);
    AddGameBuiltin("GetConfig_CautionGoGallery", CheckCodes<B>, GetSwitch<&CGameConfig::IsCautionGoGallery>, false);
    AddGameBuiltin("GetConfig_CautionPlayScene", CheckCodes<B>, GetSwitch<&CGameConfig::IsCautionPlayScene>, false);
    AddGameBuiltin("GetConfig_CautionRestart", CheckCodes<B>, GetSwitch<&CGameConfig::IsCautionRestart>, false);
    AddGameBuiltin("GetConfig_CautionReturn", CheckCodes<B>, GetSwitch<&CGameConfig::IsCautionReturn>, false);
    AddGameBuiltin("GetConfig_CautionReselect", CheckCodes<B>, GetSwitch<&CGameConfig::IsCautionReselect>, false);
    AddGameBuiltin("GetConfig_CautionQuickLoad", CheckCodes<B>, GetSwitch<&CGameConfig::IsCautionQuickLoad>, false);
    AddGameBuiltin("GetConfig_CautionInitialize", CheckCodes<B>, GetSwitch<&CGameConfig::IsCautionInitialize>, false);

    // The template argument is a setter method here, not a field as in the getter list, so the
    // clamping cannot be bypassed.
    AddGameBuiltin("SetConfig_MessageSpeed", CheckCodes<V, F>, SetSpeed<&CGameConfig::SetMessageSpeed>, true);
    AddGameBuiltin("SetConfig_ActionSpeed", CheckCodes<V, F>, SetSpeed<&CGameConfig::SetActionSpeed>, true);
    AddGameBuiltin("SetConfig_AutoWait", CheckCodes<V, F>, SetSpeed<&CGameConfig::SetAutoWait>, true);
    AddGameBuiltin("SetConfig_BattleSpeed", CheckCodes<V, F>, SetSpeed<&CGameConfig::SetBattleSpeed>, true);
    AddGameBuiltin("SetConfig_SystemEffect", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsSystemEffect>, true);
    AddGameBuiltin("SetConfig_ADVEffect", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsADVEffect>, true);
    AddGameBuiltin("SetConfig_PageWait", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsPageWait>, true);
    AddGameBuiltin("SetConfig_AutoSkip", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsAutoSkip>, true);
    AddGameBuiltin("SetConfig_FullSkip", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsFullSkip>, true);
    AddGameBuiltin("SetConfig_ShortSkipAll", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsShortSkipAll>, true);
    AddGameBuiltin("SetConfig_VoiceContinue", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsVoiceContinue>, true);
    AddGameBuiltin("SetConfig_VoicePlay", CheckCodes<V, I>, SetNumber<&CGameConfig::VoicePlay>, true);
    AddGameBuiltin("SetConfig_VoiceWait", CheckCodes<V, I>, SetNumber<&CGameConfig::VoiceWait>, true);
    AddGameBuiltin("SetConfig_HideControl", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsHideControl>, true);
    // The system's switch is announced by its own setter, and only on a change.
    AddGameBuiltin("SetConfig_HideMouse", CheckCodes<V, B>,
                   [](CGameCall& c) { GetSystemConfig().SetHideCursor(c.Bool(0)); }, true);
    AddGameBuiltin("SetConfig_HideArrow", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsHideArrow>, true);
    AddGameBuiltin("SetConfig_SimpleControl", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsSimpleControl>, true);
    AddGameBuiltin("SetConfig_VoiceGroupPlay", CheckCodes<V, S, B>, SetVoicePlay<Group>, true);
    // With Detail as the lookup, the first write for a unit creates its entry; from then on the
    // unit no longer counts as full by default.
    AddGameBuiltin("SetConfig_VoiceDetailPlay", CheckCodes<V, S, B>, SetVoicePlay<Detail>, true);
    AddGameBuiltin("SetConfig_VoiceTypePlay", CheckCodes<V, S, B>, SetVoicePlay<VoiceType>, true);
    AddGameBuiltin("SetConfig_VoiceGroupVolume", CheckCodes<V, S, F>, SetVoiceVolumeSetting<Group>, true);
    AddGameBuiltin("SetConfig_VoiceDetailVolume", CheckCodes<V, S, F>, SetVoiceVolumeSetting<Detail>, true);
    AddGameBuiltin("SetConfig_VoiceTypeVolume", CheckCodes<V, S, F>, SetVoiceVolumeSetting<VoiceType>, true);
    AddGameBuiltin("SetConfig_MissionCheck", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsMissionCheck>, true);
    AddGameBuiltin("SetConfig_MissionAuto", CheckCodes<V, B>, SetSwitch<&CGameConfig::missionAuto>, true);
    AddGameBuiltin("SetConfig_BattleDetail", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsBattleDetail>, true);
    AddGameBuiltin("SetConfig_AutoSave", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsAutoSave>, true);
    AddGameBuiltin("SetConfig_CautionSave", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsCautionSave>, true);
    AddGameBuiltin("SetConfig_CautionLoad", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsCautionLoad>, true);
    AddGameBuiltin("SetConfig_CautionOverwrite", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsCautionOverwrite>, true);
    AddGameBuiltin("SetConfig_CautionDelete", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsCautionDelete>, true);
    AddGameBuiltin("SetConfig_CautionEndGame", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsCautionEndGame>, true);
    AddGameBuiltin("SetConfig_CautionGoTitle", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsCautionGoTitle>, true);
    AddGameBuiltin("SetConfig_CautionGoGallery", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsCautionGoGallery>, true);
    AddGameBuiltin("SetConfig_CautionPlayScene", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsCautionPlayScene>, true);
    AddGameBuiltin("SetConfig_CautionRestart", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsCautionRestart>, true);
    AddGameBuiltin("SetConfig_CautionReturn", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsCautionReturn>, true);
    AddGameBuiltin("SetConfig_CautionReselect", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsCautionReselect>, true);
    AddGameBuiltin("SetConfig_CautionQuickLoad", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsCautionQuickLoad>, true);
    AddGameBuiltin("SetConfig_CautionInitialize", CheckCodes<V, B>, SetSwitch<&CGameConfig::IsCautionInitialize>, true);
    // Takes no arguments and resets both configurations, so scripts need no list of single
    // settings to restore.
    AddGameBuiltin("InitializeConfig", CheckCodes<V>, InitializeConfig, true);
}

// Registered apart from the settings because these calls work from the story's voice definitions;
// only GetVoiceVolume also reads the configuration.
void RegisterVoiceBuiltins() {
    // Gives the combined unit and group factor, while GetConfig_VoiceDetailVolume reports the
    // stored unit volume alone.
    AddGameBuiltin("GetVoiceVolume", CheckCodes<F, S>, GetVoiceVolume, false);
    AddGameBuiltin("GetVoiceSamplePath_Group", CheckCodes<P, S>,
                   [](CGameCall& c) { c.result.SetPath(Story().voices.FindGroup(c.Str(0))); }, false);
    AddGameBuiltin("GetVoiceSamplePath_Unit", CheckCodes<P, S>,
                   [](CGameCall& c) { c.result.SetPath(Story().voices.FindUnit(c.Str(0)).sample); }, false);
    AddGameBuiltin("GetVoiceSamplePath_Type", CheckCodes<P, S>,
                   [](CGameCall& c) { c.result.SetPath(Story().voices.FindType(c.Str(0))); }, false);
    // The size is cast because scripts work with 32-bit integers. It counts all defined units,
    // including those IsVoiceDetailVisible would hide.
    AddGameBuiltin("GetVoiceDetailNum", CheckCodes<I>,
                   [](CGameCall& c) { c.result.SetInt(static_cast<int32_t>(Story().voices.allUnits.size())); },
                   false);
    AddGameBuiltin("GetVoiceDetailID", CheckCodes<S, I>, GetVoiceDetailId, false);
    // The result is a path to the unit's name plate, not a text.
    AddGameBuiltin("GetVoiceDetailName", CheckCodes<P, S>,
                   [](CGameCall& c) { c.result.SetPath(Story().voices.FindUnit(c.Str(0)).namePlate); }, false);
    // Registered as a question even though its first call fills the compiled condition; that cache
    // changes no setting.
    AddGameBuiltin("IsVoiceDetailVisible", CheckCodes<B, S>, IsVoiceDetailVisible, false);
}
