#include "decor/steps/CStepHost.h"

#include "core/MainWindowLink.h"
#include "core/CMouseHook.h"
#include "core/CSystemConfig.h"
#include "core/KeyState.h"
#include "decor/CDecor.h"
#include "graphics/draw/CDrawState.h"
#include "script/runtime/CScriptHost.h"

bool CStepHost::IsMainWindowActive() {
    CMainWindowInput* window = GetMainWindowInput();
    return window && window->IsActive();
}

bool CStepHost::IsKeyboardInput() {
    const CMainWindowLink* window = GetMainWindowLink();
    return window && window->IsKeyboardInput();
}

bool CStepHost::IsMouseCaptured() {
    CMainWindowInput* window = GetMainWindowInput();
    return window && window->GetCaptureCount() > 0;
}

bool CStepHost::IsAutoPause() { return GetSystemConfig().settings.IsAutoPause; }

bool CStepHost::IsShiftDown() { return IsKeyDownAtMessageWhileActive(16); }

std::string CStepHost::GetDecorNameAtMouse(CScriptHost& host, bool windowCheck) {
    const CIntPoint point = GetCursorPosInWindow();
    (void)windowCheck; // the cursor position is only known inside the window
    return GetDecorNameAt(host, point.x, point.y);
}

std::string CStepHost::GetDecorNameAt(CScriptHost& host, int32_t x, int32_t y) {
    CDecor* root = host.GetRootDecor();
    std::string name;
    if (root && root->HitTestNamed(x, y, CDrawState(), false, name)) return name;
    return std::string();
}

CStepHost& GetStepHost(CScriptHost& host) {
    // Threads, controls and sub-stages pass up to the host their decors
    // belong to, until a host answers for itself; nesting is shallow, the
    // bound only guards against a host that names itself in a cycle.
    CScriptHost* at = &host;
    for (int depth = 0; at && depth < 64; ++depth) {
        if (auto* own = dynamic_cast<CStepHost*>(at)) return *own;
        CScriptHost* up = at->GetDecorHost();
        if (up == at) break;
        at = up;
    }
    static CStepHost defaults;
    return defaults;
}
