#pragma once
#include "graphics/image/CImageCache.h"

// The picture cache's tint painter: a tint has an effect when its colour
// changes something in its mode (BlendColorHasEffect), and is painted as a
// FillColor of the whole picture through the identity state in composition
// kind 2, so the picture's own alpha bytes stay as they were.
class CFillTintPainter final : public CImageTintPainter {
public:
    bool HasEffect(const CImageTint& tint) const override;
    void Paint(CImage& picture, const CImageTint& tint) const override;
};

// Installs one process-wide painter in the shared picture cache; the engine
// calls it at start-up, before any tinted picture is asked for.
void InstallImageTintPainter();
