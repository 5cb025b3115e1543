// Drawing, preparing, hit tests and the focus event of the StaticText decor.
#include "text/static/CDecorStaticText.h"

#include "core/CMatrix3.h"
#include "core/CMouseHook.h"
#include "core/ErrorBox.h"
#include "core/MainWindowLink.h"
#include "core/SjisString.h"
#include "decor/CRectList.h"
#include "graphics/draw/DrawImage.h"
#include "graphics/image/CImage.h"
#include "script/runtime/CScriptHost.h"
#include "script/value/CCommand.h"
#include "graphics/text/CFont.h"
#include "graphics/text/CGlyphCache.h"
#include "graphics/text/DropLeastUsed.h"
#include "text/decor/CTypingTextDecor.h"
#include "text/static/StaticLayout.h"

#include <cmath>
#include <cstdio>

namespace {
// Whether the shared glyph cache, which keeps glyphs by face, size and
// colour only, draws the style as it is.
bool IsPlainStyle(const CFontStyle& s) {
    // Rims and the shadow count by their alpha byte alone, so a rim of 0x00FFFFFF still passes as
    // plain. The second colour must be 0 as a whole.
    return (s.rim >> 24) == 0 && (s.rim2 >> 24) == 0 && (s.shadow >> 24) == 0 && s.color2 == 0 && !s.bold &&
           !s.italic && !s.strike && !s.under;
}

// Writes the key into `key`, whose room is kept from call to call.
void StyledGlyphKey(const std::string& c, const CFontStyle& s, bool horizontal, std::string& key) {
    // The bars keep neighbouring numbers apart, so that 1 and 12 cannot read like 11 and 2. The
    // direction is part of the key because a character set vertically gets its own picture.
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "|%d|%08X|%08X|%08X|%d|%d|%08X|%d|%08X|%d|%d%d%d%d%d", s.size, s.color,
                  s.color2, s.shadow, s.shadow_x, s.shadow_y, s.rim, s.rim_thick, s.rim2, s.rim2_thick, s.bold,
                  s.italic, s.strike, s.under, horizontal);
    key.assign(c).append("|").append(s.face).append(numbers);
}

// The alpha at (x, y) of a picture placed at (0, 0), 0 outside it.
uint32_t AlphaAt(const CImage& picture, int64_t x, int64_t y) {
    // The coordinates stay 64 bits wide until they are known to lie inside the picture. Only then
    // is narrowing y to int sure to keep its value.
    if (!picture.HasPixels() || x < 0 || y < 0 || x >= picture.GetWidth() || y >= picture.GetHeight()) return 0;
    const uint32_t pixel = picture.GetRow(static_cast<int>(y))[x];
    // A picture whose alpha carries no meaning counts as opaque at each of its pixels, whatever
    // the top byte holds.
    return picture.IsAlphaSignificant() ? pixel >> 24 : 255;
}
} // namespace

// Gives a reference into the style table, not a copy. An unknown key ends in the fatal error, so
// callers need no check; `line` only tells the error report which caller asked.
const CFontStyle& CDecorStaticText::StyleOf(int32_t key, int line) const {
    const auto it = styles.find(key);
    if (it == styles.end()) ThrowFatalError(kSourceStaticText, line, 0, "Internal Error", "内部で不正な処理を行いました");
    return it->second;
}

// Plain styles go to the shared cache, the others to m_styledGlyphs. The picture stays the
// property of its cache and a later call may drop it, so use it before asking for the next one.
// The result is not null, but a styled picture may have no pixels.
const CImage* CDecorStaticText::GlyphPicture(const std::string& character, const CFontStyle& style) {
    if (IsPlainStyle(style)) {
        uint16_t code = 0;
        SjisCharCodeAt(character, 0, code);
        CGlyphCache& cache = CGlyphCache::Get();
        cache.GetEntry(style.face, horizontal, style.size, style.color, code, GetVersion());
        return &cache.GetImage(style.face, horizontal, style.color, code, GetVersion(), style.size);
    }
    // Rims, shadows and the like are drawn with the character into a cell
    // picture of the decor's own, made once per character and style.
    StyledGlyphKey(character, style, horizontal, m_glyphKey);
    const std::string& key = m_glyphKey;
    auto found = m_styledGlyphs.find(key);
    if (found == m_styledGlyphs.end()) found = m_styledGlyphs.emplace(key, CStyledGlyph()).first;
    CStyledGlyph& glyph = found->second;
    // The clock rises with each styled request, found or new, so the smallest lastUse marks the
    // glyph unused for longest.
    glyph.lastUse = ++m_styledGlyphClock;
    std::unique_ptr<CImage>& picture = glyph.picture;
    if (!picture) {
        // The picture object is stored before its size is known. If the cell has no valid size or
        // the pixels cannot be created, the empty picture stays in the map, and later calls return
        // it without measuring again.
        picture = std::make_unique<CImage>();
        CTextStyle full;
        full.Font() = style;
        const CFont font(GetVersion(), true);
        CGlyphMetrics metrics;
        font.GetGlyphMetrics(full, character, horizontal, metrics);
        if (CImage::IsValidSize(metrics.cellWidth, metrics.cellHeight) &&
            picture->CreateFilled(metrics.cellWidth, metrics.cellHeight, 0) == CImage::kCreateOk) {
            // The cell starts filled with 0. With significant alpha the pixels the glyph leaves
            // untouched stay transparent instead of showing as a black box.
            picture->SetAlphaSignificant(true);
            font.DrawGlyph4x(*picture, character, CIntRect{0, 0, metrics.cellWidth, metrics.cellHeight}, full,
                             horizontal);
        }
        // The map node with its key, and the picture.
        glyph.bytes = 96 + key.size() + picture->GetByteSize();
        m_styledGlyphBytes += glyph.bytes;
        // Trimming aims at three quarters of the limit, not at the limit itself, so that the next
        // new glyph does not set off another pass at once. The glyph at hand is passed along
        // because its picture is still to be returned.
        if (m_styledGlyphBytes > kMaxStyledGlyphBytes)
            m_styledGlyphBytes =
                DropLeastUsed(m_styledGlyphs, m_styledGlyphBytes, kMaxStyledGlyphBytes / 4 * 3, &glyph);
    }
    return picture.get();
}

// ---- Which entries --------------------------------------------------------------------------

void CDecorStaticText::VisibleEntries(const CDrawState& paint, const CIntRect* clip,
                                      std::vector<CStaticEntry*>& entries) const {
    // Cleared before the early returns, since callers may hand in a list still filled from an
    // earlier draw.
    entries.clear();
    if (m_entries.empty()) return;
    // The bands the clip covers in local space; without a clip every band.
    int32_t first = INT32_MIN;
    int32_t last = INT32_MAX;
    if (clip) {
        if (clip->IsEmpty()) return;
        // Under a rotation the mapped clip is a bounding box larger than the clip itself, so the
        // bands are only a rough choice. The test of each entry's drawn rectangle below narrows
        // it.
        const CIntRect local = MappedBounds(*clip, InvertDrawState(paint));
        first = BandOf(local.top);
        // The bottom edge is exclusive: a local clip from 0 to 100 ends in the band of row 99.
        // Without the -1 an edge on a band border would bring in one band too many.
        last = local.bottom > local.top ? BandOf(local.bottom - 1) : first;
    }
    EntriesInBands(first, last, entries);
    if (clip)
        std::erase_if(entries, [&](const CStaticEntry* entry) {
            return IntersectRect(MappedBounds(DrawnRectOf(*entry), paint), *clip).IsEmpty();
        });
}

// ---- Drawing --------------------------------------------------------------------------------

bool CDecorStaticText::IsDrawable(const CDrawState& state) const {
    if (!m_visible || m_entries.empty()) return false;
    return ComposeLocal(state).IsVisible();
}

void CDecorStaticText::AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) {
    (void)clip;
    // `state` decides only whether the decor shows at all. The rectangle below is mapped by the
    // decor's own local transform and joined to what m_drawnRect already holds.
    if (!IsDrawable(state) || m_drawBounds.IsEmpty()) return;
    CDrawState local;
    GetLocalTransformWithOrigin(local);
    m_drawnRect = UnionRect(m_drawnRect, MappedBounds(m_drawBounds, local));
}

// Text can change or move under a resting cursor, and then no mouse message arrives. The flag
// makes the next StepActions repeat the focus test.
void CDecorStaticText::PrepareDraw(const CDrawState& state) {
    CDecorDrawable::PrepareDraw(state);
    if (m_dirty || m_changed || !m_pendingRegions.IsEmpty()) m_focusRetest = true;
}

void CDecorStaticText::DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) {
    const CDrawState paint = ComposeLocal(state);
    if (!paint.IsVisible()) return;
    // Taken for the draw, so that a draw reached from inside this one would
    // only make its own.
    std::vector<CStaticEntry*> entries = std::move(m_visibleEntries);
    VisibleEntries(paint, &clip, entries);
    for (CStaticEntry* entry : entries) {
        // Must come before the entry's elements, position or picture are read, as an entry may
        // still be waiting to be built.
        BuildNow(*entry);
        if (entry->Kind() == 1) {
            DrawTextEntry(target, static_cast<CStaticTextEntry&>(*entry), paint, clip, composition);
            continue;
        }
        const auto& image = static_cast<const CStaticImageEntry&>(*entry);
        if (!image.picture || !image.picture->HasPixels()) continue;
        DrawImage(target, *image.picture, TranslatedState(paint, image.positionX, image.positionY), nullptr, m_blendMode,
                  m_smooth, false, false, m_tintColor, m_tintMode, composition, &clip);
    }
    // Hands the list back so that its storage serves the next draw.
    m_visibleEntries = std::move(entries);
}

void CDecorStaticText::DrawTextEntry(CImage& target, CStaticTextEntry& entry, const CDrawState& paint,
                                     const CIntRect& clip, int32_t composition) {
    // The entry starts in the style of its key. Each style element then replaces it for the
    // elements after it, so the walk has to run in order, also over elements that draw nothing.
    const CFontStyle* style = &StyleOf(entry.styleKey, 753);
    CDrawState entryState = TranslatedState(paint, entry.positionX, entry.positionY);
    const double squeeze = SqueezeOf(entry);
    // The squeeze narrows x only and is composed after the translation, so it scales offsets
    // within the entry but not its position. At 0.5 a box with left 40 is drawn 20 units right of
    // the entry's position, before the decor's own transform.
    if (squeeze != 1.0) {
        CDrawState scale;
        scale.m[0][0] = squeeze;
        // The state now holds a scale, so it may no longer be treated as a mere shift.
        scale.translateOnly = false;
        entryState.Compose(scale);
    }
    const bool smooth = squeeze != 1.0 || m_smooth;
    for (const auto& element : entry.elements) {
        const CImage* picture = nullptr;
        switch (element->Kind()) {
        case EStaticElement::Style: style = &static_cast<const CStaticStyleElement&>(*element).style; continue;
        case EStaticElement::Character: {
            const auto& c = static_cast<const CStaticCharElement&>(*element);
            // Tested before the picture is fetched, so that characters outside the clip neither
            // get drawn into a cell nor push others out of the glyph cache.
            if (c.box.IsEmpty() || IntersectRect(MappedBounds(c.box, entryState), clip).IsEmpty()) continue;
            picture = GlyphPicture(c.character, *style);
            break;
        }
        case EStaticElement::Picture: {
            auto& p = static_cast<CStaticPictureElement&>(*element);
            if (p.box.IsEmpty() || IntersectRect(MappedBounds(p.box, entryState), clip).IsEmpty()) continue;
            picture = p.Acquire();
            break;
        }
        default: continue;
        }
        if (!picture || !picture->HasPixels()) continue;
        // The cast holds because only characters and pictures get past the switch.
        const CIntRect& box = static_cast<const CStaticItemElement&>(*element).box;
        DrawImage(target, *picture, TranslatedState(entryState, box.left, box.top), nullptr, m_blendMode, smooth, false,
                  false, m_tintColor, m_tintMode, composition, &clip);
    }
}

// Walks the entries as DrawSelf does but draws nothing: it builds them, makes their glyphs and
// loads their inline pictures ahead of the draw. The clip selects whole entries here, so an entry
// that is partly visible has all its characters prepared.
void CDecorStaticText::PrepareVisible(const CIntRect& clip) {
    CDrawState global;
    GetGlobalTransformWithOrigin(global);
    std::vector<CStaticEntry*> entries;
    VisibleEntries(global, &clip, entries);
    for (CStaticEntry* entry : entries) {
        BuildNow(*entry);
        if (entry->Kind() != 1) continue;
        auto& text = static_cast<CStaticTextEntry&>(*entry);
        const CFontStyle* style = &StyleOf(text.styleKey, 753);
        for (const auto& element : text.elements) {
            if (element->Kind() == EStaticElement::Style) {
                style = &static_cast<const CStaticStyleElement&>(*element).style;
            } else if (element->Kind() == EStaticElement::Character) {
                GlyphPicture(static_cast<const CStaticCharElement&>(*element).character, *style);
            } else if (element->Kind() == EStaticElement::Picture) {
                static_cast<CStaticPictureElement&>(*element).Acquire();
            }
        }
    }
}

// ---- Hit tests ----------------------------------------------------------------------------------

bool CDecorStaticText::HitTestSelf(double x, double y, const CDrawState& state, bool force) {
    // `force` overrides a hit mode of none, but not an invisible decor.
    if ((!force && m_hitMode == kHitNone) || !m_visible) return false;
    const CDrawState paint = ComposeLocal(state);
    if (!paint.IsVisible()) return false;
    InverseMapPoint(paint, paint.translateOnly, x, y);
    // Rounds down, so that -0.5 falls on -1 and not on pixel 0.
    x = std::floor(x);
    y = std::floor(y);
    // Written as a negated "less than" so that NaN fails too. The casts to int32_t below are
    // undefined for values out of range.
    if (!(std::fabs(x) < 2147483647.0 && std::fabs(y) < 2147483647.0)) return false;
    CStaticEntry* entry = EntryAt(static_cast<int32_t>(x), static_cast<int32_t>(y), false);
    if (!entry || !entry->built) return false;
    // A forced test goes by the pixels, whatever mode is set.
    const int32_t mode = force ? kHitDetail : m_hitMode;
    // Into the entry's own space, undoing the squeeze when it is drawn so.
    const double ex = (x - entry->positionX) / SqueezeOf(*entry);
    // Only x is divided by the squeeze. With a position of 100 and a squeeze of 0.5, x = 120
    // becomes 40 in the entry's space, the reverse of what DrawTextEntry does.
    const double ey = y - entry->positionY;
    if (entry->Kind() == 1) return HitTextEntry(static_cast<CStaticTextEntry&>(*entry), ex, ey, mode, paint.opacity);
    const auto& image = static_cast<const CStaticImageEntry&>(*entry);
    if (!image.picture) return false;
    const CRealRect area{0, 0, static_cast<double>(image.rect.right - image.rect.left),
                         static_cast<double>(image.rect.bottom - image.rect.top)};
    if (!RectContainsPoint(area, ex, ey)) return false;
    switch (mode) {
    case kHitRect: return true;
    case kHitEllipse: return EllipseContainsPoint(area, ex, ey);
    default: break;
    }
    // The alpha as drawn must round to more than 64. At opacity 0.5 a pixel of alpha 129 gives 65
    // and hits, while 128 gives 64 and misses.
    return std::floor(AlphaAt(*image.picture, static_cast<int64_t>(ex), static_cast<int64_t>(ey)) * paint.opacity +
                      0.5) > 64;
}

// Takes the point in the entry's unsqueezed space, where the element boxes lie. A miss in the
// ellipse or on a transparent pixel does not end the search, as a later element's box may also
// hold the point.
bool CDecorStaticText::HitTextEntry(CStaticTextEntry& entry, double x, double y, int32_t mode, double opacity) {
    const CFontStyle* style = &StyleOf(entry.styleKey, 407);
    for (const auto& element : entry.elements) {
        if (element->Kind() == EStaticElement::Style) {
            style = &static_cast<const CStaticStyleElement&>(*element).style;
            continue;
        }
        if (!IsStaticItem(*element)) continue;
        const CIntRect& box = static_cast<const CStaticItemElement&>(*element).box;
        const CRealRect area{static_cast<double>(box.left), static_cast<double>(box.top),
                             static_cast<double>(box.right), static_cast<double>(box.bottom)};
        if (!RectContainsPoint(area, x, y)) continue;
        if (mode == kHitRect) return true;
        if (mode == kHitEllipse) {
            if (EllipseContainsPoint(area, x, y)) return true;
            continue;
        }
        // The glyph is fetched in the style in force, as for drawing, so visible rims and shadows
        // count as part of the character.
        const CImage* picture = element->Kind() == EStaticElement::Character
                                    ? GlyphPicture(static_cast<const CStaticCharElement&>(*element).character, *style)
                                    : static_cast<CStaticPictureElement&>(*element).Acquire();
        if (!picture) continue;
        // The squeeze can leave a fraction in x, so the point is rounded down before the box
        // corner is taken off to give a pixel of the cell.
        const uint32_t alpha = AlphaAt(*picture, static_cast<int64_t>(std::floor(x)) - box.left,
                                       static_cast<int64_t>(std::floor(y)) - box.top);
        if (std::floor(alpha * opacity + 0.5) > 64) return true;
    }
    return false;
}

// ---- Focus event -----------------------------------------------------------------------------

bool CDecorStaticText::TestFocusText(bool checkWindow) {
    if (!focusEvents) return false;
    const CMainWindowLink* link = GetMainWindowLink();
    if (!link) return false;
    // "Under the cursor" is our window holding the mouse focus.
    if (checkWindow && !link->IsUnderCursor()) return false;
    // Off-screen pixels through the window's letterbox mapping, then back
    // into the decor's own space.
    const CIntPoint cursor = GetCursorPosInWindow();
    CDrawState global;
    GetGlobalTransformWithOrigin(global);
    if (!global.IsVisible()) return false;
    double x = cursor.x, y = cursor.y;
    InverseMapPoint(global, global.translateOnly, x, y);
    if (!(std::fabs(x) < 2147483647.0 && std::fabs(y) < 2147483647.0)) return false;
    // The last argument asks for text entries, which the cast to CStaticTextEntry below relies on.
    const CStaticEntry* entry = EntryAt(static_cast<int32_t>(std::trunc(x)), static_cast<int32_t>(std::trunc(y)), true);
    if (!entry) return false;
    CCommand order("OnStaticText_FocusText");
    order.AddIntParam("data", static_cast<const CStaticTextEntry*>(entry)->data);
    // The entry's `data` number tells the script which text was met. The result is true once a
    // text is found, even when there is no host to run the order.
    if (CScriptHost* host = GetHost()) host->ExecuteSystemOrder(order);
    return true;
}

int32_t CDecorStaticText::CListener::OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)window, (void)wParam, (void)lParam;
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    // The message itself shows that the mouse is at the window, so the test skips the window
    // check. Activation says nothing about the cursor and only sets the flag for StepActions.
    case WM_MBUTTONUP: m_owner.TestFocusText(false); break;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP: m_owner.m_focusRetest = true; break;
    default: break;
    }
    return 0; // every message goes on to the other listeners
}

void CDecorStaticText::StepActions(uint32_t milliseconds) {
    if (m_focusRetest) {
        // The cursor counts as over the window's frame once it has left the
        // window: the test then waits until it comes back.
        const CMainWindowLink* link = GetMainWindowLink();
        if (link && link->IsUnderCursor()) TestFocusText(true);
        // Cleared even when the cursor is elsewhere. A mouse message on its return runs the test
        // directly.
        m_focusRetest = false;
    }
    CDecorDrawable::StepActions(milliseconds);
}
