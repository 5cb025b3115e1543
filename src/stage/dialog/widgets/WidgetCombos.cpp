// Combos: a Button showing the choice; its list opens under it, each row a
// Button outside the Tab order, lit by the cursor and the keys.
#include "stage/dialog/widgets/CWidgetDialogView.h"
#include "stage/dialog/widgets/WidgetParts.h"
#include "stage/dialog/widgets/WidgetShown.h"

#include "decor/focus/CFocusManager.h"
#include "stage/CStage.h"
#include "stage/dialog/CDialogInput.h"

#include <algorithm>
#include <cstring>

using namespace DialogMetrics;
using namespace DialogColours;
using namespace DialogWidgets;

// Takes the choice to row `to`, kept within the list, and tells the procedure. An empty list or an
// unchanged choice sends nothing, so Up on the first row is silent: with 5 texts and selection 0,
// `to` -1 is clamped to 0 and the method returns.
void CWidgetDialogView::StepCombo(CShown& shown, int32_t to) {
    CDialogItem& item = ItemOf(m_model, shown.ref);
    const auto count = static_cast<int32_t>(item.itemTexts.size());
    if (count == 0) return;
    to = std::clamp(to, 0, count - 1);
    if (to == item.selection) return;
    // The selection is stored before the command goes out, so a procedure that reads the combo
    // while handling CBN_SELCHANGE finds the new choice.
    item.selection = to;
    m_model.SendCommand(shown.ref.panel, item.id, CBN_SELCHANGE);
    // The procedure may end the dialog from inside the command; the widgets are matched to the
    // model again only while it still runs.
    if (!m_model.IsEnded()) Sync();
}

void CWidgetDialogView::OpenDrop(CShown& shown) {
    const CDialogItem& item = ItemOf(m_model, shown.ref);
    if (item.itemTexts.empty()) return;
    m_dropped = &shown;
    // A combo with no choice yet has a negative selection and opens with its first row lit.
    m_dropHighlight = std::max(item.selection, 0);
    // The list opens with the lit row in sight, at the bottom if it lies beyond the first
    // screenful. Were kDropRows 8, row 10 would give a scroll of 3 and show rows 3 to 10.
    m_dropScroll = std::max(0, m_dropHighlight - kDropRows + 1);
    BuildDrop();
    Relook(shown);
}

void CWidgetDialogView::CloseDrop(bool take) {
    CShown* shown = m_dropped;
    if (!shown) return;
    // The highlight is copied because the fields are reset before the choice is taken. With
    // m_dropped already null, a row's late "Look" event changes nothing.
    const int32_t highlight = m_dropHighlight;
    m_dropped = nullptr;
    m_dropHighlight = -1;
    m_stage->GetRoot().DestroyByPath("Dialog/Drop");
    // The combo holds the focus again (a row under the cursor took it).
    if (CFocusManager* focus = m_stage->GetFocusKeyDispatcher())
        focus->FocusControl(static_cast<CDialogButton*>(shown->node));
    // Taken last, when the list is gone and the focus is back: StepCombo runs the procedure, which
    // then sees a closed combo.
    if (take && highlight >= 0) StepCombo(*shown, highlight);
    Relook(*shown);
}

void CWidgetDialogView::MoveDropHighlight(int32_t to) {
    if (!m_dropped) return;
    const auto count = static_cast<int32_t>(ItemOf(m_model, m_dropped->ref).itemTexts.size());
    // The inner max keeps the upper bound from falling below 0 if the texts were emptied while the
    // list was open.
    m_dropHighlight = std::clamp(to, 0, std::max(count - 1, 0));
    const int32_t scroll = m_dropScroll;
    // The list scrolls only as far as needed: a row above the view becomes its first row, one
    // below it becomes its last.
    if (m_dropHighlight < m_dropScroll) m_dropScroll = m_dropHighlight;
    if (m_dropHighlight >= m_dropScroll + kDropRows) m_dropScroll = m_dropHighlight - kDropRows + 1;
    // Each row's Button holds the item index it was built with, so a scroll needs new Buttons; a
    // highlight that moves within the view needs only new colours.
    if (scroll != m_dropScroll) BuildDrop();
    else LookRows();
}

void CWidgetDialogView::BuildDrop() {
    CDecor& root = m_stage->GetRoot();
    root.DestroyByPath("Dialog/Drop");
    if (!m_dropped) return;
    const CDialogItem& combo = ItemOf(m_model, m_dropped->ref);
    const CIntRect list = DropListRect(m_model, m_dropped->ref);
    // The list rectangle is in body coordinates, while the root also holds the caption above the
    // body.
    auto* drop = new CDecorNode(list.left, list.top + kCaptionHeight, 1000);
    root.AddChild("Dialog/Drop", drop);
    drop->Activate();
    drop->Show();
    const int32_t width = list.right - list.left;
    AttachBox(*drop, "Back", {0, 0, width, list.bottom - list.top}, kWhite, 0);
    AttachFrame(*drop, "Frame", {0, 0, width, list.bottom - list.top}, kBorder, 1, 1);
    for (int32_t i = 0; i < kDropRows; ++i) {
        const int32_t index = m_dropScroll + i;
        if (index >= static_cast<int32_t>(combo.itemTexts.size())) break;
        // Each row a Button outside the Tab order: the cursor resting on it
        // lights it, its release takes it.
        auto* row = new CDialogButton(0, [this, index](const char* event) {
            // The row cannot go inside its own event: the list closes
            // after the message.
            if (std::strcmp(event, "Up") == 0) {
                m_dropPick = index;
            } else if (std::strcmp(event, "Look") == 0 && m_dropped && m_dropHighlight != index) {
                // Only the highlight and the flags change here; RelookDrop redraws the rows later,
                // since drawing replaces children of the Button that is reporting.
                m_dropHighlight = index;
                m_changed = true;
                m_dropRelook = true;
            }
        });
        row->SetTabStop(false, 0);
        // The offset of 1 leaves room for the frame's one-pixel line.
        row->SetPosition(1, 1 + i * kRowHeight);
        drop->AddChild("Row" + std::to_string(i), row);
        row->Activate();
        row->Show();
    }
    LookRows();
    m_changed = true;
}

void CWidgetDialogView::LookRows() {
    CDecor* drop = m_dropped ? m_stage->GetRoot().FindChild("Dialog/Drop") : nullptr;
    if (!drop) return;
    const CDialogItem& combo = ItemOf(m_model, m_dropped->ref);
    const CIntRect list = DropListRect(m_model, m_dropped->ref);
    const int32_t width = list.right - list.left;
    for (int32_t i = 0; i < kDropRows; ++i) {
        const int32_t index = m_dropScroll + i;
        CDecor* row = drop->FindChild("Row" + std::to_string(i));
        // A list shorter than kDropRows has fewer rows, so the first one missing ends the loop.
        if (!row || index >= static_cast<int32_t>(combo.itemTexts.size())) break;
        // Only the drawn part is replaced. The Button around it stays, and with it its index and
        // its place under the cursor.
        row->DestroyByPath("Look");
        auto* look = new CDecorNode(0, 0, 0);
        row->AddChild("Look", look);
        look->Activate();
        look->Show();
        const bool lit = index == m_dropHighlight;
        AttachBox(*look, "Back", {0, 0, width - 2, kRowHeight}, lit ? kHighlight : kWhite, 0);
        // Three pixels stay free on each side of the text, within a row already two pixels
        // narrower than the list.
        CTextLines text(width - 8, kRowHeight, lit ? kWhite : kText);
        text.Add(0, 1, combo.itemTexts[static_cast<size_t>(index)]);
        text.Attach(*look, "Text", 3, 0);
    }
    m_changed = true;
}

// Needs an open list, as m_dropped is used untested. True means the key is used up: while the list
// is open, keys without a meaning here are swallowed too, and only Tab is passed on.
bool CWidgetDialogView::DropKey(int32_t key, bool alt) {
    const auto count = static_cast<int32_t>(ItemOf(m_model, m_dropped->ref).itemTexts.size());
    switch (key) {
    case DialogKey::kUp:
    case DialogKey::kDown:
        if (alt) CloseDrop(true);
        else MoveDropHighlight(m_dropHighlight + (key == DialogKey::kUp ? -1 : 1));
        return true;
    // Page keys may overshoot either end, since MoveDropHighlight clamps the row.
    case DialogKey::kPageUp: MoveDropHighlight(m_dropHighlight - kDropRows); return true;
    case DialogKey::kPageDown: MoveDropHighlight(m_dropHighlight + kDropRows); return true;
    case DialogKey::kHome: MoveDropHighlight(0); return true;
    case DialogKey::kEnd: MoveDropHighlight(count - 1); return true;
    case DialogKey::kReturn:
    case DialogKey::kSpace:
    case DialogKey::kF4: CloseDrop(true); return true;
    case DialogKey::kEscape: CloseDrop(false); return true;
    case DialogKey::kTab: CloseDrop(true); return false; // and the focus moves on
    default: return true;
    }
}

void CWidgetDialogView::RelookDrop() {
    // The rows lit by the cursor are drawn again, and a row released takes
    // its item, outside their own events.
    if (m_dropPick >= 0 && m_dropped) {
        // CloseDrop takes the highlighted row, so the released row is made the highlight first.
        // The pick is cleared before the call because the procedure runs inside it.
        m_dropHighlight = m_dropPick;
        m_dropPick = -1;
        m_dropRelook = false;
        CloseDrop(true);
        return;
    }
    // A pick that arrives when no list is open is dropped, so it cannot close the next list
    // opened.
    m_dropPick = -1;
    if (!m_dropRelook) return;
    m_dropRelook = false;
    LookRows();
}
