#pragma once

// The menu's 詳細設定: the window's place and size into the configuration,
// the settings dialog over a copy of it, and on 適用 the edited copy
// applied (each change announced to the engine), the window sized, and
// "Config.ini" written. True when the user applied changes.
bool ShowSystemSettingsDialog();

// Makes ShowSystemSettingsDialog the product's settings command.
void InstallSystemSettingsDialog();
