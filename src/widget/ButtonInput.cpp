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
    const CDecor* top = &decor;
    while (top->GetParent()) top = top->GetParent();
    if (top == &decor) return IsNameAtOrBelow(name, std::string());
    // Children's names hold no "/", so the name's parts lead from the top
    // through the decor exactly when its full name begins the name.
    static thread_local std::string part;
    const CDecor* at = top;
    for (size_t from = 0;;) {
        size_t end = name.find('/', from);
        if (end == std::string::npos) end = name.size();
        part.assign(name, from, end - from);
        const auto found = at->GetChildren().find(part);
        if (found == at->GetChildren().end()) return false;
        at = found->second;
        if (at == &decor) return true;
        if (end == name.size()) return false;
        from = end + 1;
    }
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
