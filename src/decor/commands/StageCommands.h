#pragma once

// Enters the compilers of the decor commands (actions, settings, picture
// source, 3-D) into the command tables. Called once at start-up, before the
// first script is compiled; a second call changes nothing.
void InstallStageCommands();
