#pragma once

// Registers CreateHit, CreateButton, CreateButtonEx, CreateSlider and
// CreateEdit in the compiler's command tables. Called once before scripts
// compile (the stage subsystem does).
void InstallControlReaders();
