// The effective unit parameters that equipment gives, outside battle.
#include "game/campaign/CPlayData.h"

#include "game/campaign/CampaignErrors.h"
#include "game/defs/CDefinitionDatabase.h"
#include "script/value/CCommand.h"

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
static_assert(std::size(kNeedWords) == 41);

constexpr const char* kBattleStateEffect = "戦闘状態";

void AddTo(CParamModifier& entry, double add, double percent, double rate, int32_t rest) {
    entry.add += add;
    entry.rate += percent * 0.01;
    entry.baseRate += rate * 0.01;
    entry.rest = SaturateToInt32(static_cast<int64_t>(entry.rest) + rest);
}
} // namespace

void CPlayData::InitParamModifiers(CUnitParamModifiers& block) {
    for (CParamModifier& entry : block.entry) entry = CParamModifier();
}

int32_t CPlayData::ParseEffectNeed(const std::string& word) {
    for (size_t code = 0; code < std::size(kNeedWords); ++code) {
        if (word == kNeedWords[code]) return static_cast<int32_t>(code);
    }
    CampaignSyntaxFault(216);
}

bool CPlayData::NeedMatchesAttribute(int32_t code, const std::string& attribute) {
    static const char* const kSingle[] = {"闘", "戦", "剣", "槍", "投", "弓", "銃", "砲", "術"};
    static const char* const kExcept[] = {"槍", "弓", "銃", "投", "砲"};
    if (code >= 3 && code <= 11) return attribute == kSingle[code - 3];
    if (code == 12) return attribute == "闘" || attribute == "剣";
    if (code == 13) return attribute == "闘" || attribute == "戦";
    if (code >= 14 && code <= 18) return attribute != kExcept[code - 14];
    if (code == 19) return attribute != "闘" && attribute != "剣";
    if (code == 20) return attribute != "闘" && attribute != "戦";
    return true;
}

bool CPlayData::NeedMatchesPower(int32_t code, int32_t now, int32_t max) {
    const double r = static_cast<double>(now) / static_cast<double>(max);
    if (std::isnan(r)) return true;
    switch (code) {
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

void CPlayData::GetUnitEffectParam(const CUnitState& unit, CUnitParamModifiers& block) const {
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
            const int32_t code = ParseEffectNeed(need);
            if (!NeedMatchesAttribute(code, unit.attribute) || !NeedMatchesPower(code, unit.powerNow, unit.powerMax)) {
                return;
            }
        }
        if (avoid && flat < 0) flat = 0;
        auto apply = [&](int index, double amount) { AddTo(block.entry[index], amount, percent, rate, rest); };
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

void CPlayData::GetItemStrategyEffect(const std::string& kind, const std::string& item, CParamModifier& entry) const {
    if (item.empty()) return;
    const CDefinitionDatabase& defs = Defs();
    for (const CCommand& effect : defs.GetItem(item).effects) {
        if (effect.GetName() != kBattleStateEffect) continue;
        std::string id;
        GetParams(effect, {ParamString("id", id)});
        const CCommand& state = defs.GetBattleState(id).effect;
        if (state.GetName() != "戦略準備") continue;
        std::string effectKind;
        CVariant add;
        float rate = 0.0F;
        GetParams(state, {ParamString("kind", effectKind), ParamValue("add", add), ParamFloat("rate", rate)});
        if (effectKind != kind) continue;
        if (add.IsInt()) entry.add += add.GetInt();
        else if (add.GetCode() == kTypePercent) entry.rate += add.GetFloat() * 0.01;
        else CampaignSyntaxFault(411);
        entry.baseRate = rate * 0.01;
        return;
    }
}
