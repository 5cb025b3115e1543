#pragma once
#include <string>

class CDecor;
class CFocusManager;
class CFocusTarget;

// What the mouse-driven controls (Button, Slider, Hit area, Edit) share.

// The mouse capture, counted by the main window so controls never undo
// each other's capture; without a main window (headless runs) a count of
// our own stands in. Held: some control has the capture.
void AcquireControlCapture();
void ReleaseControlCapture();
bool IsControlCaptureHeld();

// Whether a hover test may change a control's highlight now: the decor is
// on a stage, no control holds the capture, the main window is active (or
// the program does not pause when inactive), and the stage's mouse state
// neither hides the cursor for idleness nor reports the left button held,
// and no focus given by a key or the script waits for the cursor to move.
bool MayTestHover(const CDecor& decor);

// A decor name that is `full` itself or lies below it ("full/...").
bool IsNameAtOrBelow(const std::string& name, const std::string& full);
// The same against the full name of `decor`, found by following the name
// down from the decor's topmost ancestor instead of spelling the decor's
// full name out: every control asks this at every mouse move, and a name
// is spelt by searching each parent's children for the decor.
bool IsNameAtOrBelow(const std::string& name, const CDecor& decor);

// Whether the window under the cursor is the main window (true without
// one, so headless runs see the cursor over the program).
bool IsCursorOverMainWindow();

// The control stops being its focus manager's holder (when it is) without
// losing the focus through the manager: `guard` is set while the manager
// calls the control's TakeFocus, which then does nothing.
void ClearFocusHolder(CFocusManager* manager, CFocusTarget* self, bool& guard);
