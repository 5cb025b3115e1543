#pragma once
#include "graphics/image/CFramePresenter.h"

// The frame presenter's scaling through the pixel engine's own scaled copy
// loops: BlitCopyScaled for nearest sampling, BlitScaledSmooth for bilinear,
// each with the destination rectangle as doubles, the whole source and the
// clip rectangle. They run on the vector level the engine has chosen.
class CPixelFrameScaler : public CFrameScaler {
public:
    void Scale(CImage& dest, double left, double top, double right, double bottom, const CImage& source,
               const CFrameRect& clip, bool smooth) const override;
};
