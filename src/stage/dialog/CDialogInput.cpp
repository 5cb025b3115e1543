/*
 * Turns key presses and typed text into changes of a dialog model and the messages that go with
 * them. OnKey offers a key first to an open drop-down list, then to the keys that work across the
 * dialog, and last to the focused control according to its kind. Focus changes run through
 * MoveFocus and LeaveFocus, so that an edit reports its end before another control takes over. The
 * view state holds the focus, the caret and the open list, and refers to controls by panel and
 * index, so the focus is checked again before it is used.
 */
#include "stage/dialog/CDialogInput.h"

#include "engine/CDialogModel.h"
#include "stage/dialog/DialogActions.h"

#include <algorithm>

using namespace DialogKey;
using namespace DialogMetrics;

namespace {

bool IsButton(EDialogControl kind) { return kind == EDialogControl::kButton || kind == EDialogControl::kDefaultButton; }

} // namespace

// The order of the tests matters: panel and index are checked against the model before ItemOf uses
// them. A focus that was good can turn bad when its panel is hidden or its control stops taking
// the focus.
bool CDialogInput::IsFocusValid() const {
    const CItemRef f = m_state.focus;
    return f.IsValid() && f.panel < m_model.GetPanelCount() && m_model.IsPanelShown(f.panel) &&
           f.index < static_cast<int32_t>(m_model.GetItems(f.panel).size()) && IsFocusable(ItemOf(m_model, f));
}

bool CDialogInput::IsEditing() const {
    return IsFocusValid() && ItemOf(m_model, m_state.focus).kind == EDialogControl::kEdit;
}

void CDialogInput::SetFocus(int32_t panel, int32_t id) {
    const std::vector<CDialogItem>& items = m_model.GetItems(panel);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].id == id && IsFocusable(items[i])) {
            MoveFocus({panel, static_cast<int32_t>(i)});
            return;
        }
    }
    FocusFirst();
}

void CDialogInput::FocusFirst() {
    const std::vector<CItemRef> order = GetFocusOrder(m_model);
    // With nothing to focus, a default reference is passed and the dialog is left without a focus.
    MoveFocus(order.empty() ? CItemRef{} : order.front());
}

void CDialogInput::LeaveFocus() {
    if (!IsEditing()) return;
    const CItemRef f = m_state.focus;
    // The focus is cleared before the message goes out, so a second LeaveFocus finds no edit and
    // cannot report the same end twice. The copy in `f` still names the field.
    m_state.focus = {};
    m_model.SendCommand(f.panel, ItemOf(m_model, f).id, EN_KILLFOCUS);
}

void CDialogInput::MoveFocus(CItemRef to) {
    // Moving to the control that already has the focus does nothing: no end of editing is sent and
    // the caret stays where it is.
    if (to == m_state.focus && IsFocusValid()) return;
    LeaveFocus();
    m_state.focus = to;
    // The caret starts behind the last byte of the text.
    if (IsEditing()) m_state.caret = ItemOf(m_model, to).text.size();
}

void CDialogInput::StepFocus(int32_t step) {
    const std::vector<CItemRef> order = GetFocusOrder(m_model);
    if (order.empty()) return;
    const auto at = std::find(order.begin(), order.end(), m_state.focus);
    const int32_t count = static_cast<int32_t>(order.size());
    // A focus missing from the order starts just outside it: a forward step goes from -1 to 0, a
    // backward step from 0 to -1, which wraps to the last control.
    int32_t index = at == order.end() ? (step > 0 ? -1 : 0) : static_cast<int32_t>(at - order.begin());
    // The count is added because % keeps the sign: with 3 controls, -1 % 3 is -1, plus 3 is 2.
    index = ((index + step) % count + count) % count;
    MoveFocus(order[static_cast<size_t>(index)]);
}

void CDialogInput::Click(CItemRef ref) {
    CDialogItem& item = ItemOf(m_model, ref);
    if (!item.enabled) return;
    // The mark is flipped before the message is sent, so whoever handles it sees the new state.
    if (item.kind == EDialogControl::kCheck) item.checked = !item.checked;
    if (IsButton(item.kind) || item.kind == EDialogControl::kCheck) {
        // A button that ends the dialog reads the field being edited first.
        if (IsButton(item.kind) && ref != m_state.focus) LeaveFocus();
        m_model.SendCommand(ref.panel, item.id, BN_CLICKED);
    }
}

// `step` is a row when `absolute` is set, else a distance from the selection. The target stops at
// both ends instead of wrapping, and no message is sent when the selection stays the same.
void CDialogInput::StepCombo(CItemRef ref, int32_t step, bool absolute) {
    CDialogItem& item = ItemOf(m_model, ref);
    const int32_t count = static_cast<int32_t>(item.itemTexts.size());
    if (count == 0) return;
    const int32_t target = std::clamp(absolute ? step : item.selection + step, 0, count - 1);
    if (target == item.selection) return;
    item.selection = target;
    m_model.SendCommand(ref.panel, item.id, CBN_SELCHANGE);
}

void CDialogInput::CloseDrop(bool take) {
    const CItemRef combo = m_state.dropped;
    const int32_t highlight = m_state.dropHighlight;
    // The list is marked closed before StepCombo sends its message, which is why the combo and the
    // highlight are copied first.
    m_state.dropped = {};
    m_state.dropHighlight = -1;
    if (take && combo.IsValid() && highlight >= 0) StepCombo(combo, highlight, true);
}

void CDialogInput::ScrollTo(CItemRef ref, int32_t row) {
    CDialogItem& item = ItemOf(m_model, ref);
    item.scroll = std::clamp(row, 0, MaxScroll(item));
}

void CDialogInput::StepList(CItemRef ref, int32_t row) {
    CDialogItem& item = ItemOf(m_model, ref);
    const int32_t count = static_cast<int32_t>(item.itemTexts.size());
    if (count == 0) return;
    row = std::clamp(row, 0, count - 1);
    if (row != item.selection) {
        const int32_t before = item.selection;
        // The new row is already selected while the dialog is asked about it.
        item.selection = row;
        // A refused change keeps the row that was selected.
        if (m_model.SendNotify(ref.panel, item.id, LVN_ITEMCHANGING, row)) {
            ItemOf(m_model, ref).selection = before;
            return;
        }
    }
    // The item is fetched again because the message may have changed the model. Scrolling then
    // moves just far enough: with 5 visible rows and scroll 0, row 7 asks for 7 - 5 + 1 = 3, which
    // shows rows 3 to 7.
    CDialogItem& after = ItemOf(m_model, ref);
    if (row < after.scroll) ScrollTo(ref, row);
    if (row >= after.scroll + VisibleRows(after)) ScrollTo(ref, row - VisibleRows(after) + 1);
}

void CDialogInput::SelectTab(CItemRef ref, int32_t tab) {
    const CDialogItem& item = ItemOf(m_model, ref);
    const auto count = static_cast<int32_t>(item.itemTexts.size());
    // The index wraps, so -1 among 4 tabs means tab 3. Choosing the current tab returns before
    // LeaveFocus, so an edit in progress is not ended for nothing.
    if (count == 0 || ((tab % count) + count) % count == item.selection) return;
    LeaveFocus();
    (void)::SelectTab(m_model, ref, tab);
}

void CDialogInput::Spin(CItemRef spin, bool up) {
    // Editing ends first, so the procedure reads the typed value before the spin steps it.
    LeaveFocus();
    SendSpin(m_model, spin, up);
}

void CDialogInput::EditKey(CItemRef ref, int32_t key) {
    CDialogItem& item = ItemOf(m_model, ref);
    // The field gets the key first; just an Up or Down it did not use goes on to the spin that
    // belongs to it.
    if (EditFieldKey(item, m_state.caret, key) || (key != kUp && key != kDown)) return;
    const CItemRef spin = FindSpinFor(m_model, ref);
    if (!spin.IsValid()) return;
    // The id is copied before the messages of Spin, and the focus is found again by it afterwards,
    // since Spin takes the focus from the edit. The caret then lands at the end of the text.
    const int32_t id = item.id;
    Spin(spin, key == kUp);
    SetFocus(ref.panel, id);
}

void CDialogInput::OnText(const std::string& text) {
    if (!IsEditing()) return;
    TypeIntoField(ItemOf(m_model, m_state.focus), m_state.caret, text);
}

void CDialogInput::OnKey(int32_t key, bool shift, bool ctrl, bool alt) {
    if (m_model.IsEnded()) return;
    if (m_state.dropped.IsValid()) {
        const CDialogItem& combo = ItemOf(m_model, m_state.dropped);
        const int32_t count = static_cast<int32_t>(combo.itemTexts.size());
        int32_t& highlight = m_state.dropHighlight;
        switch (key) {
        case kUp:
        case kDown:
            if (alt) {
                CloseDrop(true);
            } else if (count > 0) {
                highlight = std::clamp(highlight + (key == kUp ? -1 : 1), 0, count - 1);
                // The visible part of the list follows the highlight by the least movement,
                // leaving it on the first or last visible row.
                if (highlight < m_state.dropScroll) m_state.dropScroll = highlight;
                if (highlight >= m_state.dropScroll + kDropRows) m_state.dropScroll = highlight - kDropRows + 1;
            }
            return;
        case kReturn:
        case kSpace:
        case kF4: CloseDrop(true); return;
        case kEscape: CloseDrop(false); return;
        // Tab takes the highlighted row and then goes on to its usual work below; the other keys
        // end here while the list is open.
        case kTab: CloseDrop(true); break;
        default: return;
        }
    }
    // This must come before the plain Tab case, and the key is used up even when the dialog has no
    // tab control.
    if (ctrl && key == kTab) {
        const CItemRef tab = FindTabControl(m_model);
        if (tab.IsValid()) SelectTab(tab, ItemOf(m_model, tab).selection + (shift ? -1 : 1));
        return;
    }
    switch (key) {
    case kTab: StepFocus(shift ? -1 : 1); return;
    case kEscape:
        // Editing is not ended first, so cancelling sends no EN_KILLFOCUS for the field.
        m_model.SendCommand(0, IDCANCEL, BN_CLICKED);
        return;
    case kReturn: {
        if (IsFocusValid() && IsButton(ItemOf(m_model, m_state.focus).kind)) {
            Click(m_state.focus);
            return;
        }
        // The edited field is reported before the dialog is confirmed. The id is that of an
        // enabled default button on panel 0, the last one if there are several, or IDOK if there
        // is none.
        LeaveFocus();
        int32_t id = IDOK;
        for (const CDialogItem& item : m_model.GetItems(0)) {
            if (item.kind == EDialogControl::kDefaultButton && item.enabled) id = item.id;
        }
        m_model.SendCommand(0, id, BN_CLICKED);
        return;
    }
    default: break;
    }
    if (!IsFocusValid()) {
        // The arrow codes run from kLeft to kDown without a gap, so one range test covers all
        // four.
        if (key >= kLeft && key <= kDown) StepFocus(key == kLeft || key == kUp ? -1 : 1);
        return;
    }
    const CItemRef f = m_state.focus;
    const CDialogItem& item = ItemOf(m_model, f);
    const bool back = key == kLeft || key == kUp;
    switch (item.kind) {
    case EDialogControl::kButton:
    case EDialogControl::kDefaultButton:
    case EDialogControl::kCheck:
        if (key == kSpace) Click(f);
        else if (key >= kLeft && key <= kDown) StepFocus(back ? -1 : 1);
        return;
    case EDialogControl::kEdit: EditKey(f, key); return;
    case EDialogControl::kCombo:
        if ((alt && (key == kDown || key == kUp)) || key == kF4) {
            m_state.dropped = f;
            // A combo with no selection (-1) opens with row 0 highlighted. If the highlight lies
            // beyond the first kDropRows rows, the list opens with it on the last visible row.
            m_state.dropHighlight = std::max(item.selection, 0);
            m_state.dropScroll = std::max(0, m_state.dropHighlight - kDropRows + 1);
        } else if (key >= kLeft && key <= kDown) {
            StepCombo(f, back ? -1 : 1, false);
        } else if (key == kHome || key == kEnd) {
            // End on an empty combo asks for row -1, which is harmless because StepCombo returns
            // when there are no rows.
            StepCombo(f, key == kHome ? 0 : static_cast<int32_t>(item.itemTexts.size()) - 1, true);
        }
        return;
    case EDialogControl::kSlider: {
        const int32_t code = back ? SB_LINEUP
                             : key == kRight || key == kDown ? SB_LINEDOWN
                             : key == kPageUp               ? SB_PAGEUP
                             : key == kPageDown             ? SB_PAGEDOWN
                             : key == kHome                 ? SB_TOP
                             : key == kEnd                  ? SB_BOTTOM
                                                            : -1;
        // Keys without a scroll code give -1 and are ignored.
        if (code >= 0) StepSlider(m_model, f, code);
        return;
    }
    case EDialogControl::kList: {
        const int32_t page = VisibleRows(item);
        const int32_t row = item.selection;
        if (key == kUp) StepList(f, row - 1);
        else if (key == kDown) StepList(f, row + 1);
        else if (key == kPageUp) StepList(f, row - page);
        else if (key == kPageDown) StepList(f, row + page);
        else if (key == kHome) StepList(f, 0);
        else if (key == kEnd) StepList(f, static_cast<int32_t>(item.itemTexts.size()) - 1);
        return;
    }
    case EDialogControl::kTab:
        // Left and Right wrap around the tabs, while Up and Down leave the tab control for its
        // neighbours in the focus order.
        if (key == kLeft || key == kRight) SelectTab(f, item.selection + (key == kLeft ? -1 : 1));
        else if (key == kUp || key == kDown) StepFocus(key == kUp ? -1 : 1);
        return;
    case EDialogControl::kTextView: {
        const int32_t page = VisibleRows(item);
        // Scrolling sends no message, and ScrollTo limits the row, so these sums may run past
        // either end.
        if (key == kUp) ScrollTo(f, item.scroll - 1);
        else if (key == kDown) ScrollTo(f, item.scroll + 1);
        else if (key == kPageUp) ScrollTo(f, item.scroll - page);
        else if (key == kPageDown || key == kSpace) ScrollTo(f, item.scroll + page);
        else if (key == kHome) ScrollTo(f, 0);
        else if (key == kEnd) ScrollTo(f, MaxScroll(item));
        return;
    }
    default: return;
    }
}
