#pragma once
#include <cstdint>

class CDialogModel;

// Makes the drawn runner the one dialogs run in.
void InstallDrawnDialogs();

// Runs a dialog in the main window until it ends: a nested loop on the
// window's queue that keeps the last frame, draws the dialog centred over
// it and paces itself like the frame loop. Input to the window goes to the
// dialog alone. -1 when there is no window or display to show it in. A
// close the system asks for ends the dialog as Cancel and is passed on.
int32_t RunDrawnDialog(CDialogModel& dialog);
