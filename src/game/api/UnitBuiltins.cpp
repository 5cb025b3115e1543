// A unit's definition and its state in the play: power, parameters, techs,
// abilities, skills, equipment, affection, flags and counters.
#include "game/api/GameFamilies.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/CShareCollection.h"
#include "game/campaign/HeroName.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/UnitReload.h"
#include "script/runtime/CoreBuiltins.h"

#include <algorithm>

namespace {
using namespace game_codes;
using ECounter = CPlayData::ECounter;

// Argument 0 is the key of the unit in every handler that goes through this helper or through
// State, so a built-in's own arguments start at 1.
CUnitDefinition& Definition(const CGameCall& call) { return Definitions().GetUnit(call.Str(0)); }
// Gives a reference into the current play, so an assignment through it changes the play at once,
// with no separate store step.
CUnitState& State(const CGameCall& call) { return Play().GetUnitState(call.Str(0)); }

// The const CPath& parameter lets DefinitionPath hand over a CStoredPath field, which reaches it
// by implicit conversion.
void SetPath(CVariant& result, const CPath& path) { result.SetPath(path); }

// The field is a template argument, so each path getter is a function of its own that can be
// registered by name without a handwritten body.
template <CStoredPath CUnitDefinition::*Field>
void DefinitionPath(CGameCall& call) {
    SetPath(call.result, Definition(call).*Field);
}

template <CSharedValue<CCommand> CUnitDefinition::*Field>
void DefinitionCommand(CGameCall& call) {
    call.result.SetCommand(Definition(call).*Field);
}

// Answers the stored number as it is. No equipment modifier is applied here; EffectParam is the
// handler that does that.
template <int32_t CUnitState::*Field>
void StateInt(CGameCall& call) {
    call.result.SetInt(State(call).*Field);
}

template <bool CUnitState::*Field>
void StateBool(CGameCall& call) {
    call.result.SetBool(State(call).*Field);
}

// Writes argument 1 straight into the field and sets no result, so nothing else in the state
// follows the change.
template <bool CUnitState::*Field>
void SetStateBool(CGameCall& call) {
    State(call).*Field = call.Bool(1);
}

// The base value through the unit's equipment: base × rate + base × base
// rate + add, truncated toward zero; the entry's limit is not applied.
template <int Entry, int32_t CUnitState::*Field>
void EffectParam(CGameCall& call) {
    // InitParamModifiers has to come before GetUnitEffectParam: it gives the block its starting
    // values, and run afterwards it would act on what had been gathered. For base 41, rate 1.5,
    // base rate 0.25 and add 3 the sum is 61.5 + 10.25 + 3 = 74.75, which answers 74.
    CPlayData& play = Play();
    const CUnitState& state = play.GetUnitState(call.Str(0));
    CUnitParamModifiers block;
    CPlayData::InitParamModifiers(block);
    play.GetUnitEffectParam(state, block);
    const CParamModifier& entry = block.entry[Entry];
    const double base = state.*Field;
    call.result.SetInt(SaturateToInt32(base * entry.rate + base * entry.baseRate + entry.add));
}

// Attack, defence and speed stay within 0..99; the sum is formed wide.
template <int32_t CUnitState::*Field>
void AddParam(CGameCall& call) {
    (void)Definition(call);
    // A reference, so the clamped sum below lands in the unit's state. An attack of 95 with 10
    // added becomes 99, and 5 with -20 added becomes 0.
    int32_t& value = State(call).*Field;
    value = static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + call.Int(1), 0, 99));
}

// Counters are changed through the play by their ECounter value and not by a field pointer, so the
// play's own method decides how the new number is stored.
template <ECounter Counter>
void SetCounter(CGameCall& call) {
    Play().SetUnitCounter(call.Str(0), Counter, call.Int(1));
}

template <ECounter Counter>
void AddCounter(CGameCall& call) {
    Play().AddUnitCounter(call.Str(0), Counter, call.Int(1));
}

// An empty key is answered before any definition is looked up, so a script may ask for the name of
// an empty slot. The hero's name comes from the player's data with its punctuation escaped; the
// names in definitions are passed on unescaped.
void GetUnitName(CGameCall& call) {
    const std::string& unit = call.Str(0);
    if (unit.empty()) call.result.SetString(std::string());
    else if (unit == kHeroName) call.result.SetString(EscapePunctuation(Play().player.name));
    else call.result.SetString(Definition(call).name);
}

// The hero gets the same escaped player name here as in GetUnitName, not a reading from a
// definition. There is no case for an empty key: it goes on to the definition lookup.
void GetUnitNameRuby(CGameCall& call) {
    if (call.Str(0) == kHeroName) call.result.SetString(EscapePunctuation(Play().player.name));
    else call.result.SetString(Definition(call).reading);
}

// With true the unit's own purge flag; with false that of its linked unit.
void IsUnitPurge(CGameCall& call) {
    // Needed for both answers, since the key of the linked unit is taken from this definition.
    const CUnitDefinition& unit = Definition(call);
    call.result.SetBool(call.Bool(1) ? unit.purge : Definitions().GetUnit(unit.LinkedUnit()).purge);
}

// Argument 1 is a key of the table, not a position in it. A missing key and a null entry both
// count as 0 actions, so a script that loops up to this number does not ask GetUnitClearAction for
// such an entry.
void GetUnitClearActionNum(CGameCall& call) {
    const CClearActionTable& table = Definition(call).ClearActions();
    auto it = table.find(call.Int(1));
    call.result.SetInt(it == table.end() || !it->second ? 0 : static_cast<int32_t>(it->second->actions.size()));
}

// Argument 1 picks the table entry and argument 2 the action inside it. Each step has its own
// fault code, so the code tells which one failed.
void GetUnitClearAction(CGameCall& call) {
    const CClearActionTable& table = Definition(call).ClearActions();
    auto it = table.find(call.Int(1));
    // The next line dereferences the entry, so this relies on GameApiFault not returning.
    if (it == table.end() || !it->second) GameApiFault(1100);
    const CCommand& action = ElementAt(it->second->actions, call.Int(2), 1103);
    // An action without a name is a fault and not an empty answer, so a script that gets a command
    // back can count on its name.
    if (action.GetName().empty()) GameApiFault(1106);
    call.result.SetCommand(action);
}

// All three conditions must hold. An active, unused unit whose power has fallen to 0 is not
// useable.
void IsUnitUseable(CGameCall& call) {
    const CUnitState& state = State(call);
    call.result.SetBool(state.active && !state.used && state.powerNow >= 1);
}

// The index is the place of the skill in the map's key order, not the order in which skills were
// gained, so adding one can shift the others. With skills "a" and "c", "c" is 1; once "b" is added
// it is 2. A skill the unit lacks gives -1.
void GetUnitSkillIndex(CGameCall& call) {
    const std::map<std::string, int32_t>& skills = State(call).skills;
    auto it = skills.find(call.Str(1));
    call.result.SetInt(it == skills.end() ? -1 : static_cast<int32_t>(std::distance(skills.begin(), it)));
}

// A slot outside the list answers an empty string and no fault, unlike the tech and ability
// getters, which pass a fault code to ElementAt. The bound is the length of the equips list, not
// slotNum.
void GetUnitEquipKind(CGameCall& call) {
    const std::vector<std::string>& equips = State(call).equips;
    const int32_t slot = call.Int(1);
    call.result.SetString(slot < 0 || static_cast<size_t>(slot) >= equips.size() ? std::string()
                                                                                  : equips[static_cast<size_t>(slot)]);
}

void UnitPowerNowSet(CGameCall& call) {
    (void)Definition(call);
    CUnitState& state = State(call);
    // The inner max keeps the upper bound from falling below 0, because std::clamp is undefined
    // when its bounds are reversed. With a maximum of 80, setting 120 stores 80 and setting -5
    // stores 0.
    state.powerNow = std::clamp(call.Int(1), 0, std::max(state.powerMax, 0));
}

void UnitLikeAdd(CGameCall& call) {
    (void)Definition(call);
    CUnitState& state = State(call);
    // The sum is formed in 64 bits and then saturated, so adding to a value near the int32 limit
    // stops there and does not wrap. The definition's LikeMax is not applied here.
    state.likeNow = SaturateToInt32(int64_t{state.likeNow} + call.Int(1));
}

} // namespace

// Each entry ties a script name to its signature check, its handler and a flag that is true for
// built-ins registered as changing state. In CheckCodes the first code goes with the result the
// handler sets and the others with the arguments it reads, in order, so codes and handler have to
// be changed together.
void RegisterUnitBuiltins() {
    AddGameBuiltin("GetUnitName", CheckCodes<S, S>, GetUnitName, false);
    AddGameBuiltin("GetUnitNameRuby", CheckCodes<S, S>, GetUnitNameRuby, false);
    AddGameBuiltin("GetUnitIcon", CheckCodes<P, S>, DefinitionPath<&CUnitDefinition::icon>, false);
    AddGameBuiltin("GetUnitImage", CheckCodes<P, S>, DefinitionPath<&CUnitDefinition::standingPicture>, false);
    // Answers the second picture whether or not the unit's purge flag is set; the script has to
    // ask IsUnitPurge itself.
    AddGameBuiltin("GetUnitImagePurge", CheckCodes<P, S>, DefinitionPath<&CUnitDefinition::secondPicture>, false);
    AddGameBuiltin("GetUnitMissionFace", CheckCodes<P, S>, DefinitionPath<&CUnitDefinition::missionFace>, false);
    AddGameBuiltin("GetUnitBattlePiece", CheckCodes<C, S>, DefinitionCommand<&CUnitDefinition::piece>, false);
    AddGameBuiltin("GetUnitBattleParty", CheckCodes<C, S>, DefinitionCommand<&CUnitDefinition::troop>, false);
    AddGameBuiltin("IsUnitPowerHP", CheckCodes<B, S>,
                   [](CGameCall& c) { c.result.SetBool(Definition(c).powerAsHitPoints); }, false);
    AddGameBuiltin("GetUnitClearActionNum", CheckCodes<I, S, I>, GetUnitClearActionNum, false);
    AddGameBuiltin("GetUnitClearAction", CheckCodes<C, S, I, I>, GetUnitClearAction, false);
    // Comes from the state and not the definition, so it is the country the unit has in the
    // current play.
    AddGameBuiltin("GetUnitCountry", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(State(c).country); },
                   false);
    AddGameBuiltin("IsUnitActive", CheckCodes<B, S>, StateBool<&CUnitState::active>, false);
    AddGameBuiltin("IsUnitUsed", CheckCodes<B, S>, StateBool<&CUnitState::used>, false);
    // The down field is a count, not a flag: UnitStateDown sets it to 2, and the unit is down at 2
    // and at 1.
    AddGameBuiltin("IsUnitDown", CheckCodes<B, S>, [](CGameCall& c) { c.result.SetBool(State(c).down > 0); }, false);
    AddGameBuiltin("IsUnitUseable", CheckCodes<B, S>, IsUnitUseable, false);
    AddGameBuiltin("GetUnitPowerMax", CheckCodes<I, S>, StateInt<&CUnitState::powerMax>, false);
    AddGameBuiltin("GetUnitPowerNow", CheckCodes<I, S>, StateInt<&CUnitState::powerNow>, false);
    AddGameBuiltin("GetUnitBaseAttack", CheckCodes<I, S>, StateInt<&CUnitState::attack>, false);
    AddGameBuiltin("GetUnitBaseDefense", CheckCodes<I, S>, StateInt<&CUnitState::defense>, false);
    AddGameBuiltin("GetUnitBaseSpeed", CheckCodes<I, S>, StateInt<&CUnitState::speed>, false);
    AddGameBuiltin("GetUnitBaseCritical", CheckCodes<I, S>, StateInt<&CUnitState::critical>, false);
    AddGameBuiltin("GetUnitBaseRecover", CheckCodes<I, S>, StateInt<&CUnitState::recover>, false);
    // The modifier entry and the state field are separate template arguments, and nothing checks
    // that they belong together. A mismatched pair would compile and apply the modifier of one
    // parameter to another.
    AddGameBuiltin("GetUnitEffectAttack", CheckCodes<I, S>, EffectParam<kModAttack, &CUnitState::attack>, false);
    AddGameBuiltin("GetUnitEffectDefense", CheckCodes<I, S>, EffectParam<kModDefense, &CUnitState::defense>, false);
    AddGameBuiltin("GetUnitEffectSpeed", CheckCodes<I, S>, EffectParam<kModSpeed, &CUnitState::speed>, false);
    AddGameBuiltin("GetUnitEffectCritical", CheckCodes<I, S>, EffectParam<kModCritical, &CUnitState::critical>,
                   false);
    AddGameBuiltin("GetUnitEffectRecover", CheckCodes<I, S>, EffectParam<kModRecover, &CUnitState::recover>, false);
    AddGameBuiltin("GetUnitAttribute", CheckCodes<S, S>, [](CGameCall& c) { c.result.SetString(State(c).attribute); },
                   false);
    AddGameBuiltin("GetUnitTechNum", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(static_cast<int32_t>(State(c).techs.size())); }, false);
    // Valid indexes run from 0 to GetUnitTechNum - 1. The techs are a std::list, so an index is
    // reached by walking and removing a tech moves the later ones down.
    AddGameBuiltin("GetUnitTechKind", CheckCodes<S, S, I>,
                   [](CGameCall& c) { c.result.SetString(ElementAt(State(c).techs, c.Int(1), 1655)); }, false);
    AddGameBuiltin("IsUnitHaveTech", CheckCodes<B, S, S>, [](CGameCall& c) {
        const std::list<std::string>& techs = State(c).techs;
        c.result.SetBool(std::find(techs.begin(), techs.end(), c.Str(1)) != techs.end());
    }, false);
    AddGameBuiltin("GetUnitAbilityNum", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(static_cast<int32_t>(State(c).abilities.size())); }, false);
    AddGameBuiltin("GetUnitAbilityKind", CheckCodes<S, S, I>,
                   [](CGameCall& c) { c.result.SetString(ElementAt(State(c).abilities, c.Int(1), 1721)); }, false);
    AddGameBuiltin("IsUnitPurge", CheckCodes<B, S, B>, IsUnitPurge, false);
    AddGameBuiltin("GetUnitLikeMax", CheckCodes<I, S>, [](CGameCall& c) { c.result.SetInt(Definition(c).LikeMax()); },
                   false);
    AddGameBuiltin("GetUnitLikeNow", CheckCodes<I, S>, StateInt<&CUnitState::likeNow>, false);
    // Takes no unit: the play forms the total itself.
    AddGameBuiltin("GetUnitLikeNowTotal", CheckCodes<I>, [](CGameCall& c) { c.result.SetInt(Play().GetUnitLikeNowTotal()); },
                   false);
    AddGameBuiltin("GetUnitSkillNum", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(static_cast<int32_t>(State(c).skills.size())); }, false);
    // Kind and level come from the two halves of the same map entry, so one index serves both
    // getters as long as no skill is added in between.
    AddGameBuiltin("GetUnitSkillKind", CheckCodes<S, S, I>,
                   [](CGameCall& c) { c.result.SetString(ElementAt(State(c).skills, c.Int(1), 1825).first); }, false);
    AddGameBuiltin("GetUnitSkillLevel", CheckCodes<I, S, I>,
                   [](CGameCall& c) { c.result.SetInt(ElementAt(State(c).skills, c.Int(1), 1849).second); }, false);
    AddGameBuiltin("GetUnitSkillIndex", CheckCodes<I, S, S>, GetUnitSkillIndex, false);
    AddGameBuiltin("GetUnitSortie", CheckCodes<I, S>, StateInt<&CUnitState::sortieCount>, false);
    AddGameBuiltin("GetUnitDied", CheckCodes<I, S>, StateInt<&CUnitState::diedCount>, false);
    AddGameBuiltin("GetUnitDestroy", CheckCodes<I, S>, StateInt<&CUnitState::destroyCount>, false);
    AddGameBuiltin("GetUnitTouch", CheckCodes<I, S>, StateInt<&CUnitState::touchCount>, false);
    AddGameBuiltin("GetUnitSlotNum", CheckCodes<I, S>, StateInt<&CUnitState::slotNum>, false);
    AddGameBuiltin("GetUnitEquipKind", CheckCodes<S, S, I>, GetUnitEquipKind, false);
    AddGameBuiltin("GetPlayerUnitPowerRecoverCostFullAll", CheckCodes<I>,
                   [](CGameCall& c) { c.result.SetInt(Play().GetRecoverCostAll()); }, false);
    // The cost of filling the unit up: a maximum of 100 with 35 left asks the play for the cost of
    // 65. The difference is formed in 64 bits because a negative powerNow could push it past
    // int32.
    AddGameBuiltin("GetUnitPowerRecoverCostFull", CheckCodes<I, S>, [](CGameCall& c) {
        const CUnitState& state = State(c);
        c.result.SetInt(Play().GetRecoverCost(SaturateToInt32(int64_t{state.powerMax} - state.powerNow), c.Str(0)));
    }, false);
    // Here the script names the amount of power, and it is not compared with what the unit lacks.
    AddGameBuiltin("GetUnitPowerRecoverCost", CheckCodes<I, S, I>,
                   [](CGameCall& c) { c.result.SetInt(Play().GetRecoverCost(c.Int(1), c.Str(0))); }, false);
    AddGameBuiltin("GetUnitPowerUpCost", CheckCodes<I, S, I>,
                   [](CGameCall& c) { c.result.SetInt(Play().GetPowerMaxCost(c.Int(1), c.Str(0))); }, false);
    AddGameBuiltin("ReLoadUnitFile", CheckCodes<V, S>,
                   [](CGameCall& c) { ReloadUnitFile(Definitions(), Play(), c.Str(0)); }, true);
    AddGameBuiltin("UnitPowerMaxSet", CheckCodes<V, S, I>, [](CGameCall& c) { Play().SetUnitPowerMax(c.Str(0), c.Int(1)); },
                   true);
    AddGameBuiltin("UnitPowerNowSet", CheckCodes<V, S, I>, UnitPowerNowSet, true);
    AddGameBuiltin("UnitPowerMaxAdd", CheckCodes<V, S, I>, [](CGameCall& c) { Play().AddUnitPowerMax(c.Str(0), c.Int(1)); },
                   true);
    // Two script names share one handler, so a change to it affects both.
    for (const char* name : {"UnitPowerNowAdd", "UnitPowerRecover"}) {
        AddGameBuiltin(name, CheckCodes<V, S, I>, [](CGameCall& c) { Play().AddUnitPowerNow(c.Str(0), c.Int(1)); },
                       true);
    }
    AddGameBuiltin("UnitPowerRecoverFull", CheckCodes<V, S>, [](CGameCall& c) {
        (void)Definition(c);
        CUnitState& state = State(c);
        // Copies the maximum and takes no cost; GetUnitPowerRecoverCostFull only answers what it
        // would be.
        state.powerNow = state.powerMax;
    }, true);
    AddGameBuiltin("UnitAttackAdd", CheckCodes<V, S, I>, AddParam<&CUnitState::attack>, true);
    AddGameBuiltin("UnitDefenseAdd", CheckCodes<V, S, I>, AddParam<&CUnitState::defense>, true);
    AddGameBuiltin("UnitSpeedAdd", CheckCodes<V, S, I>, AddParam<&CUnitState::speed>, true);
    // Critical and recover go through the play's own methods and not through AddParam, so the
    // 0..99 range of the three entries above is not applied here.
    AddGameBuiltin("UnitCriticalAdd", CheckCodes<V, S, I>, [](CGameCall& c) { Play().AddUnitCritical(c.Str(0), c.Int(1)); },
                   true);
    AddGameBuiltin("UnitRecoverAdd", CheckCodes<V, S, I>, [](CGameCall& c) { Play().AddUnitRecover(c.Str(0), c.Int(1)); },
                   true);
    AddGameBuiltin("UnitSkillAdd", CheckCodes<V, S, S, I>,
                   [](CGameCall& c) { Play().AddUnitSkill(c.Str(0), c.Str(1), c.Int(2)); }, true);
    AddGameBuiltin("UnitTechAdd", CheckCodes<V, S, S>, [](CGameCall& c) { Play().AddUnitTech(c.Str(0), c.Str(1)); },
                   true);
    AddGameBuiltin("UnitTechRemove", CheckCodes<V, S, S>, [](CGameCall& c) { Play().RemoveUnitTech(c.Str(0), c.Str(1)); },
                   true);
    AddGameBuiltin("UnitAbilityAdd", CheckCodes<V, S, S>,
                   [](CGameCall& c) { Play().AddUnitAbility(c.Str(0), c.Str(1)); }, true);
    AddGameBuiltin("UnitAbilityRemove", CheckCodes<V, S, S>,
                   [](CGameCall& c) { Play().RemoveUnitAbility(c.Str(0), c.Str(1)); }, true);
    AddGameBuiltin("UnitSlotAdd", CheckCodes<V, S, I>, [](CGameCall& c) { Play().AddUnitSlot(c.Str(0), c.Int(1)); },
                   true);
    // The slot comes before the item in the script's arguments, and the play's method takes them
    // in the same order.
    AddGameBuiltin("UnitEquipSet", CheckCodes<V, S, I, S>,
                   [](CGameCall& c) { Play().EquipItem(c.Str(0), c.Int(1), c.Str(2)); }, true);
    AddGameBuiltin("UnitEquipRemove", CheckCodes<V, S, I>, [](CGameCall& c) { Play().UnequipItem(c.Str(0), c.Int(1)); },
                   true);
    // Answers and changes: it empties the slot it reads.
    AddGameBuiltin("GetUnitEquipRemove", CheckCodes<S, S, I>,
                   [](CGameCall& c) { c.result.SetString(Play().TakeUnitEquip(c.Str(0), c.Int(1))); }, true);
    AddGameBuiltin("UnitLikeAdd", CheckCodes<V, S, I>, UnitLikeAdd, true);
    AddGameBuiltin("UnitStateActive", CheckCodes<V, S, B>, SetStateBool<&CUnitState::active>, true);
    AddGameBuiltin("UnitStateUsed", CheckCodes<V, S, B>, SetStateBool<&CUnitState::used>, true);
    // Two turn starts of the unit's country count it down.
    AddGameBuiltin("UnitStateDown", CheckCodes<V, S, B>, [](CGameCall& c) { State(c).down = c.Bool(1) ? 2 : 0; },
                   true);
    AddGameBuiltin("PlayerUnitPowerRecoverFullAll", CheckCodes<V>, [](CGameCall&) { Play().RecoverAll(); }, true);
    AddGameBuiltin("PlayerUnitPowerRecoverFullAll_UseableAndNoneHP", CheckCodes<V>,
                   [](CGameCall&) { Play().RecoverAllUsable(); }, true);
    AddGameBuiltin("PlayerUnitStateRefleshAll", CheckCodes<V>, [](CGameCall&) { Play().ResetUnitStates(); }, true);
    AddGameBuiltin("UnitFavoriteAdd", CheckCodes<V, S, I>,
                   [](CGameCall& c) { Play().AddUnitFavorite(c.Str(0), c.Int(1)); }, true);
    // Favorite is read straight from the state, while both ways of changing it go through the
    // play.
    AddGameBuiltin("GetUnitFavorite", CheckCodes<I, S>, StateInt<&CUnitState::favorite>, false);
    AddGameBuiltin("SetUnitFavorite", CheckCodes<V, S, I>,
                   [](CGameCall& c) { Play().SetUnitFavorite(c.Str(0), c.Int(1)); }, true);
    // The saved values are apart from likeNow: GetUnitLikeNow reads the play, while
    // GetSaveUnitLike reads the collection.
    AddGameBuiltin("SaveUnitLike", CheckCodes<V>, [](CGameCall&) { Play().SaveUnitLike(); }, true);
    AddGameBuiltin("LoadUnitLike", CheckCodes<V>, [](CGameCall&) { Play().LoadUnitLike(); }, true);
    // Only reads, yet registered as changing state.
    AddGameBuiltin("GetSaveUnitLike", CheckCodes<I, S>,
                   [](CGameCall& c) { c.result.SetInt(Collection().GetUnitLike(c.Str(0))); }, true);
    // For each counter Set passes a new value and Add a difference, and the two must name the same
    // ECounter value.
    AddGameBuiltin("UnitSortieSet", CheckCodes<V, S, I>, SetCounter<ECounter::kSortie>, true);
    AddGameBuiltin("UnitSortieAdd", CheckCodes<V, S, I>, AddCounter<ECounter::kSortie>, true);
    AddGameBuiltin("UnitDiedSet", CheckCodes<V, S, I>, SetCounter<ECounter::kDied>, true);
    AddGameBuiltin("UnitDiedAdd", CheckCodes<V, S, I>, AddCounter<ECounter::kDied>, true);
    AddGameBuiltin("UnitDestroySet", CheckCodes<V, S, I>, SetCounter<ECounter::kDestroy>, true);
    AddGameBuiltin("UnitDestroyAdd", CheckCodes<V, S, I>, AddCounter<ECounter::kDestroy>, true);
    AddGameBuiltin("UnitTouchSet", CheckCodes<V, S, I>, SetCounter<ECounter::kTouch>, true);
    AddGameBuiltin("UnitTouchAdd", CheckCodes<V, S, I>, AddCounter<ECounter::kTouch>, true);
}
