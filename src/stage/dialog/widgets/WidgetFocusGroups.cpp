// Focus groups: every control is in its page's group ("B" for the body,
// "P<n>" for page n) and in the group of the frame it lies in (or of the
// page's loose controls). The shown pages' groups are on; an arrow key
// turns on its frame's group alone while the focus moves.
#include "stage/dialog/widgets/CWidgetDialogView.h"
#include "stage/dialog/widgets/WidgetParts.h"
#include "stage/dialog/widgets/WidgetShown.h"

#include "decor/focus/CControlGroups.h"
#include "core/EngineMessages.h"
#include "platform/WindowMessages.h"
#include "stage/CStage.h"

namespace {

std::string PanelGroup(int32_t panel) { return panel == 0 ? std::string("B") : "P" + std::to_string(panel); }

bool Encloses(const CIntRect& outer, const CIntRect& inner) {
    const int32_t cx = inner.left + (inner.right - inner.left) / 2, cy = inner.top + (inner.bottom - inner.top) / 2;
    return cx >= outer.left && cx < outer.right && cy >= outer.top && cy < outer.bottom;
}

} // namespace

std::string CWidgetDialogView::GroupsOf(CItemRef ref) const {
    const std::vector<CDialogItem>& items = m_model.GetItems(ref.panel);
    const CIntRect rect = items[static_cast<size_t>(ref.index)].rect;
    // The smallest frame around the control's middle.
    int32_t frame = -1;
    int64_t frameArea = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind != EDialogControl::kGroup || static_cast<int32_t>(i) == ref.index) continue;
        const CIntRect& r = items[i].rect;
        const int64_t area = static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top);
        if (Encloses(r, rect) && (frame < 0 || area < frameArea)) {
            frame = static_cast<int32_t>(i);
            frameArea = area;
        }
    }
    const std::string panel = PanelGroup(ref.panel);
    // The tab control is a group of its own: its arrows change the page.
    if (items[static_cast<size_t>(ref.index)].kind == EDialogControl::kTab) return panel + "," + panel + ".T";
    return panel + "," + panel + (frame < 0 ? std::string(".F") : ".F" + std::to_string(frame));
}

std::string CWidgetDialogView::ActiveGroups() const {
    std::string list = PanelGroup(0);
    for (int32_t page = 1; page < m_model.GetPanelCount(); ++page) {
        if (m_model.IsPanelShown(page)) list += "," + PanelGroup(page);
    }
    return list;
}

void CWidgetDialogView::ArrowInGroup(int32_t key) {
    const CShown* focused = FocusedShown();
    CControlGroups* groups = m_stage->GetControlGroups();
    if (!focused) {
        Dispatch(WM_KEY_PRESSED, static_cast<WPARAM>(key), 0);
        return;
    }
    const std::string list = GroupsOf(focused->ref);
    groups->PushControlGroup(list.substr(list.find(',') + 1));
    Dispatch(WM_KEY_PRESSED, static_cast<WPARAM>(key), 0);
    groups->PopControlGroup();
}
