// The battle's statistics per unit, its medals, the rank and MVP of the
// result screen, the bonuses the units' items add and the drop.
#include "game/battle/scene/CBattleScene.h"

#include "core/CRandom.h"
#include "core/Saturate.h"
#include "game/defs/CDefinitionDatabase.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Statistics sums never overflow: the deeds of one battle are added in 64
// bits, held far inside that range, and read back saturated.
constexpr int64_t kSumLimit = int64_t{1} << 60;

// The addition comes before the cap, so the amount itself must be far from the 64-bit limit. There
// is no lower cap: a negative amount simply lowers the sum.
void AddTo(int64_t& sum, int64_t amount) { sum = std::min(sum + amount, kSumLimit); }

// Null covers both an id that is not defined and an entry that holds no definition, so callers
// need a single test. The definitions keep ownership.
const CMedalDefinition* FindMedal(const CDefinitionDatabase& definitions, const std::string& id) {
    const auto found = definitions.medals.find(id);
    return found == definitions.medals.end() ? nullptr : found->second.get();
}

// The running effect record of one unit's items: each item's effect of
// `kind` added in slot order, `step` told the record after each.
template <class Step>
void WalkItemEffects(const CPlayData& play, const CUnitState& unit, const std::string& kind, Step step) {
    CParamModifier record{0.0, 0.0, 1.0};
    // Items past the unit's slot number do not count: five items with three slots walk three. A
    // negative slot number is raised to 0 first, since cast to an unsigned size it would become a
    // huge count.
    const size_t count = std::min<size_t>(unit.equips.size(), static_cast<size_t>(std::max(unit.slotNum, 0)));
    for (size_t slot = 0; slot < count; ++slot) {
        play.GetItemStrategyEffect(kind, unit.equips[slot], record);
        step(record);
    }
}
} // namespace

// Replacing the whole record also drops the units' statistics, so units must be added again
// afterwards. Each defined medal then gets a false entry, which lets a listing name medals nobody
// has won.
void CBattleScene::ResetMedalProgress() {
    m_medals = MedalProgress{};
    for (const auto& [id, medal] : m_battle.Definitions().medals) m_medals.won[id] = false;
}

// Foes, temporary pieces and units never added have no statistics, and null tells the callers to
// skip them. This is what keeps the totals to the lasting units of the player's side.
PieceStats* CBattleScene::StatsOf(const CBattlePiece& piece) {
    if (!piece.side || piece.temporary) return nullptr;
    const auto found = m_medals.stats.find(piece.unitId);
    return found == m_medals.stats.end() ? nullptr : &found->second;
}

// Starts the unit from zero, and does so again if it already had statistics, so it belongs before
// the unit's first deed.
void CBattleScene::AddUnitStats(const std::string& unitId) { m_medals.stats[unitId] = PieceStats{}; }

// Amounts below 1 are dropped before the lookup, so a blow without effect or a negative amount
// cannot lower the sum. Healing and damage taken keep the same rule.
void CBattleScene::AddDamageDealt(int64_t damage, const CBattlePiece& piece) {
    PieceStats* stats = damage >= 1 ? StatsOf(piece) : nullptr;
    if (stats) AddTo(stats->dealt, damage);
}

void CBattleScene::AddHealingDone(int64_t amount, const CBattlePiece& piece) {
    PieceStats* stats = amount >= 1 ? StatsOf(piece) : nullptr;
    if (stats) AddTo(stats->healing, amount);
}

void CBattleScene::AddDamageTaken(int64_t damage, const CBattlePiece& piece) {
    PieceStats* stats = damage >= 1 ? StatsOf(piece) : nullptr;
    if (stats) AddTo(stats->taken, damage);
}

// A flag and not a count: a unit that falls twice is still one loss in the totals and the rank. A
// unit without statistics is passed over.
void CBattleScene::MarkUnitDown(const std::string& unitId) {
    const auto found = m_medals.stats.find(unitId);
    if (found != m_medals.stats.end()) found->second.down = true;
}

// Added in 64 bits and narrowed at the end, so a huge total reads as the largest 32-bit value
// instead of wrapping to a negative one.
int32_t CBattleScene::GetTotalAttack() const {
    int64_t sum = 0;
    for (const auto& [unit, stats] : m_medals.stats) AddTo(sum, stats.dealt);
    return SaturateToInt32(sum);
}

int32_t CBattleScene::GetTotalDestroy() const {
    int64_t sum = 0;
    for (const auto& [unit, stats] : m_medals.stats) AddTo(sum, stats.destroys);
    return SaturateToInt32(sum);
}

int32_t CBattleScene::GetTotalDamage() const {
    int64_t sum = 0;
    for (const auto& [unit, stats] : m_medals.stats) AddTo(sum, stats.taken);
    return SaturateToInt32(sum);
}

int32_t CBattleScene::GetTotalDied() const {
    int32_t count = 0;
    for (const auto& [unit, stats] : m_medals.stats) count += stats.down ? 1 : 0;
    return count;
}

// Not const because the lookup adds a false entry for an id it does not find.
bool CBattleScene::IsMedalWon(const std::string& id) { return m_medals.won[id]; }

std::string CBattleScene::GetMedalBonusText(const std::string& id) const {
    const CMedalDefinition* medal = FindMedal(m_battle.Definitions(), id);
    return medal ? medal->bonus : std::string();
}

int32_t CBattleScene::GetMedalBonusNum(const std::string& id) const {
    const CMedalDefinition* medal = FindMedal(m_battle.Definitions(), id);
    return medal ? medal->value : 0;
}

// A medal's name and what it is won for, as the result lists it; "" for
// an id the definitions do not hold.
std::string CBattleScene::GetMedalName(const std::string& id) const {
    const CMedalDefinition* medal = FindMedal(m_battle.Definitions(), id);
    return medal ? medal->name : std::string();
}

std::string CBattleScene::GetMedalExplain(const std::string& id) const {
    const CMedalDefinition* medal = FindMedal(m_battle.Definitions(), id);
    return medal ? medal->explain : std::string();
}

// An unknown id marks nothing and sends nothing. An earlier win is not tested here, so a caller
// that wants the effect shown once must guard itself.
void CBattleScene::AwardMedal(const std::string& id) {
    const CMedalDefinition* medal = FindMedal(m_battle.Definitions(), id);
    if (!medal) return;
    m_medals.won[id] = true;
    CCommand put("Put");
    put.AddStringParam("file_medal", medal->imageBattle);
    put.AddStringParam("file_string", medal->imageText);
    put.AddStringParam("medal_name", medal->name);
    SendToPath("MedalEffect", put);
}

// While the mark is -1 the first attack is still open. A foe's blow of 1 or more closes it with 1,
// a lasting unit's with 0 and the medal. A temporary piece of the player's side leaves it open, so
// the next attacker can still earn it.
bool CBattleScene::CheckMedalFirstAttack(int32_t damage, const CBattlePiece& attacker) {
    if (m_medals.firstAttack != -1 || damage < 1) return false;
    if (!attacker.side) {
        m_medals.firstAttack = 1;
        return false;
    }
    if (attacker.temporary) return false;
    m_medals.firstAttack = 0;
    m_medals.firstAttacker = attacker.unitId;
    AwardMedal("ファーストアタック");
    return true;
}

bool CBattleScene::CheckMedalOverKill(const CBattlePiece& target, int32_t damage, const CBattlePiece& attacker) {
    if (!attacker.side || attacker.temporary) return false;
    // The target's power must still be what it was before the blow. Damage of 500 against 300
    // leaves an excess of 200, enough for a condition of 200 or less; damage equal to the power
    // gives 0, which still passes.
    const int64_t excess = int64_t{damage} - target.powerNow;
    if (excess < 0) return false;
    for (const auto& [id, medal] : m_battle.Definitions().medals) {
        // Medals already won are skipped and the first that fits ends the search, so one blow
        // earns at most one. With conditions 100 and 150 and an excess of 200, the other must wait
        // for a later blow.
        if (!medal || medal->series != "オーバーキル" || medal->condition > excess || m_medals.won[id]) continue;
        AwardMedal(id);
        m_medals.overkillThreshold = medal->condition;
        m_medals.overkillUnit = attacker.unitId;
        return true;
    }
    return false;
}

bool CBattleScene::CheckMedalFinish(const CBattlePiece& target, int32_t damage, const std::string& techId,
                                    const CBattlePiece& attacker) {
    if (!attacker.side || attacker.temporary) return false;
    // Like the overkill check, this needs the power from before the blow: anything left over means
    // that the target stands. The 64-bit subtraction cannot overflow on extreme damage.
    if (int64_t{target.powerNow} - damage > 0) return false;
    const auto tech = m_battle.Definitions().techs.find(techId);
    const int32_t hero = tech != m_battle.Definitions().techs.end() && tech->second ? tech->second->heroTech : 0;
    // The two kinds of finish have a slot each, so a battle can award both. A filled slot blocks
    // its own kind, and a tech of another kind, or one not defined, has no slot and earns nothing.
    std::string* unit = hero == 1 ? &m_medals.braveFinishUnit : hero == 2 ? &m_medals.heroFinishUnit : nullptr;
    if (!unit || !unit->empty()) return false;
    *unit = attacker.unitId;
    AwardMedal(hero == 1 ? "ブレイブフィニッシュ" : "英雄技フィニッシュ");
    return true;
}

// Counts up to the medal's condition and awards on the call that reaches it. With a condition of
// 5, two calls of 3 give 3 and then 6, and a third adds nothing. True means only that the medal is
// defined.
bool CBattleScene::CheckMedalConfusion(int32_t count) {
    const CMedalDefinition* medal = FindMedal(m_battle.Definitions(), "コンフュージョン");
    if (!medal) return false;
    if (m_medals.confusion < medal->condition) {
        AddTo(m_medals.confusion, count);
        if (m_medals.confusion >= medal->condition) AwardMedal("コンフュージョン");
    }
    return true;
}

// The sum belongs to the command in use, whose start sets it to zero, while the best lasts for the
// battle. The condition is tested only when the best rises, and the recorded unit closes the medal
// for good.
bool CBattleScene::CheckMedalAreaAttack(int32_t count, const std::string& unitId) {
    if (!m_medals.areaUnit.empty()) return false;
    AddTo(m_medals.areaSum, count);
    if (m_medals.areaSum <= m_medals.areaBest) return false;
    m_medals.areaBest = m_medals.areaSum;
    const CMedalDefinition* medal = FindMedal(m_battle.Definitions(), "エリアアタック");
    if (!medal || medal->condition > m_medals.areaBest) return false;
    AwardMedal("エリアアタック");
    m_medals.areaUnit = unitId;
    return true;
}

// Serves two medals that differ only in the counter they raise. The award goes to the first unit
// to reach the condition, but later calls keep counting, since the rank and the MVP read the same
// counters. An undefined medal ends the call before anything is counted.
bool CBattleScene::CheckCountedMedal(const char* id, int32_t count, const std::string& unitId, bool supports) {
    const CMedalDefinition* medal = FindMedal(m_battle.Definitions(), id);
    if (!medal) return false;
    const auto counter = [supports](PieceStats& stats) -> int64_t& { return supports ? stats.supports : stats.destroys; };
    bool already = false;
    // Looked up before the new count is added; afterwards the unit that has just reached the
    // condition would block its own award.
    for (auto& [unit, stats] : m_medals.stats) already = already || counter(stats) >= medal->condition;
    const auto found = m_medals.stats.find(unitId);
    if (found == m_medals.stats.end()) return false;
    AddTo(counter(found->second), count);
    if (already || counter(found->second) < medal->condition) return false;
    AwardMedal(id);
    return true;
}

bool CBattleScene::CheckMedalAce(int32_t count, const std::string& unitId) {
    return CheckCountedMedal("エース", count, unitId, false);
}

bool CBattleScene::CheckMedalReinforce(int32_t count, const std::string& unitId) {
    return CheckCountedMedal("リインフォース", count, unitId, true);
}

// One fallen unit refuses the medal, and with no units at all it is awarded. No earlier award is
// looked for, so each successful call sends the effect again.
bool CBattleScene::CheckMedalPeaceful() {
    for (const auto& [unit, stats] : m_medals.stats) {
        if (stats.down) return false;
    }
    AwardMedal("ピースフル");
    return true;
}

// The damage taken must be exactly 0 for each unit; healing it back does not restore the claim,
// because the sum only grows.
bool CBattleScene::CheckMedalPerfect() {
    for (const auto& [unit, stats] : m_medals.stats) {
        if (stats.taken != 0) return false;
    }
    AwardMedal("パーフェクト");
    return true;
}

// The condition is the last turn that still earns the medal: with 5, turn 5 wins and turn 6 does
// not.
bool CBattleScene::CheckMedalFastBreak() {
    const CMedalDefinition* medal = FindMedal(m_battle.Definitions(), "ファストブレイク");
    if (!medal || medal->condition < m_battle.turn) return false;
    AwardMedal("ファストブレイク");
    return true;
}

// Judged by the turn alone, like the fast break, but against this medal's own condition.
bool CBattleScene::CheckMedalOneSide() {
    const CMedalDefinition* medal = FindMedal(m_battle.Definitions(), "ワンサイド");
    if (!medal || medal->condition < m_battle.turn) return false;
    AwardMedal("ワンサイド");
    return true;
}

std::string CBattleScene::GetRank() const {
    int64_t powerSum = 0, dealt = 0, destroys = 0, taken = 0, down = 0, medals = 0;
    CPlayData* play = m_battle.GetPlayData();
    for (const auto& [unit, stats] : m_medals.stats) {
        const CUnitState* state = play ? play->FindUnitState(unit, false) : nullptr;
        // Units without a state add no power, which lowers the damage needed for the 20 points
        // below. Without play data the sum is 0 and those points are always given.
        if (state) AddTo(powerSum, state->powerMax);
        AddTo(dealt, stats.dealt);
        AddTo(destroys, stats.destroys);
        AddTo(taken, stats.taken);
        down += stats.down ? 1 : 0;
    }
    for (const auto& [id, won] : m_medals.won) medals += won ? 1 : 0;
    // Damage of 900 against a power sum of 800, three felled, some damage taken, one unit down,
    // turn 12 and two medals give 20 + 6 - 5 - 5 + 28 + 4 = 48. From turn 41 on, the turn part
    // costs points.
    const int64_t score = (dealt >= powerSum ? 20 : 0) + 2 * destroys - (taken > 0 ? 5 : 0) - 5 * down +
                          (40 - int64_t{m_battle.turn}) + 2 * medals;
    // The division drops the remainder, so 7 to 20 points give C, 21 to 34 B, 35 to 48 A, and 49
    // or more S; less than 7 is D. The 48 above becomes 6, an A one point short of S.
    const int64_t r = score / 7;
    if (r <= 0) return "D";
    if (r <= 2) return "C";
    if (r <= 4) return "B";
    if (r <= 6) return "A";
    return "S";
}

// The MVP rewards the fight: the troops a unit's blows took and half those
// its heals gave, with a little for each foe it felled and each support it
// gave; a unit that fell keeps half. A felled foe once counted a thousand,
// so the last blow on a weak foe outweighed a whole battle of blows (the
// felling blow's troops are in the damage already).
int64_t MvpScore(const PieceStats& stats) {
    const auto sum = [](int64_t a, int64_t b) { return std::clamp<int64_t>(a + b, -kSumLimit, kSumLimit); };
    const auto clampSum = [](int64_t a) { return std::clamp<int64_t>(a, -kSumLimit, kSumLimit); };
    int64_t score = sum(clampSum(stats.dealt), clampSum(stats.healing) / 2);
    // The count is capped before it is multiplied, so the product stays within the sum limit;
    // capping the product would come too late to stop an overflow.
    score = sum(score, kMvpPerFelled * std::clamp<int64_t>(stats.destroys, 0, kSumLimit / kMvpPerFelled));
    score = sum(score, kMvpPerSupport * std::clamp<int64_t>(stats.supports, 0, kSumLimit / kMvpPerSupport));
    // The fall halves the whole score, felled foes and supports included: 400 dealt and 200 healed
    // make 500, or 250 for a unit that is down.
    return stats.down ? score / 2 : score;
}

// The highest score after item effects wins, and a tie stays with the unit met first. When no
// score is above 0 the first unit is named all the same, so the answer is empty only when there
// are no units.
std::string CBattleScene::GetMvp() const {
    std::string mvp;
    int64_t best = 0;
    CPlayData* play = m_battle.GetPlayData();
    for (const auto& [unit, stats] : m_medals.stats) {
        int64_t score = MvpScore(stats);
        // An idle unit starts far below zero, so that an item's positive rate pushes it further
        // down instead of leaving it level with others at 0.
        if (score == 0) score = -99999;
        if (const CUnitState* state = play ? play->FindUnitState(unit, false) : nullptr) {
            WalkItemEffects(*play, *state, "ＭＶＰ有利", [&score](const CParamModifier& record) {
                // Each slot's gain is taken from the score that the slots before it have already
                // raised. With running rates of 0.1 and then 0.2, a score of 1000 goes to 1100 and
                // then to 1320.
                const double gain = std::trunc(static_cast<double>(score) * record.rate);
                // The gain is clamped while still a double, because converting one outside the
                // 64-bit range is undefined.
                score = std::clamp<int64_t>(score + static_cast<int64_t>(std::clamp(gain, -1.0e17, 1.0e17)),
                                            -kSumLimit, kSumLimit);
            });
        }
        if (mvp.empty()) mvp = unit;
        if (score > best) {
            mvp = unit;
            best = score;
        }
    }
    return mvp;
}

// Adds the running record as it reads after each slot, not just its last state: a unit whose
// record reads 0.1 and then 0.2 adds 0.3. Units without a state add nothing.
double CBattleScene::GetRateBonus() const {
    double total = 0.0;
    CPlayData* play = m_battle.GetPlayData();
    for (const auto& [unit, stats] : m_medals.stats) {
        const CUnitState* state = play ? play->FindUnitState(unit, false) : nullptr;
        if (state) WalkItemEffects(*play, *state, "戦果増加", [&total](const CParamModifier& record) { total += record.rate; });
    }
    return total;
}

int32_t CBattleScene::GetMoneyBonus() const {
    int64_t total = 0;
    CPlayData* play = m_battle.GetPlayData();
    for (const auto& [unit, stats] : m_medals.stats) {
        const CUnitState* state = play ? play->FindUnitState(unit, false) : nullptr;
        if (!state) continue;
        WalkItemEffects(*play, *state, "討伐ボーナス", [&total](const CParamModifier& record) {
            // Fractions are cut off for each slot, before the adding, and the clamp keeps the
            // conversion to a whole number defined. The total is narrowed to 32 bits only at the
            // end.
            AddTo(total, static_cast<int64_t>(std::clamp(std::trunc(record.add), -1.0e15, 1.0e15)));
        });
    }
    return SaturateToInt32(total);
}

std::string CBattleScene::GetDropItem() const {
    if (m_setup.dropItem.empty()) return {};
    CRandom random;
    // The turn is the whole seed, so the draw is fixed for a given turn and repeated calls agree.
    random.Seed(static_cast<uint32_t>(m_battle.turn));
    // The limit itself still drops: with a limit of 8, turn 8 can give the item and turn 9 cannot.
    if (m_setup.dropTurnLimit < m_battle.turn) return {};
    const int32_t r = random.Next() % 100 + 1;
    // The rate is a fraction turned into whole percent, the rest cut off: 0.25 becomes 25, and
    // draws up to 25 give the item.
    const double rate = std::trunc(static_cast<double>(m_setup.dropRate) * 100.0);
    return rate >= r ? m_setup.dropItem : std::string();
}
