#include "app/SettingsCommand.h"

#include "app/CApplication.h"
#include "app/CSettingsDialogBase.h"
#include "core/CSystemConfig.h"
#include "core/EngineMessages.h"
#include "engine/CProductInfo.h"
#include "engine/UserFolders.h"
#include "graphics/pixel/PixelPaths.h"
#include "platform/PlatformWindow.h"

#include <algorithm>

bool ShowSystemSettingsDialog() {
    CSystemConfig& config = GetSystemConfig();
    CSystemSettings& live = config.settings;
    CMainWindow* window = GetMainWindow();
    if (window) {
        if (window->GetScreenMode() == WindowScreenMode::kWindow && window->GetHandle()) window->SavePosition();
        window->GetSavedWindowPosition(live.PosX, live.PosY);
        const CWindowParams& params = window->GetParams();
        live.Width = std::clamp(params.clientWidth, 1, 65535);
        live.Height = std::clamp(params.clientHeight, 1, 65535);
    }
    CSystemSettingsDialog dialog;
    if (dialog.Run(config) != 1) return false;

    CSystemSettings edited = dialog.GetSystemSettings();
    // A size of 0 from the page means the frame's own size, as reading the
    // file takes it, never a window without area.
    CSystemConfig::Normalize(edited);
    config.Assign(edited);
    SetPixelSwitches(live.IsUseMMX, live.IsUseSSE);
    if (window) (void)window->SetClientSize(live.Width, live.Height);
    if (CPlatformWindow* handle = GetMainWindowHandle()) SendPlatformMessage(handle, WM_CONFIG_CHANGED, 0, 0);
    const std::string userData = GetUserDataFolder();
    // A failed write shows its own save-error box.
    if (!userData.empty()) (void)config.Save(userData + "Config.ini");
    return true;
}

void InstallSystemSettingsDialog() { SetSettingsDialogShower(&ShowSystemSettingsDialog); }
