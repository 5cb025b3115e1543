#include "stage/dialog/DialogActions.h"

#include "engine/CDialogModel.h"

#include <algorithm>

void SetSliderPosition(CDialogModel& model, CItemRef slider, int32_t position, int32_t code) {
    CDialogItem& item = ItemOf(model, slider);
    const int32_t clamped = std::clamp(position, item.rangeMin, std::max(item.rangeMin, item.rangeMax));
    if (clamped == item.position && code != SB_ENDSCROLL) return;
    item.position = clamped;
    model.SendScroll(slider.panel, item.id, true, code);
}

void StepSlider(CDialogModel& model, CItemRef slider, int32_t code) {
    const CDialogItem& item = ItemOf(model, slider);
    // Wide steps saturate instead of wrapping.
    int64_t position = item.position;
    switch (code) {
    case SB_LINEUP: position -= item.lineSize; break;
    case SB_LINEDOWN: position += item.lineSize; break;
    case SB_PAGEUP: position -= item.pageSize; break;
    case SB_PAGEDOWN: position += item.pageSize; break;
    case SB_TOP: position = item.rangeMin; break;
    case SB_BOTTOM: position = item.rangeMax; break;
    default: return;
    }
    position = std::clamp<int64_t>(position, item.rangeMin, std::max(item.rangeMin, item.rangeMax));
    const int32_t before = item.position;
    SetSliderPosition(model, slider, static_cast<int32_t>(position), code);
    if (model.IsEnded()) return;
    const int32_t after = ItemOf(model, slider).position;
    if (after != before) SetSliderPosition(model, slider, after, SB_ENDSCROLL);
}

bool SelectTab(CDialogModel& model, CItemRef tabs, int32_t tab) {
    CDialogItem& item = ItemOf(model, tabs);
    const auto count = static_cast<int32_t>(item.itemTexts.size());
    if (count == 0) return false;
    tab = ((tab % count) + count) % count;
    if (tab == item.selection) return false;
    item.selection = tab;
    model.SendNotify(tabs.panel, item.id, TCN_SELCHANGE);
    return true;
}

void SendSpin(CDialogModel& model, CItemRef spin, bool up) {
    model.SendScroll(spin.panel, ItemOf(model, spin).id, false, up ? SB_LINEDOWN : SB_LINEUP);
}

CItemRef FindTabControl(const CDialogModel& model) {
    const std::vector<CDialogItem>& items = model.GetItems(0);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind == EDialogControl::kTab) return {0, static_cast<int32_t>(i)};
    }
    return {};
}

CItemRef FindSpinFor(const CDialogModel& model, CItemRef edit) {
    const int32_t id = ItemOf(model, edit).id;
    const std::vector<CDialogItem>& items = model.GetItems(edit.panel);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind == EDialogControl::kSpin && items[i].buddy == id && items[i].enabled)
            return {edit.panel, static_cast<int32_t>(i)};
    }
    return {};
}
