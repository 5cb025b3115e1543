/*
 * Turns a frame's settings into child decors that paint its border. The first Activate runs
 * LoadResources, which fills the part names and then lets a short-lived COutlineBuilder choose a
 * routine by style. That routine adds, activates and places each part through Color or Image, and
 * for Image parts it then computes the pixels with COutlinePixels. Names must be filled before
 * building, because parts are added under them and OnShow later finds them by the same names.
 * Release clears the loaded flag, so the next Activate builds again from the current settings.
 */
#include "decor/kinds/CDecorOutline.h"

#include "decor/DecorErrors.h"
#include "decor/kinds/CDecorColor.h"
#include "decor/kinds/CDecorImage.h"
#include "decor/kinds/KindErrors.h"
#include "decor/kinds/OutlinePixels.h"
#include "graphics/image/CImage.h"

#include <cmath>

#include <algorithm>

// The table must stay in the order of the style enum, since the code is the index plus one: "Fade"
// sits at index 2 and gives 3, kOutlineFade. The comparison is exact, so a different letter case
// gives 0.
int32_t ParseOutlineStyle(const std::string& name) {
    static const char* const kNames[] = {"None",         "Vivide",    "Fade",        "Noise",
                                         "Round",        "Emboss",    "FadeShadow",  "VivideShadow",
                                         "FadeInner",    "VivideInner", "Flicker"};
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kNames)); ++i) {
        if (name == kNames[i]) return i + 1;
    }
    return 0;
}

CDecorOutline::CDecorOutline(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height, uint32_t colour,
                             int32_t thickness, int32_t style, int32_t blendMode, bool smooth, bool adaptive,
                             int32_t partMask, bool noCover)
    : CDecorNode(x, y, depth), m_width(width), m_height(height), m_colour(colour), m_thickness(thickness),
      m_style(style), m_blendMode(blendMode), m_smooth(smooth), m_adaptive(adaptive), m_partMask(partMask),
      m_noCover(noCover) {}

// The two setting objects are left out on purpose of safety: their default initialisers bind them
// to this copy, whereas copying them would leave them changing the other outline. The loaded flag
// also starts false, so the copy builds its own parts when activated.
CDecorOutline::CDecorOutline(const CDecorOutline& other)
    : CDecorNode(other), m_width(other.m_width), m_height(other.m_height), m_colour(other.m_colour),
      m_thickness(other.m_thickness), m_style(other.m_style), m_blendMode(other.m_blendMode),
      m_smooth(other.m_smooth), m_adaptive(other.m_adaptive), m_partMask(other.m_partMask),
      m_noCover(other.m_noCover) {}

CDecorOutline::~CDecorOutline() { m_loaded = false; }

CDecor* CDecorOutline::Clone() const { return new CDecorOutline(*this); }

// Setting the mode already in force returns early, so it does not mark the outline dirty.
void CDecorOutline::CBlend::Set(int32_t mode) {
    if (m_owner.m_blendMode == mode) return;
    m_owner.m_blendMode = mode;
    m_owner.m_dirty = true;
}

void CDecorOutline::CSampling::Set(bool smooth) {
    if (m_owner.m_smooth == smooth) return;
    m_owner.m_smooth = smooth;
    m_owner.m_dirty = true;
}

void CDecorOutline::GetSize(int32_t& width, int32_t& height) const {
    width = m_width;
    height = m_height;
}

// Covers the framed rectangle alone, without the thickness of outside borders. A zero or negative
// side is turned into the default rectangle, so callers do not get odd coordinates such as 0, 0,
// -5, 20.
void CDecorOutline::GetDrawRect(CIntRect& rect) const {
    rect = CIntRect{0, 0, m_width, m_height};
    if (rect.IsEmpty()) rect = CIntRect();
}

// The flag keeps a second Activate without a Release between from adding a second set of parts.
void CDecorOutline::Activate() {
    if (!m_loaded) LoadResources();
    ActivateDecor();
}

void CDecorOutline::Release() {
    m_loaded = false;
    ReleaseNode();
}

// Most styles build fewer than eight parts, so a name without a child is normal and is skipped.
// Children already entered or marked as removed are left alone.
void CDecorOutline::OnShow() {
    for (const std::string& name : m_names) {
        auto it = m_children.find(name);
        if (it != m_children.end() && !it->second->IsEntered() && !IsRemovedChild(it->second)) ShowChild(name);
    }
}

// ---- Building the parts -------------------------------------------------------

class COutlineBuilder {
public:
    explicit COutlineBuilder(CDecorOutline& outline) : m_o(outline) {}

    // The adaptive axis of a part.
    enum EAxis { kNoAxis, kHorizontal, kVertical };

    // The origin is the point of the part that lands on x, y. A part at 0, 0 with origin t, t
    // therefore begins t pixels left of and above the frame.
    void Color(CDecorOutline::EPart part, int32_t x, int32_t y, int32_t w, int32_t h, int32_t ox, int32_t oy,
               EAxis axis) {
        if (w <= 0 || h <= 0) return;
        CDecorColor* color = m_o.m_adaptive
                                 ? new CDecorColorEx(x, y, 0, w, h, m_o.m_colour, m_o.m_blendMode, axis == kHorizontal,
                                                     axis == kVertical, m_o.m_width, m_o.m_height)
                                 : new CDecorColor(x, y, 0, w, h, m_o.m_colour, m_o.m_blendMode);
        // The name is read from the outline here, so LoadResources must have filled the table
        // first.
        m_o.AddChild(m_o.m_names[part], color);
        color->SetNoCover(m_o.m_noCover);
        color->Activate();
        color->SetOrigin(ox, oy);
    }

    // A part with a blank picture of its own; null when it has no pixels
    // (a side of 0, as thin rectangles give).
    CImage* Image(CDecorOutline::EPart part, int32_t x, int32_t y, int32_t w, int32_t h, int32_t ox, int32_t oy,
                  EAxis axis) {
        if (w <= 0 || h <= 0) return nullptr;
        CDecorImage* image = m_o.m_adaptive
                                 ? new CDecorImageEx(x, y, 0, CPath(), m_o.m_blendMode, m_o.m_smooth,
                                                     axis == kHorizontal, axis == kVertical, m_o.m_width, m_o.m_height)
                                 : new CDecorImage(x, y, 0, CPath(), m_o.m_blendMode, m_o.m_smooth);
        m_o.AddChild(m_o.m_names[part], image);
        image->SetNoCover(m_o.m_noCover);
        // The picture is made here and not read from the empty path. It must exist and be marked
        // loaded before Activate, and UpdateSourceRect has to follow its creation to take in the
        // new size.
        image->Release();
        image->CreateOwnPicture(w, h);
        image->SetLoaded(true);
        image->Activate();
        image->UpdateSourceRect();
        image->SetOrigin(ox, oy);
        CImage* picture = image->GetPicture();
        // The computed pixels carry their own alpha, so it must count when the part is drawn. The
        // picture stays with the child; callers only write into it.
        picture->SetAlphaSignificant(true);
        return picture;
    }

    void Build();

private:
    void BuildOutside(int32_t style);
    void BuildEmboss();
    void BuildFadeShadow();
    void BuildFadeInner();
    void BuildFlicker();

    CDecorOutline& m_o;
};

// The flag is set before the early returns, so an outline with nothing to build also counts as
// loaded and is not tried again at the next Activate.
void CDecorOutline::LoadResources() {
    m_loaded = true;
    static const char* const kNames[kPartCount] = {"Left",   "Right",      "Top",        "TopLeft",
                                                   "TopRight", "Bottom", "BottomLeft", "BottomRight"};
    // The name table follows the order of EPart, which indexes it; a change to one needs the same
    // change in the other.
    for (int i = 0; i < kPartCount; ++i) m_names[i] = kNames[i];
    // Version 100 uses "Up" in place of "Top" in three names; the other five stay the same.
    // Lookups by name depend on this.
    if (m_version == 100) {
        m_names[kTop] = "Up";
        m_names[kTopLeft] = "UpLeft";
        m_names[kTopRight] = "UpRight";
    }
    // A negative thickness has no border to build.
    if (m_thickness <= 0 || (m_colour >> 24) == 0) return;
    // Catches the 0 that ParseOutlineStyle gives for an unknown name. As the test comes after the
    // thickness and alpha checks, an invisible border with a bad style raises no error.
    if (m_style < kOutlineNone || m_style > kOutlineFlicker) ThrowDecorInternal(kSourceOutline, 118);
    COutlineBuilder(*this).Build();
}

void COutlineBuilder::Build() {
    const int32_t t = m_o.m_thickness, w = m_o.m_width, h = m_o.m_height;
    using P = CDecorOutline;
    switch (m_o.m_style) {
    case kOutlineNone: return;
    case kOutlineVivide:
        // Top and bottom take the corners and the sides are only h high, so no pixel is painted
        // twice, which would show with a translucent colour. With w = 100 and t = 3 the top is 106
        // wide and spans x from -3 to 102.
        Color(P::kTop, 0, 0, w + 2 * t, t, t, t, kHorizontal);
        Color(P::kBottom, 0, h, w + 2 * t, t, t, 0, kHorizontal);
        Color(P::kLeft, 0, 0, t, h, t, 0, kVertical);
        Color(P::kRight, w, 0, t, h, 0, 0, kVertical);
        return;
    case kOutlineFade:
    case kOutlineNoise:
    case kOutlineRound: BuildOutside(m_o.m_style); return;
    case kOutlineEmboss: BuildEmboss(); return;
    case kOutlineFadeShadow: BuildFadeShadow(); return;
    case kOutlineVivideShadow: {
        if (w <= 0 || h <= 0) return;
        // The shadow is at most half of the shorter side. With t = 10, w = 100 and h = 12, c is 6:
        // the bottom bar spans x 6 to 105 from y = 12, and the right bar fills y 6 to 11, ending
        // just above it.
        const int32_t c = std::min({t, h / 2, w / 2});
        if (c <= 0) return;
        Color(P::kBottom, c, h, w, c, 0, 0, kHorizontal);
        if (h - c > 0) Color(P::kRight, w, c, c, h - c, 0, 0, kVertical);
        return;
    }
    case kOutlineFadeInner: BuildFadeInner(); return;
    case kOutlineVivideInner: {
        if (w <= 0 || h <= 0) return;
        // The bars lie inside the frame, so thickness is cut to each side. The left bar starts
        // below the top one to avoid overlap; with h = 4 and t = 10, b is 4 and no left bar
        // remains.
        const int32_t a = std::min(t, w), b = std::min(t, h);
        if (a <= 0 || b <= 0) return;
        Color(P::kTop, 0, 0, w, b, 0, 0, kHorizontal);
        if (h - b > 0) Color(P::kLeft, 0, b, a, h - b, 0, 0, kVertical);
        return;
    }
    case kOutlineFlicker: BuildFlicker(); return;
    default: return;
    }
}

// Serves the fade, noise and round styles, which differ only in how px.Outside turns a distance
// into a pixel. Keep the fill order of top, bottom, corners and then sides, because noise depends
// on the sequence of calls.
void COutlineBuilder::BuildOutside(int32_t style) {
    using P = CDecorOutline;
    const int32_t t = m_o.m_thickness, w = m_o.m_width, h = m_o.m_height;
    COutlinePixels px(m_o.m_colour, t);
    // The area is multiplied in 64 bits because 70000 by 70000 would overflow a signed 32-bit
    // value; the cast then keeps the low 32 bits.
    px.StartNoise(static_cast<uint32_t>(static_cast<int64_t>(w) * h));
    // d(j, r): the distance of a pixel from the framed rectangle.
    const auto fill = [&](CImage* picture, auto distance) {
        if (!picture) return;
        for (int32_t r = 0; r < picture->GetHeight(); ++r) {
            for (int32_t j = 0; j < picture->GetWidth(); ++j)
                picture->GetRow(r)[j] = px.Outside(style, distance(j, r), false);
        }
    };
    const double td = t;
    if (w > 0) {
        // Distances run from 1 beside the frame to t at the outer edge. For t = 4 the top rows
        // give 4, 3, 2, 1 and the bottom rows 1, 2, 3, 4.
        fill(Image(P::kTop, 0, 0, w, t, 0, t, kHorizontal), [&](int32_t, int32_t r) { return td - r; });
        fill(Image(P::kBottom, 0, h, w, t, 0, 0, kHorizontal), [&](int32_t, int32_t r) { return r + 1.0; });
    }
    const auto corner = [&](P::EPart part, int32_t x, int32_t y, int32_t ox, int32_t oy, auto distance) {
        CImage* picture = Image(part, x, y, t, t, ox, oy, kNoAxis);
        if (!picture) return;
        for (int32_t r = 0; r < t; ++r) {
            for (int32_t j = 0; j < t; ++j) picture->GetRow(r)[j] = px.Outside(style, distance(j, r), true);
        }
    };
    // Corner distances are measured diagonally and can exceed t. For t = 4 the pixel nearest the
    // frame gives hypot(1, 1), about 1.41, and the farthest hypot(4, 4), about 5.66.
    corner(P::kTopLeft, 0, 0, t, t, [&](int32_t j, int32_t r) { return std::hypot(td - j, td - r); });
    corner(P::kTopRight, w, 0, 0, t, [&](int32_t j, int32_t r) { return std::hypot(j + 1.0, td - r); });
    corner(P::kBottomLeft, 0, h, t, 0, [&](int32_t j, int32_t r) { return std::hypot(td - j, r + 1.0); });
    corner(P::kBottomRight, w, h, 0, 0, [&](int32_t j, int32_t r) { return std::hypot(j + 1.0, r + 1.0); });
    if (h > 0) {
        // Neither picture can be null here: h is positive in this branch and LoadResources has
        // refused a thickness of 0 or less.
        CImage* left = Image(P::kLeft, 0, 0, t, h, t, 0, kVertical);
        CImage* right = Image(P::kRight, w, 0, t, h, 0, 0, kVertical);
        // The two sides are filled together row by row (the noise order).
        for (int32_t r = 0; r < h; ++r) {
            for (int32_t j = 0; j < t; ++j) left->GetRow(r)[j] = px.Outside(style, td - j, false);
            for (int32_t j = 0; j < t; ++j) right->GetRow(r)[j] = px.Outside(style, j + 1.0, false);
        }
    }
}

// Lays four strips inside the frame, with the origins of the bottom and right strips pulling them
// back from the far edges. The strips run the full sides and so overlap in the corners. For t = 4
// on a large frame, top and left pass 4, 3, 2, 1 inwards, while bottom and right pass 0, 1, 2, 3
// outwards with the black flag set.
void COutlineBuilder::BuildEmboss() {
    using P = CDecorOutline;
    const int32_t t = m_o.m_thickness, w = m_o.m_width, h = m_o.m_height;
    if (w <= 0 || h <= 0) return;
    const int32_t n = std::min(t, w), m = std::min(t, h);
    COutlinePixels px(m_o.m_colour, t);
    const auto fill = [&](CImage* picture, bool black, auto v) {
        if (!picture) return;
        for (int32_t r = 0; r < picture->GetHeight(); ++r) {
            for (int32_t j = 0; j < picture->GetWidth(); ++j)
                picture->GetRow(r)[j] = px.WithAlpha(px.P(v(j, r)), black);
        }
    };
    fill(Image(P::kTop, 0, 0, w, m, 0, 0, kHorizontal), false, [&](int32_t, int32_t r) { return t - r; });
    fill(Image(P::kBottom, 0, h, w, m, 0, m, kHorizontal), true, [&](int32_t, int32_t r) { return r; });
    fill(Image(P::kLeft, 0, 0, n, h, 0, 0, kVertical), false, [&](int32_t j, int32_t) { return t - j; });
    fill(Image(P::kRight, w, 0, n, h, n, 0, kVertical), true, [&](int32_t j, int32_t) { return j; });
}

void COutlineBuilder::BuildFadeShadow() {
    using P = CDecorOutline;
    const int32_t t = m_o.m_thickness, w = m_o.m_width, h = m_o.m_height;
    if (w <= 0 || h <= 0) return;
    const int32_t c = std::min({t, h / 2, w / 2});
    // A rectangle one pixel wide or high leaves no room for a shadow: every
    // part would be empty.
    if (c <= 0) return;
    // The pixel helper gets the reduced size c, not the thickness, so the fade fits the width that
    // is really drawn.
    COutlinePixels px(m_o.m_colour, c);
    const double cd = c;
    const auto fill = [&](CImage* picture, auto value) {
        if (!picture) return;
        for (int32_t r = 0; r < picture->GetHeight(); ++r) {
            for (int32_t j = 0; j < picture->GetWidth(); ++j) picture->GetRow(r)[j] = value(j, r);
        }
    };
    if (h > 0) {
        // The fade centres on the start of the right strip. For c = 4, pixel 0, 3 has v = 4 - 1 =
        // 3, while 0, 0 has v = 0 and is cleared; the other two corners still paint at exactly 0.
        fill(Image(P::kTopRight, w, 0, c, c, 0, 0, kNoAxis), [&](int32_t j, int32_t r) {
            const double v = cd - std::hypot(double(j), cd - r);
            return v > 0 ? px.WithAlpha(px.Q(v), false) : px.Clear();
        });
    }
    if (h - c > 0) {
        fill(Image(P::kRight, w, c, c, h - c, 0, 0, kVertical),
             [&](int32_t j, int32_t) { return px.WithAlpha(px.S(j), false); });
    }
    fill(Image(P::kBottomLeft, 0, h, c, c, 0, 0, kNoAxis), [&](int32_t j, int32_t r) {
        const double v = cd - std::hypot(cd - j, double(r));
        return v >= 0 ? px.WithAlpha(px.Q(v), false) : px.Clear();
    });
    if (w - c > 0) {
        fill(Image(P::kBottom, c, h, w - c, c, 0, 0, kHorizontal),
             [&](int32_t, int32_t r) { return px.WithAlpha(px.S(r), false); });
    }
    fill(Image(P::kBottomRight, w, h, c, c, 0, 0, kNoAxis), [&](int32_t j, int32_t r) {
        const double v = cd - std::hypot(double(j), double(r));
        return v >= 0 ? px.WithAlpha(px.Q(v), false) : px.Clear();
    });
}

void COutlineBuilder::BuildFadeInner() {
    using P = CDecorOutline;
    const int32_t t = m_o.m_thickness, w = m_o.m_width, h = m_o.m_height;
    if (w <= 0 || h <= 0) return;
    const int32_t a = std::min(t, w), b = std::min(t, h);
    COutlinePixels px(m_o.m_colour, t);
    if (CImage* corner = Image(P::kTopLeft, 0, 0, a, b, 0, 0, kNoAxis)) {
        for (int32_t r = 0; r < b; ++r) {
            for (int32_t j = 0; j < a; ++j) {
                // The distance is cut to a whole number. For t = 4 the outer pixel gives 5.66, so
                // 5, and takes the full colour; the innermost gives 1.41, so 1, and is shaded by
                // P(1).
                const int32_t d = static_cast<int32_t>(std::hypot(double(t - r), double(t - j)));
                corner->GetRow(r)[j] = d < t ? px.WithAlpha(px.P(d), false) : m_o.m_colour;
            }
        }
    }
    if (w - a > 0) {
        if (CImage* top = Image(P::kTop, a, 0, w - a, b, 0, 0, kHorizontal)) {
            for (int32_t r = 0; r < b; ++r)
                for (int32_t j = 0; j < w - a; ++j) top->GetRow(r)[j] = px.WithAlpha(px.P(t - r), false);
        }
    }
    if (h - b > 0) {
        if (CImage* left = Image(P::kLeft, 0, b, a, h - b, 0, 0, kVertical)) {
            for (int32_t r = 0; r < h - b; ++r)
                for (int32_t j = 0; j < a; ++j) left->GetRow(r)[j] = px.WithAlpha(px.P(t - j), false);
        }
    }
}

// Each part overlaps the frame by one pixel, so its inner line lies on the frame's own edge: with
// t = 4 the left part spans x from -3 to 0. The true flag marks that inner line, false the outer
// one. Left and right come first because the corner steps below still clear pixels in them.
void COutlineBuilder::BuildFlicker() {
    using P = CDecorOutline;
    const int32_t t = m_o.m_thickness, w = m_o.m_width, h = m_o.m_height;
    if (w <= 0 || h <= 0 || t < 0) return;
    const uint32_t s = static_cast<uint32_t>(static_cast<int64_t>(w) * h);
    const uint32_t uw = static_cast<uint32_t>(w), uh = static_cast<uint32_t>(h);
    COutlinePixels px(m_o.m_colour, t);
    const int32_t mask = m_o.m_partMask;
    CImage* left = nullptr;
    CImage* right = nullptr;
    if (mask & kOutlineLeft) {
        left = Image(P::kLeft, 0, 0, t, h, t - 1, 0, kVertical);
        if (left) {
            px.FillSolid(*left, 1, 0, t - 1, h);
            px.RunColumn(*left, 0, uh, false);
            px.RunColumn(*left, t - 1, uh, true);
        }
    }
    if (mask & kOutlineRight) {
        right = Image(P::kRight, w, 0, t, h, 1, 0, kVertical);
        if (right) {
            px.FillSolid(*right, 1, 0, t - 1, h);
            px.RunColumn(*right, 0, uh + 1, true);
            px.RunColumn(*right, t - 1, uh + 1, false);
        }
    }
    const bool adaptive = m_o.m_adaptive;
    if (mask & kOutlineTop) {
        CImage* top = Image(P::kTop, 0, 0, w, t, 0, t - 1, kHorizontal);
        if (top) {
            px.FillSolid(*top, 0, 1, w, t - 1);
            px.RunRow(*top, 0, uw, false);
            px.RunRow(*top, t - 1, uw, true);
        }
        // A corner is built only when both sides that meet there are in the mask: left plus top
        // gives one corner, left plus right none.
        if (mask & kOutlineLeft) {
            if (!adaptive) {
                // The side, the top and the corner part all cover the frame's corner pixel.
                // Clearing it in the first two leaves it to the corner part; adaptive outlines
                // skip this step.
                px.ClearPixel(left, t - 1, 0);
                px.ClearPixel(top, 0, t - 1);
            }
            if (CImage* corner = Image(P::kTopLeft, 0, 0, t, t, t - 1, t - 1, kNoAxis)) {
                px.Corner(*corner, s, t, t, -1, -1);
                // These lines clear the corner's last row and column where the left and top parts
                // already paint, keeping only the shared pixel t - 1, t - 1. The other corners do
                // the same, mirrored.
                px.ClearLine(*corner, 0, t - 1, t - 2, t - 1);
                px.ClearLine(*corner, t - 1, 0, t - 1, t - 2);
            }
        }
        if (mask & kOutlineRight) {
            if (!adaptive) {
                px.ClearPixel(right, 0, 0);
                px.ClearPixel(top, w - 1, t - 1);
            }
            if (CImage* corner = Image(P::kTopRight, w, 0, t, t, 1, t - 1, kNoAxis)) {
                px.Corner(*corner, s + 1, 1, t, 1, -1);
                px.ClearLine(*corner, 1, t - 1, t - 1, t - 1);
                px.ClearLine(*corner, 0, 0, 0, t - 2);
            }
        }
    }
    if (mask & kOutlineBottom) {
        CImage* bottom = Image(P::kBottom, 0, h, w, t, 0, 1, kHorizontal);
        if (bottom) {
            px.FillSolid(*bottom, 0, 1, w, t - 1);
            px.RunRow(*bottom, 0, uw + 1, true);
            px.RunRow(*bottom, t - 1, uw + 1, false);
        }
        if (mask & kOutlineLeft) {
            if (!adaptive) {
                px.ClearPixel(left, t - 1, h - 1);
                px.ClearPixel(bottom, 0, 0);
            }
            if (CImage* corner = Image(P::kBottomLeft, 0, h, t, t, t - 1, 1, kNoAxis)) {
                px.Corner(*corner, s + 2, t, 1, -1, 1);
                px.ClearLine(*corner, 0, 0, t - 2, 0);
                px.ClearLine(*corner, t - 1, 1, t - 1, t - 1);
            }
        }
        if (mask & kOutlineRight) {
            if (!adaptive) {
                px.ClearPixel(right, 0, h - 1);
                px.ClearPixel(bottom, w - 1, 0);
            }
            if (CImage* corner = Image(P::kBottomRight, w, h, t, t, 1, 1, kNoAxis)) {
                px.Corner(*corner, s + 4, 1, 1, 1, 1);
                px.ClearLine(*corner, 1, 0, t - 1, 0);
                px.ClearLine(*corner, 0, 1, 0, t - 1);
            }
        }
    }
}
