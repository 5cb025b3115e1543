/*
 * Connects the picture cache to the drawing code: the cache is handed a pointer to a painter
 * without state of its own, whose static lifetime keeps that pointer valid after the installing
 * call returns.
 */
#include "graphics/draw/TintPainter.h"

#include "graphics/draw/BlendModes.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/draw/FillColor.h"
#include "graphics/image/CImage.h"

bool CFillTintPainter::HasEffect(const CImageTint& tint) const {
    return BlendColorHasEffect(tint.blendMode, tint.colour);
}

void CFillTintPainter::Paint(CImage& picture, const CImageTint& tint) const {
    FillColor(picture, CDrawState(), picture.GetWidth(), picture.GetHeight(), tint.colour, tint.blendMode, 2);
}

void InstallImageTintPainter() {
    static const CFillTintPainter painter;
    GetImageCache().SetTintPainter(&painter);
}
