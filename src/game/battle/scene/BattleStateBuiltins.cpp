// A piece's techs, abilities and attribute, and its four state blocks:
// states added and removed, traits tested, entries counted, walked by key and
// read, and asked for by id, kind, class or item origin.
#include "game/battle/scene/BattleBuiltins.h"
#include "game/battle/BattleErrors.h"
#include "game/campaign/CPlayData.h"
#include "game/defs/CDefinitionDatabase.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
using namespace game_codes;

// Keeps ids unique and in the order they were added, which is the order the script's index walks.
// An id already present changes nothing.
void AddOnce(std::vector<std::string>& list, const std::string& id) {
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

// The entry at a position of a list; the index is taken unsigned, so a
// negative one is past the end as well.
const std::string& ListEntry(const std::vector<std::string>& list, int32_t index, int line) {
    if (static_cast<uint32_t>(index) >= list.size()) {
        BattleBuiltinFault(line, "no entry " + std::to_string(index) + " in a list of " +
                                     std::to_string(list.size()));
    }
    return list[static_cast<uint32_t>(index)];
}

// The block the argument at `i` names, or null for a number outside 0..3
// (an empty block to counts and tests, the fault of a key lookup).
CStateBlock* Block(const CBattleCall& c, size_t i) {
    const int32_t block = c.Int(i);
    if (block < 0 || block >= kStateBlockCount) return nullptr;
    return &c.Piece().states[static_cast<size_t>(block)];
}

// The entry under the key (argument 2) of the block (argument 1).
CBattleStateEntry& Entry(const CBattleCall& c, int line) {
    // Three things fault here: a block number outside 0..3, an unknown key, and a key whose
    // pointer is empty. Callers can therefore use the reference without a test of their own.
    CStateBlock* block = Block(c, 1);
    if (!block) BattleBuiltinFault(line, "no state block " + std::to_string(c.Int(1)) + " (0 to 3)");
    auto found = block->find(c.Str(2));
    if (found == block->end() || !found->second) {
        BattleBuiltinFault(line, "piece " + c.Str(0) + " has no state " + c.Str(2) + " in block " +
                                     std::to_string(c.Int(1)));
    }
    return *found->second;
}

// Takes the fault's number as a template argument, so each built-in reports its own, and hands the
// entry out const because its callers only read.
template <int Line>
const CBattleStateEntry& EntryAt(const CBattleCall& c) {
    return Entry(c, Line);
}

// The piece is argument 0 and the id argument 1 in these four. Adding twice is the same as adding
// once, and removing an id that is not there does nothing.
void TechAdd(CBattleCall& c) { AddOnce(c.Piece().techs, c.Str(1)); }
void TechRemove(CBattleCall& c) { std::erase(c.Piece().techs, c.Str(1)); }
void AbilityAdd(CBattleCall& c) { AddOnce(c.Piece().abilities, c.Str(1)); }
void AbilityRemove(CBattleCall& c) { std::erase(c.Piece().abilities, c.Str(1)); }

// Adds to block 0, the block Battle_PieceStateRemove takes from as well. The built-ins here that
// read states accept a block number instead.
void StateAdd(CBattleCall& c) {
    c.Battle().AddState(0, c.Str(0), c.Str(1), std::string(), std::string(), c.Str(2));
}

// A block number outside 0..3 counts as empty, so a script that loops up to this count simply does
// nothing for it.
void StateNum(CBattleCall& c) {
    const CStateBlock* block = Block(c, 1);
    c.result.SetInt(block ? static_cast<int32_t>(block->size()) : 0);
}

// Gives the key at a position, from 0 to one less than StateNum's count; the other readers then
// take that key. Positions shift when states come or go, so a walk that changes the block must not
// rely on earlier indexes.
void StateKey(CBattleCall& c) {
    const CStateBlock* block = Block(c, 1);
    const uint32_t index = static_cast<uint32_t>(c.Int(2));
    if (!block || index >= block->size()) {
        BattleBuiltinFault(2632, "piece " + c.Str(0) + " has no state " + std::to_string(c.Int(2)) + " in block " +
                                     std::to_string(c.Int(1)));
    }
    c.result.SetString(std::next(block->begin(), index)->first);
}

// "＋" or "－" by the sign, then the digits of |n|.
void AppendSigned(std::string& text, bool negative, int64_t n, bool percent) {
    text += negative ? "－" : "＋";
    text += std::to_string(n < 0 ? -n : n);
    if (percent) text += "％";
}

int64_t Truncated(double value) {
    // Only NaN differs from itself, and it gives 0. The bounds of 9.0e18 lie inside int64, so the
    // cast is defined and AppendSigned can negate the result without overflow.
    if (!(value == value)) return 0;
    return static_cast<int64_t>(std::clamp(value, -9.0e18, 9.0e18));
}

// Most of the work is for two effect names; a state with another effect returns its definition's
// explanation as it is. For those two the text is the effect's `kind` followed by one number,
// taken from the entry's modifier when that changes something, else from the definition's `add`.
void StateExplain(CBattleCall& c) {
    const CBattleStateEntry& entry = Entry(c, 2795);
    const CBattleStateDefinition& state = c.Battle().Definitions().GetBattleState(entry.stateId);
    const std::string& effect = state.effect.GetName();
    if (effect != "ステータス" && effect != "戦闘計算") {
        c.result.SetString(state.explanation);
        return;
    }
    std::string text;
    CVariant add; // absent: int 0
    GetParams(state.effect, {ParamString("kind", text), ParamValue("add", add)});
    // The add is a whole number or a percent, as the state's value reads it
    // (a percent adds to the rate); the text shows the number as written.
    int64_t written = 0;
    bool percent = false;
    if (add.GetCode() == kTypeInt || add.IsEmpty()) {
        written = add.GetInt();
    } else if (add.GetCode() == kTypePercent) {
        // The percent is used as written, so 20 shows as 20, whereas the entry's rates below are
        // fractions and are multiplied by 100.
        written = Truncated(add.GetFloat());
        percent = true;
    } else {
        BattleSyntaxFault(kBattleModelSource, 927, "the add of @" + effect + " in state " + state.id +
                                                       " is neither int nor percent");
    }
    CBattleParamModifier value;
    // The type test must guard the cast, since only a value entry holds a modifier. Other entries
    // go on with the default-constructed one.
    if (entry.GetEntryType() == EStateEntryType::kValue) value = static_cast<const CBattleStateValueEntry&>(entry).value;
    // The first part that differs from neutral is shown and the others are ignored. An add of 10
    // gives ＋10 even beside a rate of 1.5; an addRate of 0.25 alone gives ＋25％, and a rate of 1.5
    // alone ＋150％. Neutral is 0 for the first two and 1 for the rate.
    if (value.add != 0.0) {
        AppendSigned(text, value.add < 0.0, Truncated(value.add), false);
    } else if (value.addRate != 0.0) {
        AppendSigned(text, value.addRate < 0.0, Truncated(value.addRate * 100.0), true);
    } else if (value.rate != 1.0) {
        AppendSigned(text, value.rate < 0.0, Truncated(value.rate * 100.0), true);
    } else {
        // Nothing in the modifier changes a value, so the definition's number is shown without a
        // sign: -5 becomes 5.
        text += std::to_string(written < 0 ? -written : written);
        if (percent) text += "％";
    }
    c.result.SetString(text);
}

// Answers false for a bad block number or an unknown key, where Entry would fault, so a script can
// ask this before it reads a state.
void ExistKey(CBattleCall& c) {
    const CStateBlock* block = Block(c, 1);
    c.result.SetBool(block && block->count(c.Str(2)));
}

// The key must exist, or Entry faults; the answer is about the item behind the state, not about
// the state's presence.
void ExistItem(CBattleCall& c) {
    const CBattleStateEntry& entry = Entry(c, 2853);
    // Only block 1 is checked against items. An entry in another block answers true once it has
    // been found.
    if (c.Int(1) != 1) {
        c.result.SetBool(true);
        return;
    }
    // A value entry may demand an attribute. When the piece's present one does not match, the
    // answer is false before the item is looked up.
    if (entry.GetEntryType() == EStateEntryType::kValue) {
        const int32_t need = static_cast<const CBattleStateValueEntry&>(entry).value.need;
        if (!CPlayData::NeedMatchesAttribute(need, c.Piece().attribute)) {
            c.result.SetBool(false);
            return;
        }
    }
    c.result.SetBool(c.Battle().IsStateFromItem(entry, "戦闘状態"));
}

} // namespace

void RegisterBattleStateBuiltins() {
    // The first code in CheckCodes is the result and the rest are the arguments, so c.Str(0) reads
    // the second code. Changing a signature means changing the indexes in its handler too.
    AddBattleBuiltin("Battle_PieceTechAdd", CheckCodes<V, S, S>, TechAdd, true);
    AddBattleBuiltin("Battle_PieceTechRemove", CheckCodes<V, S, S>, TechRemove, true);
    AddBattleBuiltin("Battle_PieceAbilityAdd", CheckCodes<V, S, S>, AbilityAdd, true);
    AddBattleBuiltin("Battle_PieceAbilityRemove", CheckCodes<V, S, S>, AbilityRemove, true);
    AddBattleBuiltin("Battle_GetPieceTechNum", CheckCodes<I, S>,
                     [](CBattleCall& c) { c.result.SetInt(static_cast<int32_t>(c.Piece().techs.size())); }, false);
    // Valid indexes run from 0 to one less than Battle_GetPieceTechNum; any other faults instead
    // of returning an empty text.
    AddBattleBuiltin("Battle_GetPieceTechKind", CheckCodes<S, S, I>,
                     [](CBattleCall& c) { c.result.SetString(ListEntry(c.Piece().techs, c.Int(1), 2488)); }, false);
    AddBattleBuiltin("Battle_GetPieceAbilityNum", CheckCodes<I, S>,
                     [](CBattleCall& c) { c.result.SetInt(static_cast<int32_t>(c.Piece().abilities.size())); },
                     false);
    AddBattleBuiltin("Battle_GetPieceAbilityKind", CheckCodes<S, S, I>,
                     [](CBattleCall& c) { c.result.SetString(ListEntry(c.Piece().abilities, c.Int(1), 2532)); },
                     false);
    // Changes the piece only, with effect on later tests that read it, such as the need check in
    // ExistItem.
    AddBattleBuiltin("Battle_PieceAttributeSet", CheckCodes<V, S, S>,
                     [](CBattleCall& c) { c.Piece().attribute = c.Str(1); }, true);
    AddBattleBuiltin("Battle_GetPieceAttribute", CheckCodes<S, S>,
                     [](CBattleCall& c) { c.result.SetString(c.Piece().attribute); }, false);
    AddBattleBuiltin("Battle_PieceStateAdd", CheckCodes<V, S, S, S>, StateAdd, true);
    AddBattleBuiltin("Battle_PieceStateRemove", CheckCodes<V, S, S>,
                     [](CBattleCall& c) { c.Battle().RemoveStateById(c.Str(0), 0, c.Str(1)); }, true);
    // The answer is thrown away and the script gets none, so the call counts only for what
    // HasTrait does while testing.
    AddBattleBuiltin("Battle_PieceStateCheckBehavior", CheckCodes<V, S, S>,
                     [](CBattleCall& c) { (void)c.Battle().HasTrait(c.Str(0), c.Str(1), false); }, true);
    // The trait forbids brave, hence the negation: a piece that has it answers false.
    AddBattleBuiltin("Battle_IsUseBrave", CheckCodes<B, S>,
                     [](CBattleCall& c) { c.result.SetBool(!c.Battle().HasTrait(c.Str(0), "ブレイブ不可", true)); },
                     false);
    AddBattleBuiltin("Battle_GetPieceStateNum", CheckCodes<I, S, I>, StateNum, false);
    AddBattleBuiltin("Battle_GetPieceStateKey", CheckCodes<S, S, I, I>, StateKey, false);
    AddBattleBuiltin("Battle_GetPieceStateID", CheckCodes<S, S, I, S>,
                     [](CBattleCall& c) { c.result.SetString(EntryAt<2660>(c).stateId); }, false);
    // The entry holds only the state's id; its kind is read from the definition under that id.
    AddBattleBuiltin("Battle_GetPieceStateKind", CheckCodes<S, S, I, S>, [](CBattleCall& c) {
        c.result.SetString(c.Battle().Definitions().GetBattleState(EntryAt<2687>(c).stateId).kind);
    }, false);
    // The next three read source1, source2 and source3 of the entry in that order, under the
    // script names Source, Factor and Name.
    AddBattleBuiltin("Battle_GetPieceStateSource", CheckCodes<S, S, I, S>,
                     [](CBattleCall& c) { c.result.SetString(EntryAt<2714>(c).source1); }, false);
    AddBattleBuiltin("Battle_GetPieceStateFactor", CheckCodes<S, S, I, S>,
                     [](CBattleCall& c) { c.result.SetString(EntryAt<2741>(c).source2); }, false);
    AddBattleBuiltin("Battle_GetPieceStateName", CheckCodes<S, S, I, S>,
                     [](CBattleCall& c) { c.result.SetString(EntryAt<2768>(c).source3); }, false);
    AddBattleBuiltin("Battle_GetPieceStateExplain", CheckCodes<S, S, I, S>, StateExplain, false);
    AddBattleBuiltin("Battle_IsPieceStateExistKey", CheckCodes<B, S, I, S>, ExistKey, false);
    // The tests by id, kind and group ask the battle for a count and answer true from one up. They
    // pass the block number on as given, without going through Block.
    AddBattleBuiltin("Battle_IsPieceStateExistID", CheckCodes<B, S, I, S>,
                     [](CBattleCall& c) { c.result.SetBool(c.Battle().CountStatesById(c.Str(0), c.Int(1), c.Str(2)) > 0); },
                     false);
    AddBattleBuiltin("Battle_IsPieceStateExistKind", CheckCodes<B, S, I, S>, [](CBattleCall& c) {
        c.result.SetBool(c.Battle().CountStatesByKind(c.Str(0), c.Int(1), c.Str(2)) > 0);
    }, false);
    AddBattleBuiltin("Battle_IsPieceStateExistGroup", CheckCodes<B, S, I, S, I>, [](CBattleCall& c) {
        c.result.SetBool(c.Battle().CountStatesByClass(c.Str(0), c.Int(1), c.Str(2), c.Int(3)) > 0);
    }, false);
    AddBattleBuiltin("Battle_IsPieceStateExistItem", CheckCodes<B, S, I, S>, ExistItem, false);
}
