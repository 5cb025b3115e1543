#pragma once

// Enters the wait, thread, system, request, draw, text, focus and
// control-group commands into the compiler's command tables and makes the
// select statement run through the select wait. Called once at start-up.
void InstallStepCommands();
