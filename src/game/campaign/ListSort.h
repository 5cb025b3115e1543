#pragma once
// What every list panel shares: the places of the play's nine sort states,
// the labels the panels show for an order, and the sort procedure that
// turns a list's row records into the commands a panel reads ("SortBegin",
// "SortItem" per row in display order, "SortEnd").
//
// The procedure sorts pointers to the records, never the records: a
// first, unstable pass by the list's comparator, the reversal of a
// reversed kind, then the list's stable passes (the rows each pass finds
// equal keep the order of the steps before).
#include "core/FunctionView.h"
#include "game/defs/StartStates.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CCommand;

// The sort states of the play, in their stored order.
enum EListSortSlot : int {
    kUnitListSort,
    kItemListSort,
    kCityListSort,
    kMissionListSort,
    kSpotMenuListSort,
    kMissionUnitListSort,
    kPieceListSort,
    kShopListSort,
    kMixListSort,
};

// The same kind again counts one more repeat (wrapping as unsigned);
// another kind starts its count at 0. Line and flag stay.
void SelectSortKind(CListSortState& state, uint16_t kind);
// Turns the valid-first pass off when it is on, and on when it is off.
inline void ToggleSortFlag(CListSortState& state) { state.sortToggle = !state.sortToggle; }
inline uint32_t SortRepeat(const CListSortState& state) { return static_cast<uint32_t>(state.repeatCount); }
inline bool IsSortOdd(const CListSortState& state) { return (SortRepeat(state) & 1u) != 0; }
inline bool IsValidFirst(const CListSortState& state) { return !state.sortToggle; }

// The labels of the orders, one table for every list (the map's and the
// battle's). A label that goes on with a name (the skill of the Skill
// kind, the need of the Need kind) ends in ": ".
enum class ESortLabel : uint8_t {
    kClass,
    kClassReversed,
    kName,
    kNameReversed,
    kNumber,
    kNumberReversed,
    kAttributeNear,
    kAttributeFar,
    kPowerNowHighLow,
    kPowerNowLowHigh,
    kPowerMaxHighLow,
    kPowerMaxLowHigh,
    kAttackHighLow,
    kAttackLowHigh,
    kDefenseHighLow,
    kDefenseLowHigh,
    kSpeedHighLow,
    kSpeedLowHigh,
    kLuckHighLow,
    kLuckLowHigh,
    kSkill,
    kSkillOf,
    kTech,
    kTechReversed,
    kEquip,
    kEquipReversed,
    kAbility,
    kFavorite,
    kFavoriteReversed,
    kEffect,
    kEffectReversed,
    kPrice,
    kPriceReversed,
    kArea,
    kAreaReversed,
    kCountry,
    kCountryReversed,
    kMoneyMoreLess,
    kMoneyLessMore,
    kMissionsMoreLess,
    kMissionsLessMore,
    kKind,
    kKindReversed,
    kNewOld,
    kSpotByName,
    kSpotByPosition,
    kNeedOf,
    kNeedHero,
    kNeedMoney,
    kNeedNone,
    kElapse,
    kElapseReversed,
    kCount
};

// The label's text (CP932).
const char* SortLabelText(ESortLabel label);
// The label followed by a name, for the labels that end in ": ".
std::string SortLabelWith(ESortLabel label, const std::string& name);

// Where a list sends its commands: every panel the target path names.
using SortCommandSink = FunctionView<void(const CCommand&)>;

// "SortBegin" with the label and whether the valid-first pass is on, then
// "SortItem" per id with its position, then "SortEnd".
void SendSortOrder(SortCommandSink send, const std::string& label, bool sortValid,
                   const std::vector<const std::string*>& ids);

// The order of one sort: pointers to the row records, which stay where
// they are. `Row` has a string member `id`.
template <class Row>
class CRowOrder {
public:
    explicit CRowOrder(const std::vector<Row>& rows) {
        m_order.reserve(rows.size());
        for (const Row& row : rows) m_order.push_back(&row);
    }
    // The first pass: introspective sort; rows equal under `less` end in no
    // particular order.
    template <class Less>
    void Sort(Less less) {
        std::sort(m_order.begin(), m_order.end(), [&](const Row* a, const Row* b) { return less(*a, *b); });
    }
    void Reverse() { std::reverse(m_order.begin(), m_order.end()); }
    // A pass that keeps the order of the rows it finds equal.
    template <class Before>
    void StablePass(Before before) {
        std::stable_sort(m_order.begin(), m_order.end(), [&](const Row* a, const Row* b) { return before(*a, *b); });
    }
    // A stable pass by `less`, turned round when `reversed`: a reversed
    // kind reverses the order, never the rows it finds equal, so a row
    // keeps its place among its equals whichever way the list runs.
    template <class Less>
    void StableBy(Less less, bool reversed) {
        if (reversed) StablePass([&](const Row& a, const Row& b) { return less(b, a); });
        else StablePass(less);
    }
    // The first pass again, by a key of each row (any type with < and !=)
    // and `tail` where the keys are equal: where key order and `tail`
    // together give the answers of `less`, the rows end in the order
    // Sort(less) gives them, with no reads through the rows for the keys.
    template <class KeyOf, class Tail>
    void SortKeyed(KeyOf keyOf, Tail tail) {
        using Key = decltype(keyOf(*m_order.front()));
        if (m_order.empty()) return;
        std::vector<std::pair<Key, const Row*>> keyed;
        keyed.reserve(m_order.size());
        for (const Row* row : m_order) keyed.emplace_back(keyOf(*row), row);
        std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
            if (a.first != b.first) return a.first < b.first;
            return tail(*a.second, *b.second);
        });
        for (size_t i = 0; i < keyed.size(); ++i) m_order[i] = keyed[i].second;
    }
    // A stable pass by an unsigned key, low first: the order StablePass
    // gives with "key(a) < key(b)", by counting one byte at a time (only
    // the bytes in which the keys differ).
    template <class KeyOf>
    void StableByKey(KeyOf keyOf) {
        const size_t n = m_order.size();
        std::vector<std::pair<uint64_t, const Row*>> from(n), to(n);
        uint64_t all = ~uint64_t{0}, any = 0;
        for (size_t i = 0; i < n; ++i) {
            from[i] = {static_cast<uint64_t>(keyOf(*m_order[i])), m_order[i]};
            all &= from[i].first;
            any |= from[i].first;
        }
        const uint64_t differ = all ^ any;
        if (differ == 0) return;
        for (int shift = 0; shift < 64; shift += 8) {
            if (((differ >> shift) & 0xFF) == 0) continue;
            size_t start[257] = {};
            for (const auto& item : from) ++start[((item.first >> shift) & 0xFF) + 1];
            for (int d = 0; d < 256; ++d) start[d + 1] += start[d];
            for (const auto& item : from) to[start[(item.first >> shift) & 0xFF]++] = item;
            from.swap(to);
        }
        for (size_t i = 0; i < n; ++i) m_order[i] = from[i].second;
    }
    const std::vector<const Row*>& Rows() const { return m_order; }
    void Send(SortCommandSink send, const std::string& label, bool sortValid) const {
        std::vector<const std::string*> ids;
        ids.reserve(m_order.size());
        for (const Row* row : m_order) ids.push_back(&row->id);
        SendSortOrder(send, label, sortValid, ids);
    }

private:
    std::vector<const Row*> m_order;
};

// The name order every list offers (名前順): the names' CP932 bytes as
// unsigned values, the first byte that differs deciding and a name that
// begins another coming first. It is the characters' code order the label
// promises, never a reading: kana before kanji, 算盤 (0x8E5A) before 草鞋
// (0x9190). Every list sorts its names in this order:
// std::string compares its characters as unsigned char, which is it; the
// name says which order a list means.
inline bool NameCodeLess(const std::string& a, const std::string& b) { return a < b; }

// The lexicographic comparison of two id lists, byte-wise per element; a
// list that begins the other is the smaller.
template <class List>
bool IdListLess(const List& a, const List& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}
