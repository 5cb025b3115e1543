// Glyph pictures, frames, drawing, bounds, hit tests and the dirty regions
// of moving glyphs of the DynamicText decor.
#include "text/dynamic/CDecorDynamicText.h"

#include "core/CMatrix3.h"
#include "decor/CTileGrid.h"
#include "graphics/draw/DrawImage.h"
#include "graphics/draw/GlyphMasks.h"
#include "graphics/text/CFont.h"
#include "graphics/text/TextMotions.h"
#include "text/dynamic/DynamicTyping.h"

#include <cmath>
#include <utility>

using namespace DynamicTokens;

namespace {
// A shadow without an offset would lie exactly under its glyph, so it counts as none.
bool ActiveShadow(const CTextStyle& s) { return (s.shadow >> 24) != 0 && (s.shadow_x != 0 || s.shadow_y != 0); }
bool ActiveRim(const CTextStyle& s) { return (s.rim >> 24) != 0 && s.rim_thick > 0; }

// `source`'s pixels written unblended into `dest` with its top-left at (x, y).
void CopyInto(CImage& dest, const CImage& source, int32_t x, int32_t y) {
    for (int32_t row = 0; row < source.GetHeight(); ++row) {
        const int32_t ty = y + row;
        // Rows and columns that fall outside dest are dropped, so x and y may be negative or run
        // past the edge.
        if (ty < 0 || ty >= dest.GetHeight()) continue;
        const uint32_t* s = source.GetRow(row);
        uint32_t* d = dest.GetRow(ty);
        for (int32_t column = 0; column < source.GetWidth(); ++column) {
            const int32_t tx = x + column;
            if (tx >= 0 && tx < dest.GetWidth()) d[tx] = s[column];
        }
    }
}

// A bilinear copy of `source` at a new size, channels interpolated apart.
void ScaleSmooth(const CImage& source, int32_t width, int32_t height, CImage& out) {
    // On failure `out` is left without a usable result; the caller tests HasPixels and keeps its
    // unscaled picture.
    if (width <= 0 || height <= 0 || !source.HasPixels() || out.Create(width, height) != 0) return;
    out.SetAlphaSignificant(source.IsAlphaSignificant());
    const int32_t sw = source.GetWidth(), sh = source.GetHeight();
    for (int32_t y = 0; y < height; ++y) {
        // Maps the centre of the target pixel back to the source. From 4 rows to 2, row 0 gives
        // 0.5 * 4 / 2 - 0.5 = 0.5, an even mix of rows 0 and 1. The clamp keeps the edge pixels
        // from reaching outside.
        const double fy = std::clamp((y + 0.5) * sh / height - 0.5, 0.0, static_cast<double>(sh - 1));
        const auto y0 = static_cast<int32_t>(fy);
        const int32_t y1 = std::min(y0 + 1, sh - 1);
        const double wy = fy - y0;
        uint32_t* d = out.GetRow(y);
        for (int32_t x = 0; x < width; ++x) {
            const double fx = std::clamp((x + 0.5) * sw / width - 0.5, 0.0, static_cast<double>(sw - 1));
            const auto x0 = static_cast<int32_t>(fx);
            const int32_t x1 = std::min(x0 + 1, sw - 1);
            const double wx = fx - x0;
            const uint32_t p[4] = {source.GetRow(y0)[x0], source.GetRow(y0)[x1], source.GetRow(y1)[x0],
                                   source.GetRow(y1)[x1]};
            uint32_t pixel = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const double top = ((p[0] >> shift) & 255) * (1 - wx) + ((p[1] >> shift) & 255) * wx;
                const double bottom = ((p[2] >> shift) & 255) * (1 - wx) + ((p[3] >> shift) & 255) * wx;
                const auto v = static_cast<uint32_t>(std::lround(top * (1 - wy) + bottom * wy));
                pixel |= std::min<uint32_t>(v, 255) << shift;
            }
            d[x] = pixel;
        }
    }
}
} // namespace

// Lays the mask under dest shifted by one pixel in eight directions, with the corners at 70
// percent of the alpha (255 becomes 178) to round the outline. The source must be a separate copy,
// or pixels added by one shift would be spread again by the next.
void DilateGlyphOnePixel(uint32_t colour, CImage& dest, const CIntRect& rect, const CImage& source) {
    static const int kSides[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    static const int kCorners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& o : kSides) BlendMaskUnderAt(dest, source, o[0], o[1], rect, colour);
    const auto alpha = static_cast<uint32_t>((colour >> 24) * 0.7);
    const uint32_t corner = (colour & 0x00FFFFFFu) | (alpha << 24);
    for (const auto& o : kCorners) BlendMaskUnderAt(dest, source, o[0], o[1], rect, corner);
}

// ---- Pictures -----------------------------------------------------------------------

void RenderGlyphFrames(const CImage& glyph, int32_t cellWidth, int32_t cellHeight, CGlyphFrame (&frames)[2],
                       bool bleed) {
    // Draws the frames from the inside out: the first surrounds the glyph, the second surrounds
    // the picture of the first. The running sum has to match the frame boxes AlignFrom computes.
    int32_t grown = 0;
    const CImage* source = &glyph;
    for (CGlyphFrame& frame : frames) {
        frame.picture.Free();
        // An absent frame is left without a picture and adds no growth, so a second frame then
        // surrounds the glyph directly.
        if (!frame.present || !source->HasPixels()) continue;
        const int32_t t = frame.thick;
        // With a cell width of 20 and thicknesses 2 and 3 the pictures are 24 and 20 + 4 + 6 = 30
        // wide.
        const int32_t w = cellWidth + 2 * grown + 2 * t;
        const int32_t h = cellHeight + 2 * grown + 2 * t;
        if (frame.mode == 1) {
            CImage scratch;
            if (frame.picture.Create(w, h) != 0 || scratch.Create(w, h) != 0) continue;
            frame.picture.SetAlphaSignificant(true);
            CopyInto(frame.picture, *source, t, t);
            const CIntRect whole{0, 0, w, h};
            // Each round grows the shape by one pixel, so t rounds fill the margin of t left
            // around the source. The scratch copy is renewed each time so that the next round
            // starts from the grown shape.
            for (int32_t k = 0; k < t; ++k) {
                CopyInto(scratch, frame.picture, 0, 0);
                DilateGlyphOnePixel(frame.color, frame.picture, whole, scratch);
            }
        } else if (frame.mode == 2) {
            CImage a, b;
            if (a.Create(w, h) != 0 || b.Create(w, h) != 0) continue;
            CopyInto(a, *source, t, t);
            AlphaToMask(a);
            // After each blur the buffers change places, so `a` holds the newest mask at the start
            // of a round and after the last one.
            for (int32_t k = 0; k < t; ++k) {
                BlurMask8(b, a, nullptr);
                std::swap(a, b);
            }
            // A soft glow never covers more than three quarters.
            CountToAlpha(a, 3, frame.color);
            a.SetAlphaSignificant(true);
            frame.picture = std::move(a);
        } else {
            continue;
        }
        // Gives transparent pixels a neighbouring colour, so that smooth sampling at the edge does
        // not mix in an unrelated one. Done before the next frame uses this picture as its source.
        if (bleed) BleedTransparentColours(frame.picture);
        source = &frame.picture;
        grown += t;
    }
}

void CDecorDynamicText::RenderItemPicture(CDynamicTextItem& item, const CTextStyle& style, bool isChar) {
    // Set before anything can fail, so an item whose picture cannot be made is not tried again on
    // each draw.
    item.rendered = true;
    item.picture.Free();
    const int32_t w = item.metrics.cellWidth, h = item.metrics.cellHeight;
    if (isChar) {
        if (w <= 0 || h <= 0 || item.picture.Create(w, h) != 0) return;
        item.picture.SetAlphaSignificant(true);
        const CFont font(GetVersion(), true);
        const std::string& character = static_cast<const CharToken&>(item).character;
        const CIntRect cell{0, 0, w, h};
        switch (glyphQuality) {
        case 2: font.DrawGlyph2x(item.picture, character, cell, style, horizontal); break;
        case 3: font.DrawGlyph4x(item.picture, character, cell, style, horizontal); break;
        default: font.DrawGlyphPlain(item.picture, character, cell, style, horizontal); break;
        }
        if (m_smooth && (ActiveShadow(style) || ActiveRim(style))) BleedTransparentColours(item.picture);
        // The frames are made from the finished glyph with its rim and shadow, so they surround
        // those too.
        RenderGlyphFrames(item.picture, item.metrics.cellWidth, item.metrics.cellHeight, item.frames, m_smooth);
        return;
    }
    auto& image = static_cast<ImageToken&>(item);
    if (!image.source.HasPixels()) return;
    // Works on a copy; the loaded source stays as it was read, free of this style's colour and
    // size.
    CImage picture;
    if (picture.CopyFrom(image.source) != 0) return;
    if (image.fontColor) {
        for (int32_t y = 0; y < picture.GetHeight(); ++y) {
            uint32_t* row = picture.GetRow(y);
            // Only the colour is replaced. The image's alpha stays and serves as the shape.
            for (int32_t x = 0; x < picture.GetWidth(); ++x) row[x] = (row[x] & 0xFF000000u) | (style.color & 0x00FFFFFFu);
        }
    }
    const int32_t ph = picture.GetHeight();
    if (image.fontSize && ph != 0 && ph != style.size) {
        CImage scaled;
        // The product is formed in 64 bits because width times text size could exceed an int. A
        // 100x48 image at size 24 becomes 50x24.
        ScaleSmooth(picture, static_cast<int32_t>(static_cast<int64_t>(picture.GetWidth()) * style.size / ph),
                    static_cast<int32_t>(static_cast<int64_t>(ph) * style.size / ph), scaled);
        if (scaled.HasPixels()) picture = std::move(scaled);
    }
    if (image.fontShape && ((style.rim >> 24) != 0 || (style.shadow >> 24) != 0) && w > 0 && h > 0) {
        CImage shaped, scratch;
        // The canvas starts in the text colour with zero alpha and has the cell size from
        // LoadItems. If it cannot be created, the image is used without rim and shadow.
        if (shaped.CreateFilled(w, h, style.color & 0x00FFFFFFu) == 0 && scratch.Create(w, h) == 0) {
            shaped.SetAlphaSignificant(true);
            const int32_t r = (style.rim >> 24) != 0 ? style.rim_thick : 0;
            // Shifted by the rim thickness to leave room for the outline on the left and top.
            CopyInto(shaped, picture, r, r);
            const CIntRect whole{0, 0, w, h};
            if ((style.rim >> 24) != 0) {
                for (int32_t k = 0; k < style.rim_thick; ++k) {
                    CopyInto(scratch, shaped, 0, 0);
                    DilateGlyphOnePixel(style.rim, shaped, whole, scratch);
                }
            }
            // The shadow comes after the rim and is cast from a copy that includes it, so the
            // outline throws a shadow as well.
            if ((style.shadow >> 24) != 0) {
                CopyInto(scratch, shaped, 0, 0);
                BlendMaskUnderAt(shaped, scratch, style.shadow_x, style.shadow_y, whole, style.shadow);
            }
            picture = std::move(shaped);
        }
    }
    picture.SetAlphaSignificant(picture.IsAlphaSignificant() || image.fontShape);
    item.picture = std::move(picture);
    RenderGlyphFrames(item.picture, item.metrics.cellWidth, item.metrics.cellHeight, item.frames, m_smooth);
}

// Makes the pictures still lacking for the whole text, whether typed yet or not.
void CDecorDynamicText::PrepareAllPictures() {
    LayOutPending();
    // Items up to the last prepared one were rendered in typing order.
    const auto from = static_cast<size_t>(std::clamp<int32_t>(m_lastPrepared + 1, 0, static_cast<int32_t>(m_tokens.size())));
    const CTextStyle* style = &baseStyle;
    // Rendering starts in the middle of the list, so the style in force there is searched for
    // backwards first.
    for (size_t i = from; i-- > 0;) {
        if (m_tokens[i]->Kind() == EDynamicToken::Style) {
            style = &static_cast<const StyleToken&>(*m_tokens[i]).style;
            break;
        }
    }
    for (size_t i = from; i < m_tokens.size(); ++i) {
        CDynamicTextToken& token = *m_tokens[i];
        if (token.Kind() == EDynamicToken::Style) style = &static_cast<const StyleToken&>(token).style;
        if (token.Kind() != EDynamicToken::Char && token.Kind() != EDynamicToken::Image) continue;
        auto& item = static_cast<CDynamicTextItem&>(token);
        if (!item.rendered) RenderItemPicture(item, *style, token.Kind() == EDynamicToken::Char);
    }
    m_lastPrepared = static_cast<int32_t>(m_tokens.size());
    m_imagesReady = true;
}

// Renders only what typing has reached, so the cost is spread over the frames. When the walk
// reports that it passed the end, the flag is set and later draws skip this step.
void CDecorDynamicText::PrepareReachedPictures() {
    const bool passed = WalkTyping([&](int32_t i, const CDynamicTextToken& token, const CTextStyle& style, int64_t) {
        if (token.Kind() == EDynamicToken::RubyEnd) {
            m_lastPrepared = std::max(m_lastPrepared, i);
            return;
        }
        if (token.Kind() != EDynamicToken::Char && token.Kind() != EDynamicToken::Image) return;
        // The walk hands out a const token, so the writable item is fetched again by its index.
        auto& item = static_cast<CDynamicTextItem&>(*m_tokens[i]);
        if (!item.rendered) RenderItemPicture(item, style, token.Kind() == EDynamicToken::Char);
        m_lastPrepared = std::max(m_lastPrepared, i);
    });
    if (passed) {
        m_lastPrepared = static_cast<int32_t>(m_tokens.size());
        m_imagesReady = true;
    }
}

// ---- Drawing ---------------------------------------------------------------------------

int32_t CDecorDynamicText::ItemDrawState(const CIntRect& box, const CTextStyle& style, int64_t elapsed,
                                         const CDrawState& state, CDrawState& out) const {
    // Moves the state to the box and applies the style's motion for the elapsed time. The result
    // is the motion time still left, where 0 means at rest; DirtyWalk relies on that. Effect 1 has
    // no motion.
    out = TranslatedState(state, box.left, box.top);
    if (style.effect == 1) return 0;
    return ApplyTextMotion(box, style.effect, style.speed, ClampElapsed(elapsed), out, style.size, m_timeFactor,
                           m_typingClock);
}

void CDecorDynamicText::DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) {
    LayOutPending();
    // Below state 2 nothing is shown yet. State 4 is finished text, drawn in place without motion.
    if (m_tokens.empty() || m_typingState < 2) return;
    const CDrawState paint = ComposeLocal(state);
    const bool typing = m_typingState != 4;
    if (!m_imagesReady) {
        if (typing) {
            PrepareReachedPictures();
        } else {
            PrepareAllPictures();
        }
    }
    // Frames layer by layer, so no outline covers a neighbouring glyph.
    for (int layer = 2; layer >= 0; --layer) {
        // Layer 2 is the outer frame, 1 the inner frame and 0 the glyph itself. The whole text is
        // walked once for each, skipping items that lack that layer.
        auto draw = [&](int32_t, const CDynamicTextToken& token, const CTextStyle& style, int64_t budget) {
            if (token.Kind() != EDynamicToken::Char && token.Kind() != EDynamicToken::Image) return;
            const auto& item = static_cast<const CDynamicTextItem&>(token);
            const CImage* picture = &item.picture;
            const CIntRect* box = &item.cellBox;
            int32_t mode = m_blendMode;
            if (layer > 0) {
                const CGlyphFrame& frame = item.frames[layer - 1];
                if (!frame.present) return;
                picture = &frame.picture;
                box = &frame.box;
                // A frame with blend 0 takes over the decor's own blend mode.
                if (frame.blend != 0) mode = frame.blend;
            }
            if (!picture->HasPixels()) return;
            CDrawState itemState;
            if (typing) {
                ItemDrawState(*box, style, budget, paint, itemState);
            } else {
                itemState = TranslatedState(paint, box->left, box->top);
            }
            DrawImage(target, *picture, itemState, nullptr, mode, m_smooth, false, false, m_tintColor, m_tintMode,
                      composition, &clip);
        };
        // While typing, the walk decides which tokens have been reached and how long ago.
        // Afterwards the plain loop covers the whole list, with an elapsed time that the drawing
        // does not use.
        if (typing) {
            WalkTyping(draw);
        } else {
            const CTextStyle* style = &baseStyle;
            for (size_t i = 0; i < m_tokens.size(); ++i) {
                if (m_tokens[i]->Kind() == EDynamicToken::Style) style = &static_cast<const StyleToken&>(*m_tokens[i]).style;
                draw(static_cast<int32_t>(i), *m_tokens[i], *style, 0);
            }
        }
    }
}

void CDecorDynamicText::PrepareDraw(const CDrawState& state) {
    LayOutPending();
    // Only the children's pass: the glyph pictures are made when drawn.
    CDecorDrawable::PrepareDraw(state);
}

// ---- Bounds --------------------------------------------------------------------------------

void CDecorDynamicText::GetContentRect(CIntRect& rect) const {
    LayOutPending();
    rect = CIntRect();
    // Finished text uses the bounds from ComputeLocalRect. During typing the rectangle is gathered
    // from where the moving glyphs and frames stand at this moment, and in other states it is
    // empty.
    if (m_typingState == 4) {
        rect = m_inkBounds;
        return;
    }
    if (m_typingState != 2 && m_typingState != 3) return;
    // With the identity state the motion is worked out in the decor's own coordinates, without its
    // outer transform.
    const CDrawState identity;
    WalkTyping([&](int32_t, const CDynamicTextToken& token, const CTextStyle& style, int64_t budget) {
        if (token.Kind() != EDynamicToken::Char && token.Kind() != EDynamicToken::Image) return;
        const auto& item = static_cast<const CDynamicTextItem&>(token);
        CDrawState itemState;
        ItemDrawState(item.cellBox, style, budget, identity, itemState);
        rect = UnionRect(rect, MappedBounds(BoxSize(item.cellBox), itemState));
        for (const CGlyphFrame& frame : item.frames) {
            if (!frame.present) continue;
            ItemDrawState(frame.box, style, budget, identity, itemState);
            rect = UnionRect(rect, MappedBounds(BoxSize(frame.box), itemState));
        }
    });
}

// ---- Hit tests ----------------------------------------------------------------------------

int32_t CDecorDynamicText::HitTestItem(double x, double y, const CDrawState& state, bool precise, double& fx,
                                       double& fy) {
    // Finds the token under a point, using the same transforms as the drawing so that a moving
    // glyph is hit where it is seen. Returns the token index or -1, and in fx and fy the position
    // within the cell as fractions.
    LayOutPending();
    fx = fy = 0;
    // A precise test overrides the hit mode, even when that is none, but an invisible decor is
    // still not hit.
    if ((!precise && m_hitMode == kHitNone) || !m_visible) return -1;
    if (m_typingState < 2 || m_tokens.empty()) return -1;
    const bool typing = m_typingState != 4;
    // The detail test reads pixels, so the pictures must exist even when nothing has been drawn
    // yet.
    if (!m_imagesReady) {
        if (typing) {
            PrepareReachedPictures();
        } else {
            PrepareAllPictures();
        }
    }
    const CDrawState paint = ComposeLocal(state);
    const int32_t mode = precise ? kHitDetail : m_hitMode;
    int32_t hit = -1;
    auto test = [&](int32_t i, const CDynamicTextToken& token, const CTextStyle& style, int64_t budget) {
        // The walk itself is not stopped by a hit, so later tokens are passed over here and the
        // first match in text order stays.
        if (hit >= 0 || (token.Kind() != EDynamicToken::Char && token.Kind() != EDynamicToken::Image)) return;
        const auto& item = static_cast<const CDynamicTextItem&>(token);
        CDrawState itemState;
        if (typing) {
            ItemDrawState(item.cellBox, style, budget, paint, itemState);
        } else {
            itemState = TranslatedState(paint, item.cellBox.left, item.cellBox.top);
        }
        double px = x, py = y;
        // Brings the point into the item's own pixels, so the tests below can work with an upright
        // box starting at 0.
        InverseMapPoint(itemState, itemState.translateOnly, px, py);
        const double w = item.cellBox.right - item.cellBox.left;
        const double h = item.cellBox.bottom - item.cellBox.top;
        const double column = std::floor(px), row = std::floor(py);
        const CRealRect area{0, 0, w, h};
        bool inside = false;
        switch (mode) {
        case kHitRect: inside = RectContainsPoint(area, column, row); break;
        case kHitEllipse: inside = EllipseContainsPoint(area, column, row); break;
        case kHitDetail:
            // The picture need not have the cell's size, so its own edges are checked before the
            // pixel is read.
            if (RectContainsPoint(area, column, row) && item.picture.HasPixels() &&
                column < item.picture.GetWidth() && row < item.picture.GetHeight()) {
                const uint32_t alpha = item.picture.GetRow(static_cast<int>(row))[static_cast<int>(column)] >> 24;
                // The pixel counts when its alpha after opacity is above 64. At opacity 0.5 an
                // alpha of 130 gives 65 and hits, while 128 gives 64 and does not.
                inside = std::floor(alpha * itemState.opacity + 0.5) > 64;
            }
            break;
        default: break;
        }
        if (!inside) return;
        hit = i;
        // With a cell 40 wide, a point at 10 gives 0.25. A cell without width or height gives 0
        // instead of a division by zero.
        fx = w > 0 ? px / w : 0;
        fy = h > 0 ? py / h : 0;
    };
    if (typing) {
        WalkTyping(test);
    } else {
        const CTextStyle* style = &baseStyle;
        for (size_t i = 0; i < m_tokens.size() && hit < 0; ++i) {
            if (m_tokens[i]->Kind() == EDynamicToken::Style) style = &static_cast<const StyleToken&>(*m_tokens[i]).style;
            test(static_cast<int32_t>(i), *m_tokens[i], *style, 0);
        }
    }
    return hit;
}

bool CDecorDynamicText::HitTestSelf(double x, double y, const CDrawState& state, bool force) {
    LayOutPending();
    double fx = 0, fy = 0;
    return HitTestItem(x, y, state, force, fx, fy) >= 0;
}

// ---- Dirty regions --------------------------------------------------------------------------

void CDecorDynamicText::DirtyWalk() {
    // Marks the areas touched by glyphs during typing and remembers how far the text has come to
    // rest, so that finished glyphs drop out of later walks.
    if (m_typingState != 2 && m_typingState != 3) return;
    CDrawState local;
    GetLocalTransformWithOrigin(local);
    bool settling = true;
    WalkTyping([&](int32_t i, const CDynamicTextToken& token, const CTextStyle& style, int64_t budget) {
        if (token.Kind() != EDynamicToken::Char && token.Kind() != EDynamicToken::Image) return;
        // Everything up to this index is at rest and was reported when it settled.
        if (i <= m_lastSettled) return;
        const auto& item = static_cast<const CDynamicTextItem&>(token);
        CDrawState itemState;
        const int32_t remaining = ItemDrawState(item.cellBox, style, budget, local, itemState);
        CIntRect rect = MappedBounds(BoxSize(item.cellBox), itemState);
        for (const CGlyphFrame& frame : item.frames) {
            if (!frame.present) continue;
            CDrawState frameState;
            ItemDrawState(frame.box, style, budget, local, frameState);
            rect = UnionRect(rect, MappedBounds(BoxSize(frame.box), frameState));
        }
        AddTypingDirty(rect);
        // Only an unbroken run of resting items can settle, because a single index stands for them
        // all. If items 3 and 5 are at rest but 4 still moves, the index stops at 3, and 4 and 5
        // are looked at again next time.
        if (!settling) return;
        if (remaining > 0) {
            settling = false;
            return;
        }
        m_lastSettled = i;
        // The next walk skips this item, so its resting place is also kept in the pending regions.
        if (!rect.IsEmpty()) m_pendingRegions.Append(rect);
    });
}
