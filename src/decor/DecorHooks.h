#pragma once

// Installs the script runtime's decor hooks (actions and path broadcasts,
// the reader of the decor methods, and the observer link of decor handles),
// so the runtime's decor values, built-ins and waits act on real decors.
// Called once at start-up, before any script runs.
void InstallDecorHooks();
