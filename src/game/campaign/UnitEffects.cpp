// The effective unit parameters that equipment gives, outside battle.
#include "game/campaign/CPlayData.h"

#include "game/campaign/CampaignErrors.h"
#include "game/defs/CDefinitionDatabase.h"
#include "script/value/CCommand.h"
#include "script/value/ParamsFit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

namespace {
// Need words by code (0 is the empty word).
constexpr const char* kNeedWords[] = {
    "",           "前列",       "ピンチ",     "属性闘",     "属性戦",     "属性剣",     "属性槍",
    "属性投",     "属性弓",     "属性銃",     "属性砲",     "属性術",     "属性闘剣",   "属性闘戦",
    "属性槍以外", "属性弓以外", "属性銃以外", "属性投以外", "属性砲以外", "属性闘剣以外", "属性闘戦以外",
    "攻撃闘",     "攻撃戦",     "攻撃剣",     "攻撃槍",     "攻撃投",     "攻撃弓",     "攻撃銃",
    "攻撃砲",     "攻撃術",     "敵兵１００％", "兵２０％以下", "兵４０％以下", "兵５０％以下", "兵７０％以下",
    "兵８０％以下", "兵７０％以上", "兵８０％以上", "兵１００％", "前味方無し", "後味方無し"};
// A word's position is its code, and NeedMatchesAttribute and NeedMatchesPower have those codes
// written in: 3 is "属性闘", 32 is "兵４０％以下". A word put in the middle would shift every code after
// it.
static_assert(std::size(kNeedWords) == 41);

constexpr const char* kBattleStateEffect = "戦闘状態";
constexpr const char* kTraitEffect = "性質";
constexpr const char* kStatusEffect = "ステータス";
constexpr const char* kBattleCalcEffect = "戦闘計算";
constexpr const char* kStrategyEffect = "戦略準備";

// Parameter entries in the applied order: kind codes of the status effects.
enum : int { kStatusNone, kStatusAttack, kStatusDefense, kStatusSpeed, kStatusLuck, kStatusRecover, kStatusAll,
             kStatusBonus };

int StatusKindOf(const std::string& kind) {
    // The words stand in the order of the kStatus values, starting at kStatusAttack, so position 0
    // gives 1. Change both together. A word not listed gives kStatusNone, which adds nothing.
    static const char* const kWords[] = {"攻", "防", "速", "運", "治", "全", "ボーナス"};
    for (size_t i = 0; i < std::size(kWords); ++i) {
        if (kind == kWords[i]) return static_cast<int>(i) + 1;
    }
    return kStatusNone;
}

// Every resolution of one play gets its own number, so a unit's resolved
// slots from another play or another set of definitions never match.
std::atomic<uint64_t> g_effectsSerial{0};

// `percent` and `rate` come in hundredths: a percent of 20 adds 0.2 to `entry.rate`. `rest` is
// summed with saturation, since it accumulates over several effects.
void AddTo(CParamModifier& entry, double add, double percent, double rate, int32_t rest) {
    entry.add += add;
    entry.rate += percent * 0.01;
    entry.baseRate += rate * 0.01;
    entry.rest = SaturateToInt32(static_cast<int64_t>(entry.rest) + rest);
}
} // namespace

// A status effect ("ステータス", "戦闘計算") with its parameters read.
struct CStatusEffect {
    int kind = kStatusNone;
    // An effect fills either `flat` or `percent`, depending on whether its "add" is a whole number
    // or a percentage; the other stays 0.
    double flat = 0.0;
    double percent = 0.0;
    float rate = 0.0F;
    // The value that stands when the effect names no "rest". ReadUnitEffectParam starts from the
    // same number, and the two have to agree.
    int32_t rest = 99999;
    // Position in kNeedWords; 0 means the effect has no condition.
    int32_t need = 0;
};

// A strategy effect ("戦略準備") with its parameters read.
struct CStrategyEffect {
    std::string kind;
    bool flat = false; // the add is a whole number, else a percentage
    int32_t add = 0;
    double percent = 0.0;
    float rate = 0.0F;
};

// The battle-state effects of one item definition, read once. An item
// whose effects would show a box anywhere (an unknown state, a value of the
// wrong type, an unknown need) is not plain: its every use goes the slow
// way, which shows the box at the moment and place it always did.
struct CItemEffects {
    std::string id;
    // Test this before using the lists: when it is false they may hold only the effects read
    // before the one that failed.
    bool plain = true;
    bool avoid = false; // "装備弱体回避"
    std::vector<CStatusEffect> status;
    std::vector<CStrategyEffect> strategy;
};

// The resolved effects of a unit's slots, in slot order.
struct CUnitSlotEffects {
    // Numbers given out start at 1, so 0 matches no resolved play.
    uint64_t serial = 0;
    uint64_t slotsVersion = 0; // of the unit's slots they were resolved from
    // Kept at the same positions as the unit's `equips`, which GetUnitStrategyEffect relies on to
    // pair them.
    std::vector<std::shared_ptr<const CItemEffects>> slots; // null for an empty slot
    // False as soon as one equipped item is not plain, since the merged list below is then
    // incomplete.
    bool plain = true;
    bool avoid = false;
    std::vector<CStatusEffect> status; // of every slot, in slot order

    // Every change of the slots gives them a new version, so the check of a
    // turn reads two numbers and not the item ids.
    bool Matches(uint64_t current, const CVersionedVector<std::string>& equips) const {
        return serial == current && slotsVersion == equips.Version();
    }
};

namespace {
// Reads one battle state's effect into `out` as the slow paths would, or
// answers false where they would show a box.
bool ResolveState(const CCommand& effect, CItemEffects& out) {
    const std::string& name = effect.GetName();
    if (name == kTraitEffect) {
        std::string kind, need;
        int32_t rest = 0;
        bool volatileState = false;
        const std::initializer_list<CParamEntry> entries = {ParamString("kind", kind), ParamInt("rest", rest),
                                                            ParamBool("揮発", volatileState), ParamString("need", need)};
        // The parameters are tested before they are read, so an effect that does not fit leaves
        // here without reaching GetParams. "rest", "揮発" and "need" are not used for this effect
        // but are listed so that a wrong value in them is noticed as on the slow path.
        if (!ParamsFit(effect, entries)) return false;
        GetParams(effect, entries);
        if (kind == "装備弱体回避") out.avoid = true;
        return true;
    }
    if (name == kStatusEffect || name == kBattleCalcEffect) {
        std::string kind, need;
        CVariant add;
        CStatusEffect status;
        const std::initializer_list<CParamEntry> entries = {ParamString("kind", kind), ParamValue("add", add),
                                                            ParamPercent("rate", status.rate),
                                                            ParamString("need", need), ParamInt("rest", status.rest)};
        if (!ParamsFit(effect, entries)) return false;
        GetParams(effect, entries);
        // A whole number is a flat add and a percentage a relative one. Any other type makes the
        // item not plain, and ReadUnitEffectParam then reports it.
        if (add.IsInt()) status.flat = add.GetInt();
        else if (add.GetCode() == kTypePercent) status.percent = add.GetFloat();
        else return false;
        // Only the code of the condition is stored. Whether it holds depends on the unit's
        // attribute and current power, so it is judged at each use.
        if (!need.empty()) {
            const auto word = std::find(std::begin(kNeedWords), std::end(kNeedWords), need);
            if (word == std::end(kNeedWords)) return false;
            status.need = static_cast<int32_t>(word - std::begin(kNeedWords));
        }
        status.kind = StatusKindOf(kind);
        out.status.push_back(status);
        return true;
    }
    if (name == kStrategyEffect) {
        CVariant add;
        CStrategyEffect strategy;
        const std::initializer_list<CParamEntry> entries = {ParamString("kind", strategy.kind), ParamValue("add", add),
                                                            ParamFloat("rate", strategy.rate)};
        if (!ParamsFit(effect, entries)) return false;
        GetParams(effect, entries);
        // `flat` has to be remembered here, because ApplyStrategyEffect picks the field to add to
        // by it.
        if (add.IsInt()) {
            strategy.flat = true;
            strategy.add = add.GetInt();
        } else if (add.GetCode() == kTypePercent) {
            strategy.percent = add.GetFloat();
        } else {
            return false;
        }
        out.strategy.push_back(std::move(strategy));
    }
    // States of other names have no influence outside battle and leave the item plain; the slow
    // paths pass over them too.
    return true;
}

// The first strategy effect of the kind adds to the entry.
void ApplyStrategyEffect(const std::string& kind, const CItemEffects& effects, CParamModifier& entry) {
    // Only the first effect of this kind in an item counts; a second one in the same item is
    // ignored. Effects of different items add up, as the caller passes the same entry on.
    for (const CStrategyEffect& strategy : effects.strategy) {
        if (strategy.kind != kind) continue;
        if (strategy.flat) entry.add += strategy.add;
        else entry.rate += strategy.percent * 0.01;
        // This one is assigned, not added: with several items the last one applied decides the
        // base rate.
        entry.baseRate = strategy.rate * 0.01;
        return;
    }
}

// Reads an item's effects once. Where something is unknown or does not fit, the result is marked
// not plain instead of raising a fault, so resolving stays silent and the slow path reports it
// when the item is used. The result is never null.
std::shared_ptr<const CItemEffects> ResolveItem(const CDefinitionDatabase& defs, const std::string& id) {
    auto out = std::make_shared<CItemEffects>();
    out->id = id;
    const auto item = defs.items.find(id);
    if (item == defs.items.end() || !item->second) {
        out->plain = false;
        return out;
    }
    for (const CCommand& effect : item->second->effects) {
        // Only effects that name a battle state matter here; others are skipped and do not affect
        // `plain`.
        if (effect.GetName() != kBattleStateEffect) continue;
        std::string stateId;
        const std::initializer_list<CParamEntry> entries = {ParamString("id", stateId)};
        if (!ParamsFit(effect, entries)) {
            out->plain = false;
            break;
        }
        GetParams(effect, entries);
        const auto state = defs.battleStates.find(stateId);
        if (state == defs.battleStates.end() || !state->second || !ResolveState(state->second->effect, *out)) {
            out->plain = false;
            break;
        }
    }
    return out;
}
} // namespace

void CPlayData::InitParamModifiers(CUnitParamModifiers& block) {
    // GetUnitEffectParam adds to what the block holds, so a block must be reset here before each
    // unit.
    for (CParamModifier& entry : block.entry) entry = CParamModifier();
}

int32_t CPlayData::ParseEffectNeed(const std::string& word) {
    // The inverse of kNeedWords: the position is the code, and the empty word gives 0. An unknown
    // word is a fault, where ResolveState only marks the item as not plain.
    for (size_t code = 0; code < std::size(kNeedWords); ++code) {
        if (word == kNeedWords[code]) return static_cast<int32_t>(code);
    }
    CampaignSyntaxFault(216);
}

// Judges only the codes about the unit's own attribute, 3 to 20, and lets all others pass. The
// callers combine it with NeedMatchesPower, so a condition that neither of them knows, such as 1
// or 39, counts as met.
bool CPlayData::NeedMatchesAttribute(int32_t code, const std::string& attribute) {
    static const char* const kSingle[] = {"闘", "戦", "剣", "槍", "投", "弓", "銃", "砲", "術"};
    // The order follows codes 14 to 18 in kNeedWords and differs from that of kSingle: code 17 is
    // position 3, "投".
    static const char* const kExcept[] = {"槍", "弓", "銃", "投", "砲"};
    if (code >= 3 && code <= 11) return attribute == kSingle[code - 3];
    if (code == 12) return attribute == "闘" || attribute == "剣";
    if (code == 13) return attribute == "闘" || attribute == "戦";
    if (code >= 14 && code <= 18) return attribute != kExcept[code - 14];
    if (code == 19) return attribute != "闘" && attribute != "剣";
    if (code == 20) return attribute != "闘" && attribute != "戦";
    return true;
}

// Judges the codes about the share of power left and lets all others pass. With 30 of 100 the
// share is 0.3, so code 31 (at most 0.2) fails and code 32 (at most 0.4) holds.
bool CPlayData::NeedMatchesPower(int32_t code, int32_t now, int32_t max) {
    const double r = static_cast<double>(now) / static_cast<double>(max);
    // 0 of 0 has no share; the condition then counts as met.
    if (std::isnan(r)) return true;
    switch (code) {
    // Code 2, "ピンチ", has the same limit as code 31.
    case 2:
    case 31: return r <= 0.2;
    case 32: return r <= 0.4;
    case 33: return r <= 0.5;
    case 34: return r <= 0.7;
    case 35: return r <= 0.8;
    case 36: return r >= 0.7;
    case 37: return r >= 0.8;
    case 38: return r >= 1.0;
    default: return true;
    }
}

// Starts the cache anew for the current definitions. The units need no visit: their resolved slots
// carry the old serial, no longer match, and are resolved again at their next use.
void CPlayData::ForgetResolvedEffects() const {
    m_itemEffects.clear();
    m_effectsDefinitions = definitions;
    m_effectsSerial = ++g_effectsSerial;
}

std::shared_ptr<const CItemEffects> CPlayData::ItemEffectsOf(const std::string& item) const {
    // The cache is valid for one set of definitions only; a serial of 0 means that it was never
    // set up.
    if (m_effectsDefinitions != definitions || m_effectsSerial == 0) ForgetResolvedEffects();
    // An item is resolved at its first use and shared by all units that wear it. The returned
    // pointer keeps the effects alive even if the cache is cleared meanwhile.
    std::shared_ptr<const CItemEffects>& entry = m_itemEffects[item];
    if (!entry) entry = ResolveItem(Defs(), item);
    return entry;
}

// Gives the unit's merged effects and rebuilds them only when the slots or the serial changed. The
// reference points into the unit's own record, so it lasts until that record is resolved anew or
// goes away. Although the unit is const, its cached pointer is written here, so two threads must
// not ask for the same unit at once without a lock.
const CUnitSlotEffects& CPlayData::SlotEffectsOf(const CUnitState& unit) const {
    if (m_effectsDefinitions != definitions || m_effectsSerial == 0) ForgetResolvedEffects();
    if (unit.slotEffects && unit.slotEffects->Matches(m_effectsSerial, unit.equips)) return *unit.slotEffects;
    auto effects = std::make_shared<CUnitSlotEffects>();
    effects->serial = m_effectsSerial;
    effects->slotsVersion = unit.equips.Version();
    effects->slots.reserve(unit.equips.size());
    for (const std::string& item : unit.equips) {
        if (item.empty()) {
            // An empty slot still takes its place, or the later slots would move out of step with
            // `equips`.
            effects->slots.emplace_back();
            continue;
        }
        std::shared_ptr<const CItemEffects> resolved = ItemEffectsOf(item);
        effects->plain = effects->plain && resolved->plain;
        // One item with the avoidance protects the whole unit, whatever slot it is in.
        effects->avoid = effects->avoid || resolved->avoid;
        // Copied in slot order, so that the effects are applied in the same order as on the slow
        // path.
        effects->status.insert(effects->status.end(), resolved->status.begin(), resolved->status.end());
        effects->slots.push_back(std::move(resolved));
    }
    unit.slotEffects = std::move(effects);
    return *unit.slotEffects;
}

// Loads a unit's data into the cache in three steps, for a caller that passes over many units.
// Each stage reads what the one before requested: the record holds the pointer to the effects, and
// the effects hold the pointer to the status list. These are only hints; no result depends on
// them.
void CPlayData::FetchAhead(const CUnitState& unit, int stage) const {
    if (stage == 0) {
        // The record's hot fields, from its flags to its slot effects.
        __builtin_prefetch(&unit.used);
        __builtin_prefetch(&unit.slotEffects);
        return;
    }
    const CUnitSlotEffects* effects = unit.slotEffects.get();
    if (stage == 1) {
        if (effects) __builtin_prefetch(effects);
        return;
    }
    if (effects) __builtin_prefetch(effects->status.data());
}

// Adds the equipment's effects to `block`, which the caller has reset before. Every equipped slot
// counts here, whereas GetUnitStrategyEffect stops at `slotNum`.
void CPlayData::GetUnitEffectParam(const CUnitState& unit, CUnitParamModifiers& block) const {
    const CUnitSlotEffects& effects = SlotEffectsOf(unit);
    if (!effects.plain) {
        ReadUnitEffectParam(unit, block);
        return;
    }
    for (const CStatusEffect& effect : effects.status) {
        const CStatusEffect* status = &effect;
        // Both tests must pass; each lets through the codes that it does not know. The current
        // power is read on every call, so an effect may come and go as the unit loses or regains
        // power.
        if (status->need != 0 && (!NeedMatchesAttribute(status->need, unit.attribute) ||
                                  !NeedMatchesPower(status->need, unit.powerNow, unit.powerMax))) {
            continue;
        }
        double flat = status->flat;
        // The avoidance cancels only a negative flat add. A negative percentage and the rate still
        // apply.
        if (effects.avoid && flat < 0) flat = 0;
        auto apply = [&](int index, double amount) {
            AddTo(block.entry[index], amount, status->percent, status->rate, status->rest);
        };
        switch (status->kind) {
        case kStatusAttack: apply(kModAttack, flat); break;
        case kStatusDefense: apply(kModDefense, flat); break;
        case kStatusSpeed: apply(kModSpeed, flat); break;
        // A point of luck is worth five of critical, so a flat 2 adds 10. The percentage and the
        // rate are not multiplied.
        case kStatusLuck: apply(kModCritical, 5 * flat); break;
        case kStatusRecover: apply(kModRecover, flat); break;
        // Reaches attack, defense, speed and critical, but neither recovery nor the bonus entry.
        case kStatusAll:
            apply(kModAttack, flat);
            apply(kModDefense, flat);
            apply(kModSpeed, flat);
            apply(kModCritical, 5 * flat);
            break;
        case kStatusBonus: apply(kModBonus, flat); break;
        default: break;
        }
    }
}

// The slow path for a unit with an item that is not plain: it reads every parameter from the
// definitions again, so a fault shows where it occurs. For effects without a fault it must give
// the same sums as the loop in GetUnitEffectParam; a change to one belongs in the other as well.
void CPlayData::ReadUnitEffectParam(const CUnitState& unit, CUnitParamModifiers& block) const {
    const CDefinitionDatabase& defs = Defs();
    // Each battle-state effect command of each equipped item, slot by slot.
    auto eachState = [&](auto&& visit) {
        for (const std::string& item : unit.equips) {
            if (item.empty()) continue;
            for (const CCommand& effect : defs.GetItem(item).effects) {
                if (effect.GetName() != kBattleStateEffect) continue;
                std::string id;
                GetParams(effect, {ParamString("id", id)});
                visit(defs.GetBattleState(id).effect);
            }
        }
    };
    bool avoid = false;
    // A pass of its own before the effects are applied: the avoidance may sit in the last slot and
    // must already hold for the first.
    eachState([&](const CCommand& effect) {
        if (effect.GetName() != "性質") return;
        std::string kind, need;
        int32_t rest = 0;
        bool volatileState = false;
        GetParams(effect, {ParamString("kind", kind), ParamInt("rest", rest), ParamBool("揮発", volatileState),
                           ParamString("need", need)});
        if (kind == "装備弱体回避") avoid = true;
    });
    eachState([&](const CCommand& effect) {
        if (effect.GetName() != "ステータス" && effect.GetName() != "戦闘計算") return;
        std::string kind, need;
        CVariant add;
        float rate = 0.0F;
        int32_t rest = 99999;
        GetParams(effect, {ParamString("kind", kind), ParamValue("add", add), ParamPercent("rate", rate),
                           ParamString("need", need), ParamInt("rest", rest)});
        double flat = 0.0, percent = 0.0;
        if (add.IsInt()) flat = add.GetInt();
        else if (add.GetCode() == kTypePercent) percent = add.GetFloat();
        else CampaignSyntaxFault(118);
        if (!need.empty()) {
            // An unknown word faults here, before either test is made.
            const int32_t code = ParseEffectNeed(need);
            if (!NeedMatchesAttribute(code, unit.attribute) || !NeedMatchesPower(code, unit.powerNow, unit.powerMax)) {
                return;
            }
        }
        if (avoid && flat < 0) flat = 0;
        auto apply = [&](int index, double amount) { AddTo(block.entry[index], amount, percent, rate, rest); };
        // The same choice as the switch over the kStatus values. A kind that is not listed adds
        // nothing, but its parameters have been checked by then.
        if (kind == "攻") apply(kModAttack, flat);
        else if (kind == "防") apply(kModDefense, flat);
        else if (kind == "速") apply(kModSpeed, flat);
        else if (kind == "運") apply(kModCritical, 5 * flat);
        else if (kind == "治") apply(kModRecover, flat);
        else if (kind == "全") {
            apply(kModAttack, flat);
            apply(kModDefense, flat);
            apply(kModSpeed, flat);
            apply(kModCritical, 5 * flat);
        } else if (kind == "ボーナス") apply(kModBonus, flat);
    });
}

// The effect of a single item, whether a unit wears it or not. `entry` is added to and not reset,
// so a caller can collect several items in it.
void CPlayData::GetItemStrategyEffect(const std::string& kind, const std::string& item, CParamModifier& entry) const {
    if (item.empty()) return;
    const std::shared_ptr<const CItemEffects> effects = ItemEffectsOf(item);
    if (effects->plain) {
        ApplyStrategyEffect(kind, *effects, entry);
        return;
    }
    ReadItemStrategyEffect(kind, item, entry);
}

void CPlayData::GetUnitStrategyEffect(const std::string& kind, const CUnitState& unit, CParamModifier& entry) const {
    const CUnitSlotEffects& effects = SlotEffectsOf(unit);
    // Stops at the unit's `slotNum`: of four entries with a `slotNum` of 2, only the first two
    // count.
    for (size_t slot = 0; slot < unit.equips.size() && static_cast<int64_t>(slot) < unit.slotNum; ++slot) {
        const CItemEffects* item = effects.slots[slot].get();
        if (!item) continue;
        // Decided item by item, so one item that is not plain does not send the others the slow
        // way.
        if (item->plain) ApplyStrategyEffect(kind, *item, entry);
        else ReadItemStrategyEffect(kind, unit.equips[slot], entry);
    }
}

// The slow counterpart of ApplyStrategyEffect, reading the definitions directly. The two must
// agree on which effect counts and on how it is added.
void CPlayData::ReadItemStrategyEffect(const std::string& kind, const std::string& item, CParamModifier& entry) const {
    if (item.empty()) return;
    const CDefinitionDatabase& defs = Defs();
    for (const CCommand& effect : defs.GetItem(item).effects) {
        if (effect.GetName() != kBattleStateEffect) continue;
        std::string id;
        GetParams(effect, {ParamString("id", id)});
        const CCommand& state = defs.GetBattleState(id).effect;
        if (state.GetName() != kStrategyEffect) continue;
        std::string effectKind;
        CVariant add;
        float rate = 0.0F;
        GetParams(state, {ParamString("kind", effectKind), ParamValue("add", add), ParamFloat("rate", rate)});
        // Compared only after the parameters were read, so a faulty effect of another kind is
        // reported as well if it comes before the one sought.
        if (effectKind != kind) continue;
        if (add.IsInt()) entry.add += add.GetInt();
        else if (add.GetCode() == kTypePercent) entry.rate += add.GetFloat() * 0.01;
        else CampaignSyntaxFault(411);
        entry.baseRate = rate * 0.01;
        // The first effect of the kind ends the search; effects after it are not even read.
        return;
    }
}
