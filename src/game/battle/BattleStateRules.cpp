// Battle states: building entries from effects, adding with stacking,
// removal, traits, countdown, panel and ability states, needs and the
// battle preparation.
#include "core/Saturate.h"
#include "game/battle/BattleErrors.h"
#include "game/battle/CBattle.h"
#include "game/defs/CDefinitionDatabase.h"

#include <algorithm>

namespace {
// Pairs an effect's kind word with its number. The numbers must stay equal to the kState constants
// in BattleStates.h, because nothing else ties the two lists together.
struct CKindWord {
    const char* word;
    int32_t code;
};
constexpr CKindWord kKindWords[] = {
    {"攻", 1}, {"防", 2}, {"速", 3}, {"運", 4}, {"全", 5}, {"ランダム", 6}, {"ボーナス", 0}, {"与ダメージ", 9},
    {"与属性ダメージ", 10}, {"与会心ダメージ", 11}, {"累積ヘイト", 12}, {"揮発へイト", 13}, {"被ダメージ", 14},
    {"被属性ダメージ", 15}, {"被会心ダメージ", 16}, {"回復量", 17}, {"回復ディレイ", 18}, {"回復異常回復", 19},
    {"ディレイ", 20}, {"与ディレイ", 21}, {"会心与ディレイ", 22}, {"ウエイト", 23}, {"ブレイブ発生", 24},
    {"ターン兵力回復", 25}, {"ターン兵力減少", 26}, {"自ターンブレイブ", 27}, {"消費ブレイブ", 28},
    {"壊滅ブレイブ", 29}, {"兵力増加", 30},
};

// The sum is formed in 64 bits and then cut to the 32-bit range, so a counter stops at its limit
// instead of wrapping: 2147483647 plus 5 stays 2147483647.
int32_t AddSaturated(int32_t a, int64_t b) { return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX)); }

int32_t NeedCode(bool inBattle, const std::string& need) {
    return inBattle && !need.empty() ? CPlayData::ParseEffectNeed(need) : 0;
}
} // namespace

int32_t StateKindCode(const std::string& word) {
    if (word == "治") return -1;
    for (const CKindWord& kind : kKindWords) {
        if (word == kind.word) return kind.code;
    }
    BattleSyntaxFault(kBattleModelSource, 917, "unknown state kind word " + word);
}

// `created` is filled only when a new entry was made. AddState relies on this: a filled `created`
// has to be put into the block, while an empty one means that the held entry was changed in place
// or that there is nothing to store.
CBattleStateEntry* ParseBattleStateEffect(bool inBattle, const CCommand& effect, CBattleStateEntry* existing,
                                          std::unique_ptr<CBattleStateEntry>& created) {
    const std::string& name = effect.GetName();
    if (name == "ステータス" || name == "戦闘計算") {
        std::string kind, need, remove;
        CVariant add; // absent: int 0
        // A missing rate is neutral, since 100 percent becomes a factor of 1, and a missing rest
        // is endless, since CountDownStates passes over values above 99998.
        float rate = 100.0f;
        int32_t rest = 99999, max = 0;
        GetParams(effect, {ParamString("kind", kind), ParamValue("add", add), ParamPercent("rate", rate),
                           ParamString("need", need), ParamString("delete", remove), ParamInt("rest", rest),
                           ParamInt("max", max)});
        double addValue = 0.0, addRate = 0.0;
        // An int add is a flat amount, a percent add a share of the base value. 20 percent is
        // stored as addRate 0.2, so a base of 200 with rate 1 becomes 200 + 40 = 240.
        if (add.GetCode() == kTypeInt || add.IsEmpty()) addValue = add.GetInt();
        else if (add.GetCode() == kTypePercent) addRate = add.GetFloat() * 0.01;
        else BattleSyntaxFault(kBattleModelSource, 927, "the add of @" + name + " is neither int nor percent");
        const int32_t code = StateKindCode(kind);
        if (code < 0) return nullptr;
        if (code == kStateBonus) {
            auto entry = std::make_unique<CBattleStateCommandEntry>();
            entry->command = effect;
            entry->rest = rest;
            created = std::move(entry);
            return created.get();
        }
        const int32_t needCode = NeedCode(inBattle, need);
        const double rateValue = rate * 0.01;
        // Stacking sums the add parts and multiplies the rates: adding 10 at rate 150 percent
        // twice gives add 20 and rate 2.25. Kind, need and max stay those of the first addition.
        // The type test must come first, because the cast is unchecked.
        if (existing && existing->GetEntryType() == EStateEntryType::kValue) {
            auto& value = static_cast<CBattleStateValueEntry&>(*existing);
            value.value.add += addValue;
            value.value.addRate += addRate;
            value.value.rate *= rateValue;
            // rest is held twice, in the entry and in its value block, and both copies must change
            // together, here and in CountDownStates.
            value.rest = rest;
            value.value.rest = rest;
            return existing;
        }
        auto entry = std::make_unique<CBattleStateValueEntry>();
        entry->kind = code;
        entry->value = CBattleParamModifier{addValue, addRate, rateValue, needCode, rest, max};
        entry->rest = rest;
        created = std::move(entry);
        return created.get();
    }
    if (name == "性質") {
        std::string kind, need;
        int32_t rest = 99999;
        bool isVolatile = false;
        GetParams(effect, {ParamString("kind", kind), ParamInt("rest", rest), ParamBool("揮発", isVolatile),
                           ParamString("need", need)});
        const int32_t needCode = NeedCode(inBattle, need);
        // Adding a trait again renews only its rest; the kind, need and volatility just read are
        // dropped and the first ones stay.
        if (existing && existing->GetEntryType() == EStateEntryType::kCommand &&
            static_cast<CBattleStateCommandEntry&>(*existing).IsTrait()) {
            existing->rest = rest;
            return existing;
        }
        auto entry = std::make_unique<CBattleStateCommandEntry>();
        entry->command = effect;
        entry->rest = rest;
        entry->traitKind = kind;
        entry->traitNeed = needCode;
        entry->traitVolatile = isVolatile;
        created = std::move(entry);
        return created.get();
    }
    if (name == "戦闘準備" || name == "戦略準備") {
        auto entry = std::make_unique<CBattleStateCommandEntry>();
        entry->command = effect;
        entry->rest = 99999;
        created = std::move(entry);
        return created.get();
    }
    BattleSyntaxFault(kBattleModelSource, 1009, "unknown battle-state effect @" + name);
}

void CBattle::AddState(int block, const std::string& pieceId, const std::string& stateId, const std::string& source1,
                       const std::string& source2, const std::string& source3) {
    const CBattleStateDefinition& state = m_definitions->GetBattleState(stateId);
    CBattlePiece& piece = GetPiece(pieceId);
    if (block < 0 || block >= kStateBlockCount) BattleFault(kBattleModelSource, 476, "no state block " + std::to_string(block));
    CStateBlock& states = piece.states[static_cast<size_t>(block)];
    // Block 0 holds one entry for each state kind. In the other blocks the sources are part of the
    // key, so a kind can be present several times, once for each pair of source2 and source1.
    const std::string key = block == 0 ? state.kind : state.kind + "＠" + source2 + "＠" + source1;
    CBattleStateEntry* held = nullptr;
    auto found = states.find(key);
    if (found != states.end()) {
        CBattleStateEntry& entry = *found->second;
        // stackCount counts the additions after the first. With a stack of 3 it goes 0, 1, 2, and
        // the fourth addition fails this test and is decided by level; with a stack of 1 the
        // second already is.
        if (entry.stackCount < state.stack - 1) {
            entry.stackCount += 1;
            held = &entry;
        } else if (state.level > m_definitions->GetBattleState(entry.stateId).level) {
            // `held` stays null here, so the parser builds a new entry with stackCount 0. An equal
            // or lower level changes nothing, and the held entry's rest is not renewed either.
            states.erase(found);
        } else {
            return;
        }
    }
    std::unique_ptr<CBattleStateEntry> created;
    CBattleStateEntry* entry = ParseBattleStateEffect(InBattle(), state.effect, held, created);
    // 治 ends here with nothing to store. If the level test above erased a held entry of the same
    // kind, that removal is the state's whole effect, so the change is flagged before leaving.
    if (!entry) {
        piece.statesChanged = true;
        return;
    }
    // After a merge these overwrite the old values, so later level tests and removals by id go by
    // the state that was added last.
    entry->stateId = stateId;
    entry->source1 = source1;
    entry->source2 = source2;
    entry->source3 = source3;
    if (created) states[key] = std::move(created);
    // ApplyAllAbilityStates visits the pieces in this set, so one that leaves the field is still
    // found and loses its ability states.
    if (block == 2) m_abilityHolders.insert(pieceId);
    piece.statesChanged = true;
}

// Removes one entry at most, the first match in key order; outside block 0 the same state from
// other sources stays. The piece is flagged as changed even if nothing matched.
void CBattle::RemoveStateById(const std::string& pieceId, int block, const std::string& stateId) {
    CBattlePiece& piece = GetPiece(pieceId);
    if (block < 0 || block >= kStateBlockCount) return;
    CStateBlock& states = piece.states[static_cast<size_t>(block)];
    for (auto at = states.begin(); at != states.end(); ++at) {
        if (at->second->stateId == stateId) {
            states.erase(at);
            break;
        }
    }
    piece.statesChanged = true;
}

void CBattle::RemoveStateByKind(const std::string& pieceId, int block, const std::string& kind) {
    CBattlePiece& piece = GetPiece(pieceId);
    if (block < 0 || block >= kStateBlockCount) return;
    CStateBlock& states = piece.states[static_cast<size_t>(block)];
    for (auto at = states.begin(); at != states.end(); ++at) {
        if (m_definitions->GetBattleState(at->second->stateId).kind == kind) {
            states.erase(at);
            break;
        }
    }
    piece.statesChanged = true;
}

void CBattle::RemoveStatesByClass(const std::string& pieceId, int block, const std::string& className,
                                  int32_t maxLevel) {
    CBattlePiece& piece = GetPiece(pieceId);
    if (block < 0 || block >= kStateBlockCount) return;
    const size_t removed = std::erase_if(piece.states[static_cast<size_t>(block)], [&](const auto& item) {
        const CBattleStateDefinition& state = m_definitions->GetBattleState(item.second->stateId);
        // A negative maxLevel lifts the level limit and an empty className accepts every class, so
        // an empty name with -1 clears the block. A maxLevel of 2 removes levels up to and
        // including 2.
        return (maxLevel < 0 || state.level <= maxLevel) && (className.empty() || state.className == className);
    });
    if (removed) piece.statesChanged = true;
}

// Counts entries, not stacks: a state stacked three times under one key counts once.
int32_t CBattle::CountStatesById(const std::string& pieceId, int block, const std::string& stateId) {
    CBattlePiece& piece = GetPiece(pieceId);
    if (block < 0 || block >= kStateBlockCount) return 0;
    return static_cast<int32_t>(std::count_if(piece.states[static_cast<size_t>(block)].begin(),
                                              piece.states[static_cast<size_t>(block)].end(),
                                              [&](const auto& item) { return item.second->stateId == stateId; }));
}

int32_t CBattle::CountStatesByKind(const std::string& pieceId, int block, const std::string& kind) {
    CBattlePiece& piece = GetPiece(pieceId);
    if (block < 0 || block >= kStateBlockCount) return 0;
    int32_t count = 0;
    for (const auto& [key, entry] : piece.states[static_cast<size_t>(block)]) {
        if (m_definitions->GetBattleState(entry->stateId).kind == kind) ++count;
    }
    return count;
}

int32_t CBattle::CountStatesByClass(const std::string& pieceId, int block, const std::string& className,
                                    int32_t level) {
    CBattlePiece& piece = GetPiece(pieceId);
    if (block < 0 || block >= kStateBlockCount) return 0;
    int32_t count = 0;
    for (const auto& [key, entry] : piece.states[static_cast<size_t>(block)]) {
        const CBattleStateDefinition& state = m_definitions->GetBattleState(entry->stateId);
        // The special values of RemoveStatesByClass do not hold here: a negative level is a real
        // bound, and an empty className matches only states whose class is empty.
        if (state.className == className && state.level <= level) ++count;
    }
    return count;
}

// The entry's source2 must be an item's id. The state belongs to that item when one of its effects
// named effectName carries the state's id.
bool CBattle::IsStateFromItem(const CBattleStateEntry& entry, const std::string& effectName) const {
    for (const CCommand& effect : m_definitions->GetItem(entry.source2).effects) {
        if (effect.GetName() != effectName) continue;
        const CCommandParam* id = effect.FindParam("id");
        if (id && id->GetValue()->GetString() == entry.stateId) return true;
    }
    return false;
}

bool CBattle::HasTrait(const std::string& pieceId, const std::string& kind, bool keep) {
    return HasTrait(GetPiece(pieceId), kind, keep);
}

// Searches the blocks from 0 to 3, each in key order, and lets the first trait of this kind
// decide. If its need is not met the answer is false, and later traits of the kind are not looked
// at.
bool CBattle::FindTrait(CBattlePiece& piece, std::string_view kind, bool keep) {
    for (CStateBlock& states : piece.states) {
        for (auto at = states.begin(); at != states.end(); ++at) {
            if (at->second->GetEntryType() != EStateEntryType::kCommand) continue;
            const auto& trait = static_cast<const CBattleStateCommandEntry&>(*at->second);
            if (!trait.IsTrait() || trait.traitKind != kind) continue;
            if (trait.traitNeed != 0 && !CheckNeed(trait.traitNeed, piece)) return false;
            // A volatile trait is used up by a successful query, so a caller that only wants to
            // look must pass keep as true.
            if (!keep && trait.traitVolatile) {
                states.erase(at);
                piece.statesChanged = true;
            }
            return true;
        }
    }
    return false;
}

// Searches in the same order as FindTrait, but tests no need and uses up no volatile trait. The
// result is empty when the piece has none.
std::string CBattle::GetTraitSource(const std::string& pieceId, const std::string& kind) {
    CBattlePiece& piece = GetPiece(pieceId);
    for (const CStateBlock& states : piece.states) {
        for (const auto& [key, entry] : states) {
            if (entry->GetEntryType() != EStateEntryType::kCommand) continue;
            const auto& trait = static_cast<const CBattleStateCommandEntry&>(*entry);
            if (trait.IsTrait() && trait.traitKind == kind) return trait.source2;
        }
    }
    return {};
}

// Counts down block 0 alone. Ability and panel states, in blocks 2 and 3, are rebuilt from the
// field instead and end when they are not added again.
void CBattle::CountDownStates(const std::string& pieceId, bool suppress) {
    CBattlePiece& piece = GetPiece(pieceId);
    if (suppress) return;
    CStateBlock& states = piece.states[0];
    for (auto at = states.begin(); at != states.end();) {
        CBattleStateEntry& entry = *at->second;
        if (entry.rest < 1 || entry.rest > 99998) {
            ++at;
            continue;
        }
        // The flag is spent on the first entry with a running rest, in key order; the entries
        // after it are counted down in the same pass.
        if (piece.skipNextCountdown) {
            piece.skipNextCountdown = false;
            ++at;
            continue;
        }
        entry.rest -= 1;
        if (entry.GetEntryType() == EStateEntryType::kValue) static_cast<CBattleStateValueEntry&>(entry).value.rest = entry.rest;
        if (entry.rest == 0) {
            // erase gives the next entry, so the loop must not step forward as well. A rest of 2
            // becomes 1 at the first countdown and is erased at the second.
            at = states.erase(at);
            piece.statesChanged = true;
        } else {
            ++at;
        }
    }
}

// Rebuilds block 3 from the cell under the piece. Clearing comes before the field test, so a piece
// that left the field ends with no panel state.
void CBattle::ApplyPanelState(const std::string& pieceId) {
    CBattlePiece& piece = GetPiece(pieceId);
    if (!piece.states[3].empty()) {
        piece.states[3].clear();
        piece.statesChanged = true;
    }
    if (!piece.IsOnField() || !HasCells()) return;
    const CFieldCell& cell = CellSlot(piece.column, piece.row);
    if (cell.effect.empty()) return;
    const std::string effect = cell.effect;
    const std::string object = cell.object;
    AddState(3, pieceId, effect, "", object, "");
    piece.statesChanged = true;
}

void CBattle::ApplyAllPanelStates() {
    for (CBattlePiece* piece : std::vector<CBattlePiece*>(m_pieceList)) ApplyPanelState(piece->id);
}

// Clears block 2, then tries the abilities of the pieces standing in the visible columns, this
// piece included, against its cell. Without the clearing, repeated calls would run into AddState's
// stacking rules.
void CBattle::ApplyAbilityStates(const std::string& pieceId) {
    CBattlePiece& piece = GetPiece(pieceId);
    ++m_abilityVisits;
    if (!piece.states[2].empty()) {
        piece.states[2].clear();
        piece.statesChanged = true;
    }
    if (!piece.IsOnField() || !HasCells()) return;
    for (int32_t r = 0; r < kFieldRows; ++r) {
        for (int32_t c = 0; c < kVisibleColumns; ++c) {
            const std::string& occupant = CellSlot(c, r).occupant;
            if (occupant.empty()) continue;
            const CBattlePiece& owner = GetPiece(occupant);
            for (const std::string& ability : std::vector<std::string>(owner.abilities)) {
                ApplyAbilityState(piece, owner, ability);
            }
        }
    }
    piece.statesChanged = true;
}

void CBattle::ApplyAllAbilityStates() {
    // The ability states of every piece, visiting only the pieces whose
    // states can change: those standing on a cell, and those that were given
    // ability states since the last time (a piece off the field loses them
    // here). A piece off the field without any has nothing to lose or gain,
    // so a battle of thousands of waiting pieces costs what an empty one does
    // and adding pieces one by one stays linear in their number.
    std::vector<CBattlePiece*> visit;
    for (const CFieldCell& cell : m_cells) {
        if (cell.occupant.empty()) continue;
        if (CBattlePiece* piece = FindPiece(cell.occupant)) visit.push_back(piece);
    }
    for (const std::string& id : m_abilityHolders) {
        // The set can still name pieces destroyed since the last time, and GetPiece would fault on
        // them.
        if (CBattlePiece* piece = FindPiece(id)) visit.push_back(piece);
    }
    // Emptied before the visits, because AddState fills the set again with the pieces that receive
    // ability states now; emptying it afterwards would lose them for the next time.
    m_abilityHolders.clear();
    // In the order the pieces were made; each piece's states depend only on
    // the field, not on the order of the visits.
    std::sort(visit.begin(), visit.end(),
              [](const CBattlePiece* a, const CBattlePiece* b) { return a->creationNumber < b->creationNumber; });
    // A piece on the field that also held ability states is listed twice. unique drops only
    // neighbours, so the sort has to come first.
    visit.erase(std::unique(visit.begin(), visit.end()), visit.end());
    for (CBattlePiece* piece : visit) ApplyAbilityStates(piece->id);
}

// Applies one ability of `owner` for each point of its range that falls on the target's cell. If
// two points fall there, the effects go through AddState twice and its stacking rules decide.
void CBattle::ApplyAbilityState(CBattlePiece& target, const CBattlePiece& owner, const std::string& abilityId) {
    const CAbilityDefinition& ability = m_definitions->GetAbility(abilityId);
    for (const CRangeDiagram::CPoint& point : ability.effectRange.points) {
        int32_t column, row;
        if (point.relative) {
            // Ranges are written for side true, which faces rising columns, and mirrored for the
            // other side; rows are not. With x = 1, side true in column 1 reaches column 2, and
            // the other side in column 4 reaches column 3.
            column = owner.column + (owner.side ? point.x : -point.x);
            row = owner.row + point.y;
        } else {
            column = owner.side ? point.x : 5 - point.x;
            row = point.y;
        }
        if (column != target.column || row != target.row) continue;
        bool apply = false;
        switch (ability.target) {
        case kTargetNone:
        case kTargetUnExist: break;
        case kTargetAll:
        case kTargetExist: apply = true; break;
        case kTargetFriend: apply = owner.side == target.side; break;
        case kTargetEnemy: apply = owner.side != target.side; break;
        default: BattleFault(kBattleModelSource, 1341, "ability " + abilityId + " has an unknown effect side");
        }
        if (!apply) continue;
        for (const CCommand& effect : ability.effects) {
            if (effect.GetName() != "戦闘状態") {
                BattleFault(kBattleModelSource, 1367, "ability " + abilityId + " has the effect @" + effect.GetName() +
                                                          ", not 戦闘状態");
            }
            std::string id;
            GetParams(effect, {ParamString("id", id)});
            // Owner and ability both become part of the key in block 2, so the same ability held
            // by two owners leaves two separate entries on the target.
            AddState(2, target.id, id, owner.id, abilityId, "");
        }
    }
}

void CBattle::MarkFieldPiecesChanged() {
    for (CBattlePiece* piece : m_pieceList) {
        if (piece->IsOnField()) piece->statesChanged = true;
    }
}

bool CBattle::CheckNeed(int32_t code, const CBattlePiece& piece) const {
    // The sides face each other between columns 2 and 3, so ahead means a higher column for side
    // true and a lower one for the other.
    const int32_t front = piece.side ? 2 : 3;
    const int32_t ahead = piece.side ? 1 : -1;
    auto occupied = [&](int32_t column) {
        if (!HasCells() || column < 0 || column >= kFieldColumns || piece.row < 0) return false;
        return !CellSlot(column, piece.row).occupant.empty();
    };
    switch (code) {
    case 0: return true;
    case 1: return piece.column == front;
    case 2: return CPlayData::NeedMatchesPower(code, piece.powerNow, piece.powerMax);
    case 30: return opponentPowerRatio >= 1.0f;
    // Holds in the front column, or when the next cell ahead is empty. Code 40 is the same test
    // towards the rear, with 0 and 5 as the last columns.
    case 39: return piece.column == front || !occupied(piece.column + ahead);
    case 40: return piece.column == (piece.side ? 0 : 5) || !occupied(piece.column - ahead);
    default: break;
    }
    if (code >= 3 && code <= 20) return !m_play || CPlayData::NeedMatchesAttribute(code, piece.attribute);
    if (code >= 21 && code <= 29) return false;
    if (code >= 31 && code <= 38) return CPlayData::NeedMatchesPower(code, piece.powerNow, piece.powerMax);
    // Codes outside the ranges above, such as 41 or a negative one, count as met.
    return true;
}

void CBattle::ApplyPreparationEffect(const CBattleStateDefinition& state, CBattlePiece& piece) {
    const CCommand& effect = state.effect;
    if (effect.GetName() != "戦闘準備") return;
    std::string kind, remove;
    CVariant add; // absent: int 0
    GetParams(effect, {ParamString("kind", kind), ParamValue("add", add), ParamString("delete", remove)});
    int32_t d = 0;
    double p = 0.0;
    // An int goes into d and a percent into p, and the other stays 0. An int add for 開始兵力
    // therefore gives neither a raise nor a cut.
    if (add.GetCode() == kTypeInt || add.IsEmpty()) d = add.GetInt();
    else if (add.GetCode() == kTypePercent) p = add.GetFloat();
    else BattleSyntaxFault(kBattleModelSource, 2632, "the add of 戦闘準備 in state " + state.id + " is neither int nor percent");
    if (kind == "ターンブレイブ") {
        turnBrave = AddSaturated(turnBrave, d);
    } else if (kind == "戦闘ターン数") {
        // A limit of -1 is passed over, so an add of 3 does not turn it into 2.
        if (turnLimit != -1) turnLimit = AddSaturated(turnLimit, d);
    } else if (kind == "開始ブレイブ") {
        // The report below carries the requested count, not what was left after AddBraveBall
        // applied its limits.
        AddBraveBall(piece.side, d);
        CCommand report("AddBraveBall");
        report.AddBoolParam("left", piece.side);
        report.AddIntParam("num", d);
        if (m_scene) m_scene->SendEffectorCommand(report);
    } else if (kind == "最速行動") {
        piece.wait = 0;
    } else if (kind == "開始兵力") {
        // A raise lifts both powers: with 50 percent, 800 of 1000 becomes 1200 of 1500. A cut
        // leaves powerMax alone: with -50 percent it becomes 400 of 1000. powerMax is set first,
        // because powerNow is clamped to it.
        if (p > 0) {
            const double f = 1.0 + p * 0.01;
            piece.powerMax = std::max(SaturateToInt32(f * piece.powerMax), 0);
            piece.powerNow = std::clamp(SaturateToInt32(f * piece.powerNow), 0, piece.powerMax);
        } else {
            piece.powerNow = std::clamp(SaturateToInt32((p + 100.0) * piece.powerNow * 0.01), 0, piece.powerMax);
        }
    } else if (kind == "揮発へイト") {
        piece.volatileHate = AddSaturated(piece.volatileHate, d);
    } else {
        BattleFault(kBattleModelSource, 2678, "unknown 戦闘準備 kind " + kind + " in state " + state.id);
    }
}
