#pragma once
// The opaque smooth "Normal" polygon copy (the pixel engine's BlitPolySmooth)
// with the bilinear sample inlined wherever its four neighbours lie inside
// the picture; samples at an edge, and a source sharing the destination's
// pixels, go through the engine's own sampling. Gives exactly BlitPolySmooth's
// pixels. Internal to the drawing library.

#include "graphics/pixel/PixelTypes.h"

void BlitPolySmoothInterior(const PolyRequest& request);
