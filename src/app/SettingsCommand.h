#pragma once
#include "core/CSystemConfig.h"

// The menu's 詳細設定: the window's place and size into the configuration,
// the settings dialog over a copy of it, and on 適用 the edited copy
// applied (each change announced to the engine), the window sized, and
// "Config.ini" written. True when the user applied changes.
bool ShowSystemSettingsDialog();

// Makes ShowSystemSettingsDialog the product's settings command.
void InstallSystemSettingsDialog();

// The steps the settings commands share.
// The window's place and client size into the live configuration.
void StoreWindowPlacement();
// An edited record made live: normalised, assigned (each change announced),
// the pixel switches and the window's client size set from it.
void ApplySystemSettings(CSystemSettings edited);
// Tells the main window that settings changed (WM_CONFIG_CHANGED 0 0).
void AnnounceSettingsChanged();
// "Config.ini" of the user-data folder (a failure shows its own box).
void WriteSystemSettingsFile();
