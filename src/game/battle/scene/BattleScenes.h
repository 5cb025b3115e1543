#pragma once

// Installs the program's battle scenes behind the game scenes' battle-scene
// factory, so whoever starts a battle builds this scene.
void InstallBattleScenes();
