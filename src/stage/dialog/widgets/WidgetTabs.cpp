// Tab heads over the pages: a Button of the heads, the pages shown and
// hidden with their control groups.
#include "stage/dialog/widgets/CWidgetDialogView.h"
#include "stage/dialog/widgets/WidgetParts.h"
#include "stage/dialog/widgets/WidgetShown.h"

#include "decor/focus/CControlGroups.h"
#include "decor/focus/CFocusManager.h"
#include "stage/CStage.h"
#include "stage/dialog/DialogActions.h"
#include "widget/CDecorEdit.h"

#include <algorithm>

using namespace DialogMetrics;
using namespace DialogColours;
using namespace DialogWidgets;

void CWidgetDialogView::LookTabs(CShown& shown, CDecor& look, int32_t width, int32_t height) {
    const CDialogItem& item = ItemOf(m_model, shown.ref);
    const uint32_t colour = item.enabled ? kText : kGrayText;
    // The pages' frame below the heads takes no clicks: the pages' controls do.
    AttachFrame(look, "Page", {0, kTabHeight - 1, width, height}, kBorder, 1, 0, false);
    const CIntRect whole{0, 0, width, height};
    const auto count = static_cast<int32_t>(item.itemTexts.size());
    for (int32_t i = 0; i < count; ++i) {
        const CIntRect head = TabHeadRect(whole, item, i);
        if (head.IsEmpty()) break;
        const bool selected = i == item.selection;
        const std::string name = "Head" + std::to_string(i);
        // The selected head stands out above the others and joins its page.
        const CIntRect face{head.left - (selected ? 2 : 0), head.top + (selected ? 0 : 2), head.right + (selected ? 2 : 0),
                            head.bottom + (selected ? 1 : 0)};
        AttachBox(look, name, face, selected ? kFace : 0xFFE4E4E4, selected ? 3 : 1);
        AttachFrame(look, name + "Edge", {face.left, face.top, face.right, face.bottom + 1}, kBorder, 1,
                    selected ? 3 : 1, false);
        if (selected) AttachBox(look, name + "Join", {face.left + 1, face.bottom - 1, face.right - 1, face.bottom + 1}, kFace, 4, false);
        // The title above the head's face.
        CDecor* words = AttachNode(look, name + "Words", head.left, face.top, 6);
        CTextLines text(head.right - head.left, kTabHeight, colour);
        text.Add(8, (kTabHeight - LineHeight()) / 2 + 1 - (selected ? 1 : 0), item.itemTexts[static_cast<size_t>(i)]);
        text.Attach(*words, "Text", 0, 0);
        if (selected && shown.focused) {
            AttachFrame(look, name + "Focus", {head.left + 3, face.top + 3, head.right - 3, face.bottom - 3}, kFocus, 1, 5,
                        false);
        }
    }
}

void CWidgetDialogView::ClickTab(CShown& shown) {
    const CDialogItem& item = ItemOf(m_model, shown.ref);
    const CIntRect rect = ItemRect(m_model, shown.ref);
    for (int32_t i = 0; i < static_cast<int32_t>(item.itemTexts.size()); ++i) {
        if (Contains(TabHeadRect(rect, item, i), m_mouseX, m_mouseY - kCaptionHeight)) {
            SelectPage(shown, i);
            return;
        }
    }
}

void CWidgetDialogView::SelectPage(CShown& tabs, int32_t tab) {
    if (!ItemOf(m_model, tabs.ref).enabled || m_model.IsEnded()) return;
    // The field being edited is read before its page goes.
    for (const std::unique_ptr<CShown>& shown : m_shown) {
        if (shown->edit && shown->edit->IsEditing()) shown->edit->EndEditing();
    }
    ReportEditing();
    if (m_model.IsEnded()) return;
    (void)SelectTab(m_model, tabs.ref, tab);
    if (m_model.IsEnded()) return;
    Sync();
    // The tab control holds the focus after a page change.
    if (CFocusManager* focus = m_stage->GetFocusKeyDispatcher()) {
        if (auto* button = dynamic_cast<CDialogButton*>(tabs.node); button && button->CanTakeFocus())
            focus->FocusControl(button);
    }
    Sync();
    m_changed = true;
}

void CWidgetDialogView::ShowPages() {
    CDecor& root = m_stage->GetRoot();
    bool changed = !m_groupsSet;
    for (int32_t page = 1; page < m_model.GetPanelCount(); ++page) {
        const bool shown = m_model.IsPanelShown(page);
        if (m_pagesShown[static_cast<size_t>(page)] != shown) {
            m_pagesShown[static_cast<size_t>(page)] = shown;
            if (CDecor* node = root.FindChild("Dialog/P" + std::to_string(page))) node->SetEntered(shown, false);
            changed = true;
        }
        if (shown && !m_pagesBuilt[static_cast<size_t>(page)]) {
            // Its controls join their groups below, with the page's on.
            BuildPanel(page);
            changed = true;
        }
    }
    if (!changed) return;
    m_groupsSet = true;
    // Only the shown pages' groups are on: the hidden pages' controls take
    // neither the focus nor the mouse.
    m_stage->GetControlGroups()->SetControlGroup(ActiveGroups());
    CFocusManager* focus = m_stage->GetFocusKeyDispatcher();
    if (CFocusTarget* held = focus->GetFocused(); held && !held->CanTakeFocus()) {
        // The focus was on a page that went: the tab control takes it.
        const CItemRef tabs = FindTabControl(m_model);
        CShown* shown = tabs.IsValid() ? FindShown(tabs) : nullptr;
        auto* button = shown ? dynamic_cast<CDialogButton*>(shown->node) : nullptr;
        if (button && button->CanTakeFocus()) focus->FocusControl(button);
        else StepFocus(1);
    }
    m_changed = true;
}
