#pragma once

// Points the menu's 詳細設定 at the running game's records: the configuration
// and key assignments the game scenes use and save at the end of the run,
// and the story's voice units, listed when they are shown always or their
// condition held when the window menu was last opened. Without it the
// dialog edits copies that the game's own save at exit writes over.
void InstallGameSettingsLink();
