// Fields: the model holds the text, the view a caret in it, placed and
// drawn by the boxes of the characters as the field's text lays them out.
// Keys and typed text edit at the caret as the model's key driver does,
// except that a typed text that does not fit is refused whole and Delete at the end of
// the text empties the field (the quick way to type a new name over the old).
// Ctrl+A selects the whole text, shown on a light band behind it; typing
// then replaces it and Backspace or Delete empties the field.
#include "stage/dialog/widgets/CWidgetDialogView.h"
#include "stage/dialog/widgets/WidgetParts.h"
#include "stage/dialog/widgets/WidgetShown.h"

#include "core/SjisString.h"
#include "decor/kinds/CDecorWindow.h"
#include "platform/PlatformText.h"
#include "stage/CStage.h"
#include "stage/dialog/CDialogInput.h"
#include "stage/dialog/DialogActions.h"
#include "text/dynamic/CDecorDynamicText.h"
#include "widget/CDecorEdit.h"

#include <algorithm>
#include <vector>

using namespace DialogColours;
using namespace DialogMetrics;
using namespace DialogWidgets;

void CWidgetDialogView::AttachField(CShown& field, const CIntRect& rect, int32_t depth) {
    const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    auto* window = new CDecorWindow(rect.left + 2, rect.top + kCaptionHeight + 1, depth, width - 4, height - 2);
    m_stage->GetRoot().AddChild(field.name + "Clip", window);
    window->Activate();
    window->Show();
    // Three pixels in from the box, the line centred.
    field.node->SetPosition(1, (height - LineHeight()) / 2 - 1);
    window->AddChild("Edit", field.node);
}

void CWidgetDialogView::FollowText(CShown& field) {
    const std::string& text = ItemOf(m_model, field.ref).text;
    if (text == field.caretText) return;
    field.caret = text.size();
    field.caretText = text;
    field.allSelected = false;
}

void CWidgetDialogView::SelectWholeField(CShown& field) {
    FollowText(field);
    const std::string& text = ItemOf(m_model, field.ref).text;
    field.caret = text.size();
    field.allSelected = !text.empty();
}

bool CWidgetDialogView::FieldKey(CShown& field, int32_t key) {
    FollowText(field);
    CDialogItem& item = ItemOf(m_model, field.ref);
    if (field.allSelected) {
        // The selection goes with the key: erased by Backspace and Delete,
        // left at its start or its end by the moves.
        field.allSelected = false;
        switch (key) {
        case DialogKey::kBack:
        case DialogKey::kDelete: item.text.clear(); field.caret = 0; break;
        case DialogKey::kLeft:
        case DialogKey::kHome: field.caret = 0; break;
        case DialogKey::kRight:
        case DialogKey::kEnd: field.caret = item.text.size(); break;
        default: field.allSelected = true; return false;
        }
        field.caretText = item.text;
        return true;
    }
    if (key == DialogKey::kDelete && field.caret >= item.text.size()) {
        item.text.clear();
        field.caret = 0;
    } else if (!EditFieldKey(item, field.caret, key)) {
        return false;
    }
    field.caretText = item.text;
    return true;
}

void CWidgetDialogView::TypeInto(CShown& field, const std::string& text) {
    FollowText(field);
    CDialogItem& item = ItemOf(m_model, field.ref);
    // A text that does not fit whole is refused whole (over a selection, in
    // place of the selected text).
    const size_t kept = field.allSelected ? 0 : item.text.size();
    if (static_cast<int64_t>(kept + text.size()) > item.limit) return;
    if (field.allSelected) {
        item.text.clear();
        field.caret = 0;
        field.allSelected = false;
    }
    TypeIntoField(item, field.caret, text);
    field.caretText = item.text;
}

namespace {

size_t CharSize(const std::string& text, size_t at) {
    return IsSjisLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1;
}

// The boxes of the field's characters as its text lays them out, in order
// (the text's tokens begin with others than characters).
std::vector<CIntRect> CharacterBoxes(CDecorEdit& edit, size_t characters) {
    std::vector<CIntRect> boxes;
    const CDecorDynamicText* text = edit.GetText();
    if (!text) return boxes;
    const size_t tokens = characters * 2 + 16;
    for (size_t i = 0; i < tokens && boxes.size() < characters; ++i) {
        CIntRect box;
        if (text->GetItemBox(static_cast<int32_t>(i), box) == 0) boxes.push_back(box);
    }
    return boxes;
}

} // namespace

int32_t CWidgetDialogView::CaretX(CShown& field) const {
    const std::string& text = ItemOf(m_model, field.ref).text;
    const size_t caret = std::min(field.caret, text.size());
    size_t before = 0;
    for (size_t at = 0; at < caret; at += CharSize(text, at)) ++before;
    const std::vector<CIntRect> boxes = CharacterBoxes(*field.edit, before + 1);
    if (before < boxes.size()) return boxes[before].left;
    // After the last character: where the field's own text ends.
    double endX = 0, endY = 0;
    if (CDecorDynamicText* laid = field.edit->GetText()) laid->GetEndPosition(endX, endY);
    return static_cast<int32_t>(endX);
}

void CWidgetDialogView::PlaceCaret(CShown& field, int32_t x) {
    FollowText(field);
    // Before the first character whose middle lies right of the point.
    const std::string& text = ItemOf(m_model, field.ref).text;
    const std::vector<CIntRect> boxes = CharacterBoxes(*field.edit, static_cast<size_t>(SjisCharCount(text)));
    size_t at = 0;
    for (const CIntRect& box : boxes) {
        if (at >= text.size() || x < (box.left + box.right) / 2) break;
        at += CharSize(text, at);
    }
    field.caret = boxes.empty() ? text.size() : at;
    field.allSelected = false;
}

int32_t CWidgetDialogView::ScrollField(CShown& field) {
    const CIntRect box = ItemRect(m_model, field.ref);
    const int32_t room = std::max(box.right - box.left - 6, 1);
    double endX = 0, endY = 0;
    if (CDecorDynamicText* laid = field.edit->GetText()) laid->GetEndPosition(endX, endY);
    const int32_t caret = CaretX(field);
    int32_t& scroll = field.fieldScroll;
    // No room left empty at the right while text lies out at the left.
    scroll = std::clamp(scroll, 0, std::max(0, static_cast<int32_t>(endX) + 1 - room));
    if (caret - scroll > room - 1) scroll = caret - room + 1;
    if (caret < scroll) scroll = caret;
    field.node->SetPosition(1 - scroll, (box.bottom - box.top - LineHeight()) / 2 - 1);
    return caret - scroll;
}

void CWidgetDialogView::LookCaret(CShown& field, int32_t x) {
    CDecor* window = m_stage->GetRoot().FindChild(field.name + "Clip");
    if (!window) return;
    window->DestroyByPath("Caret");
    window->DestroyByPath("Selection");
    if (!field.editing) return;
    // In the window, which lies two pixels in from the box and one down.
    const CIntRect box = ItemRect(m_model, field.ref);
    AttachBox(*window, "Caret", {1 + x, 2, 2 + x, box.bottom - box.top - 4}, kText, 1000, false);
    if (!field.allSelected) return;
    // The whole text, from its first character to the caret at its end,
    // behind the characters.
    constexpr uint32_t kSelectionBand = 0xFFB8D4F4;
    const int32_t start = 1 - field.fieldScroll;
    AttachBox(*window, "Selection", {std::max(start, 0), 2, 1 + x, box.bottom - box.top - 4}, kSelectionBand, -1,
              false);
}

void CWidgetDialogView::PlaceComposition(int32_t left, int32_t top) {
    CShown* field = FocusedShown();
    if (!field || !field->edit || !field->edit->IsEditing()) return;
    // The field's widget places it by the dialog's own stage, which knows
    // nothing of where the dialog lies in the frame.
    const CIntRect box = ItemRect(m_model, field->ref);
    PlaceTextInputAtFramePoint(left + box.left + 3 + CaretX(*field) - field->fieldScroll,
                               top + kCaptionHeight + box.top + 3, std::max(box.bottom - box.top - 6, 1));
}
