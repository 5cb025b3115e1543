#include "widget/ButtonInput.h"

#include "core/MainWindowLink.h"
#include "engine/CStageManager.h"
#include "core/CMouseHook.h"
#include "core/CSystemConfig.h"
#include "decor/CDecor.h"
#include "script/runtime/CScriptHost.h"
#include "decor/StageQueries.h"
#include "decor/focus/CFocusManager.h"

namespace {
int32_t g_ownCaptureCount = 0;
} // namespace

void AcquireControlCapture() {
    if (CMainWindowInput* window = GetMainWindowInput()) {
        window->BeginCapture();
    } else {
        ++g_ownCaptureCount;
    }
}

void ReleaseControlCapture() {
    if (CMainWindowInput* window = GetMainWindowInput()) {
        window->EndCapture();
    } else if (g_ownCaptureCount > 0) {
        --g_ownCaptureCount;
    }
}

bool IsControlCaptureHeld() {
    if (const CMainWindowInput* window = GetMainWindowInput()) return window->GetCaptureCount() > 0;
    return g_ownCaptureCount > 0;
}

bool MayTestHover(const CDecor& decor) {
    CStage* stage = decor.GetStage();
    if (!stage) return false;
    if (IsControlCaptureHeld()) return false;
    const CMainWindowLink* link = GetMainWindowLink();
    if ((!link || !link->IsActive()) && GetSystemConfig().settings.IsAutoPause) return false;
    if (CStageManager* manager = StageManagerOf(*stage)) {
        const CMouseHook& mouse = manager->GetMouseHook();
        if (mouse.IsCursorHidden() || mouse.IsLeftDown()) return false;
    }
    // The keyboard's focus stays put while the cursor rests.
    if (CScriptHost* host = decor.GetHost()) {
        CFocusManager* focus = host->GetFocusKeyDispatcher();
        if (focus && focus->IsKeyFocusHeld()) return false;
    }
    return true;
}

bool IsNameAtOrBelow(const std::string& name, const std::string& full) {
    if (name.size() < full.size() || name.compare(0, full.size(), full) != 0) return false;
    return name.size() == full.size() || name[full.size()] == '/';
}

bool IsNameAtOrBelow(const std::string& name, const CDecor& decor) {
    if (!decor.GetParent()) return IsNameAtOrBelow(name, std::string());
    // Children's names hold no "/", so the name's parts lead from the top
    // through the decor exactly when its full name begins the name: its
    // length is found first, then the names up from the decor are matched
    // against the name's beginning from its end, each key read where its
    // parent keeps it rather than searched for in the parent's map.
    size_t length = 0;
    for (const CDecor* at = &decor; at->GetParent(); at = at->GetParent())
        length += at->GetParent()->GetChildName(at).size() + 1;
    --length;
    if (name.size() < length || (name.size() > length && name[length] != '/')) return false;
    size_t end = length;
    for (const CDecor* at = &decor; at->GetParent(); at = at->GetParent()) {
        const std::string key = at->GetParent()->GetChildName(at);
        const size_t from = end - key.size();
        if (name.compare(from, key.size(), key) != 0) return false;
        if (from > 0 && name[from - 1] != '/') return false;
        end = from - 1;
    }
    return true;
}

bool IsCursorOverMainWindow() {
    const CMainWindowLink* link = GetMainWindowLink();
    return !link || link->IsUnderCursor();
}

void ClearFocusHolder(CFocusManager* manager, CFocusTarget* self, bool& guard) {
    if (!manager || manager->GetFocused() != self) return;
    guard = true;
    manager->SetFocusedControl(nullptr);
    guard = false;
}
