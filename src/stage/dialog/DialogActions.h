#pragma once
#include "stage/dialog/DialogLayout.h"

#include <cstdint>

class CDialogModel;

// What a user's move does to a control and the message it sends, shared by
// both views so that a slider, a tab or a spin answers the same whichever
// view shows it.

// The slider at `position` (clamped); the procedure hears WM_HSCROLL with
// `code` when it moved, and always for SB_ENDSCROLL.
void SetSliderPosition(CDialogModel& model, CItemRef slider, int32_t position, int32_t code);
// A step of the slider by a scroll code (line, page, top, bottom), then
// SB_ENDSCROLL when it moved.
void StepSlider(CDialogModel& model, CItemRef slider, int32_t code);
// The tab `tab` (wrapping around) selected; TCN_SELCHANGE when it changed.
// True when it changed.
bool SelectTab(CDialogModel& model, CItemRef tabs, int32_t tab);
// The upper arrow counts up: the procedures add on SB_LINEDOWN.
void SendSpin(CDialogModel& model, CItemRef spin, bool up);
// The body's tab control (invalid for none).
CItemRef FindTabControl(const CDialogModel& model);
// The enabled spin whose buddy is the edit `edit` (invalid for none).
CItemRef FindSpinFor(const CDialogModel& model, CItemRef edit);
