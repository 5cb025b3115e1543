#pragma once
#include "stage/dialog/DialogLayout.h"

class CDialogModel;
class CImage;

// Draws the dialog, caption bar included, with its top-left corner at
// (x, y) of `target` (clipped to it). The caption is
// DialogMetrics::kCaptionHeight pixels high; the body follows.
void PaintDialog(const CDialogModel& model, const CDialogViewState& state, CImage& target, int32_t x, int32_t y);
