#pragma once
#include "stage/dialog/DialogLayout.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CDialogModel;
struct CDialogItem;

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

// Fields edit at a caret: a byte offset into the text, on a character
// boundary (a double-byte character is never split).
// Typed text goes in at the caret; control characters are keys, never
// text, and what does not fit the field's limit is dropped, whole
// characters kept.
void TypeIntoField(CDialogItem& field, size_t& caret, const std::string& text);
// Back and Delete take the character before or after the caret; Left,
// Right, Home and End move it. False for any other key (nothing changed).
bool EditFieldKey(CDialogItem& field, size_t& caret, int32_t key);
