/*
 * Carries out a user's move on a control and tells the dialog's procedure through the model. Where
 * a slider or tab changes, the item is updated before the message goes out, so a handler reads the
 * new state. Text editing sends no message: it works on a field and a caret the caller keeps, and
 * brings the caret onto a character boundary before the text is touched. The helpers at the top
 * find those boundaries in Shift-JIS bytes.
 */
#include "stage/dialog/DialogActions.h"

#include "engine/CDialogModel.h"
#include "platform/PlatformText.h"
#include "stage/dialog/CDialogInput.h"

#include <algorithm>

namespace {

// Byte index of the character before `at` (double-byte characters whole).
size_t PreviousChar(const std::string& text, size_t at) {
    // Walks from the start, because a trail byte can have the value of a lead byte and a step
    // backwards could not tell them apart.
    size_t i = 0, last = 0;
    while (i < at && i < text.size()) {
        last = i;
        i += IsSjisLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
    }
    return last;
}

size_t NextChar(const std::string& text, size_t at) {
    if (at >= text.size()) return text.size();
    return std::min(text.size(), at + (IsSjisLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1));
}

// The caret on the boundary at or before it.
size_t OnBoundary(const std::string& text, size_t caret) {
    if (caret >= text.size()) return text.size();
    // With one double-byte character and a caret of 1, the character ends at 2, past the caret, so
    // the caret falls back to 0.
    const size_t next = NextChar(text, PreviousChar(text, caret));
    return next <= caret ? next : PreviousChar(text, caret);
}

} // namespace

void SetSliderPosition(CDialogModel& model, CItemRef slider, int32_t position, int32_t code) {
    CDialogItem& item = ItemOf(model, slider);
    // The inner max keeps the upper bound from lying below the lower one, which std::clamp does
    // not allow; a reversed range pins the slider to rangeMin.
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
    // A copy, since item refers to the live control and its position changes in the next call.
    const int32_t before = item.position;
    SetSliderPosition(model, slider, static_cast<int32_t>(position), code);
    if (model.IsEnded()) return;
    // Read again from the model, as the procedure may have moved the slider while handling the
    // step.
    const int32_t after = ItemOf(model, slider).position;
    if (after != before) SetSliderPosition(model, slider, after, SB_ENDSCROLL);
}

bool SelectTab(CDialogModel& model, CItemRef tabs, int32_t tab) {
    CDialogItem& item = ItemOf(model, tabs);
    const auto count = static_cast<int32_t>(item.itemTexts.size());
    if (count == 0) return false;
    // The remainder of a negative number is negative in C++, hence the added count: with 3 tabs,
    // -1 gives -1, then 2, the last tab.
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

void TypeIntoField(CDialogItem& field, size_t& caret, const std::string& text) {
    std::string typed;
    for (char c : text) {
        // The cast matters where char is signed: bytes of double-byte characters from 0x80 up
        // would otherwise be negative and be dropped as control characters.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) typed += c;
    }
    const size_t limit = static_cast<size_t>(std::max(field.limit, 0));
    const size_t room = limit > field.text.size() ? limit - field.text.size() : 0;
    // Counts bytes, not characters. With room for 3 bytes and two double-byte characters typed,
    // the first ends at 2 and fits, the second would end at 4, so fits stays 2.
    size_t fits = 0;
    while (fits < typed.size()) {
        const size_t next = NextChar(typed, fits);
        if (next > room) break;
        fits = next;
    }
    typed.resize(fits);
    caret = OnBoundary(field.text, caret);
    field.text.insert(caret, typed);
    caret += typed.size();
}

bool EditFieldKey(CDialogItem& field, size_t& caret, int32_t key) {
    std::string& text = field.text;
    caret = OnBoundary(text, caret);
    switch (key) {
    // At the start of the text both ends are 0 and nothing is erased, yet the key still counts as
    // handled.
    case DialogKey::kBack: {
        const size_t from = PreviousChar(text, caret);
        text.erase(from, caret - from);
        caret = from;
        return true;
    }
    case DialogKey::kDelete: text.erase(caret, NextChar(text, caret) - caret); return true;
    case DialogKey::kLeft: caret = PreviousChar(text, caret); return true;
    case DialogKey::kRight: caret = NextChar(text, caret); return true;
    case DialogKey::kHome: caret = 0; return true;
    case DialogKey::kEnd: caret = text.size(); return true;
    default: return false;
    }
}
