/*
 * Turns the words of battle results and victory terms into codes, names, turns and cells. A terms
 * target goes from its word to a unit id, then to the piece of that unit, and from the piece to
 * the name in the unit's definition. The battle is only read, and the results come back as return
 * values or through the caller's pointers.
 */
#include "game/battle/scene/BattleTerms.h"

#include "game/battle/BattleErrors.h"
#include "game/defs/CDefinitionDatabase.h"
#include "script/value/CCommand.h"

int32_t ParseBattleResult(const std::string& word) {
    // The position gives the code, so the order of the words must stay: "Escape" is at index 2 and
    // returns 3.
    static const char* const kWords[] = {"Win", "Lose", "Escape", "Stop"};
    for (int32_t i = 0; i < 4; ++i) {
        if (word == kWords[i]) return i + 1;
    }
    BattleFault(kBattleModeSource, 3726, "no battle result is called \"" + word + "\" (Win, Lose, Escape or Stop)");
}

std::string TermsTargetUnit(const CBattle& battle, const std::string& battleSet, const std::string& target) {
    const CPlayData* play = battle.GetPlayData();
    // Without play data the set's own unit is always meant: set "A" and target "B" give "A＠B".
    if (play && play->units.count(target)) return target;
    return battleSet + "＠" + target;
}

std::string GetTermsTargetName(CBattle& battle, const std::string& battleSet, const std::string& target) {
    const CBattlePiece* piece = battle.FindPieceByUnit(TermsTargetUnit(battle, battleSet, target));
    if (!piece) BattleFault(kBattleModeSource, 3365, "the victory target " + target + " has no piece in the battle");
    return battle.Definitions().GetUnit(piece->unitId).name;
}

namespace {
bool IsOneOf(const std::string& kind, std::initializer_list<const char*> kinds) {
    for (const char* word : kinds) {
        if (kind == word) return true;
    }
    return false;
}
} // namespace

void GetVictoryTermsParam(CBattle& battle, const std::string& battleSet, const CCommand& terms,
                          std::string* targetName, std::string* kind, int32_t* turn, CFieldPoint* cell) {
    const std::string& name = terms.GetName();
    // Written before the kinds are told apart, so a kind not handled below still reports its name.
    if (kind) *kind = name;
    if (IsOneOf(name, {"撃破戦", "電撃戦", "護衛戦"})) {
        if (targetName) {
            std::string target;
            GetParams(terms, {ParamString("target", target)});
            *targetName = GetTermsTargetName(battle, battleSet, target);
        }
        if (turn && name != "撃破戦") {
            // The local zero is what a missing turn yields; 防衛戦 below reads straight into the
            // caller's variable, which then keeps its value.
            int32_t value = 0;
            GetParams(terms, {ParamInt("turn", value)});
            *turn = value;
        }
    } else if (name == "防衛戦") {
        if (turn) GetParams(terms, {ParamInt("turn", *turn)});
    } else if (name == "制圧戦" && cell && battle.HasCells()) {
        for (int32_t x = 0; x < kVisibleColumns; ++x) {
            for (int32_t y = 0; y < kFieldRows; ++y) {
                // The lookup takes the row first, while the cell is stored column first. The
                // return stops at the first mark; without one, `cell` is left alone.
                if (battle.GetFieldObjectId(y, x) == "的") {
                    *cell = {x, y};
                    return;
                }
            }
        }
    }
}
