#pragma once

// Installs the game's scenes into the program before its engine runs: the
// title's "ExecuteScript" then plays the script as a movie scene (a game
// scene, so the script sees the game's built-ins) that the player may skip
// when the order says "skip" = true, and speed up with Ctrl; the title's
// つづきから and 設定 open the save/load and configuration screens.
void InstallGameScenes();
