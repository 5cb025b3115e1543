#pragma once

// Enters "Transform", "Transit", "UniversalTransit", "MapTransform" and
// "Blur" into the compiler's command tables. Called once at start-up.
void InstallTransitionCommands();
