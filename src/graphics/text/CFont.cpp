/*
 * Measures and draws single characters, with optional rims and shadow. Custom faces use a
 * character picture if the definition has one for the code, else a raster glyph, cached or direct;
 * other faces go through CGdiTextRenderer. The metrics add room for the effects to the bare glyph,
 * and the draw methods are given a cell on the destination to work in. DrawGlyphPlain, DrawGlyph2x
 * and DrawGlyph4x differ in the scale of their work buffer and send custom faces to
 * DrawCustomGlyph. Layers go from front to back: body first, then rim, then shadow, each later one
 * blended under what is there.
 */
#include "graphics/text/CFont.h"

#include "core/Rect.h"
#include "core/SjisString.h"
#include "graphics/draw/GlyphMasks.h"
#include "graphics/image/CImage.h"
#include "graphics/pixel/BlitLoops.h"
#include "graphics/pixel/PixelTypes.h"
#include "platform/PlatformGlyphs.h"
#include "graphics/text/CFontManager.h"
#include "graphics/text/CGdiTextRenderer.h"
#include "graphics/text/CGlyphCache.h"
#include "graphics/text/CRasterFont.h"
#include "graphics/text/CTextStyle.h"

#include <algorithm>

namespace {

// Works together with each font's useCache: the glyph cache is used only when both are true.
bool g_cacheEnabled = true;

bool Active(uint32_t colour) {
    return (colour >> 24) != 0;
}

// The first character of a text and its code; empty text gives code 0.
uint16_t FirstCode(const std::string& text, std::string& character) {
    character.clear();
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    // A Shift-JIS pair puts its lead byte high: 0x82 0xA0 gives code 0x82A0. A lead byte that ends
    // the text without a partner counts as a character of one byte, so non-empty text always
    // yields at least one byte and MeasureText's loop moves on.
    if (IsSjisLeadByte(lead) && text.size() >= 2) {
        character = text.substr(0, 2);
        return static_cast<uint16_t>((lead << 8) | static_cast<unsigned char>(text[1]));
    }
    character = text.substr(0, 1);
    return lead;
}

// A pass colour for the supersampled buffers: pure blue (the low byte of
// the pixel) at the level of the colour's alpha.
int32_t PassLevel(uint32_t colour) {
    // Alpha moves from bits 24-31 down to bits 16-23: 0x80FFFFFF gives 0x800000.
    return static_cast<int32_t>((colour >> 24) << 16);
}

// Adds rim and shadow room to measured metrics.
void AddEffects(const CFontStyle& style, CGlyphMetrics& m) {
    // The shadow widens the cell without moving the glyph's origin, while a rim needs room on both
    // sides and shifts it. With rim 2, second rim 1 and a shadow of 3 by 3, the origin moves by 3
    // and the cell grows by 3 + 4 + 2 = 9 each way.
    if (Active(style.shadow)) {
        m.cellWidth += style.shadow_x;
        m.cellHeight += style.shadow_y;
    }
    if (Active(style.rim)) {
        m.originX += style.rim_thick;
        m.originY += style.rim_thick;
        m.cellWidth += 2 * style.rim_thick;
        m.cellHeight += 2 * style.rim_thick;
    }
    if (Active(style.rim2)) {
        m.originX += style.rim2_thick;
        m.originY += style.rim2_thick;
        m.cellWidth += 2 * style.rim2_thick;
        m.cellHeight += 2 * style.rim2_thick;
    }
}

// The character picture's size at the style's size; a picture that failed to
// load measures 0 × 0.
void PictureSize(CCharPicture& picture, int32_t size, int32_t& width, int32_t& height, int32_t& descent) {
    const CImage& image = picture.GetImage();
    const int32_t pw = image.GetWidth();
    const int32_t ph = image.GetHeight();
    if (pw <= 0 || ph <= 0) {
        width = height = descent = 0;
        return;
    }
    // A scaled picture takes the style's size as its height and keeps its proportions: 48 x 32 at
    // size 16 measures 24 x 16, fractions cut off. The products are formed in 64 bits so that they
    // cannot overflow before the division.
    if (picture.scale) {
        width = static_cast<int32_t>(static_cast<int64_t>(pw) * size / ph);
        height = size;
        descent = static_cast<int32_t>(static_cast<int64_t>(picture.descent) * size / ph);
    } else {
        width = pw;
        height = ph;
        descent = picture.descent;
    }
}

bool IsMinchoFace(const std::string& face) {
    // Takes the short name as well as the mapped one, because DrawGlyph2x passes the style's face
    // and DrawGlyph4x the renderer's.
    return face == "M" || face == CGdiTextRenderer::MapFace(kMinchoFace);
}

CImage MakeBuffer(int32_t width, int32_t height) {
    CImage buffer;
    // On failure the image is returned freed, and callers find out by testing GetPixels() before
    // they draw.
    if (!CImage::IsValidSize(width, height) || buffer.Create(width, height) != CImage::kCreateOk) buffer.Free();
    return buffer;
}

// A cleared buffer `scale` times the cell's size and a renderer set up for
// the first character of `text` at that scale.
struct CSupersampled {
    CImage buffer;
    CGdiTextRenderer renderer;
    bool bold = false;
    int32_t originX = 0;
    int32_t originY = 0;
    CSupersampled(int32_t version, const CTextStyle& style, const std::string& text, const CIntRect& cell,
                  int scale, bool horizontal)
        : buffer(MakeBuffer(scale * (cell.right - cell.left), scale * (cell.bottom - cell.top))), renderer(version) {
        std::string character;
        FirstCode(text, character);
        renderer.SetupForGlyph(style, character, scale, horizontal, bold, originX, originY);
    }
};

} // namespace

void SetGlyphCacheEnabled(bool enabled) {
    g_cacheEnabled = enabled;
}

bool IsGlyphCacheEnabled() {
    return g_cacheEnabled;
}

void CFont::GetGlyphMetrics(const CTextStyle& style, const std::string& text, bool horizontal,
                            CGlyphMetrics& out) const {
    out = CGlyphMetrics();
    std::string character;
    const uint16_t code = FirstCode(text, character);
    bool effects = true;
    int32_t width = 0, height = 0, ascent = 0, descent = 0;
    const CFontDefinition* definition = FindFontDefinition(style.face);
    if (definition && definition->isCustom) {
        if (CCharPicture* picture = definition->FindCharPicture(code)) {
            PictureSize(*picture, style.size, width, height, descent);
            ascent = height - descent;
            // The picture itself decides whether rims and shadow apply, so one without effects
            // gets no extra room in its cell.
            effects = picture->effects;
        } else {
            height = style.size;
            if (g_cacheEnabled && useCache) {
                const CGlyphCache::CEntry& entry =
                    CGlyphCache::Get().GetEntry(style.face, horizontal, style.size, style.color, code, version);
                width = entry.width;
                ascent = entry.ascent;
                descent = entry.descent;
            } else if (GetRasterGlyphMetrics(style.face, style.size, code, width, ascent, descent) != 0) {
                width = ascent = descent = 0;
            }
        }
    } else {
        CGdiTextRenderer renderer(version);
        bool bold = false;
        int32_t ox = 0, oy = 0;
        renderer.SetupForGlyph(style, character, 1, horizontal, bold, ox, oy);
        renderer.GetExtent(width, height);
        // The extent's first side runs along the line; in vertical text that is the height, so the
        // sides change places.
        if (!horizontal) std::swap(width, height);
        CGdiTextMetrics metrics;
        // Zero means success here; on failure ascent and descent keep their 0.
        if (renderer.GetTextMetrics(metrics) == 0) {
            ascent = metrics.ascent;
            descent = metrics.descent;
        }
    }
    // The glyph fields keep the bare size, and only the cell fields and the origin take in the
    // effects.
    out.glyphWidth = width;
    out.glyphHeight = height;
    out.cellWidth = width;
    out.cellHeight = height;
    out.ascent = ascent;
    out.descent = descent;
    if (effects) AddEffects(style, out);
}

void CFont::MeasureText(const CTextStyle& style, bool horizontal, bool rasterEffects, const std::string& text,
                        int32_t& width, int32_t& height) const {
    width = 0;
    height = 0;
    // Characters add up along the line and the largest one sets the size across it. Cells of 16 x
    // 20 and 10 x 24 measure 26 x 24 horizontally; vertically they give height 26 and width 24.
    auto add = [&](int32_t w, int32_t h) {
        if (horizontal) {
            width += w;
            height = std::max(height, h);
        } else {
            height += w;
            width = std::max(width, h);
        }
    };
    const CFontDefinition* definition = FindFontDefinition(style.face);
    const bool custom = definition && definition->isCustom;
    // One renderer serves the whole text and only its string changes in the loop. A custom face
    // leaves it without a setup because that branch does not use it.
    CGdiTextRenderer renderer(version);
    if (!custom) {
        renderer.face = CGdiTextRenderer::MapFace(style.face);
        renderer.height = style.size;
        renderer.lineHeight = style.size;
        renderer.weight = style.bold ? 700 : 400;
    }
    bool effects = rasterEffects;
    for (size_t i = 0; i < text.size();) {
        std::string character;
        const uint16_t code = FirstCode(text.substr(i), character);
        i += character.size();
        CGlyphMetrics m;
        if (custom) {
            if (CCharPicture* picture = definition->FindCharPicture(code)) {
                PictureSize(*picture, style.size, m.glyphWidth, m.glyphHeight, m.descent);
                effects = picture->effects;
            } else {
                m.glyphHeight = style.size;
                int32_t a = 0, d = 0;
                // A glyph that cannot be measured adds no width of its own, but still counts with
                // the style's height and, if effects apply, with their room.
                if (GetRasterGlyphMetrics(style.face, style.size, code, m.glyphWidth, a, d) != 0) m.glyphWidth = 0;
            }
            m.cellWidth = m.glyphWidth;
            m.cellHeight = m.glyphHeight;
            if (effects) AddEffects(style, m);
        } else {
            renderer.text = character;
            renderer.GetExtent(m.cellWidth, m.cellHeight);
            AddEffects(style, m);
        }
        add(m.cellWidth, m.cellHeight);
    }
}

void CFont::DrawGlyphPlain(CImage& dest, const std::string& text, const CIntRect& cell, const CTextStyle& style,
                           bool horizontal) const {
    if (cell.IsEmpty()) return;
    if (IsCustomFace(style.face)) return DrawCustomGlyph(dest, text, cell, style, horizontal);
    std::string character;
    FirstCode(text, character);
    const int32_t w = cell.right - cell.left;
    const int32_t h = cell.bottom - cell.top;
    CImage buffer = MakeBuffer(w, h);
    if (!buffer.GetPixels()) return;
    CGdiTextRenderer renderer(version);
    bool bold = false;
    int32_t ox = 0, oy = 0;
    renderer.SetupForGlyph(style, character, 1, horizontal, bold, ox, oy);
    const int32_t level = static_cast<int32_t>(style.color >> 24);
    renderer.backColor = 0;
    // The alpha is written as grey into all three colour bytes, so the low byte read back below
    // holds coverage times alpha, whatever the channel order. For alpha 0x80 the text colour is
    // 0x808080.
    renderer.textColor = level | (level << 8) | (level << 16);
    renderer.Draw(buffer, ox, oy);
    const uint32_t rgb = style.color & 0x00FFFFFFu;
    // Starting at -cell.top skips the rows above the destination: a cell at top -3 begins with its
    // row 3. Pixels inside the cell are overwritten, not blended, so uncovered ones become
    // transparent with the style's colour.
    for (int32_t y = std::max(0, -cell.top); y < h && cell.top + y < dest.GetHeight(); ++y) {
        const uint32_t* src = buffer.GetRow(y);
        uint32_t* out = dest.GetRow(cell.top + y);
        for (int32_t x = std::max(0, -cell.left); x < w && cell.left + x < dest.GetWidth(); ++x)
            out[cell.left + x] = ((src[x] & 0xFF) << 24) | rgb;
    }
}

void CFont::DrawGlyph2x(CImage& dest, const std::string& text, const CIntRect& cell, const CTextStyle& style,
                        bool horizontal) const {
    if (cell.IsEmpty()) return;
    if (IsCustomFace(style.face)) return DrawCustomGlyph(dest, text, cell, style, horizontal);
    CSupersampled pass(version, style, text, cell, 2, horizontal);
    if (!pass.buffer.GetPixels()) return;
    CImage& buffer = pass.buffer;
    CGdiTextRenderer& renderer = pass.renderer;
    const int32_t ox = pass.originX, oy = pass.originY;
    const bool rim = Active(style.rim);
    if (Active(style.color)) {
        // With a rim the body moves one cell pixel right and down, which is two buffer pixels
        // here, leaving space for the rim at the left and top.
        const int32_t o = rim ? 1 : 0;
        renderer.textColor = PassLevel(style.color);
        renderer.Draw(buffer, ox + 2 * o, oy + 2 * o);
        if (style.size <= 16 && IsMinchoFace(style.face)) ReduceGlyph2x2Bold(dest, buffer, cell, style.color);
        else ReduceGlyph2x2(dest, buffer, cell, style.color);
    }
    if (rim) {
        renderer.textColor = PassLevel(style.rim);
        // The body sits at offset (2, 2), so these four copies lie one cell pixel to its left,
        // right, top and bottom. The rim is one pixel thick here, whatever rim_thick says.
        const CPlatformGlyphOffset around[] = {{0, 2}, {4, 2}, {2, 0}, {2, 4}};
        renderer.Draw(buffer, ox, oy, around, 4);
        BlendGlyph2x2Under(dest, buffer, cell, style.rim);
    }
    if (Active(style.shadow)) {
        // In both cases the shadow ends up one cell pixel right of and below the body: 4 against 2
        // buffer pixels with a rim, 2 against 0 without.
        const int32_t o2 = rim ? 2 : 1;
        renderer.textColor = PassLevel(style.shadow);
        renderer.Draw(buffer, ox + 2 * o2, oy + 2 * o2);
        BlendGlyph2x2Under(dest, buffer, cell, style.shadow);
    }
}

void CFont::DrawGlyph4x(CImage& dest, const std::string& text, const CIntRect& cell, const CTextStyle& style,
                        bool horizontal) const {
    if (cell.IsEmpty()) return;
    if (IsCustomFace(style.face)) return DrawCustomGlyph(dest, text, cell, style, horizontal);
    CSupersampled pass(version, style, text, cell, 4, horizontal);
    if (!pass.buffer.GetPixels()) return;
    CImage& buffer = pass.buffer;
    CGdiTextRenderer& renderer = pass.renderer;
    const int32_t ox = pass.originX, oy = pass.originY;
    const bool bold = pass.bold;
    const int32_t w = cell.right - cell.left;
    const int32_t h = cell.bottom - cell.top;
    const bool rim = Active(style.rim);
    if (Active(style.color)) {
        // The same shift of one cell pixel as in DrawGlyph2x, now four buffer pixels.
        const int32_t o = rim ? 1 : 0;
        renderer.textColor = PassLevel(style.color);
        renderer.Draw(buffer, ox + 4 * o, oy + 4 * o);
        if (bold) ReduceGlyph4x4Wide(dest, buffer, cell, style.color);
        else if (style.size <= 16 && IsMinchoFace(renderer.face)) ReduceGlyph4x4Bold(dest, buffer, cell, style.color);
        else ReduceGlyph4x4(dest, buffer, cell, style.color);
    }
    const bool shadow = Active(style.shadow);
    if (!rim && !shadow) return;
    // Rim and shadow are built at twice the cell size in the buffer's
    // top-left part.
    renderer.height = 2 * style.size;
    renderer.lineHeight = 2 * style.size;
    // The origin from the setup belongs to scale 4, so the start is worked out anew: vertical text
    // begins one doubled character size to the right.
    const int32_t x = horizontal ? 0 : 2 * style.size;
    const int32_t y = 0;
    if (rim) {
        // The body pass has left its larger glyph in this area, and without clearing it would be
        // blended in as part of the rim.
        buffer.FillRect(0, 0, 2 * w, 2 * h, 0);
        renderer.textColor = PassLevel(style.rim);
        // The first four copies lie one cell pixel from the centre (2, 2); the last four fill the
        // corners at half a cell pixel each way.
        const CPlatformGlyphOffset around[] = {{0, 2}, {4, 2}, {2, 0}, {2, 4}, {1, 1}, {3, 1}, {3, 3}, {1, 3}};
        renderer.Draw(buffer, x, y, around, 8);
        BlendGlyph2x2Under(dest, buffer, cell, style.rim);
    }
    if (shadow) {
        const int32_t o2 = rim ? 2 : 1;
        // Clears away the rim copies, or the body when there is no rim, before the shadow is drawn
        // into the same area.
        buffer.FillRect(0, 0, 2 * w, 2 * h, 0);
        renderer.textColor = PassLevel(style.shadow);
        renderer.Draw(buffer, x + 2 * o2, y + 2 * o2);
        BlendGlyph2x2Under(dest, buffer, cell, style.shadow);
    }
}

void CFont::DrawCustomGlyph(CImage& dest, const std::string& text, const CIntRect& cell, const CTextStyle& style,
                            bool horizontal) const {
    if (cell.IsEmpty()) return;
    std::string character;
    const uint16_t code = FirstCode(text, character);
    const CFontDefinition* definition = FindFontDefinition(style.face);
    if (!definition) return;
    const bool rim = Active(style.rim);
    const bool rim2 = Active(style.rim2);
    const bool shadow = Active(style.shadow);
    const int32_t offset = (rim ? style.rim_thick : 0) + (rim2 ? style.rim2_thick : 0);
    // The effect passes below take the whole cell as their mask, so older content would get a rim
    // and shadow too. The cell is therefore emptied to alpha 0 first, keeping the text's colour in
    // its RGB bytes. Without effects the cell is not cleared.
    if (rim || rim2 || shadow) dest.FillRect(cell.left, cell.top, cell.right, cell.bottom, style.color & 0x00FFFFFFu);
    const int32_t x = cell.left + offset;
    const int32_t y = cell.top + offset;
    bool effects = true;
    if (CCharPicture* picture = definition->FindCharPicture(code)) {
        const CImage& image = picture->GetImage();
        effects = picture->effects;
        if (image.GetWidth() > 0 && image.GetHeight() > 0) {
            if (picture->scale) {
                // The box keeps fractions where PictureSize cuts them off: a 30 x 32 picture at
                // size 20 is drawn 18.75 wide.
                const DoubleRect box{static_cast<double>(x), static_cast<double>(y),
                                     x + static_cast<double>(image.GetWidth()) * style.size / image.GetHeight(),
                                     static_cast<double>(y) + style.size};
                BlitScaledSmooth(PixelSurface(dest), &box, PixelSurface(image), nullptr, nullptr);
            } else {
                BlitCopy(PixelSurface(image), nullptr, PixelSurface(dest), x, y, nullptr);
            }
            // Only a tinting picture takes the style's colour; others keep their own.
            if (picture->tint) RecolourMask(dest, &cell, style.color);
        }
    } else {
        if (g_cacheEnabled && useCache) {
            CGlyphCache& cache = CGlyphCache::Get();
            cache.GetEntry(style.face, horizontal, style.size, style.color, code, version);
            // GetImage takes the same key as GetEntry but in another order, with the size last.
            const CImage& image = cache.GetImage(style.face, horizontal, style.color, code, version, style.size);
            BlitCopy(PixelSurface(image), nullptr, PixelSurface(dest), x, y, nullptr);
        } else {
            (void)DrawRasterGlyph(style.face, dest, x, y, style.color, style.size, code);
        }
        // A second colour of 0 means no gradient. Character pictures take the other branch and do
        // not get one.
        if (style.color2 != 0)
            FillGradientRGB(dest, x, y, cell.right - cell.left, cell.bottom - cell.top, style.color, style.color2);
    }
    if (!effects) return;
    const int32_t w = cell.right - cell.left;
    const int32_t h = cell.bottom - cell.top;
    // The passes below read the glyph from this copy while they write to the cell, so pixels just
    // added cannot spread further within the same step.
    CImage scratch = MakeBuffer(w, h);
    if (!scratch.GetPixels()) return;
    // Clearing first leaves 0, not the previous step's pixels, wherever the copy does not reach.
    auto copyCell = [&] {
        const IntRect area{cell.left, cell.top, cell.right, cell.bottom};
        scratch.FillRect(0);
        BlitCopy(PixelSurface(dest), &area, PixelSurface(scratch), 0, 0, nullptr);
    };
    // Each step copies the cell anew, earlier steps included, and so grows the outline by one
    // pixel; a thickness of 3 takes three steps. Diagonal neighbours are blended at 70 percent of
    // the alpha, 178 for 255, which softens the corners.
    auto rimSteps = [&](uint32_t colour, int32_t steps) {
        const uint32_t diagonal = (colour & 0x00FFFFFFu) | (static_cast<uint32_t>((colour >> 24) * 0.7) << 24);
        for (int32_t step = 0; step < steps; ++step) {
            copyCell();
            const int32_t orthogonal[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            const int32_t diagonals[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& d : orthogonal)
                BlendMaskUnderAt(dest, scratch, cell.left + d[0], cell.top + d[1], cell, colour);
            for (const auto& d : diagonals)
                BlendMaskUnderAt(dest, scratch, cell.left + d[0], cell.top + d[1], cell, diagonal);
        }
    };
    if (rim) rimSteps(style.rim, style.rim_thick);
    // Runs after the first rim, so its copies contain that rim and the second one grows around it.
    if (rim2) rimSteps(style.rim2, style.rim2_thick);
    if (shadow) {
        // Taken after both rims, so the shadow is cast by the outlined glyph and not by the bare
        // one.
        copyCell();
        BlendMaskUnderAt(dest, scratch, cell.left + style.shadow_x, cell.top + style.shadow_y, cell, style.shadow);
    }
}
