/*
 * Carries settings between the main window, the live configuration, the dialog and the file. The
 * dialog command first records the window's placement, so that the dialog starts from current
 * values, then applies the result, tells the window and saves, in that order.
 */
#include "app/SettingsCommand.h"

#include "app/CApplication.h"
#include "app/CSettingsDialogBase.h"
#include "core/EngineMessages.h"
#include "engine/CProductInfo.h"
#include "engine/UserFolders.h"
#include "graphics/pixel/PixelPaths.h"
#include "platform/PlatformWindow.h"

#include <algorithm>

void StoreWindowPlacement() {
    CSystemSettings& live = GetSystemConfig().settings;
    CMainWindow* window = GetMainWindow();
    if (!window) return;
    // In full screen the window's present place is not the one to keep, so the position saved
    // earlier is used.
    if (window->GetScreenMode() == WindowScreenMode::kWindow && window->GetHandle()) window->SavePosition();
    window->GetSavedWindowPosition(live.PosX, live.PosY);
    const CWindowParams& params = window->GetParams();
    live.Width = std::clamp(params.clientWidth, 1, 65535);
    live.Height = std::clamp(params.clientHeight, 1, 65535);
}

void ApplySystemSettings(CSystemSettings edited) {
    CSystemConfig& config = GetSystemConfig();
    // A reference into the configuration, so after Assign it reads the new values.
    const CSystemSettings& live = config.settings;
    // A size of 0 from the page means the frame's own size, as reading the
    // file takes it, never a window without area.
    CSystemConfig::Normalize(edited);
    config.Assign(edited);
    SetPixelSwitches(live.IsUseMMX, live.IsUseSSE);
    if (CMainWindow* window = GetMainWindow()) (void)window->SetClientSize(live.Width, live.Height);
}

void AnnounceSettingsChanged() {
    if (CPlatformWindow* handle = GetMainWindowHandle()) SendPlatformMessage(handle, WM_CONFIG_CHANGED, 0, 0);
}

void WriteSystemSettingsFile() {
    const std::string userData = GetUserDataFolder();
    // A failed write shows its own save-error box.
    if (!userData.empty()) (void)GetSystemConfig().Save(userData + "Config.ini");
}

bool ShowSystemSettingsDialog() {
    StoreWindowPlacement();
    CSystemSettingsDialog dialog;
    // Any result but 1 drops the edits, though the placement stored above stays in the live
    // configuration.
    if (dialog.Run(GetSystemConfig()) != 1) return false;
    ApplySystemSettings(dialog.GetSystemSettings());
    AnnounceSettingsChanged();
    WriteSystemSettingsFile();
    return true;
}

void InstallSystemSettingsDialog() { SetSettingsDialogShower(&ShowSystemSettingsDialog); }
