#pragma once
#include "core/Rect.h"

class CImage;

// The arrow the program draws itself where the desktop would not move its
// own cursor: its hot spot is the arrow's tip, the point the pointer names.

// The pixels the arrow covers with its tip at the point (not clipped).
CIntRect SoftwareCursorRect(CIntPoint tip);

// Draws the arrow, black rim and white body, opaque, over the picture; the
// parts outside the picture are left out, so any point is safe.
void DrawSoftwareCursor(CImage& target, CIntPoint tip);
