#include "scene3d/control/CDecor3DButton.h"

#include "decor/focus/CFocusManager.h"

CDecor3DButton::CDecor3DButton(const CPath& scriptPath, const CCommand& classCommand, bool tabStop,
                               int32_t tabOrder)
    : CControl3D<CDecorButton>(0, scriptPath, classCommand, tabStop, tabOrder, kPressBegin, kPressCycle) {}

void CDecor3DButton::Resume() {
    // The holder's place is taken back quietly: the button is lit already,
    // so the manager's GiveFocus raises nothing.
    if (IsHighlighted() && CanTakeFocus()) {
        if (CFocusManager* focus = GetFocusManager()) focus->SetFocusedControl(this);
    }
    CControl3D<CDecorButton>::Resume();
}
