#include "platform/PlatformGlyphs.h"
#include "platform/PlatformGlyphsInternal.h"
#include "platform/PlatformText.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace {

// A glyph as set on the page: 0/1 coverage, one byte per pixel, placed
// relative to the pen (horizontal: pen on the cell's top edge; vertical:
// pen at the column's right edge) and the pen's advance.
struct CGlyph {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int advance = 0;
    std::vector<uint8_t> bits;
};

CGlyph TurnClockwise(const CGlyph& g);

FT_Library Library() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return library;
}

bool FamilyMatches(FcPattern* match, const std::string& family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) return true;
    }
    return false;
}

} // namespace

bool FindFaceFile(const std::string& family, bool bold, std::string& file, int& index, bool& isBold) {
    static std::mutex lock;
    static std::map<std::pair<std::string, bool>, std::tuple<std::string, int, bool>> found;
    std::lock_guard<std::mutex> guard(lock);
    const auto key = std::make_pair(family, bold);
    auto known = found.find(key);
    if (known == found.end()) {
        std::vector<std::string> candidates;
        if (family == "G") candidates = {"IPAGothic", "Noto Sans CJK JP", "sans-serif"};
        else if (family == "M") candidates = {"IPAMincho", "Noto Serif CJK JP", "serif"};
        else candidates = {Cp932ToUtf8(family), "sans-serif"};
        std::tuple<std::string, int, bool> result{"", 0, false};
        // The configuration is loaded for the lookup and released after it,
        // so nothing of fontconfig stays behind.
        if (FcConfig* config = FcInitLoadConfigAndFonts()) {
            for (size_t c = 0; c < candidates.size(); ++c) {
                FcPattern* pattern = FcPatternCreate();
                FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(candidates[c].c_str()));
                FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
                FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
                FcConfigSubstitute(config, pattern, FcMatchPattern);
                FcDefaultSubstitute(pattern);
                FcResult fcResult = FcResultNoMatch;
                FcPattern* match = FcFontMatch(config, pattern, &fcResult);
                FcPatternDestroy(pattern);
                if (!match) continue;
                // A named family must really be there; the generic names at
                // the end take whatever the configuration gives.
                const bool last = c + 1 == candidates.size();
                FcChar8* path = nullptr;
                int faceIndex = 0;
                int weight = FC_WEIGHT_REGULAR;
                if ((last || FamilyMatches(match, candidates[c])) &&
                    FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
                    FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex);
                    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
                    result = {reinterpret_cast<const char*>(path), faceIndex, weight >= FC_WEIGHT_BOLD};
                }
                FcPatternDestroy(match);
                if (!std::get<0>(result).empty()) break;
            }
            FcConfigDestroy(config);
        }
        known = found.emplace(key, result).first;
    }
    std::tie(file, index, isBold) = known->second;
    return !file.empty();
}

bool CPlatformFontRequest::operator<(const CPlatformFontRequest& o) const {
    return std::tie(face, file, height, weight, italic, underline, strikeout) <
           std::tie(o.face, o.file, o.height, o.weight, o.italic, o.underline, o.strikeout);
}

struct CPlatformFont::CState {
    FT_Face face = nullptr;
    std::string file;
    CPlatformFontRequest request;
    bool simulateBold = false;
    int underlinePos = 0; // rows below the baseline (top of the bar)
    int underlineSize = 1;
    int strikePos = 0;    // rows above the baseline (top of the bar)
    int strikeSize = 1;
    std::unordered_map<uint32_t, uint32_t> vertical;
    mutable std::unordered_map<char32_t, CGlyph> glyphs;
    // The pixels kept in `glyphs` with their entries; read by Get on any
    // thread while the font's user adds glyphs.
    mutable std::atomic<size_t> glyphBytes{0};

    ~CState() {
        if (face) FT_Done_Face(face);
    }

    // The horizontal glyph of a glyph index, bold applied.
    CGlyph Render(FT_UInt index, int ascent) const {
        CGlyph g;
        if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return g;
        FT_GlyphSlot slot = face->glyph;
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            const FT_Bitmap& b = slot->bitmap;
            g.width = static_cast<int>(b.width);
            g.height = static_cast<int>(b.rows);
            g.left = slot->bitmap_left;
            g.top = ascent - slot->bitmap_top;
            g.bits.assign(static_cast<size_t>(g.width) * g.height, 0);
            for (int r = 0; r < g.height; ++r) {
                const unsigned char* row = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
                for (int c = 0; c < g.width; ++c) g.bits[static_cast<size_t>(r) * g.width + c] = (row[c >> 3] >> (7 - (c & 7))) & 1;
            }
        }
        if (simulateBold) {
            // Emboldened the way the classic renderer does it: the bitmap
            // OR-ed one pixel to the right, the advance one pixel longer.
            if (g.width > 0) {
                CGlyph wide = g;
                wide.width = g.width + 1;
                wide.bits.assign(static_cast<size_t>(wide.width) * g.height, 0);
                for (int r = 0; r < g.height; ++r)
                    for (int c = 0; c < wide.width; ++c) {
                        const uint8_t self = c < g.width ? g.bits[static_cast<size_t>(r) * g.width + c] : 0;
                        const uint8_t left = c > 0 ? g.bits[static_cast<size_t>(r) * g.width + c - 1] : 0;
                        wide.bits[static_cast<size_t>(r) * wide.width + c] = self | left;
                    }
                g = std::move(wide);
            }
            g.advance += 1;
        }
        return g;
    }

    // The glyph of one character as this font sets it, kept after first use.
    const CGlyph& Glyph(char32_t ch, bool verticalFont, const CPlatformFontMetrics& m) const;
};

CPlatformFont::CPlatformFont() = default;
CPlatformFont::~CPlatformFont() = default;

const std::string& CPlatformFont::GetFilePath() const {
    return m_state->file;
}

namespace {

constexpr size_t kMaxFontGlyphs = 8192;
constexpr size_t kMaxFontGlyphBytes = size_t{8} << 20;
constexpr size_t kGlyphEntryBytes = 96;
// The cached fonts may hold this many glyph bytes between them.
constexpr size_t kMaxCachedGlyphBytes = size_t{32} << 20;

std::mutex g_fontLock;
std::map<CPlatformFontRequest, std::shared_ptr<CPlatformFont>> g_fonts;

} // namespace

std::shared_ptr<CPlatformFont> CPlatformFont::Get(const CPlatformFontRequest& request) {
    auto& cache = g_fonts;
    if (request.height <= 0 || request.height > 4096 || !Library()) return nullptr;
    std::lock_guard<std::mutex> guard(g_fontLock);
    auto it = cache.find(request);
    if (it != cache.end()) return it->second;

    const bool vertical = !request.face.empty() && request.face[0] == '@';
    const std::string family = vertical ? request.face.substr(1) : request.face;
    const bool bold = request.weight >= 700;
    std::string file;
    int index = 0;
    bool fileIsBold = false;
    if (!request.file.empty()) file = request.file;
    else if (!FindFaceFile(family, bold, file, index, fileIsBold)) return nullptr;

    auto state = std::make_unique<CState>();
    if (FT_New_Face(Library(), file.c_str(), index, &state->face) != 0) return nullptr;
    FT_Face face = state->face;
    if (!FT_IS_SCALABLE(face)) return nullptr;
    state->file = file;
    state->request = request;
    // fontconfig reports a synthesised bold as bold; only the face itself
    // tells whether its outlines are heavy.
    state->simulateBold = bold && !(fileIsBold && (face->style_flags & FT_STYLE_FLAG_BOLD) != 0);

    // The height is the cell: the Windows ascent plus descent of the face.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    double winAscent = face->ascender;
    double winDescent = -face->descender;
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    }
    if (winAscent + winDescent <= 0) return nullptr;
    const double H = request.height;
    const double emPixels = H * face->units_per_EM / (winAscent + winDescent);
    FT_Size_RequestRec sizeRequest{};
    sizeRequest.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    sizeRequest.height = static_cast<FT_Long>(std::lround(emPixels * 64.0));
    if (sizeRequest.height <= 0 || FT_Request_Size(face, &sizeRequest) != 0) return nullptr;
    if (request.italic) {
        FT_Matrix slant{0x10000, 0x0366A, 0, 0x10000}; // about 12 degrees
        FT_Set_Transform(face, &slant, nullptr);
    }

    std::shared_ptr<CPlatformFont> font(new CPlatformFont());
    CPlatformFontMetrics& m = font->m_metrics;
    m.height = request.height;
    m.ascent = static_cast<int>(std::lround(H * winAscent / (winAscent + winDescent)));
    m.descent = m.height - m.ascent;
    const double unit = emPixels / face->units_per_EM;
    m.averageWidth = os2 ? static_cast<int>(std::lround(os2->xAvgCharWidth * unit)) : static_cast<int>(emPixels / 2);
    m.maxWidth = static_cast<int>(std::lround(face->max_advance_width * unit));
    m.fixedPitch = FT_IS_FIXED_WIDTH(face);
    if (state->simulateBold) {
        m.averageWidth += 1;
        m.maxWidth += 1;
    }
    state->underlineSize = std::max(1, static_cast<int>(std::lround(face->underline_thickness * unit)));
    state->underlinePos = std::max(1, static_cast<int>(std::lround(-face->underline_position * unit)));
    if (os2 && os2->yStrikeoutSize > 0) {
        state->strikeSize = std::max(1, static_cast<int>(std::lround(os2->yStrikeoutSize * unit)));
        state->strikePos = static_cast<int>(std::lround(os2->yStrikeoutPosition * unit));
    } else {
        state->strikeSize = state->underlineSize;
        state->strikePos = static_cast<int>(std::lround(emPixels * 0.3));
    }
    if (vertical) state->vertical = ReadVerticalSubstitutions(face);
    font->m_vertical = vertical;
    font->m_state = std::move(state);

    // Enough for every face and size a scene uses; beyond that, or when
    // their glyphs take too much memory, the requests are simply opened
    // again.
    if (cache.size() >= 64 || SumCachedGlyphBytesLocked() > kMaxCachedGlyphBytes) cache.clear();
    cache.emplace(request, font);
    return font;
}

void CPlatformFont::ClearCache() {
    std::lock_guard<std::mutex> guard(g_fontLock);
    g_fonts.clear();
}

size_t CPlatformFont::SumCachedGlyphBytesLocked() {
    size_t bytes = 0;
    for (const auto& entry : g_fonts) bytes += entry.second->m_state->glyphBytes.load(std::memory_order_relaxed);
    return bytes;
}

size_t CPlatformFont::GetCachedGlyphBytes() {
    std::lock_guard<std::mutex> guard(g_fontLock);
    return SumCachedGlyphBytesLocked();
}

namespace {

// The glyph turned a quarter clockwise: horizontal pixel (u, v) of the line
// (u along the text, v down from the cell's top) goes to (-1 - v, u) from
// the column's top-right corner.
CGlyph TurnClockwise(const CGlyph& g) {
    CGlyph t;
    t.width = g.height;
    t.height = g.width;
    t.left = -(g.top + g.height);
    t.top = g.left;
    t.advance = g.advance;
    t.bits.assign(g.bits.size(), 0);
    for (int r = 0; r < g.height; ++r)
        for (int c = 0; c < g.width; ++c)
            t.bits[static_cast<size_t>(c) * t.width + (g.height - 1 - r)] = g.bits[static_cast<size_t>(r) * g.width + c];
    return t;
}

} // namespace

const CGlyph& CPlatformFont::CState::Glyph(char32_t ch, bool verticalFont, const CPlatformFontMetrics& m) const {
    auto known = glyphs.find(ch);
    if (known != glyphs.end()) return known->second;
    CGlyph g;
    if (ch == 0) {
        // No character: no pixels and no advance.
    } else if (!verticalFont) {
        g = Render(FT_Get_Char_Index(face, ch), m.ascent);
    } else {
        const EVerticalOrientation orientation = PlatformVerticalOrientation(ch);
        FT_UInt index = FT_Get_Char_Index(face, ch);
        bool upright = orientation == EVerticalOrientation::Upright ||
                       orientation == EVerticalOrientation::TransformedUpright;
        if (orientation != EVerticalOrientation::Rotated) {
            // The font's own vertical form first, else Unicode's
            // presentation form when the font has it.
            auto sub = vertical.find(index);
            if (sub != vertical.end()) {
                index = sub->second;
                upright = true;
            } else if (orientation != EVerticalOrientation::Upright) {
                const char32_t form = PlatformVerticalPresentationForm(ch);
                const FT_UInt formIndex = form ? FT_Get_Char_Index(face, form) : 0;
                if (formIndex != 0) {
                    index = formIndex;
                    upright = true;
                }
            }
        }
        const CGlyph h = Render(index, m.ascent);
        if (upright) {
            // Upright in a column as wide as the cell, centred across it.
            g = h;
            g.left = -m.height + (m.height - h.advance) / 2 + h.left;
        } else {
            g = TurnClockwise(h);
        }
    }
    // Bounds for hostile texts, in glyphs and in bytes (a kanji at the
    // largest height is 16 MB); normal pages stay far below both. Beyond
    // them the glyphs kept so far are dropped and set again when needed.
    const size_t bytes = g.bits.size() + kGlyphEntryBytes;
    if (glyphs.size() >= kMaxFontGlyphs || glyphBytes.load(std::memory_order_relaxed) + bytes > kMaxFontGlyphBytes) {
        glyphs.clear();
        glyphBytes.store(0, std::memory_order_relaxed);
    }
    glyphBytes.fetch_add(bytes, std::memory_order_relaxed);
    return glyphs.emplace(ch, std::move(g)).first->second;
}

namespace {


// The characters of a CP932 line through the one conversion table.
template <class Fn>
void ForEachCharacter(std::string_view cp932, Fn&& fn) {
    for (size_t i = 0; i < cp932.size(); ++i) {
        const auto lead = static_cast<unsigned char>(cp932[i]);
        if (IsSjisLeadByte(lead) && i + 1 < cp932.size()) {
            const auto trail = static_cast<unsigned char>(cp932[i + 1]);
            fn(PlatformCp932ToUnicode(static_cast<uint16_t>((lead << 8) | trail)));
            ++i;
        } else {
            fn(PlatformCp932ToUnicode(lead));
        }
    }
}

void FillRect(uint32_t colour, uint32_t* pixels, int width, int height, int pitch, int left, int top, int right,
              int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) pixels[static_cast<ptrdiff_t>(y) * pitch + x] = colour;
}

} // namespace

int CPlatformFont::MeasureLine(std::string_view cp932) const {
    int advance = 0;
    ForEachCharacter(cp932, [&](char32_t ch) { advance += m_state->Glyph(ch, m_vertical, m_metrics).advance; });
    return advance;
}

void CPlatformFont::DrawLine(std::string_view cp932, uint32_t colour, uint32_t* pixels, int width, int height,
                             int pitch, int x, int y, const CPlatformGlyphOffset* offsets, int offsetCount) const {
    if (!pixels || width <= 0 || height <= 0 || cp932.empty()) return;
    const CPlatformGlyphOffset origin;
    if (!offsets || offsetCount <= 0) {
        offsets = &origin;
        offsetCount = 1;
    }
    int pen = 0;
    auto setGlyph = [&](const CGlyph& g) {
        for (int k = 0; k < offsetCount; ++k) {
            // Glyph positions relative to the pass origin.
            const int gx = x + offsets[k].x + (m_vertical ? g.left : pen + g.left);
            const int gy = y + offsets[k].y + (m_vertical ? pen + g.top : g.top);
            const int r0 = std::max(0, -gy);
            const int r1 = std::min(g.height, height - gy);
            const int c0 = std::max(0, -gx);
            const int c1 = std::min(g.width, width - gx);
            for (int r = r0; r < r1; ++r) {
                const uint8_t* src = g.bits.data() + static_cast<size_t>(r) * g.width;
                uint32_t* dst = pixels + static_cast<ptrdiff_t>(gy + r) * pitch + gx;
                // Branch-free so that the compiler can run it several pixels
                // at a time: coverage bits are 0 or 1.
                for (int c = c0; c < c1; ++c) {
                    const uint32_t keep = static_cast<uint32_t>(src[c]) - 1u; // all ones where uncovered
                    dst[c] = (dst[c] & keep) | (colour & ~keep);
                }
            }
        }
    };
    ForEachCharacter(cp932, [&](char32_t ch) {
        const CGlyph& g = m_state->Glyph(ch, m_vertical, m_metrics);
        setGlyph(g);
        pen += g.advance;
    });
    // Underline and strikeout run the whole line, in line coordinates (v
    // down from the cell's top), turned with the text for a vertical font.
    auto bar = [&](int v, int thickness) {
        for (int k = 0; k < offsetCount; ++k) {
            const int ox = x + offsets[k].x;
            const int oy = y + offsets[k].y;
            if (m_vertical) FillRect(colour, pixels, width, height, pitch, ox - v - thickness, oy, ox - v, oy + pen);
            else FillRect(colour, pixels, width, height, pitch, ox, oy + v, ox + pen, oy + v + thickness);
        }
    };
    if (m_state->request.underline) bar(m_metrics.ascent + m_state->underlinePos - m_state->underlineSize / 2, m_state->underlineSize);
    if (m_state->request.strikeout) bar(m_metrics.ascent - m_state->strikePos, m_state->strikeSize);
}
