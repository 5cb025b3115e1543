/*
 * Keeps a list's chosen order, gives the text for that order and sends a sorted id list to a panel
 * as commands. The caller passes the label, the ids and the sink, and each send runs as begin,
 * items, end. The stored sort state changes here only when a kind is selected; the rest reads a
 * constant table or its own arguments.
 */
#include "game/campaign/ListSort.h"

#include "script/value/CCommand.h"

#include <array>
#include <iterator>

namespace {

// By ESortLabel; docs/authoring.md lists the same words.
constexpr std::array<const char*, static_cast<size_t>(ESortLabel::kCount)> kLabels = {
    "分類順",
    "分類順(逆)",
    "名前順",
    "名称順(逆)",
    "番号順",
    "番号順(逆)",
    "属性順(近接優先)",
    "属性順(遠隔優先)",
    "現在兵力順(高-低)",
    "現在兵力順(低-高)",
    "最大兵力順(高-低)",
    "最大兵力順(低-高)",
    "攻撃順(高-低)",
    "攻撃順(低-高)",
    "防御順(高-低)",
    "防御順(低-高)",
    "速さ順(高-低)",
    "速さ順(低-高)",
    "運順(高-低)",
    "運順(低-高)",
    "才能順",
    "才能順: ",
    "技能順",
    "技能順(逆)",
    "装備順",
    "装備順(逆)",
    "特性順",
    "好み順",
    "好み順(逆)",
    "効果順",
    "効果順(逆)",
    "価格順",
    "価格順(逆)",
    "地域順",
    "地域順(逆)",
    "所属国順",
    "所属国順(逆)",
    "提供資金順(多-少)",
    "提供資金順(少-多)",
    "任務数順(多-少)",
    "任務数順(少-多)",
    "種類順",
    "種類順(逆)",
    "新旧順",
    "地点順(名称)",
    "地点順(位置)",
    "必要条件順: ",
    "必要条件順: 英雄",
    "必要条件順: 資金",
    "必要条件順: なし",
    "発生順",
    "発生順(逆)",
};

} // namespace

void SelectSortKind(CListSortState& state, uint16_t kind) {
    if (kind == state.sortKind) {
        // Adding as unsigned avoids signed overflow at INT32_MAX, and the low bit read by
        // IsSortOdd still alternates across the wrap.
        state.repeatCount = static_cast<int32_t>(SortRepeat(state) + 1u);
    } else {
        state.sortKind = kind;
        state.repeatCount = 0;
    }
}

const char* SortLabelText(ESortLabel label) {
    const auto index = static_cast<size_t>(label);
    // kCount equals the table size, so it takes the fallback instead of reading past the end.
    return index < kLabels.size() ? kLabels[index] : "";
}

std::string SortLabelWith(ESortLabel label, const std::string& name) { return SortLabelText(label) + name; }

void SendSortOrder(SortCommandSink send, const std::string& label, bool sortValid,
                   const std::vector<const std::string*>& ids) {
    CCommand begin("SortBegin");
    begin.AddStringParam("name", label);
    begin.AddBoolParam("sort_valid", sortValid);
    send(begin);
    // One command for every row, its two values set in place.
    CCommand item("SortItem");
    // These two calls fix the positions used below: id at 0, index at 1.
    item.AddStringParam("id", std::string());
    item.AddIntParam("index", 0);
    int32_t index = 0;
    for (const std::string* id : ids) {
        item.GetParamAt(0)->Value().SetString(*id);
        item.GetParamAt(1)->Value().SetInt(index++);
        send(item);
    }
    // Sent for an empty list too, straight after SortBegin.
    send(CCommand("SortEnd"));
}
