#include "decor/kinds/AdaptiveTransform.h"

#include "decor/CDecor.h"

#include <cmath>

namespace {
bool Finite(double v) { return std::isfinite(v); }

CDrawState ScaleState(double sx, double sy) {
    CDrawState s;
    s.m[0][0] = sx;
    s.m[1][1] = sy;
    s.translateOnly = sx == 1.0 && sy == 1.0;
    return s;
}
} // namespace

void AdaptiveLocalTransform(const CDecor& decor, const CAdaptiveAxes& axes, int32_t width, int32_t height,
                            CDrawState& state) {
    CDecor& self = const_cast<CDecor&>(decor);
    const double w = width, h = height;
    const double bw = axes.baseWidth, bh = axes.baseHeight;
    // The plain transform is what the decor shows when the measures below
    // would divide by zero.
    if (!(w > 0 && h > 0 && bw > 0 && bh > 0)) {
        self.CDecor::GetLocalTransformWithOrigin(state);
        return;
    }
    CDrawState global;
    self.GetGlobalTransform(global);
    const double a = global.m[0][0], b = global.m[0][1], c = global.m[1][0], d = global.m[1][1];
    const double det = a * d - b * c;
    const double lw = std::hypot(a, b) * bw; // the base width's length on screen
    const double lh = std::hypot(c, d) * bh;
    if (det == 0.0 || !Finite(det) || !Finite(lw) || !Finite(lh) || lw == 0.0 || lh == 0.0) {
        self.CDecor::GetLocalTransformWithOrigin(state);
        return;
    }
    const double ax = (w - bw + lw) / w, ay = (h - bh + lh) / h;
    const double kx = lw / bw, ky = lh / bh;

    // L: placement, then the extra matrix (the base's order without the
    // origin, which comes first there and is taken off again here).
    CDrawState local;
    self.CDecor::GetLocalTransformWithOrigin(local);
    if (decor.HasOrigin()) {
        CDrawState undo;
        undo.m[2][0] = -decor.GetOriginOffsetX();
        undo.m[2][1] = -decor.GetOriginOffsetY();
        local.Compose(undo);
    }
    CDrawState translation; // P
    translation.m[2][0] = local.m[2][0];
    translation.m[2][1] = local.m[2][1];
    translation.translateOnly = true;
    CDrawState linear = local; // Q
    linear.m[2][0] = 0;
    linear.m[2][1] = 0;
    linear.opacity = 1.0;

    // U removes the global scale and keeps its rotation: the unit rows of
    // the global linear part, then its inverse.
    CDrawState unscale;
    const double ra = std::hypot(a, b), rc = std::hypot(c, d);
    unscale.m[0][0] = a / ra;
    unscale.m[0][1] = b / ra;
    unscale.m[1][0] = c / rc;
    unscale.m[1][1] = d / rc;
    CDrawState inverse;
    inverse.m[0][0] = d / det;
    inverse.m[0][1] = -b / det;
    inverse.m[1][0] = -c / det;
    inverse.m[1][1] = a / det;
    unscale.translateOnly = false;
    inverse.translateOnly = false;
    unscale.Compose(inverse);

    // The translation is carried at the global scale on both axes, so the
    // position follows the ancestors like any decor's; the picture's extent
    // is the adaptive ratio on adaptive axes and 1 elsewhere.
    const CDrawState s1 = ScaleState(axes.horizontal ? ax : 1.0, axes.vertical ? ay : 1.0);
    const CDrawState s2 = ScaleState(kx, ky);
    const CDrawState s2Inverse = ScaleState(1.0 / kx, 1.0 / ky);

    // Compose(x) means "x first, then this": build from the last step back.
    CDrawState result = unscale;
    if (decor.HasOrigin()) {
        CDrawState origin;
        origin.m[2][0] = decor.GetOriginOffsetX();
        origin.m[2][1] = decor.GetOriginOffsetY();
        result.Compose(origin);
    }
    result.Compose(s2);
    result.Compose(translation);
    result.Compose(s2Inverse);
    result.Compose(s1);
    result.Compose(linear);
    result.opacity = local.opacity;
    result.translateOnly = false;
    state = result;
}
