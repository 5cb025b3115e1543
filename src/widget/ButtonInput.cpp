#include "widget/ButtonInput.h"

#include "app/CApplication.h"
#include "app/CMainWindow.h"
#include "app/CStageManager.h"
#include "core/CMouseHook.h"
#include "core/CSystemConfig.h"
#include "core/MainWindowLink.h"
#include "decor/CDecor.h"
#include "script/runtime/CScriptHost.h"
#include "stage/CStage.h"
#include "decor/focus/CFocusManager.h"

namespace {
int32_t g_ownCaptureCount = 0;
} // namespace

void AcquireControlCapture() {
    if (CMainWindow* window = GetMainWindow()) {
        window->BeginCapture();
    } else {
        ++g_ownCaptureCount;
    }
}

void ReleaseControlCapture() {
    if (CMainWindow* window = GetMainWindow()) {
        window->EndCapture();
    } else if (g_ownCaptureCount > 0) {
        --g_ownCaptureCount;
    }
}

bool IsControlCaptureHeld() {
    if (const CMainWindow* window = GetMainWindow()) return window->GetCaptureCount() > 0;
    return g_ownCaptureCount > 0;
}

bool MayTestHover(const CDecor& decor) {
    CStage* stage = decor.GetStage();
    if (!stage) return false;
    if (IsControlCaptureHeld()) return false;
    const CMainWindowLink* link = GetMainWindowLink();
    if ((!link || !link->IsActive()) && GetSystemConfig().settings.IsAutoPause) return false;
    if (CStageManager* manager = stage->GetManager()) {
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
