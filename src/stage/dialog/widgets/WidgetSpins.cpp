// Spins: two arrow Buttons beside their field; the field is read before
// the spin changes its number.
#include "stage/dialog/widgets/CWidgetDialogView.h"
#include "stage/dialog/widgets/WidgetParts.h"
#include "stage/dialog/widgets/WidgetShown.h"

#include "stage/CStage.h"
#include "stage/dialog/CDialogInput.h"
#include "stage/dialog/DialogActions.h"
#include "widget/CDecorEdit.h"

#include <cstring>

using namespace DialogMetrics;
using namespace DialogColours;
using namespace DialogWidgets;

namespace {

const char* const kHalves[2] = {"Up", "Down"};

} // namespace

void CWidgetDialogView::BuildSpin(CShown& shown, const CIntRect& rect) {
    CShown* self = &shown;
    for (int32_t half = 0; half < 2; ++half) {
        const bool up = half == 0;
        auto* arrow = new CDialogButton(0, [this, self, up](const char* event) {
            if (std::strcmp(event, "Up") == 0) Spin(*self, up);
            else m_changed = true;
        });
        // Outside the Tab order: the field beside it holds the focus.
        arrow->SetTabStop(false, 0);
        arrow->SetGroup(GroupsOf(shown.ref));
        const CIntRect r = SpinHalf({0, 0, rect.right - rect.left, rect.bottom - rect.top}, up);
        arrow->SetPosition(r.left, r.top);
        shown.node->AddChild(kHalves[half], arrow);
        arrow->Activate();
        arrow->Show();
    }
}

void CWidgetDialogView::LookSpin(CShown& shown) {
    const CDialogItem& item = ItemOf(m_model, shown.ref);
    const CIntRect rect = ItemRect(m_model, shown.ref);
    for (int32_t half = 0; half < 2; ++half) {
        auto* arrow = dynamic_cast<CDialogButton*>(shown.node->FindChild(kHalves[half]));
        if (!arrow) continue;
        if (item.enabled && !arrow->IsEnabled()) arrow->Enable();
        if (!item.enabled && arrow->IsEnabled()) arrow->Disable();
        const CIntRect r = SpinHalf({0, 0, rect.right - rect.left, rect.bottom - rect.top}, half == 0);
        const int32_t width = r.right - r.left, height = r.bottom - r.top;
        arrow->DestroyByPath("Look");
        CDecor* look = AttachNode(*arrow, "Look", 0, 0, 0);
        AttachBox(*look, "Face", {0, 0, width, height}, 0xFFE1E1E1, 0);
        AttachFrame(*look, "Frame", {0, 0, width, height}, 0xFFADADAD, 1, 1, false);
        AttachArrow(*look, width / 2, height / 2, item.enabled ? kText : kGrayText, half == 0);
    }
}

void CWidgetDialogView::Spin(CShown& spin, bool up) {
    if (!ItemOf(m_model, spin.ref).enabled || m_model.IsEnded()) return;
    // The number typed so far is read first, as when editing ends; editing
    // then goes on in the field.
    CShown* buddy = FindShownById(spin.ref.panel, ItemOf(m_model, spin.ref).buddy);
    const bool editing = buddy && buddy->edit && buddy->edit->IsEditing();
    if (editing) {
        // A field the procedure has read as it stands (the click that
        // reached the arrow ended its editing once) is not read again.
        if (ItemOf(m_model, buddy->ref).text == buddy->reportedText) buddy->wasEditing = false;
        buddy->edit->EndEditing();
        ReportEditing();
        if (m_model.IsEnded()) return;
    }
    SendSpin(m_model, spin.ref, up);
    if (m_model.IsEnded()) return;
    if (editing && !buddy->edit->IsEditing()) buddy->edit->StartEditing();
    Sync();
    m_changed = true;
}

bool CWidgetDialogView::SpinKey(CShown& edit, int32_t key) {
    const CItemRef spinRef = FindSpinFor(m_model, edit.ref);
    CShown* spin = spinRef.IsValid() ? FindShown(spinRef) : nullptr;
    if (!spin) return false;
    Spin(*spin, key == DialogKey::kUp);
    return true;
}
