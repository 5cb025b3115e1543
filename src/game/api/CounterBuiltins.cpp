// Counters of the play, the map selection, the last battle's result, the
// map display switches and the player's setters.
#include "game/api/GameFamilies.h"
#include "game/api/GameSceneLink.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/CShareCollection.h"
#include "script/value/CCommand.h"

#include <algorithm>

namespace {
using namespace game_codes;

// Scripts reach the running play's record through these handlers: counters, the selected mission,
// the last battle's two sides, map switches and the player's values. Plain fields are bound by
// member pointer, and the battle queries share one path that picks a side, then a unit list, then
// an entry. Sums that could leave the 32-bit range are computed in 64 bits and limited before they
// are stored or returned. Money and action points are kept within bounds, and a large enough
// balance after an addition also sends a command to the calling scene's script.
template <int32_t CPlayData::*Field>
void PlayInt(CGameCall& call) {
    // Play() is asked anew on every call and no reference is kept between calls.
    call.result.SetInt(Play().*Field);
}

template <bool CPlayData::*Field>
void PlayBool(CGameCall& call) {
    call.result.SetBool(Play().*Field);
}

template <bool CPlayData::*Field>
void SetPlayBool(CGameCall& call) {
    // A plain store with no notice afterwards, unlike the configuration switches; whatever depends
    // on the value has to read it again.
    Play().*Field = call.Bool(0);
}

// Side true is the player's side, entry 0.
const CBattleResultSide& Side(const CGameCall& call) { return Play().battleResult.side[call.Bool(0) ? 0 : 1]; }

// The list is a template argument, so the units at the start and at the end of a battle share one
// handler. Argument 0 is already used up by Side, which is why an entry's index is argument 1 in
// the handlers below.
template <std::vector<CBattleUnitEntry> CBattleResultSide::*Units>
void UnitNum(CGameCall& call) {
    call.result.SetInt(static_cast<int32_t>((Side(call).*Units).size()));
}

// An index outside the side's entries is the module's fault, never a read
// beside them.
template <std::vector<CBattleUnitEntry> CBattleResultSide::*Units, int Line>
void UnitKind(CGameCall& call) {
    // Line is the fault number ElementAt receives for a bad index. Every registration passes its
    // own, such as 4160 for the starting units' kinds, so the fault tells which query failed.
    call.result.SetString(ElementAt(Side(call).*Units, call.Int(1), Line).unit);
}

template <std::vector<CBattleUnitEntry> CBattleResultSide::*Units, int Line>
void UnitPower(CGameCall& call) {
    call.result.SetInt(ElementAt(Side(call).*Units, call.Int(1), Line).power);
}

// Summed wide, so many strong units cannot overflow the answer.
template <std::vector<CBattleUnitEntry> CBattleResultSide::*Units>
void TotalPower(CGameCall& call) {
    // Two entries of 2000000000 add up to 4000000000, which does not fit an int32; the wide total
    // holds it and the result stops at 2147483647. An empty list gives 0.
    int64_t total = 0;
    for (const CBattleUnitEntry& entry : Side(call).*Units) total += entry.power;
    call.result.SetInt(SaturateToInt32(total));
}

void GetBattleResultEnd(CGameCall& call) {
    // The order is fixed by the stored end codes, which start at 1: code 3 reads kWords[2],
    // "Escape". A new word needs the range check below extended as well.
    static const char* const kWords[] = {"Win", "Lose", "Escape", "Stop"};
    const int32_t end = Play().battleResult.end;
    // Has to stand before the array access: a code of 0 would otherwise read index -1.
    if (end < 1 || end > 4) GameApiFault(4212);
    call.result.SetString(kWords[end - 1]);
}

// Past a million the scene's script hears of it, each time.
void MoneyAdd(CGameCall& call) {
    Play().AddMoney(call.Int(0));
    // Tests the balance after the addition, not the amount added: 999999 returns here, 1000000
    // goes on to the command.
    if (Play().player.money <= 999999) return;
    CCommand trophy("game_get_trophy");
    trophy.AddStringParam("id", "百万長者");
    // The command goes to the scene that made the call, and nothing here remembers that it was
    // sent.
    CallingScene(call.host).HandToScript(trophy);
}

// Takes 64 bits so that a caller can pass a sum that does not fit an int32. With a maximum of 3, a
// value of 5 is stored as 3 and -1 as 0.
void SetActionPointNow(int64_t value) {
    CPlayerBlock& player = Play().player;
    // The cast is lossless: negatives are gone by then, and the minimum with actionPointMax keeps
    // the value within int32.
    player.actionPointNow = value < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(value, player.actionPointMax));
}

} // namespace

void RegisterCounterBuiltins() {
    // This count comes from Collection(), not from the play's own data like its neighbours, so it
    // needs its own lambda instead of PlayInt.
    AddGameBuiltin("GetDestroyCount", CheckCodes<I>, [](CGameCall& c) { c.result.SetInt(Collection().destroyCount); },
                   false);
    AddGameBuiltin("GetMaxDamage", CheckCodes<I>, PlayInt<&CPlayData::maxDamage>, false);
    AddGameBuiltin("GetUseHeroSkill", CheckCodes<I>, PlayInt<&CPlayData::useHeroSkillCount>, false);
    AddGameBuiltin("GetItemCount", CheckCodes<I>,
                   [](CGameCall& c) { c.result.SetInt(static_cast<int32_t>(Play().player.items.size())); }, false);
    AddGameBuiltin("GetWithdrawalCount", CheckCodes<I>, PlayInt<&CPlayData::withdrawalCount>, false);
    AddGameBuiltin("GetMinLazyCount", CheckCodes<I>, PlayInt<&CPlayData::minLazyCount>, false);
    AddGameBuiltin("GetContinueActionCount", CheckCodes<I>, PlayInt<&CPlayData::continueActionCount>, false);
    AddGameBuiltin("ItemMixCountAdd", CheckCodes<V>, [](CGameCall&) {
        // Widened before the 1 is added; a counter already at 2147483647 stays there and does not
        // wrap to a negative number.
        Play().itemMixCount = SaturateToInt32(int64_t{Play().itemMixCount} + 1);
    }, true);
    AddGameBuiltin("GetItemMixCount", CheckCodes<I>, PlayInt<&CPlayData::itemMixCount>, false);
    // A separate figure worked out by the play data; the counter raised by ItemMixCountAdd is the
    // one GetItemMixCount reads.
    AddGameBuiltin("GetItemMixedCount", CheckCodes<I>, [](CGameCall& c) { c.result.SetInt(Play().GetItemMixedCount()); },
                   false);
    AddGameBuiltin("ItemSellCountAdd", CheckCodes<V, S>, [](CGameCall& c) { Play().AddSoldItem(c.Str(0)); }, true);
    AddGameBuiltin("GetItemSellCount", CheckCodes<I>,
                   [](CGameCall& c) { c.result.SetInt(static_cast<int32_t>(Play().soldItems.size())); }, false);
    AddGameBuiltin("MVPCountAdd", CheckCodes<V, S>, [](CGameCall& c) { Play().AddMvpCount(c.Str(0)); }, true);
    AddGameBuiltin("GetMVPCount", CheckCodes<I, S>, [](CGameCall& c) { c.result.SetInt(Play().GetMvpCount(c.Str(0))); },
                   false);
    AddGameBuiltin("GetSelectSpot", CheckCodes<S>, [](CGameCall& c) { c.result.SetString(Play().GetSelectSpot()); },
                   false);
    AddGameBuiltin("GetSelectMission", CheckCodes<S>,
                   [](CGameCall& c) { c.result.SetString(Play().GetSelectMission()); }, false);
    AddGameBuiltin("GetSelectMissionUnitNum", CheckCodes<I>, [](CGameCall& c) {
        c.result.SetInt(static_cast<int32_t>(Play().selectMissionUnits.size()));
    }, false);
    // Both spellings are registered with the same behaviour. Scripts find a built-in by its exact
    // name, so correcting the second one would break scripts that use it.
    for (const char* name : {"GetSelectMissionUnitKind", "GetSelectMissionUnitMenber"}) {
        AddGameBuiltin(name, CheckCodes<S, I>,
                       [](CGameCall& c) { c.result.SetString(Play().GetSelectMissionUnitKind(c.Int(0))); }, false);
    }
    AddGameBuiltin("GetBattleResultCountry", CheckCodes<S, B>,
                   [](CGameCall& c) { c.result.SetString(Side(c).country); }, false);
    AddGameBuiltin("GetBattleResultStartUnitNum", CheckCodes<I, B>, UnitNum<&CBattleResultSide::startUnits>, false);
    // The fault number must differ from the other unit queries, or their faults could not be told
    // apart.
    AddGameBuiltin("GetBattleResultStartUnitKind", CheckCodes<S, B, I>,
                   UnitKind<&CBattleResultSide::startUnits, 4160>, false);
    AddGameBuiltin("GetBattleResultStartUnitPower", CheckCodes<I, B, I>,
                   UnitPower<&CBattleResultSide::startUnits, 4168>, false);
    AddGameBuiltin("GetBattleResultStartUnitTotalPower", CheckCodes<I, B>,
                   TotalPower<&CBattleResultSide::startUnits>, false);
    AddGameBuiltin("GetBattleResultEndUnitNum", CheckCodes<I, B>, UnitNum<&CBattleResultSide::endUnits>, false);
    AddGameBuiltin("GetBattleResultEndUnitKind", CheckCodes<S, B, I>, UnitKind<&CBattleResultSide::endUnits, 4184>,
                   false);
    AddGameBuiltin("GetBattleResultEndUnitPower", CheckCodes<I, B, I>,
                   UnitPower<&CBattleResultSide::endUnits, 4192>, false);
    AddGameBuiltin("GetBattleResultEndUnitTotalPower", CheckCodes<I, B>, TotalPower<&CBattleResultSide::endUnits>,
                   false);
    // Any code other than 1 simply answers false here, while GetBattleResultEnd faults on codes
    // outside 1 to 4.
    AddGameBuiltin("IsBattleResultWin", CheckCodes<B>,
                   [](CGameCall& c) { c.result.SetBool(Play().battleResult.end == 1); }, false);
    AddGameBuiltin("GetBattleResultEnd", CheckCodes<S>, GetBattleResultEnd, false);
    AddGameBuiltin("IsShowMapSpotName", CheckCodes<B>, PlayBool<&CPlayData::showMapSpotName>, false);
    AddGameBuiltin("IsShowMapSpotFlag", CheckCodes<B>, PlayBool<&CPlayData::showMapSpotFlag>, false);
    AddGameBuiltin("IsShowMapSpotInfo", CheckCodes<B>, PlayBool<&CPlayData::showMapSpotInfo>, false);
    AddGameBuiltin("IsShowMapMiniMap", CheckCodes<B>, PlayBool<&CPlayData::showMapMiniMap>, false);
    AddGameBuiltin("SetShowMapSpotName", CheckCodes<V, B>, SetPlayBool<&CPlayData::showMapSpotName>, true);
    AddGameBuiltin("SetShowMapSpotFlag", CheckCodes<V, B>, SetPlayBool<&CPlayData::showMapSpotFlag>, true);
    AddGameBuiltin("SetShowMapSpotInfo", CheckCodes<V, B>, SetPlayBool<&CPlayData::showMapSpotInfo>, true);
    AddGameBuiltin("SetShowMapMiniMap", CheckCodes<V, B>, SetPlayBool<&CPlayData::showMapMiniMap>, true);
    AddGameBuiltin("SetInherit", CheckCodes<V, B>, SetPlayBool<&CPlayData::inherit>, true);
    AddGameBuiltin("SetPlayerName", CheckCodes<V, S>, [](CGameCall& c) { Play().player.name = c.Str(0); }, true);
    // Goes through a method of the play data, unlike the name above, which is assigned directly.
    AddGameBuiltin("SetPlayerCountry", CheckCodes<V, S>, [](CGameCall& c) { Play().SetPlayerCountry(c.Str(0)); }, true);
    AddGameBuiltin("SetBattleCountry", CheckCodes<V, S>, [](CGameCall& c) { Play().SetBattleCountry(c.Str(0)); }, true);
    AddGameBuiltin("GetBattleCountry", CheckCodes<S>, [](CGameCall& c) { c.result.SetString(Play().GetBattleCountry()); },
                   false);
    // Stored as given, without a range check.
    AddGameBuiltin("SetTurn", CheckCodes<V, I>, [](CGameCall& c) { Play().turn = c.Int(0); }, true);
    AddGameBuiltin("SetCountryTurn", CheckCodes<V, I>, [](CGameCall& c) { Play().countryTurn = c.Int(0); }, true);
    AddGameBuiltin("ClearLazyCount", CheckCodes<V>, [](CGameCall&) { Play().lazyCount = 0; }, true);
    // Limits to 0 through 99999999, so -5 becomes 0. Setting the balance this way does not send
    // the command that MoneyAdd sends.
    AddGameBuiltin("MoneySet", CheckCodes<V, I>,
                   [](CGameCall& c) { Play().player.money = std::clamp(c.Int(0), 0, 99999999); }, true);
    AddGameBuiltin("MoneyAdd", CheckCodes<V, I>, MoneyAdd, true);
    AddGameBuiltin("ActionPointNowSet", CheckCodes<V, I>, [](CGameCall& c) { SetActionPointNow(c.Int(0)); }, true);
    // The current value is widened before the addition, so a huge argument cannot overflow before
    // SetActionPointNow limits it.
    AddGameBuiltin("ActionPointNowAdd", CheckCodes<V, I>,
                   [](CGameCall& c) { SetActionPointNow(int64_t{Play().player.actionPointNow} + c.Int(0)); }, true);
    AddGameBuiltin("ActionPointMaxAdd", CheckCodes<V, I>, [](CGameCall& c) {
        CPlayerBlock& player = Play().player;
        // The maximum itself stays between 0 and 4: 3 plus 2 gives 4, and 1 minus 3 gives 0. A
        // negative argument lowers it.
        player.actionPointMax = static_cast<int32_t>(std::clamp<int64_t>(int64_t{player.actionPointMax} + c.Int(0), 0, 4));
    }, true);
}
