#pragma once

// Dialogs run in the main window (the drawn runner), shown by the widget
// view where the widgets show every control of the dialog.
void InstallWidgetDialogs();
